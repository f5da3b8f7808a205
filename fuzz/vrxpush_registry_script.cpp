// Registry update scripts as a package carries them: the line reader, the field split
// and the data of each value type.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "VRXPush/RegistryScript.h"
#include "fuzz/FuzzInput.h"
#include "platform/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::string text(input.rest());

    if (const auto line = SplitRegistryScriptLine(text)) {
        if (line->command.empty() || line->key.empty() || line->command.size() > text.size())
            std::abort();
        if (const auto value = ParseRegistryScriptValue(line->data, line->type)) {
            if (line->type == "REG_DWORD" && value->bytes.size() != 4)
                std::abort();
            if (line->type == "REG_BINARY" && value->bytes.size() * 2 > line->data.size())
                std::abort();
        }
    }

    // With nothing allowed, no line may reach the store: its file is never written.
    static const std::filesystem::path storeFile =
        std::filesystem::temp_directory_path() /
        ("fuzz-regscript-" + std::to_string(getpid()) + ".reg");
    static platform::Registry store(storeFile);
    RegistryScriptOptions options;
    options.allowedKeys.clear();
    std::istringstream script(text);
    if (ApplyRegistryScript(script, store, options) != 0 || std::filesystem::exists(storeFile))
        std::abort();
    return 0;
}
