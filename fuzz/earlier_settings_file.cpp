// raceden2's settings file rdnpath7.set on its bytes, as start-up reads it. Whatever was
// read can be written back (no line of it holds a break), and reading that text again
// gives the same values and the same text.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "lounge/earlier/EarlierSettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    lounge::earlier::EarlierSettingsFile first;
    first.parse(input.rest());
    first.fillEmptyServers(lounge::earlier::defaultServerLines());
    const auto text = first.fileText();
    if (!text)
        std::abort();
    lounge::earlier::EarlierSettingsFile second;
    second.parse(*text);
    if (second.values() != first.values() || second.fileText() != text)
        std::abort();
    return 0;
}
