// One connected server: its identity, own user record, sockets, callbacks, its comm
// channels and the users it has reported, and the hand-over of a channel reply to a
// waiting opener.
//
// Servers are shared (std::shared_ptr): the registry, the Listeners of its sockets and a
// waiting opener each hold one, so no thread ever uses a deleted server. Each server
// also has an incarnation number that is never reused, unlike its id: queued items carry
// it, and an item whose incarnation is not the registered server's is dropped unseen.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "LockOrder.h"
#include "MsgPack.h"
#include "SharedRecords.h"
#include "SharedSocket.h"
#include "cCommChannel.h"

class cServerData {
public:
    cServerData(int32_t id, uint64_t incarnation);
    // Logs the server's end, stops what is left of its channels and drops its users.
    ~cServerData();
    cServerData(const cServerData&) = delete;
    cServerData& operator=(const cServerData&) = delete;

    int32_t Id() const { return m_id; }
    uint64_t Incarnation() const { return m_incarnation; }

    // The server's own lock (rank Server).
    OrderedLock& Lock() { return m_lock; }

    // Identity and connection (set before the server is registered, then read-only
    // except where noted).
    char host[256] = {};
    UserRecord ownUser{};
    SharedSocket controlSocket;
    SharedSocket udpSocket;  // under the server's lock
    uint32_t port = 0;
    uint32_t udpPort = 0;  // under the server's lock
    // The callbacks and contexts change only under the server's lock once registered.
    GameMessageCallback gameMessageCallback = nullptr;
    void* gameContext = nullptr;
    CommandCallback commandCallback = nullptr;
    void* commandContext = nullptr;
    std::atomic<uint32_t> serverFlags{0};

    // Set once when the server is being logged off; a logging-off server is no longer
    // "connected" for a new connect of the same user.
    std::atomic<bool> loggingOff{false};
    // True for the one caller that gets to log the server off.
    bool BeginLogOff() { return !loggingOff.exchange(true); }

    // Users the server reported (rank List).
    // Replaces a record with the same user id and moves it to the end; false for null.
    bool AddUser(const UserRecord* record);
    bool RemoveUser(uint32_t userId);
    void RemoveAllUsers();
    // Copies up to `count` records in list order; returns how many.
    int CopyUsers(int count, UserRecord* out);
    int UserCount();
    // Copies the record of a reported user; false when there is none.
    bool FindUser(uint32_t userId, UserRecord* out);

    // Comm channels (rank List).
    void AddChannel(std::shared_ptr<cCommChannel> channel);
    std::shared_ptr<cCommChannel> FindChannel(uint32_t commId);
    // Takes the channel out of the list; null when there is none.
    std::shared_ptr<cCommChannel> TakeChannel(uint32_t commId);
    std::vector<std::shared_ptr<cCommChannel>> TakeAllChannels();
    int ChannelCount();

    // Channel reply hand-over. BeginWaitingForReply clears any earlier reply and marks
    // the opener as waiting; DeliverReply stores a reply only while someone waits and
    // none has arrived (false otherwise); WaitForReply waits up to `milliseconds` of the
    // replaceable clock, also ending when the server is deleted (-1) or `cancelled`
    // says so (-51); it returns 0 with the reply, -1, -2 on time-out, or -51.
    void BeginWaitingForReply();
    bool DeliverReply(MessageBuffer reply);
    int WaitForReply(uint32_t milliseconds, MessageBuffer* reply, bool (*cancelled)(void*), void* argument);
    void EndWaitingForReply();
    bool IsWaitingForReply();
    // Marks the server gone: a waiting opener wakes with -1.
    void MarkDeleted();

private:
    int32_t m_id;
    uint64_t m_incarnation;
    OrderedLock m_lock{LockRank::Server};

    OrderedLock m_userLock{LockRank::List};
    std::vector<UserRecord> m_users;  // guarded by m_userLock

    OrderedLock m_channelLock{LockRank::List};
    std::vector<std::shared_ptr<cCommChannel>> m_channels;  // guarded by m_channelLock

    std::mutex m_replyLock;
    std::condition_variable m_replyChanged;
    MessageBuffer m_pendingReply;  // guarded by m_replyLock
    bool m_replyArrived = false;   // guarded by m_replyLock
    bool m_waiting = false;        // guarded by m_replyLock
    bool m_deleted = false;        // guarded by m_replyLock
};
