// The chat senders that go through the lobby side's targets. Each queues one game
// message in the system library and returns at once.
#include "VRXClient2/ClientServices.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/VRXCommunicate.h"

namespace {

constexpr uint32_t kChatToChannel = 0x80;
constexpr uint32_t kChatToOneUser = 0x85;

// A negative result from the system library is recorded as the last error and returned; any other
// result becomes 0.
int32_t sent(int32_t r)
{
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    return 0;
}

}  // namespace

int32_t VRXCommunicate::SendChatToAllUsersLoggedIn(bool logged, const char* text, uint32_t size)
{
    ClearLastVRXError();
    const int32_t lobby = mChatTarget.lobbyServerId.load();
    // A negative server id means there is no lobby connection; it is checked before the text, so a
    // disconnected call reports VRX_NOT_CONNECTED even when the text is bad.
    if (lobby < 0)
        return VRX_NOT_CONNECTED;
    if (!text || !*text || size == 0)
        return VRX_PARAMETERS_INVALID;
    const uint32_t everybody[1] = {0};
    return sent(Sys::SendMessage(logged, lobby, 0, kChatToChannel, everybody, 1, text, size));
}

int32_t VRXCommunicate::SendChatToLobby(bool logged, const char* text, uint32_t size)
{
    const int32_t room = mChatTarget.roomServerId.load();
    if (room < 0)
        return VRX_NOT_CONNECTED;
    // Room chat also needs the room's communication id before anything is sent.
    if (mChatTarget.roomCommId.load() < 0)
        return VRX_ROOM_NOT_CREATED;
    if (!text || !*text || size == 0)
        return VRX_PARAMETERS_INVALID;
    return sent(Sys::SendMessage(logged, room, 0, kChatToChannel, nullptr, 1, text, size));
}

int32_t VRXCommunicate::SendChatToBuddy(bool logged, uint32_t userId, const char* text, uint32_t size)
{
    ClearLastVRXError();
    const int32_t lobby = mChatTarget.lobbyServerId.load();
    if (lobby < 0)
        return VRX_NOT_CONNECTED;
    // An empty text is refused only when logged is set, while a null text is refused either way;
    // the error codes are numbered by parameter position.
    if (!text || (logged && !*text))
        return VRX_PARAMETER_2_INVALID;
    if (size == 0)
        return VRX_PARAMETER_3_INVALID;
    const uint32_t buddy[1] = {userId};
    return sent(Sys::SendMessage(logged, lobby, 0, kChatToOneUser, buddy, 1, text, size));
}
