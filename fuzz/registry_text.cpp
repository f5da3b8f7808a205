// The registry store's text parser on a file's bytes. What it writes for what it read
// reads back without an error and writes the same text again.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const platform::RegistryTextCheck first = platform::readRegistryText(input.rest());
    const platform::RegistryTextCheck second = platform::readRegistryText(first.written);
    if (second.errors != 0 || second.written != first.written)
        std::abort();
    return 0;
}
