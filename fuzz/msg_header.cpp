// The 4-byte message header as both protocols read it off the wire, and the header
// readers of the system library's message object. A message built by BuildMessage reads
// back with its id and its total length.
#include <cstdlib>
#include <cstring>

#include "Common/VRXLib/Src/MsgHeader.h"
#include "VRXDll/MsgPack.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size >= 4) {
        uint16_t id = 0, length = 0;
        ReadMessageHeader(id, length, data);
        (void)cMsgHeader::read(data);
    }
    cMessage message;
    (void)MsgPack::ReadHeader(message, data, size);
    uint32_t sender = 0, comm = 0;
    (void)MsgPack::ReadGameHeader(message, data, size, &sender, &comm);
    cMessage described(data, size);

    // Round trip: the first two bytes as the id, the rest as the body.
    fuzz::FuzzInput input(data, size);
    const uint16_t id = static_cast<uint16_t>(input.byte() << 8 | input.byte());
    const std::string_view body = input.rest();
    uint8_t* built = BuildMessage(id, body.size(), body.data());
    if (!built) {
        if (body.size() <= kMaxMessageBodyLength)
            std::abort();
        return 0;
    }
    const cMsgHeader header = cMsgHeader::read(built);
    if (header.id != id || header.length != body.size() + 4 ||
        (!body.empty() && std::memcmp(built + 4, body.data(), body.size()) != 0))
        std::abort();
    FreeMessage(built);
    return 0;
}
