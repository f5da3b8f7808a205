// The race-mode redirect on a hosts file of any content: the pair it adds is at the end
// exactly once, a second redirect only moves it, and the restore puts back the file as
// it was before the first redirect.
#include "fuzz/FuzzInput.h"
#include "lounge/HostsFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& folder()
{
    static const fs::path path = [] {
        fs::path made = fs::temp_directory_path() / ("fuzz-hosts-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return path;
}

std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t count(const std::string& text, const std::string& piece)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++found;
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::string original(input.rest());
    const fs::path hosts = folder() / "hosts";
    fs::path backup = hosts;
    backup += ".rdn";
    fs::remove(backup);
    { std::ofstream(hosts, std::ios::binary) << original; }

    const lounge::HostsFile file(hosts.string());
    // The pair takes the line ending of the file's first line, which the first redirect
    // can itself complete (a lone "\r" at the end gains its "\n").
    auto endsWithPair = [](const std::string& text, const std::string& address) {
        for (const std::string ending : {"\n", "\r\n"})
            if (text.ends_with("#raceden setup" + ending + address + " raceden" + ending))
                return true;
        return false;
    };
    file.redirect("10.1.2.3");
    if (!endsWithPair(read(hosts), "10.1.2.3"))
        std::abort();

    file.redirect("10.4.5.6");
    const std::string second = read(hosts);
    if (!endsWithPair(second, "10.4.5.6") || count(second, "10.1.2.3 raceden") > count(original, "10.1.2.3 raceden"))
        std::abort();

    const bool marked = original.starts_with("#raceden") || original.find("\n#raceden") != std::string::npos;
    if (file.restore() == marked)
        std::abort();  // a backup exists exactly when the original had no marker line
    if (!marked && read(hosts) != original)
        std::abort();
    return 0;
}
