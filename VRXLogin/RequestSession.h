// One exported call's exchange with the login server: its connection, its socket object
// and the last message it received. Destroying it releases the message and closes the
// connection, so every way out of an operation leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/VRXLib/Src/VRXComm.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXLogin/LoginConnection.h"
#include "VRXLogin/MsgContainer.h"

class RequestSession {
public:
    // callerName names the operation in log lines (at most 79 characters; "?" for null).
    RequestSession(const char* callerName, VRXCancelCallback cancel, void* cancelArgument);
    ~RequestSession();
    RequestSession(const RequestSession&) = delete;
    RequestSession& operator=(const RequestSession&) = delete;

    // Connects: 0, or VRX_CONNECT_SOCKET_FAILED (logged).
    VRXSTATUS Attach();
    // Sends the whole buffer: 0 or the socket class's error (logged).
    VRXSTATUS Send(const uint8_t* buffer, size_t length);
    // Builds and sends one request; a message that cannot be built gives VRX_ERR.
    VRXSTATUS SendRequest(uint16_t id, const WireBytes& body);
    // Reads one whole message: 0, the wait or read error, or VRX_SHORT_READ (logged).
    VRXSTATUS Receive();

    // The body of the received message and its size; null (logged) without one.
    const uint8_t* Payload();
    size_t PayloadSize() const;
    uint16_t MessageId() const { return m_messageId; }
    uint16_t MessageLength() const { return m_messageLength; }
    SOCKET Socket() const { return m_socket; }
    const char* CallerName() const { return m_callerName; }

private:
    uint16_t m_messageId = 0;
    uint16_t m_messageLength = 0;
    SOCKET m_socket = INVALID_SOCKET;
    VRXCancelCallback m_cancel;
    void* m_cancelArgument;
    OwningMsgContainer m_MsgContainer;
    VRXComm m_comm;
    char m_callerName[80] = {};
};
