/*
 * Keeps one server's channel list in a fixed array of entries guarded by the shared lock, and
 * keeps the channel this client has chosen. fetch asks the system library for the list and waits
 * until ProcessRiffList, running on the delivery thread, fills the entries and sets the received
 * word. The find, add, update and remove methods work on the held entries by name or comm id.
 * Methods that call the game first copy what they need under the lock and then make the call
 * without it, so a callback can call back into this object.
 */
#include "VRXClient2/VRXChannelListObject.h"

#include <cstring>
#include <vector>

#include "VRXClient2/ClientServices.h"
#include "VRXClient2/SystemLibrary.h"
#include "VRXClient2/WaitLoop.h"

namespace {

// Byte 328 of a channel request carries the channel master's user id; bytes 332 to 835
// travel into the channel record's reserved area.
constexpr std::size_t kMasterOffset = 328 - offsetof(ChannelRequest, unused324);
// Subtracting the field's offset turns an absolute byte position of the request into an index into
// unused324, so these constants hold wherever that field begins.
constexpr std::size_t kRequestReservedOffset = 332 - offsetof(ChannelRequest, unused324);
// 836 minus 332 gives 504 bytes copied by RecordFromRequest.
constexpr std::size_t kRequestReservedSize = 836 - 332;

// Reads the master id at the same byte position where commRecordOf writes it, so
// requestMaster(commRecordOf(e)) gives back e.masterUserId.
uint32_t requestMaster(const ChannelRequest& request)
{
    uint32_t master;
    // memcpy reads the four bytes whatever their alignment, without aliasing a uint32_t over the
    // char array.
    std::memcpy(&master, request.unused324 + kMasterOffset, sizeof master);
    return master;
}

// strnlen reads at most 33 bytes, so an unterminated buffer is never overrun: 32 characters pass,
// 33 or more give 33 and fail, and a null or empty name fails.
bool validName(const char* name) { return name && *name && strnlen(name, 33) <= 32; }

}  // namespace

VRXChannelListObject::VRXChannelListObject(std::mutex& objectLock, const std::atomic<bool>& closed)
    : mLock(objectLock), mClosed(closed)
{
}

void VRXChannelListObject::Reset(int32_t serverId)
{
    // Callbacks are dropped as well, so a game must register them again after each reset.
    std::lock_guard guard(mLock);
    mCurrentCommId.store(-65);
    std::memset(mCurrentName, 0, sizeof mCurrentName);
    mListReceived.store(0);
    mCount = 0;
    std::memset(mEntries, 0, sizeof mEntries);
    mServerId.store(serverId);
    mChangeCallback = nullptr;
    mChangeContext = nullptr;
    mFoundCallback = nullptr;
    mFoundContext = nullptr;
}

void VRXChannelListObject::SetChangeCallback(ChannelListCallback callback, void* context)
{
    std::lock_guard guard(mLock);
    mChangeCallback = callback;
    mChangeContext = context;
}

void VRXChannelListObject::SetFoundCallback(ChannelFoundCallback callback, void* context)
{
    std::lock_guard guard(mLock);
    mFoundCallback = callback;
    mFoundContext = context;
}

std::string VRXChannelListObject::GetCurrentName() const
{
    std::lock_guard guard(mLock);
    return TextWithin(mCurrentName, 32);
}

void VRXChannelListObject::SetCurrentName(const char* name)
{
    std::lock_guard guard(mLock);
    CopyTextField(mCurrentName, sizeof mCurrentName, name);
}

int32_t VRXChannelListObject::SetCurrentFromEntry(int32_t index)
{
    std::lock_guard guard(mLock);
    // Only indexes below mCount are held entries; slots past it are cleared or stale.
    if (index < 0 || index >= mCount)
        return VRX_PARAMETER_1_INVALID;
    CopyTextField(mCurrentName, sizeof mCurrentName, mEntries[index].name);
    // Name and id are written under one hold of the lock, but GetCurrentCommId reads the id
    // without the lock.
    mCurrentCommId.store(static_cast<int32_t>(mEntries[index].commId));
    return 0;
}

int32_t VRXChannelListObject::Count() const
{
    std::lock_guard guard(mLock);
    return mCount;
}

