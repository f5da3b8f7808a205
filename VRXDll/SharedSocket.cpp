/*
 * Each handle owns one descriptor. The destructor shuts it down and closes it, while Stop and
 * StopSending only shut it down. GiveUp records a reason once and sets a zero linger, so the
 * destructor's later close resets the connection. GivenUp reads the recorded reason back.
 */
#include "SharedSocket.h"

SocketHandle::~SocketHandle()
{
    if (m_socket != platform::INVALID_SOCKET) {
        (void)platform::shutdown(m_socket, platform::SD_BOTH);
        (void)platform::closesocket(m_socket);
    }
}

void SocketHandle::Stop()
{
    if (m_socket != platform::INVALID_SOCKET)
        (void)platform::shutdown(m_socket, platform::SD_BOTH);
}

void SocketHandle::StopSending()
{
    if (m_socket != platform::INVALID_SOCKET)
        (void)platform::shutdown(m_socket, platform::SD_SEND);
}

void SocketHandle::GiveUp(uint32_t error, uint32_t location)
{
    // Only the first caller records its reason. Later calls return at once and leave it unchanged.
    if (m_givingUp.exchange(true))
        return;
    m_givenUpError = error;
    m_givenUpLocation = location;
    // This is set only after both values are stored, so a GivenUp that sees true also reads them.
    m_givenUp = true;
    if (m_socket == platform::INVALID_SOCKET)
        return;
    // Lingering on for no time: closing resets the connection and drops what the peer
    // never took.
    const linger abort{1, 0};
    (void)platform::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    (void)platform::shutdown(m_socket, platform::SD_BOTH);
}

bool SocketHandle::GivenUp(uint32_t* error, uint32_t* location) const
{
    if (!m_givenUp.load())
        return false;
    if (error)
        *error = m_givenUpError.load();
    if (location)
        *location = m_givenUpLocation.load();
    return true;
}

SharedSocket MakeSharedSocket(platform::SOCKET s)
{
    // The invalid socket gives null, and SocketOf on null gives the invalid socket back.
    if (s == platform::INVALID_SOCKET)
        return nullptr;
    return std::make_shared<SocketHandle>(s);
}
