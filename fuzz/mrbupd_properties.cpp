// The updater's state file "properties.txt": what the reader takes from any bytes writes
// back to bytes it reads the same; and through the library, a stage holding the bytes,
// given one more location, then holds exactly what was read plus that one, with no
// temporary left.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/ScratchFolder.h"
#include "outside/mrbupd/Locations.h"
#include "outside/mrbupd/mrbupd.h"

namespace fs = std::filesystem;

namespace {

const fs::path& stage()
{
    static const fs::path folder = fuzz::scratchFolder("fuzz-mrbupd-properties");
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const mrb::Locations read1 = mrb::ParseLocations(bytes);
    for (const auto& [name, full] : read1) {
        if (name.find_first_of("\t\n") != std::string::npos || full.find('\n') != std::string::npos)
            std::abort();
    }
    if (mrb::ParseLocations(mrb::FormatLocations(read1)) != read1)
        std::abort();

    std::ofstream(stage() / "properties.txt", std::ios::binary | std::ios::trunc) << bytes;
    const std::string folder = stage().string();
    mrbInitParams params{};
    params.baseDirectory = folder.c_str();
    params.applicationName = "VRXPush.DLL";
    params.options = MRB_INIT_OPTIONS;
    params.url = "http://127.0.0.1:9/P";
    MRBHANDLE handle = mrbInitUpdate(&params);
    if (!handle || mrbSetLocation(handle, "Added\\File.DLL", "/x/added file") != 0)
        std::abort();
    mrbTermUpdate(handle);
    mrb::Locations expected = read1;
    expected["added/file.dll"] = "/x/added file";
    if (fuzz::readFile(stage() / "properties.txt") != mrb::FormatLocations(expected) ||
        fs::exists(stage() / "properties.txt.mrbpart"))
        std::abort();
    return 0;
}
