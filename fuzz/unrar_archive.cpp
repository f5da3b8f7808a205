// The RAR reader on an archive file's bytes: every header is read, every entry tested
// (its data read through), and the first plain file extracted to a scratch file. No
// input may crash it, and a failed extraction leaves nothing behind.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzInput.h"
#include "outside/UnRAR/RarArchive.h"

namespace {

const std::filesystem::path& scratch()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-unrar-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::filesystem::path archiveFile = scratch() / "input.rar";
    const std::filesystem::path target = scratch() / "out.dll";
    {
        std::ofstream out(archiveFile, std::ios::binary | std::ios::trunc);
        const std::string_view bytes = input.rest();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    unsigned result = 0;
    auto archive = unrar::RarArchive::open(archiveFile.string(), RAR_OM_EXTRACT, result);
    if (!archive) return 0;
    bool extracted = false;
    RARHeaderData header{};
    for (int entries = 0; entries < 1000 && archive->readHeader(header) == ERAR_SUCCESS; ++entries) {
        if (header.FileName[sizeof header.FileName - 1] != '\0') std::abort();
        if (!extracted) {
            extracted = true;
            std::filesystem::remove(target);
            if (archive->processFile(RAR_EXTRACT, target.c_str()) != ERAR_SUCCESS && std::filesystem::exists(target))
                std::abort();
        } else {
            archive->processFile(RAR_TEST, nullptr);
        }
    }
    // Only the two files of this target: no temporary survives.
    for (const auto& item : std::filesystem::directory_iterator(scratch())) {
        const auto name = item.path().filename();
        if (name != "input.rar" && name != "out.dll") std::abort();
    }
    return 0;
}