// Callback and context are read together under the lock and the call is made after the lock is
// released, because std::mutex is not recursive: a callback that reached any locking method here
// would otherwise block forever.
void VRXChannelListObject::CallChange(const ChannelRecord& record, int32_t change) const
{
    ChannelListCallback callback;
    void* context;
    {
        std::lock_guard guard(mLock);
        callback = mChangeCallback;
        context = mChangeContext;
    }
    if (callback)
        callback(context, &record, change);
}

int32_t VRXChannelListObject::fetch()
{
    ClearLastVRXError();
    const int32_t serverId = mServerId.load();
    if (serverId < 0)
        return VRX_NOT_CONNECTED;
    // The list is delivered through this very thread, so waiting here could never end.
    if (OnSystemLibraryThread())
        return VRX_TIME_OUT_EXCEEDED;  // the list could only arrive through this very thread
    LogLine(-3, "Getting List of Channels.");
    // Clearing the word before the request keeps an earlier list's 1 from ending this wait at
    // once.
    mListReceived.store(0);
    const int32_t r = Sys::GetRIFFList(serverId);
    if (r < 0) {
        SetLastVRXError(r);
        mListReceived.store(0);
        return r;
    }
    LogLine(-3, "Wait Until Channel Riff List gotten");
    // Cancel is ignored here, so the wait ends only on the received word, a timeout or mClosed.
    const int32_t waited = WaitUntil([this] { return mListReceived.load() == 1; }, WaitCancel::Ignored, mClosed);
    if (waited != 0) {
        mListReceived.store(1);
        return waited;
    }
    LogLine(-3, "Got Channel Riff List");
    return 0;
}

int32_t VRXChannelListObject::GetListOfChannels(int32_t lobbyMode)
{
    const int32_t serverId = mServerId.load();
    if (serverId < 0) {
        LogLine(-3, "VRXChannelListObject::GetListOfChannels for serverId: %d Error: VRX_NOT_CONNECTED ", serverId);
        return VRX_NOT_CONNECTED;
    }
    // fetch repeats the server check; this one only adds the log line.
    const int32_t r = fetch();
    if (r != 0)
        return r;
    // The entries are copied under the lock and delivered after it is released, so callbacks see
    // the list as it was when fetched even if the delivery thread replaces it meanwhile.
    std::vector<ChannelRecord> records;
    {
        std::lock_guard guard(mLock);
        if (mCount < 1)
            return VRX_NO_ROOMS;
        records.resize(static_cast<std::size_t>(mCount));
        for (int32_t i = 0; i < mCount; ++i) {
            records[i].firstOfList = 0;
            records[i].entry = mEntries[i];
            // reserved324 is zeroed in each copy, so the game never sees what an earlier request
            // left there.
            std::memset(records[i].entry.reserved324, 0, sizeof records[i].entry.reserved324);
        }
    }
    // With entries CTRL, LOBBY, A, B and lobbyMode 2, only A (firstOfList 1) and B (firstOfList 0)
    // reach the game; with another mode LOBBY is delivered first and carries the flag.
    bool first = true;
    for (ChannelRecord& record : records) {
        const std::string name = TextWithin(record.entry.name, sizeof record.entry.name);
        if (name != "CTRL") {
            if (lobbyMode == 2 && name == "LOBBY") {
                LogLine(-3, "GetListOfChannels->Hiding Lobby Channel");
            } else {
                record.firstOfList = first ? 1 : 0;
                first = false;
                CallChange(record, VRXC_ADD_ITEM);
            }
        }
        // The pump runs after every entry, skipped ones included, and the closed flag is checked
        // after each pump, so a close during delivery stops it between two entries.
        PumpAndIdle();
        if (mClosed.load())
            return VRX_LOBBY_NOT_CONNECTED;
    }
    return 0;
}

// The caller must hold mLock. It returns the first match; names are compared over at most 32
// bytes, so two names that agree in their first 32 characters count as the same channel.
int32_t VRXChannelListObject::findLocked(const char* name) const
{
    for (int32_t i = 0; i < mCount; ++i)
        if (std::strncmp(mEntries[i].name, name, 32) == 0)
            return i;
    return VRX_ROOM_NOT_FOUND;
}

