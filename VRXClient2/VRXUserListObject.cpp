/*
 * Keeps one channel's users on one server in a fixed array of up to 256 records, guarded by the
 * communicate object's lock. RequestUserList sends a request and waits until ProcessNewUserList
 * has replaced the array from the server's answer. AddChannelUser, UpdateChannelUser and
 * RemoveChannelUser apply single changes. Each change builds a UserNotice under the lock and calls
 * the game's change callback after releasing it. Removing a user blanks its slot rather than
 * closing the gap, so mCount marks the highest slot in use, not the number of users, and every
 * search scans up to it and skips id 0.
 */
#include "VRXClient2/VRXUserListObject.h"

#include <cstring>
#include <vector>

#include "VRXClient2/ClientServices.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/WaitLoop.h"

namespace {

constexpr int32_t kMaxUsers = 256;

// Reads the name only within the record's fixed field.
std::string nameOf(const UserRecord& record) { return TextWithin(record.userName, sizeof record.userName); }

}  // namespace

VRXUserListObject::VRXUserListObject(std::mutex& objectLock, const std::atomic<bool>& closed)
    : mLock(objectLock), mClosed(closed)
{
}

// Unlike SetUserListTarget, this also drops both callbacks and the server's user count, and clears
// the whole array.
void VRXUserListObject::Reset(int32_t serverId)
{
    std::lock_guard guard(mLock);
    mCommId.store(-65);
    mCount = 0;
    std::memset(mUsers, 0, sizeof mUsers);
    mServerId.store(serverId);
    mFirstOfList = 0;
    mListReceived.store(0);
    ServerUserCount.store(0);
    mChangeCallback = nullptr;
    mChangeContext = nullptr;
    mFoundCallback = nullptr;
    mFoundContext = nullptr;
}

// The old records stay in the array but lie beyond mCount, so no search sees them. The next notice
// is flagged as the first of a list.
void VRXUserListObject::SetUserListTarget(int32_t serverId, int32_t commId)
{
    std::lock_guard guard(mLock);
    mCount = 0;
    mFirstOfList = 1;
    mServerId.store(serverId);
    mCommId.store(commId);
}

void VRXUserListObject::SetUserCallback(UserListCallback callback, void* context)
{
    std::lock_guard guard(mLock);
    mChangeCallback = callback;
    mChangeContext = context;
}

void VRXUserListObject::SetUserFoundCallback(UserFoundCallback callback, void* context)
{
    std::lock_guard guard(mLock);
    mFoundCallback = callback;
    mFoundContext = context;
}

// The caller holds the lock. It returns an index of 0 or more, or a negative code. Id 0 is refused
// because blank slots hold id 0.
int32_t VRXUserListObject::findLocked(uint32_t userId) const
{
    if (userId == 0)
        return VRX_PARAMETER_1_INVALID;
    if (mCount == 0)
        return VRX_NO_USERS_IN_ROOM;
    for (int32_t i = 0; i < mCount; ++i)
        if (mUsers[i].userId == userId)
            return i;
    return VRX_USER_NOT_FOUND;
}

// The first-of-list flag is used up by the first notice built after a retarget; later notices
// carry 0.
UserNotice VRXUserListObject::noticeLocked(const UserRecord& record)
{
    UserNotice notice{};
    notice.userId = record.userId;
    CopyTextField(notice.userName, sizeof notice.userName, nameOf(record).c_str());
    std::memcpy(notice.userData, record.userData, sizeof notice.userData);
    notice.firstOfList = mFirstOfList;
    mFirstOfList = 0;
    return notice;
}

void VRXUserListObject::callChange(const UserNotice& notice, int32_t change) const
{
    UserListCallback callback;
    void* context;
    {
        std::lock_guard guard(mLock);
        callback = mChangeCallback;
        context = mChangeContext;
    }
    if (callback)
        callback(context, &notice, change);
}

