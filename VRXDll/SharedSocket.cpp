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

SharedSocket MakeSharedSocket(platform::SOCKET s)
{
    if (s == platform::INVALID_SOCKET)
        return nullptr;
    return std::make_shared<SocketHandle>(s);
}