int32_t VRXChannelListObject::findByCommIdLocked(int32_t commId) const
{
    for (int32_t i = 0; i < mCount; ++i)
        if (static_cast<int32_t>(mEntries[i].commId) == commId)
            return i;
    return VRX_ROOM_NOT_FOUND;
}

int32_t VRXChannelListObject::FindChannel(const char* name, int32_t mode)
{
    if (mServerId.load() < 0)
        return VRX_NOT_CONNECTED;
    if (!validName(name))
        return VRX_PARAMETER_1_INVALID;
    // An unknown mode gives the not-found code rather than a parameter error.
    if (mode < 0 || mode > 2)
        return VRX_ROOM_NOT_FOUND;
    LogLine(-3, "Finding Channel %s", name);
    // The guard lives in this block only: fetch waits for ProcessRiffList, which takes the same
    // lock on the delivery thread, so holding it across fetch would block both threads.
    if (mode != 2) {
        std::lock_guard guard(mLock);
        const int32_t found = findLocked(name);
        if (found >= 0 || mode == 0)
            return found;
    }
    const int32_t r = fetch();
    if (r != 0)
        return r;
    std::lock_guard guard(mLock);
    // The list is looked up again after the fetch because it has been replaced.
    return mCount < 1 ? VRX_ROOM_NOT_FOUND : findLocked(name);
}

int32_t VRXChannelListObject::FindChannelByCommId(int32_t commId, int32_t mode)
{
    if (mServerId.load() < 0)
        return VRX_NOT_CONNECTED;
    if (commId < 0)
        return VRX_PARAMETER_1_INVALID;
    // As in FindChannel, an unknown mode gives the not-found code.
    if (mode < 0 || mode > 2)
        return VRX_ROOM_NOT_FOUND;
    LogLine(-3, "Finding Channel ID %d", commId);
    if (mode != 2) {
        std::lock_guard guard(mLock);
        const int32_t found = findByCommIdLocked(commId);
        if (found >= 0 || mode == 0)
            return found;
    }
    const int32_t r = fetch();
    if (r != 0)
        return r;
    std::lock_guard guard(mLock);
    return mCount < 1 ? VRX_ROOM_NOT_FOUND : findByCommIdLocked(commId);
}

int32_t VRXChannelListObject::FindLobbyCommID(const char* name, int32_t mode)
{
    if (!name || !*name)
        return VRX_PARAMETER_1_INVALID;
    const int32_t index = FindChannel(name, mode);
    if (index < 0)
        return index;
    std::lock_guard guard(mLock);
    // The list may have shrunk between FindChannel's lookup and this lock, so the index is checked
    // against mCount again.
    return index < mCount ? static_cast<int32_t>(mEntries[index].commId) : VRX_ROOM_NOT_FOUND;
}

int32_t VRXChannelListObject::AddChannel(const ChannelCreatedRecord* record)
{
    if (!record)
        return VRX_PARAMETER_1_INVALID;
    const std::string name = TextWithin(record->channelName, sizeof record->channelName);
    if (name.empty())
        return VRX_PARAMETER_1_INVALID;
    std::lock_guard guard(mLock);
    const int32_t found = findLocked(name.c_str());
    // A name already held is not added twice; the existing entry's index is returned and that
    // entry keeps its fields.
    if (found != VRX_ROOM_NOT_FOUND)
        return found;
    if (mCount >= kMaxListEntries)
        return VRX_TOO_MANY_RIFFS;
    ChannelEntry& entry = mEntries[mCount];
    // Zeroing first leaves every field the record does not supply (password, counts, master) empty
    // rather than stale.
    entry = ChannelEntry{};
    CopyTextField(entry.name, sizeof entry.name, name.c_str());
    entry.channelType = record->protocol;
    entry.commId = record->commId;
    entry.kind = record->access;
    std::memcpy(entry.channelData, record->channelData, sizeof entry.channelData);
    entry.fifthValue = record->channelValue;
    // Post-increment returns the slot just filled: with mCount 3 the entry goes to index 3, 3 is
    // returned and mCount becomes 4.
    return mCount++;
}