// A duplicate id gives VRX_ERR_DUP_USER, and other negative find codes (such as id 0) are returned
// as they are. Below 256 a new user is appended at mCount even when blanks exist earlier. Example:
// with mCount 256 and slot 17 blank, the user goes to 17 and mCount stays 256.
int32_t VRXUserListObject::AddChannelUser(const UserRecord* record)
{
    if (!record)
        return VRX_PARAMETER_1_INVALID;
    UserRecord user = *record;
    CopyTextField(user.userName, sizeof user.userName, nameOf(*record).c_str());
    const std::string name = nameOf(user);
    UserNotice notice;
    int32_t index;
    {
        std::lock_guard guard(mLock);
        const int32_t found = findLocked(user.userId);
        LogLine(-3, "Add user %s.  Get returned %d", name.c_str(), found);
        if (found != VRX_USER_NOT_FOUND && found != VRX_NO_USERS_IN_ROOM) {
            LogLine(-3, "User already exists in channel! #%u (%s)", user.userId, name.c_str());
            return found >= 0 ? VRX_ERR_DUP_USER : found;
        }
        index = mCount;
        if (mCount == kMaxUsers) {
            // A full list takes the first blank slot that a departed user left behind.
            LogLine(-3, "User list at MAX, searching for Blank Field");
            index = -1;
            for (int32_t i = 0; i < kMaxUsers && index < 0; ++i)
                if (mUsers[i].userId == 0)
                    index = i;
            if (index < 0) {
                LogLine(-3, "The channel has reached it's limit on the number of users");
                return VRX_TOO_MANY_USERS;
            }
        }
        LogLine(-3, "Adding user %s", name.c_str());
        notice = noticeLocked(user);
        LogLine(-3, "AddChannelUserAtIndex: Adding user %s at index %d", name.c_str(), index);
        mUsers[index] = user;
        // Only an append grows the high-water mark.
        if (index == mCount)
            ++mCount;
    }
    callChange(notice, VRXC_ADD_ITEM);
    return 0;
}

// An unknown user returns the find code and makes no callback.
int32_t VRXUserListObject::UpdateChannelUser(const UserRecord* record)
{
    if (!record)
        return VRX_PARAMETER_1_INVALID;
    UserRecord user = *record;
    CopyTextField(user.userName, sizeof user.userName, nameOf(*record).c_str());
    UserNotice notice;
    {
        std::lock_guard guard(mLock);
        const int32_t index = findLocked(user.userId);
        if (index < 0)
            return index;
        LogLine(-3, "Updating user data for user %s at index %d", nameOf(user).c_str(), index);
        notice = noticeLocked(user);
        mUsers[index] = user;
        LogLine(-3, "Updated user data for user %s at index %d", nameOf(user).c_str(), index);
    }
    callChange(notice, VRXC_UPDATE_ITEM);
    return 0;
}

// An unknown user is not an error here (0). Example: with mCount 5, removing index 2 leaves mCount
// 5 with slot 2 zeroed. Removing index 4 lowers it to 4 even if slot 3 is already blank.
int32_t VRXUserListObject::RemoveChannelUser(const UserRecord* record)
{
    if (!record)
        return VRX_PARAMETER_1_INVALID;
    UserNotice notice;
    bool tell;
    {
        std::lock_guard guard(mLock);
        if (mCount == 0)
            return VRX_NO_USERS_IN_ROOM;
        const int32_t index = findLocked(record->userId);
        if (index < 0) {
            LogLine(-3, "User not found for remove: user %lu (%s)", static_cast<unsigned long>(record->userId),
                    nameOf(*record).c_str());
            return 0;
        }
        LogLine(-3, "Found user %lu==%lu (%s==%s) to remove at index %d",
                static_cast<unsigned long>(mUsers[index].userId), static_cast<unsigned long>(record->userId),
                nameOf(mUsers[index]).c_str(), nameOf(*record).c_str(), index);
        // The notice is built only when a callback is set, so the first-of-list flag is not used
        // up otherwise.
        tell = mChangeCallback != nullptr;
        if (tell) {
            LogLine(-3, "Sending a VRXC_REMOVE_ITEM: user %lu (%s)", static_cast<unsigned long>(record->userId),
                    nameOf(*record).c_str());
            notice = noticeLocked(*record);
        }
        if (index == mCount - 1) {
            LogLine(-3, "Decrementing the NumberOfPlayers to %d", mCount - 1);
            --mCount;
        }
        LogLine(-3, "Blanking out UserData at index %d", index);
        mUsers[index] = UserRecord{};
        if (findLocked(record->userId) > 0)
            LogLine(-3, "Found user in list again!!");
    }
    if (tell)
        callChange(notice, VRXC_REMOVE_ITEM);
    return 0;
}

