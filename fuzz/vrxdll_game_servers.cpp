// The game-server host choice, fed what a server sends: a received message decoded by
// UnCompress and, when it is a GAME_SERVERS_LIST, walked entry by entry with every
// address that would be probed checked to be a dotted address; the raw bytes also go
// through the address check as a text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VRXDll/CommandCodec.h"
#include "VRXDll/GameServerChoice.h"
#include "VRXDll/VRXOpcodes.h"

namespace {

uint16_t measure(const char* address, void*)
{
    // The choice hands over zero-terminated texts of an entry's address field.
    const size_t length = std::strlen(address);
    if (length > 64)
        std::abort();
    return GameServerChoice::IsDottedAddress(address) ? static_cast<uint16_t>(length) : 0xFFFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    GameServerChoice::IsDottedAddress(text.c_str());

    cMessage message;
    MsgPack::CodecResult decoded = MsgPack::UnCompress(message, data, size);
    if (!decoded || message.opcode != VRX_GAME_SERVERS_LIST)
        return 0;
    char host[16];
    GameServerChoice::ChooseHost(MsgPack::DecodedRecord(decoded), message.decodedSize, measure, nullptr, host);
    if (host[15] != '\0')
        std::abort();
    return 0;
}
