// The user list of the channel this client is in on one server side (the room side's is
// the live one; the lobby side uses only the server user count). 256 fixed slots; a blank
// slot has user id 0 and an empty name.
//
// Slots are guarded by the communicate object's lock, taken here and never held across
// calls into the system library, game callbacks, the pump or sleeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "VRXClient2/include/VRXClint.h"

class VRXUserListObject {
public:
    VRXUserListObject(std::mutex& objectLock, const std::atomic<bool>& closed);

    // Back to the made state: empty, no channel (-65), the given server id.
    void Reset(int32_t serverId);
    void SetUserListTarget(int32_t serverId, int32_t commId);
    void SetUserCallback(UserListCallback callback, void* context);
    void SetUserFoundCallback(UserFoundCallback callback, void* context);
    int32_t ServerId() const { return mServerId.load(); }
    void SetServerId(int32_t serverId) { mServerId.store(serverId); }
    int32_t CommId() const { return mCommId.load(); }

    int32_t AddChannelUser(const UserRecord* record);
    int32_t UpdateChannelUser(const UserRecord* record);
    int32_t RemoveChannelUser(const UserRecord* record);
    int32_t GetUserName(uint32_t userId, char* buffer32) const;
    // Takes over a received USER_LIST (comm id, count, records); length bounds every
    // read. False when the list is unusable (then it is dropped).
    bool ProcessNewUserList(const void* list, uint32_t length);

    int32_t RequestUserList();
    int32_t GetRoomUserCount() const;
    int32_t GetRoomServerUserCount();
    int32_t FindUsersByPartialName(const char* part);
    int32_t ChangeUserInformation(const void* userData64);
    int32_t BootUser(uint32_t userId);

    std::atomic<int32_t> ServerUserCount{0};
    int32_t ListReceived() const { return mListReceived.load(); }

private:
    int32_t findLocked(uint32_t userId) const;
    UserNotice noticeLocked(const UserRecord& record);
    void callChange(const UserNotice& notice, int32_t change) const;

    std::mutex& mLock;
    const std::atomic<bool>& mClosed;
    std::atomic<int32_t> mCommId{-65};
    int32_t mCount = 0;
    UserRecord mUsers[256] = {};
    std::atomic<int32_t> mServerId{-6};
    uint32_t mFirstOfList = 0;
    std::atomic<int32_t> mListReceived{0};
    UserListCallback mChangeCallback = nullptr;
    void* mChangeContext = nullptr;
    UserFoundCallback mFoundCallback = nullptr;
    void* mFoundContext = nullptr;
};