int32_t VRXChannelListObject::AddChannelFromRecord(const ChannelRequest* request)
{
    if (!request)
        return VRX_PARAMETER_1_INVALID;
    const std::string name = TextWithin(request->channelName, sizeof request->channelName);
    if (name.empty())
        return VRX_PARAMETER_1_INVALID;
    std::lock_guard guard(mLock);
    const int32_t found = findLocked(name.c_str());
    if (found != VRX_ROOM_NOT_FOUND)
        return found;
    if (mCount >= kMaxListEntries)
        return VRX_TOO_MANY_RIFFS;
    ChannelEntry& entry = mEntries[mCount];
    entry = ChannelEntry{};
    CopyTextField(entry.name, sizeof entry.name, name.c_str());
    entry.channelType = request->protocol;
    entry.commId = request->commId;
    // A non-empty channel tag gives kind 2; an empty one gives kind 1.
    entry.kind = request->channelTag[0] ? 2 : 1;
    entry.userCount = request->firstShort;
    entry.secondCount = request->secondShort;
    std::memcpy(entry.channelData, request->channelData, sizeof entry.channelData);
    entry.fifthValue = request->channelValue;
    entry.masterUserId = requestMaster(*request);
    entry.gameServerState = request->channelByte;
    return mCount++;
}

// The entry is found by comm id, so a request may rename a channel. kind, fourthValue and
// fifthValue are left as they were.
int32_t VRXChannelListObject::UpdateChannel(const ChannelRequest* request)
{
    if (!request)
        return VRX_PARAMETER_1_INVALID;
    if (mServerId.load() < 0)
        return VRX_NOT_CONNECTED;
    std::lock_guard guard(mLock);
    const int32_t index = findByCommIdLocked(static_cast<int32_t>(request->commId));
    if (index < 0)
        return index;
    ChannelEntry& entry = mEntries[index];
    CopyTextField(entry.name, sizeof entry.name, TextWithin(request->channelName, 32).c_str());
    entry.channelType = request->protocol;
    CopyTextField(entry.password, sizeof entry.password, TextWithin(request->channelTag, 8).c_str());
    entry.userCount = request->firstShort;
    entry.secondCount = request->secondShort;
    entry.thirdValue = request->openHere;
    std::memcpy(entry.channelData, request->channelData, sizeof entry.channelData);
    entry.masterUserId = requestMaster(*request);
    entry.gameServerState = request->channelByte;
    return 0;
}

int32_t VRXChannelListObject::RemoveChannel(const char* name)
{
    if (!name || !*name)
        return VRX_PARAMETER_1_INVALID;
    if (mServerId.load() < 0)
        return VRX_NOT_CONNECTED;
    std::lock_guard guard(mLock);
    const int32_t index = findLocked(name);
    if (index < 0)
        return index;
    // The tail moves down one slot: with mCount 5 and index 1, entries 2 to 4 move to 1 to 3.
    // Removing the last entry moves zero bytes. Indexes held after the removed entry then point
    // one slot too far.
    std::memmove(&mEntries[index], &mEntries[index + 1],
                 sizeof(ChannelEntry) * static_cast<std::size_t>(mCount - index - 1));
    --mCount;
    // The freed last slot is cleared so it keeps no copy of the entry that moved down.
    mEntries[mCount] = ChannelEntry{};
    return index;
}

int32_t VRXChannelListObject::RemoveChannelByCommId(int32_t commId)
{
    // Unlike RemoveChannel, this works whatever the server id is.
    std::lock_guard guard(mLock);
    const int32_t index = findByCommIdLocked(commId);
    if (index < 0)
        return index;
    std::memmove(&mEntries[index], &mEntries[index + 1],
                 sizeof(ChannelEntry) * static_cast<std::size_t>(mCount - index - 1));
    --mCount;
    mEntries[mCount] = ChannelEntry{};
    return index;
}

