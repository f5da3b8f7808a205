// A socket descriptor shared by everything that may still use it (a channel, its
// Listener, queued send items). Linux hands a closed descriptor's number to the next
// socket at once, so the descriptor is closed only when the last holder lets go; to stop
// a connection early, Stop() shuts it down, which wakes its readers but keeps the number
// taken.
#pragma once

#include <memory>

#include "platform/Socket.h"

class SocketHandle {
public:
    explicit SocketHandle(platform::SOCKET s) : m_socket(s) {}
    ~SocketHandle();
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;

    platform::SOCKET get() const { return m_socket; }
    // Shuts the socket down both ways; it stays open until the last holder goes.
    void Stop();

private:
    platform::SOCKET m_socket;
};

using SharedSocket = std::shared_ptr<SocketHandle>;

// A shared handle for s (null for the invalid socket).
SharedSocket MakeSharedSocket(platform::SOCKET s);

inline platform::SOCKET SocketOf(const SharedSocket& s) { return s ? s->get() : platform::INVALID_SOCKET; }
