// The chat senders of the current room: to the room, to one of its users, to several.
// Each queues game messages in the system library and returns at once.
#include <cstdint>

#include "VRXClient2/ClientServices.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/VRXCommunicate.h"

namespace {

constexpr uint32_t kChatToChannel = 0x80;
constexpr uint32_t kChatToUserInRoom = 0x86;
constexpr uint32_t kMaxRecipients = 256;

int32_t sent(int32_t r)
{
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    return 0;
}

}  // namespace

int32_t VRXCommunicate::roomChatChecks(const char* text, uint32_t size) const
{
    if (mChatTarget.roomServerId.load() < 0)
        return VRX_NOT_CONNECTED;
    if (mChatTarget.roomCommId.load() < 0)
        return VRX_ROOM_NOT_CREATED;
    if (!text || !*text || size == 0)
        return VRX_PARAMETERS_INVALID;
    return 0;
}

int32_t VRXCommunicate::SendChatToRoom(bool logged, const char* text, uint32_t size)
{
    if (const int32_t refused = roomChatChecks(text, size))
        return refused;
    return sent(Sys::SendMessage(logged, mChatTarget.roomServerId.load(),
                                 static_cast<uint32_t>(mChatTarget.roomCommId.load()), kChatToChannel, nullptr, 1,
                                 text, size));
}

int32_t VRXCommunicate::SendChatToUserInRoom(bool logged, uint32_t userId, const char* text, uint32_t size)
{
    ClearLastVRXError();
    if (const int32_t refused = roomChatChecks(text, size))
        return refused;
    const uint32_t target[1] = {userId};
    return sent(Sys::SendMessage(logged, mChatTarget.roomServerId.load(),
                                 static_cast<uint32_t>(mChatTarget.roomCommId.load()), kChatToUserInRoom, target, 1,
                                 text, size));
}

int32_t VRXCommunicate::SendChatToUsersInRoom(bool logged, const uint32_t* userIds, const char* text, uint32_t size)
{
    ClearLastVRXError();
    if (const int32_t refused = roomChatChecks(text, size))
        return refused;
    if (!userIds || userIds[0] == 0)
        return VRX_NO_USERS;
    uint32_t count = 0;
    while (userIds[count] != 0) {
        if (++count > kMaxRecipients)
            return VRX_TOO_MANY_USERS;
    }
    // The system library sends a one-user message to its first listed user only: one
    // message per user, each of exactly the given size; the first failure ends it.
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t r = SendChatToUserInRoom(logged, userIds[i], text, size);
        if (r != 0)
            return r;
    }
    return 0;
}
