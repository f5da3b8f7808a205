// Asking the servers to put a user off the room server or off the whole system, and the
// system message into the current room. Each sends system commands and returns at once.
#include <cstring>
#include <vector>

#include "Common/VRXLib/Src/MsgHeader.h"
#include "VRXClient2/ClientServices.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/VRXCommunicate.h"

namespace {

constexpr uint32_t kForceLogoff = 0x201;
constexpr uint32_t kMonitorMessage = 0x305;
// The system message's record is a 16-bit word and the text: the most text that one
// message body can carry.
constexpr uint32_t kMaxSystemMessageSize = static_cast<uint32_t>(kMaxMessageBodyLength - 2);

int32_t sentCommand(int32_t r)
{
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    return 0;
}

}  // namespace

int32_t VRXCommunicate::KickUserOutOfRoom(uint32_t userId)
{
    const int32_t room = mCommandTarget.roomServerId.load();
    if (room < 0)
        return VRX_NOT_CONNECTED;
    if (userId == 0)
        return VRX_PARAMETER_1_INVALID;
    return sentCommand(Sys::SendCommand(room, 0, kForceLogoff, &userId, sizeof userId));
}

int32_t VRXCommunicate::KickUserOutOfSystem(uint32_t userId)
{
    const int32_t lobby = mCommandTarget.lobbyServerId.load();
    if (lobby < 0)
        return VRX_NOT_CONNECTED;
    if (userId == 0)
        return VRX_PARAMETER_1_INVALID;
    const int32_t r = sentCommand(Sys::SendCommand(mCommandTarget.roomServerId.load(), 0, kForceLogoff, &userId,
                                                   sizeof userId));
    if (r != 0)
        return r;
    return sentCommand(Sys::SendCommand(lobby, 0, kForceLogoff, &userId, sizeof userId));
}

int32_t VRXCommunicate::SendSystemMessageToRoom(const char* text, uint32_t size)
{
    const int32_t room = mCommandTarget.roomServerId.load();
    if (room < 0)
        return VRX_NOT_CONNECTED;
    const int32_t commId = mCommandTarget.roomCommId.load();
    if (commId < 0)
        return VRX_ROOM_NOT_CREATED;
    if (!text || !*text || size == 0 || size > kMaxSystemMessageSize)
        return VRX_PARAMETERS_INVALID;
    // A 16-bit 0, then the text; the system library reads the text within the size.
    std::vector<char> record(size + 2, '\0');
    std::memcpy(record.data() + 2, text, size);
    return sentCommand(Sys::SendCommand(room, static_cast<uint32_t>(commId), kMonitorMessage, record.data(),
                                        static_cast<uint32_t>(size + 2)));
}