bool VRXChannelListObject::ProcessRiffList(const void* list, uint32_t length)
{
    // Nothing is changed and the received word stays as it was, so a waiting fetch keeps waiting.
    if (!list || length < sizeof(EntryListHeader)) {
        LogLine(-1, "Channel list dropped: %u bytes cannot hold its header", list ? length : 0u);
        return false;
    }
    EntryListHeader header;
    // Copying out the header and each element avoids misaligned reads from the received bytes.
    std::memcpy(&header, list, sizeof header);
    // Only whole entries that fit are read: with length equal to the header plus 2000 bytes, fits
    // is 2 (1664 bytes) and the last 336 bytes are ignored.
    const uint32_t fits = (length - static_cast<uint32_t>(sizeof header)) / kRiffEntrySize;
    if (header.count > fits)
        LogLine(-1, "Channel list claims %u entries, %u bytes hold %u", header.count, length, fits);
    // The smallest of the claimed count, the count that fits and the array's capacity is kept, so
    // a count of 300 with room for all of them still stores 256.
    const uint32_t kept = std::min({header.count, fits, static_cast<uint32_t>(kMaxListEntries)});
    const auto* elements = static_cast<const uint8_t*>(list) + sizeof header;
    {
        std::lock_guard guard(mLock);
        for (uint32_t i = 0; i < kept; ++i) {
            RiffRecord riff;
            // Entries are read at the fixed kRiffEntrySize stride; the entry size in the header is
            // not used.
            std::memcpy(&riff, elements + static_cast<std::size_t>(i) * kRiffEntrySize, sizeof riff);
            ChannelEntry& entry = mEntries[i];
            entry = ChannelEntry{};
            CopyTextField(entry.name, sizeof entry.name, TextWithin(riff.channelName, 32).c_str());
            entry.channelType = riff.protocol;
            entry.commId = riff.commId;
            CopyTextField(entry.password, sizeof entry.password, TextWithin(riff.channelTag, 8).c_str());
            entry.kind = riff.access;
            entry.userCount = riff.firstShort;
            entry.secondCount = riff.secondShort;
            entry.thirdValue = riff.openHere;
            std::memcpy(entry.channelData, riff.channelData, sizeof entry.channelData);
            entry.fourthValue = riff.entryShort;
            entry.fifthValue = riff.channelValue;
            entry.masterUserId = riff.lastEntryWord;
            entry.gameServerState = riff.channelByte;
        }
        // Slots past the new count are not cleared; the count alone marks them as outside the
        // list.
        mCount = static_cast<int32_t>(kept);
    }
    // The lock is already released, so a fetch that wakes on this store finds the entries complete
    // and can take the lock.
    mListReceived.store(1);
    return true;
}

int32_t VRXChannelListObject::GetChannelRecord(ChannelRecord* record, int32_t index) const
{
    if (!record)
        return VRX_PARAMETER_1_INVALID;
    std::lock_guard guard(mLock);
    if (index < 0 || index >= mCount)
        return VRX_PARAMETER_2_INVALID;
    record->firstOfList = 0;
    record->entry = mEntries[index];
    // As in GetListOfChannels, reserved324 is zeroed in the caller's copy and left as it is in the
    // held entry.
    std::memset(record->entry.reserved324, 0, sizeof record->entry.reserved324);
    return 0;
}

int32_t VRXChannelListObject::GetChannelRecordWithData(ChannelRecord* record, int32_t index,
                                                       const uint8_t* channelData) const
{
    // The record and the index are checked before the data, so their failure codes come first, and
    // on a null data pointer the record has already been filled from the entry.
    const int32_t r = GetChannelRecord(record, index);
    if (r != 0)
        return r;
    if (!channelData)
        return VRX_PARAMETER_3_INVALID;
    std::memcpy(record->entry.channelData, channelData, sizeof record->entry.channelData);
    return 0;
}

int32_t VRXChannelListObject::GetChannelCommRecord(const char* name, ChannelRequest* request)
{
    if (!request)
        return VRX_PARAMETER_2_INVALID;
    // Mode 0 looks only at the held entries and never fetches; name and connection failures come
    // back unchanged.
    const int32_t index = FindChannel(name, 0);
    if (index < 0)
        return index;
    std::lock_guard guard(mLock);
    // The list may have changed since FindChannel released the lock.
    if (index >= mCount)
        return VRX_ROOM_NOT_FOUND;
    *request = commRecordOf(mEntries[index]);
    return 0;
}

