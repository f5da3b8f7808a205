/*
 * Implements the server registry: a vector of shared servers under m_registryLock, with lookup by
 * id, by id and incarnation, or by user, host and port. LockServer finds a server under the
 * registry lock and returns it inside a LockedServer. LockedServer holds the server's own lock
 * until it is unlocked, reassigned or destroyed, so the server's lock is entered while the
 * registry lock is held.
 */
#include "cServers.h"

#include <cstring>
#include <utility>

std::shared_ptr<cServerData> cServers::NewServer()
{
    // The incarnation comes from an atomic counter, so it differs for each server made. The id is
    // read from the registry separately.
    return std::make_shared<cServerData>(NextServerId(), m_nextIncarnation.fetch_add(1));
}

int32_t cServers::NextServerId()
{
    std::lock_guard guard(m_registryLock);
    // The new id is one past the last registered server's id. After the last server is removed its
    // id can be handed out again, which is what the incarnation tells apart.
    return m_servers.empty() ? 0 : m_servers.back()->Id() + 1;
}

void cServers::AddServer(std::shared_ptr<cServerData> server)
{
    if (!server)
        return;
    std::lock_guard guard(m_registryLock);
    m_servers.push_back(std::move(server));
}

bool cServers::RemoveServer(const cServerData* server)
{
    std::lock_guard guard(m_registryLock);
    for (auto it = m_servers.begin(); it != m_servers.end(); ++it) {
        if (it->get() == server) {
            m_servers.erase(it);
            return true;
        }
    }
    return false;
}

std::shared_ptr<cServerData> cServers::FindServer(int32_t id)
{
    std::lock_guard guard(m_registryLock);
    for (const auto& server : m_servers)
        if (server->Id() == id)
            return server;
    return nullptr;
}

std::shared_ptr<cServerData> cServers::FindIncarnation(int32_t id, uint64_t incarnation)
{
    auto server = FindServer(id);
    return server && server->Incarnation() == incarnation ? server : nullptr;
}

int32_t cServers::FindConnectedServer(const ConnectBlock* block, const char* host, uint32_t port)
{
    if (!block || !host)
        return -1;
    std::lock_guard guard(m_registryLock);
    for (const auto& server : m_servers) {
        // A server already logging off is skipped, so the same user, host and port can connect
        // again.
        if (server->loggingOff.load())
            continue;
        if (std::strncmp(server->ownUser.userName, block->userName, sizeof block->userName) == 0 &&
            std::strncmp(server->host, host, sizeof server->host) == 0 && server->port == port)
            return server->Id();
    }
    return -1;
}

std::vector<std::shared_ptr<cServerData>> cServers::TakeAll()
{
    std::lock_guard guard(m_registryLock);
    return std::exchange(m_servers, {});
}

int cServers::Count()
{
    std::lock_guard guard(m_registryLock);
    return static_cast<int>(m_servers.size());
}

cServers::LockedServer::LockedServer(std::shared_ptr<cServerData> server) : m_server(std::move(server))
{
    if (m_server)
        m_server->Lock().enter();
}

cServers::LockedServer& cServers::LockedServer::operator=(LockedServer&& other) noexcept
{
    if (this != &other) {
        // The lock this object already holds is released before it takes over the other object's
        // server and lock.
        Unlock();
        m_server = std::move(other.m_server);
    }
    return *this;
}

cServers::LockedServer::~LockedServer() { Unlock(); }

void cServers::LockedServer::Unlock()
{
    if (m_server) {
        m_server->Lock().leave();
        // Resetting the server after leaving its lock makes a second Unlock, such as the one in
        // the destructor, do nothing.
        m_server.reset();
    }
}

cServers::LockedServer cServers::LockServer(int32_t id)
{
    std::lock_guard guard(m_registryLock);
    std::shared_ptr<cServerData> found;
    for (const auto& server : m_servers)
        if (server->Id() == id)
            found = server;
    return LockedServer(std::move(found));
}
