// The texts the push engine reads from outside: the updater's progress texts and
// manifest lines, and the proxy setting it masks for the log.
#include <cstdlib>
#include <sstream>
#include <string>

#include "VRXPush/PushConfig.h"
#include "VRXPush/UpdaterText.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::string text(input.rest());  // the callback's texts end at their first zero

    if (const std::optional<uint32_t> percent = ParseProgressPercent(text.c_str())) {
        if (*percent > 100)
            std::abort();
        const uint64_t total = 0xFFFFFFFFFFFFFFFFull - (data && size ? data[0] : 0);
        if (PercentOf(total, *percent) > total)
            std::abort();
    }

    const bool line = IsManifestLine(text.c_str());
    if (line && text.c_str()[0] == '\0')
        std::abort();

    std::istringstream manifest(text);
    for (const std::string& entry : ReadManifestLines(manifest)) {
        if (entry.empty() || entry.size() > 255 || entry.find('\n') != std::string::npos)
            std::abort();
    }

    const std::string masked = MaskProxyCredentials(text);
    if (masked.size() > text.size() + 3)
        std::abort();
    return 0;
}
