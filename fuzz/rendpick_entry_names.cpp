// rendpick's rules for archive entry names: whatever name an archive stores, a name that
// passes is a plain file name that stays in the folder it is written to.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "tools/rendpick/Publics.h"
#include "tools/rendpick/RAR_Modul.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::string stored(input.rest());
    (void)rendpick::StripPath(stored);
    const auto base = rendpick::SafeBaseName(stored);
    if (!base) return 0;
    if (base->empty() || *base == "." || *base == "..") std::abort();
    for (char c : *base)
        if (c == '\\' || c == '/' || c == ':' || c == '|' || static_cast<unsigned char>(c) < 32) std::abort();
    if (stored.find("..\\") == 0 || stored.find("../") == 0) std::abort();
    return 0;
}
