/*
 * Keeps one server's users and channels in vectors under their own locks, and hands a channel
 * reply from the receiving thread to a waiting opener. The reply hand-over shares four fields
 * under m_replyLock. An opener calls BeginWaitingForReply, then WaitForReply, then
 * EndWaitingForReply. DeliverReply fills the slot only between the first and the last of these.
 * MarkDeleted wakes the opener with -1.
 */
#include "cServerData.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "Common/VRXLib/Src/LogStream.h"
#include "platform/Clock.h"
#include "platform/TimedWait.h"

cServerData::cServerData(int32_t id, uint64_t incarnation) : m_id(id), m_incarnation(incarnation) {}

cServerData::~cServerData()
{
    VRXLOG(<< "  ~cServerData Id:" << m_id);
    // Marking the server deleted first wakes any opener still waiting, which then returns -1
    // instead of waiting out its time.
    MarkDeleted();
    VRXLOG(<< "\t\t~cServerData deleting CommChannels");
    // Channels that share the control socket end here; the control channel and channels
    // with a socket of their own are asked to stop, and their Listeners end them.
    for (const auto& channel : TakeAllChannels())
        channel->stop = true;
    VRXLOG(<< "\t\t~cServerData deleting users");
    RemoveAllUsers();
    VRXLOG(<< "\t\t~cServerData deleting CriticalSection");
    VRXLOG(<< "\t\t~cServerData done!");
}

bool cServerData::AddUser(const UserRecord* record)
{
    if (!record)
        return false;
    std::lock_guard guard(m_userLock);
    // Removing the old record before appending moves a reported user to the end of the list.
    std::erase_if(m_users, [&](const UserRecord& user) { return user.userId == record->userId; });
    m_users.push_back(*record);
    return true;
}

bool cServerData::RemoveUser(uint32_t userId)
{
    std::lock_guard guard(m_userLock);
    return std::erase_if(m_users, [&](const UserRecord& user) { return user.userId == userId; }) > 0;
}

void cServerData::RemoveAllUsers()
{
    std::lock_guard guard(m_userLock);
    m_users.clear();
}

int cServerData::CopyUsers(int count, UserRecord* out)
{
    std::lock_guard guard(m_userLock);
    int copied = 0;
    for (const UserRecord& user : m_users) {
        // A null output buffer copies nothing and returns 0.
        if (copied >= count || !out)
            break;
        out[copied++] = user;
    }
    return copied;
}

int cServerData::UserCount()
{
    std::lock_guard guard(m_userLock);
    return static_cast<int>(m_users.size());
}

bool cServerData::FindUser(uint32_t userId, UserRecord* out)
{
    std::lock_guard guard(m_userLock);
    for (const UserRecord& user : m_users) {
        if (user.userId == userId) {
            if (out)
                *out = user;
            return true;
        }
    }
    return false;
}

void cServerData::AddChannel(std::shared_ptr<cCommChannel> channel)
{
    if (!channel)
        return;
    std::lock_guard guard(m_channelLock);
    m_channels.push_back(std::move(channel));
}

std::shared_ptr<cCommChannel> cServerData::FindChannel(uint32_t commId)
{
    std::lock_guard guard(m_channelLock);
    for (const auto& channel : m_channels)
        if (channel->CommId() == commId)
            return channel;
    return nullptr;
}

std::shared_ptr<cCommChannel> cServerData::TakeChannel(uint32_t commId)
{
    std::lock_guard guard(m_channelLock);
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it) {
        if ((*it)->CommId() == commId) {
            auto channel = *it;
            m_channels.erase(it);
            return channel;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<cCommChannel>> cServerData::TakeAllChannels()
{
    std::lock_guard guard(m_channelLock);
    return std::exchange(m_channels, {});
}

int cServerData::ChannelCount()
{
    std::lock_guard guard(m_channelLock);
    return static_cast<int>(m_channels.size());
}

void cServerData::BeginWaitingForReply()
{
    std::lock_guard guard(m_replyLock);
    m_pendingReply.reset();
    m_replyArrived = false;
    m_waiting = true;
}

bool cServerData::DeliverReply(MessageBuffer reply)
{
    {
        std::lock_guard guard(m_replyLock);
        // Only the first reply per wait is kept. A reply after EndWaitingForReply, or a second
        // one, returns false and is dropped with its buffer.
        if (!m_waiting || m_replyArrived)
            return false;
        m_pendingReply = std::move(reply);
        m_replyArrived = true;
    }
    // The notification is sent after the lock is released, so the woken opener can take the lock
    // at once.
    m_replyChanged.notify_all();
    return true;
}

int cServerData::WaitForReply(uint32_t milliseconds, MessageBuffer* reply, bool (*cancelled)(void*), void* argument)
{
    // Waits in slices so that the idle callback runs between them, as the caller's
    // window messages expect.
    constexpr uint32_t kSlice = 250;
    std::unique_lock guard(m_replyLock);
    uint32_t waited = 0;
    const uint32_t start = platform::GetTickCount();
    for (;;) {
        if (m_deleted)
            return -1;
        if (m_replyArrived) {
            // A reply that arrived but tests empty is reported as -1, the same result as a deleted
            // server.
            if (!m_pendingReply)
                return -1;
            if (reply)
                *reply = std::move(m_pendingReply);
            return 0;
        }
        // Unsigned subtraction keeps the elapsed time right even when the tick count wraps between
        // start and now.
        waited = platform::GetTickCount() - start;
        if (waited >= milliseconds)
            return -2;
        if (cancelled) {
            // The callback runs without the reply lock, so it can reach this server. If a reply or
            // deletion came in meanwhile, the loop reports that instead of -51.
            guard.unlock();
            const bool stop = cancelled(argument);
            guard.lock();
            if (stop && !m_replyArrived && !m_deleted)
                return -51;
        }
        // A 600 ms wait runs in slices of 250, 250 and 100, and the slice is recomputed after each
        // wake-up.
        const uint32_t slice = std::min(kSlice, milliseconds - waited);
        platform::timedWait(guard, m_replyChanged, slice, [this] { return m_replyArrived || m_deleted; });
    }
}

void cServerData::EndWaitingForReply()
{
    std::lock_guard guard(m_replyLock);
    // Clearing the waiting flag makes a later DeliverReply return false, and any unread reply is
    // dropped here.
    m_waiting = false;
    m_pendingReply.reset();
    m_replyArrived = false;
}

bool cServerData::IsWaitingForReply()
{
    std::lock_guard guard(m_replyLock);
    return m_waiting;
}

void cServerData::MarkDeleted()
{
    {
        std::lock_guard guard(m_replyLock);
        m_deleted = true;
    }
    m_replyChanged.notify_all();
}
