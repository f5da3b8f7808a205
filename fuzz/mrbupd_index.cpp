// What the updater reads from a patch server before it fetches anything: the package
// index and its signature. Accepted indexes must hold only names that stay below the
// stage and that no temporary of the updater can take; the signature check must never
// accept what was not signed.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "outside/mrbupd/PackageIndex.h"
#include "platform/ConfinedFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::string signature(input.take(input.byte()));
    const std::string index(input.rest());

    if (const auto parsed = mrb::ParsePackageIndex(index)) {
        if (parsed->version.empty())
            std::abort();
        for (const mrb::IndexEntry& entry : parsed->entries) {
            const auto components = platform::SplitConfinedName(entry.path);
            if (!components || *components != entry.components || entry.size > (uint64_t{1} << 48))
                std::abort();
            for (const std::string& component : entry.components) {
                if (component == ".." || component == "." || component.find('\\') != std::string::npos)
                    std::abort();
                // No listed name may be one of the updater's temporaries.
                std::string tail = component.substr(component.size() - std::min<std::size_t>(component.size(), 8));
                for (char& c : tail)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (tail == mrb::kTemporarySuffix)
                    std::abort();
            }
        }
    }
    // A key of zeros signs nothing a fuzzer can find.
    if (mrb::VerifyIndexSignature(index, signature, std::string(64, '0')))
        std::abort();
    return 0;
}