// buffer32 must hold 32 bytes. It is emptied first, so a failure leaves an empty string. On
// success the user's index is returned, which can be 0.
int32_t VRXUserListObject::GetUserName(uint32_t userId, char* buffer32) const
{
    if (!buffer32)
        return VRX_PARAMETER_2_INVALID;
    buffer32[0] = 0;
    std::lock_guard guard(mLock);
    const int32_t index = findLocked(userId);
    if (index < 0)
        return index;
    std::memcpy(buffer32, mUsers[index].userName, 32);
    return index;
}

// The body holds the comm id word, the count word, then the records. Example: count 10 with a body
// of 8 + 2 records keeps 2. Array slots beyond the kept count keep old data but lie past mCount.
bool VRXUserListObject::ProcessNewUserList(const void* list, uint32_t length)
{
    constexpr uint32_t kHeader = 8;
    if (!list || length < kHeader) {
        LogLine(-1, "User list dropped: %u bytes cannot hold its header", list ? length : 0u);
        return false;
    }
    uint32_t words[2];
    std::memcpy(words, list, sizeof words);
    const uint32_t fits = (length - kHeader) / sizeof(UserRecord);
    if (words[1] > fits)
        LogLine(-1, "User list claims %u users, %u bytes hold %u", words[1], length, fits);
    const uint32_t kept = std::min({words[1], fits, static_cast<uint32_t>(kMaxUsers)});
    const auto* records = static_cast<const uint8_t*>(list) + kHeader;
    std::vector<UserNotice> notices;
    notices.reserve(kept);
    {
        std::lock_guard guard(mLock);
        // The list takes its comm id from the body, so a later request or boot goes to that
        // channel.
        mCommId.store(static_cast<int32_t>(words[0]));
        mCount = static_cast<int32_t>(kept);
        for (uint32_t i = 0; i < kept; ++i) {
            std::memcpy(&mUsers[i], records + static_cast<std::size_t>(i) * sizeof(UserRecord), sizeof(UserRecord));
            CopyTextField(mUsers[i].userName, sizeof mUsers[i].userName, nameOf(mUsers[i]).c_str());
            LogLine(-3, "ProcessNewUserList: Adding user %s at index %u", nameOf(mUsers[i]).c_str(), i);
        }
        mFirstOfList = 0;
        for (uint32_t i = 0; i < kept; ++i) {
            UserNotice notice = noticeLocked(mUsers[i]);
            // Only the list's first notice carries the first-of-list flag, whatever was pending
            // before.
            notice.firstOfList = i == 0 ? 1 : 0;
            notices.push_back(notice);
        }
    }
    for (std::size_t i = 0; i < notices.size(); ++i) {
        callChange(notices[i], VRXC_ADD_ITEM);
        LogLine(-3, "Entry %zu - id %08X Name %s", i, notices[i].userId, notices[i].userName);
    }
    LogLine(-2, "User list received with %u users.", kept);
    // Set only after every callback has run, so RequestUserList returns once the game has heard of
    // each user.
    mListReceived.store(1);
    return true;
}