// channelTag and channelValue stay zero here; GetRoomUpdate fills them in itself.
ChannelRequest VRXChannelListObject::commRecordOf(const ChannelEntry& entry)
{
    ChannelRequest request{};
    request.commId = entry.commId;
    request.protocol = entry.channelType;
    CopyTextField(request.channelName, sizeof request.channelName, entry.name);
    request.firstShort = entry.userCount;
    request.secondShort = entry.secondCount;
    request.channelWord = 0xFFFFFFFFu;
    request.rate = 0;
    std::memcpy(request.channelData, entry.channelData, sizeof request.channelData);
    request.openHere = entry.thirdValue;
    request.channelByte = entry.gameServerState;
    std::memcpy(request.unused324 + kMasterOffset, &entry.masterUserId, sizeof entry.masterUserId);
    return request;
}

int32_t VRXChannelListObject::FindChannelsByPartialName(const char* part)
{
    if (mServerId.load() < 0)
        return VRX_NOT_CONNECTED;
    if (!validName(part))
        return VRX_PARAMETER_1_INVALID;
    LogLine(-3, "Getting room list from Partial Channel Name %s", part);
    std::vector<ChannelEntry> hits;
    ChannelFoundCallback callback;
    void* context;
    {
        std::lock_guard guard(mLock);
        // With an empty list nothing is searched and no callback runs.
        if (mCount < 1)
            return VRX_ROOM_NOT_FOUND;
        callback = mFoundCallback;
        context = mFoundContext;
        // Entries with an empty name are skipped. Hits are copied under the lock and handed to the
        // game after it is released.
        for (int32_t i = 0; i < mCount; ++i)
            if (mEntries[i].name[0] && ContainsNoCase(TextWithin(mEntries[i].name, 32).c_str(), part, 1) == 0)
                hits.push_back(mEntries[i]);
    }
    int32_t count = 0;
    for (const ChannelEntry& entry : hits) {
        LogLine(-3, "Found a Channel: %s at CommID: %ul", TextWithin(entry.name, 32).c_str(), entry.commId);
        if (callback) {
            // Only calls made are counted, so without a found callback the result is the not-found
            // code even when names matched.
            ++count;
            callback(context, &entry, entry.commId);
        }
    }
    return count > 0 ? count : VRX_ROOM_NOT_FOUND;
}

int32_t VRXChannelListObject::GetFirstLobby(char* buffer) const
{
    if (!buffer)
        return VRX_PARAMETER_1_INVALID;
    std::lock_guard guard(mLock);
    // The answer is always entry 1, so entry 0 is never returned and at least two entries are
    // needed.
    if (mCount < 2)
        return VRX_NO_LOBBIES;
    // The caller's buffer must hold 33 bytes.
    CopyTextField(buffer, 33, mEntries[1].name);
    return 0;
}

