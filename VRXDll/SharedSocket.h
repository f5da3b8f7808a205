// A socket descriptor shared by everything that may still use it (a channel, its
// Listener, queued send items). Linux hands a closed descriptor's number to the next
// socket at once, so the descriptor is closed only when the last holder lets go; to stop
// a connection early, Stop() shuts it down, which wakes its readers but keeps the number
// taken.
#pragma once

#include <atomic>
#include <cstdint>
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
    // Shuts the sending side only: the peer sees the end of what we send, and what it
    // still sends can be read until it closes its side too.
    void StopSending();
    // Stops a connection whose stream can no longer be trusted (a message went out only
    // in part, or the peer took nothing for too long): nothing more is written, the
    // readers wake, and the final close resets the connection instead of waiting for a
    // peer that does not read. Keeps why, for whoever reports the loss.
    void GiveUp(uint32_t error, uint32_t location);
    // True, with the error and location given, once the connection was given up.
    bool GivenUp(uint32_t* error = nullptr, uint32_t* location = nullptr) const;

private:
    platform::SOCKET m_socket;
    std::atomic<bool> m_givingUp{false};  // the first GiveUp only
    std::atomic<bool> m_givenUp{false};   // set once error and location are stored
    std::atomic<uint32_t> m_givenUpError{0};
    std::atomic<uint32_t> m_givenUpLocation{0};
};

using SharedSocket = std::shared_ptr<SocketHandle>;

// A shared handle for s (null for the invalid socket).
SharedSocket MakeSharedSocket(platform::SOCKET s);

inline platform::SOCKET SocketOf(const SharedSocket& s) { return s ? s->get() : platform::INVALID_SOCKET; }