int32_t VRXUserListObject::RequestUserList()
{
    ClearLastVRXError();
    const int32_t serverId = mServerId.load();
    if (serverId < 0)
        return VRX_NOT_CONNECTED;
    // On the system library's own thread it returns the time-out code at once without sending.
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;
    LogLine(-3, "%s: Getting User List.", LocalTimeText().c_str());
    // Cleared before sending, so an earlier list does not end this wait.
    mListReceived.store(0);
    const int32_t r = Sys::GetUserList(serverId, static_cast<uint32_t>(mCommId.load()));
    LogLine(-3, "%s: Getting User List request sent.", LocalTimeText().c_str());
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    const int32_t waited = WaitUntil([this] { return mListReceived.load() == 1; }, WaitCancel::Ignored, mClosed);
    if (waited == 0) {
        LogLine(-3, "%s: Got User List SUCCESS.", LocalTimeText().c_str());
        return 0;
    }
    // After a failed wait the word is left at 1, as after a success.
    mListReceived.store(1);
    if (waited == VRX_TIME_OUT_EXCEEDED)
        LogLine(-3, "%s: Got User List TIMEOUT EXCEEDED.", LocalTimeText().c_str());
    return waited;
}

int32_t VRXUserListObject::GetRoomUserCount() const
{
    std::lock_guard guard(mLock);
    return mCount;
}

int32_t VRXUserListObject::GetRoomServerUserCount()
{
    ClearLastVRXError();
    // The server's count is stored even when it is a negative code.
    const int32_t count = Sys::GetUserCount(mServerId.load());
    ServerUserCount.store(count);
    if (count < 0)
        SetLastVRXError(count);
    return count;
}

int32_t VRXUserListObject::FindUsersByPartialName(const char* part)
{
    if (!part || !*part)
        return VRX_PARAMETER_1_INVALID;
    std::vector<UserRecord> hits;
    UserFoundCallback callback;
    void* context;
    {
        std::lock_guard guard(mLock);
        if (mCount == 0)
            return VRX_NO_USERS_IN_ROOM;
        callback = mFoundCallback;
        context = mFoundContext;
        // Blank slots are skipped by the empty-name check. A name counts as a hit where
        // ContainsNoCase returns 0.
        for (int32_t i = 0; i < mCount; ++i)
            if (mUsers[i].userName[0] && ContainsNoCase(nameOf(mUsers[i]).c_str(), part, 1) == 0)
                hits.push_back(mUsers[i]);
    }
    int32_t count = 0;
    for (const UserRecord& user : hits) {
        const std::string name = nameOf(user);
        LogLine(-3, "Found a User: %s at UserID: %ul", name.c_str(), user.userId);
        if (callback) {
            ++count;
            callback(context, name.c_str(), user.userId);
        }
    }
    // Only users passed to a callback are counted. With no callback set, hits still give
    // VRX_USER_NOT_FOUND.
    return count > 0 ? count : VRX_USER_NOT_FOUND;
}

int32_t VRXUserListObject::ChangeUserInformation(const void* userData64)
{
    if (!userData64)
        return VRX_PARAMETER_1_INVALID;
    const int32_t serverId = mServerId.load();
    UserRecord record{};
    // Reads the own record from the server and replaces only its user data, so the other fields
    // are written back as the server had them.
    const int32_t r = Sys::GetMyUserData(serverId, &record);
    if (r != 0)
        return r;
    std::memcpy(record.userData, userData64, sizeof record.userData);
    return Sys::SetMyUserData(serverId, &record);
}

int32_t VRXUserListObject::BootUser(uint32_t userId)
{
    ClearLastVRXError();
    // Goes to the channel this list is pointed at. A negative result is also kept as the last
    // error.
    const int32_t r = Sys::BootUserFromChannel(mServerId.load(), static_cast<uint32_t>(mCommId.load()), userId);
    LogLine(-3, "Booting Player %u from Channel", userId);
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    return 0;
}