int32_t VRXChannelListObject::GetRoomUpdate(const char* name)
{
    ClearLastVRXError();
    if (!name || !*name)
        return VRX_PARAMETER_1_INVALID;
    const int32_t index = FindChannel(name, 0);
    // Every lookup failure, including not connected, is reported as a bad first parameter.
    if (index < 0)
        return VRX_PARAMETER_1_INVALID;
    ChannelEntry entry;
    {
        std::lock_guard guard(mLock);
        if (index >= mCount)
            return VRX_PARAMETER_1_INVALID;
        entry = mEntries[index];
    }
    const int32_t commId = static_cast<int32_t>(entry.commId);
    if (commId < 0)
        return VRX_PARAMETER_1_INVALID;
    LogLine(-3, "Updating Channel %d", commId);
    // The system library is handed the held entry and may write over it; one that fills
    // nothing (or blanks the record) leaves the held entry as the answer, and the entry is
    // not written back: it may have changed meanwhile on the delivery thread.
    ChannelRequest held = commRecordOf(entry);
    CopyTextField(held.channelTag, sizeof held.channelTag, TextWithin(entry.password, 8).c_str());
    held.channelValue = entry.fifthValue;
    ChannelRequest answer;
    std::memcpy(&answer, &held, sizeof answer);
    const int32_t r = Sys::GetCommChannelData(mServerId.load(), &answer);
    if (r < 0) {
        SetLastVRXError(r);
        return r;
    }
    // The library's answer is used only when it keeps the comm id, has a name and differs from
    // what was handed in: an answer identical to held counts as nothing filled.
    const bool filled = answer.commId == held.commId && answer.channelName[0] != '\0' &&
                        std::memcmp(&answer, &held, sizeof answer) != 0;
    if (!filled)
        LogLine(-3, "Channel %d: no channel data came back, the list's entry stands", commId);
    const ChannelRequest& request = filled ? answer : held;
    ChannelRecord record{};
    ChannelEntry& built = record.entry;
    CopyTextField(built.name, sizeof built.name, TextWithin(request.channelName, 32).c_str());
    built.channelType = request.protocol;
    built.commId = request.commId;
    CopyTextField(built.password, sizeof built.password, TextWithin(request.channelTag, 8).c_str());
    // A record built here always has kind 2, whatever the entry held.
    built.kind = 2;
    built.thirdValue = request.openHere;
    std::memcpy(built.channelData, request.channelData, sizeof built.channelData);
    built.fifthValue = request.channelValue;
    built.masterUserId = requestMaster(request);
    built.gameServerState = request.channelByte;
    // The game is told before the held entry is updated. UpdateChannel finds the entry again by
    // comm id, so a channel removed meanwhile is simply not updated.
    CallChange(record, VRXC_UPDATE_ITEM);
    if (filled)
        UpdateChannel(&answer);
    LogLine(-3, "*** Channel %lu:%s Updated (CD=%s...)", static_cast<unsigned long>(request.commId),
            TextWithin(request.channelName, 32).c_str(),
            TextWithin(request.channelData, sizeof request.channelData).c_str());
    return 0;
}

int32_t VRXChannelListObject::GetEntryCommId(int32_t index) const
{
    std::lock_guard guard(mLock);
    return index >= 0 && index < mCount ? static_cast<int32_t>(mEntries[index].commId) : VRX_PARAMETER_1_INVALID;
}

std::string VRXChannelListObject::GetEntryName(int32_t index) const
{
    std::lock_guard guard(mLock);
    return index >= 0 && index < mCount ? TextWithin(mEntries[index].name, 32) : std::string();
}

int32_t VRXChannelListObject::SetEntryUserCount(int32_t index, int16_t count)
{
    std::lock_guard guard(mLock);
    if (index < 0 || index >= mCount)
        return VRX_PARAMETER_1_INVALID;
    mEntries[index].userCount = count;
    return 0;
}

int32_t VRXChannelListObject::SetEntryGameServerState(int32_t index, uint8_t state)
{
    std::lock_guard guard(mLock);
    if (index < 0 || index >= mCount)
        return VRX_PARAMETER_1_INVALID;
    mEntries[index].gameServerState = state;
    return 0;
}

// The index is the second parameter, hence the second-parameter error code.
int32_t VRXChannelListObject::SetEntryMaster(uint32_t userId, int32_t index)
{
    std::lock_guard guard(mLock);
    if (index < 0 || index >= mCount)
        return VRX_PARAMETER_2_INVALID;
    mEntries[index].masterUserId = userId;
    return 0;
}

// Static and without the lock, since it reads only the request.
ChannelRecord VRXChannelListObject::RecordFromRequest(const ChannelRequest& request)
{
    ChannelRecord record{};
    ChannelEntry& entry = record.entry;
    CopyTextField(entry.name, sizeof entry.name, TextWithin(request.channelName, 32).c_str());
    entry.channelType = request.protocol;
    entry.commId = request.commId;
    CopyTextField(entry.password, sizeof entry.password, TextWithin(request.channelTag, 8).c_str());
    entry.kind = request.channelMode;
    entry.userCount = request.firstShort;
    entry.secondCount = request.secondShort;
    entry.thirdValue = request.openHere;
    std::memcpy(entry.channelData, request.channelData, sizeof entry.channelData);
    entry.fifthValue = request.channelValue;
    // The 504 bytes from the request's byte 332 onward fill reserved324. The master at byte 328
    // lies outside that range, so masterUserId stays 0 here.
    std::memcpy(entry.reserved324, request.unused324 + kRequestReservedOffset, kRequestReservedSize);
    entry.gameServerState = request.channelByte;
    return record;
}
