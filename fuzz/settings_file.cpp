// The settings file rdnpathv3.set on its bytes, as start-up reads it. Writing back what
// was read keeps every line as it stood, and reading that text again gives the same
// values and the same text.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "lounge/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    lounge::SettingsFile first;
    first.parse(input.rest());
    first.applyColourDefaults();
    first.applyLanguageDefault();
    const auto text = first.fileText();
    if (!text)
        return 0;
    lounge::SettingsFile second;
    second.parse(*text);
    if (second.values() != first.values() || second.fileText() != text)
        std::abort();
    return 0;
}
