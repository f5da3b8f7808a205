// The system library's decoder of received system messages, fed a received buffer as
// the listener hands it on: header, body, and the bytes available. Every opcode's layout
// is reached through the header; a decoded record is released as the library does.
#include <cstdlib>

#include "VRXDll/CommandCodec.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    cMessage message;
    const MsgPack::CodecResult result = MsgPack::UnCompress(message, data, size);
    if (!result && result.error == nullptr)
        std::abort();  // a failure always says why
    return 0;
}
