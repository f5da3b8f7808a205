// The file-version reader on the bytes of a program or library file: any bytes give a
// version text or none, never a read outside them.
#include "fuzz/FuzzInput.h"
#include "platform/Module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    (void)platform::fileVersionOfBytes(input.rest());
    return 0;
}
