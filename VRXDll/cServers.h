// The registry of connected servers. Servers are shared pointers: taking one out of the
// registry never frees it under a thread that still holds it.
//
// Locks: the connect lock (held by a whole connect), the channel lock (held by a whole
// channel opening), then the registry lock, then a server's own lock; see LockOrder.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "LockOrder.h"
#include "SharedRecords.h"
#include "cServerData.h"

class cServers {
public:
    cServers() = default;
    cServers(const cServers&) = delete;
    cServers& operator=(const cServers&) = delete;

    OrderedLock& ConnectLock() { return m_connectLock; }
    OrderedLock& ChannelLock() { return m_channelLock; }
    OrderedLock& RegistryLock() { return m_registryLock; }

    // A new, unregistered server with the next id and a fresh incarnation.
    std::shared_ptr<cServerData> NewServer();
    // The id of the server at the tail + 1; 0 when the registry is empty.
    int32_t NextServerId();

    void AddServer(std::shared_ptr<cServerData> server);
    // Takes this very server out (not another one that has reused its id); true when it
    // was registered.
    bool RemoveServer(const cServerData* server);
    std::shared_ptr<cServerData> FindServer(int32_t id);
    // The registered server with this id only if it is still the same incarnation.
    std::shared_ptr<cServerData> FindIncarnation(int32_t id, uint64_t incarnation);
    // Id of a server of this user name, host text and port that is not logging off;
    // -1 when none.
    int32_t FindConnectedServer(const ConnectBlock* block, const char* host, uint32_t port);
    // Takes every server out, head first.
    std::vector<std::shared_ptr<cServerData>> TakeAll();
    int Count();

    // A server found and locked: the registry lock is held only while finding it.
    class LockedServer {
    public:
        LockedServer() = default;
        explicit LockedServer(std::shared_ptr<cServerData> server);
        LockedServer(LockedServer&& other) noexcept = default;
        LockedServer& operator=(LockedServer&& other) noexcept;
        ~LockedServer();
        cServerData* operator->() const { return m_server.get(); }
        cServerData* get() const { return m_server.get(); }
        const std::shared_ptr<cServerData>& shared() const { return m_server; }
        explicit operator bool() const { return m_server != nullptr; }
        void Unlock();

    private:
        std::shared_ptr<cServerData> m_server;
    };
    LockedServer LockServer(int32_t id);

private:
    OrderedLock m_connectLock{LockRank::Connect};
    OrderedLock m_channelLock{LockRank::Channel};
    OrderedLock m_registryLock{LockRank::Registry};
    std::vector<std::shared_ptr<cServerData>> m_servers;  // guarded by m_registryLock
    std::atomic<uint64_t> m_nextIncarnation{1};
};
