/*
 * Carries one exported call's exchange with the login server. Attach connects, SendRequest builds
 * a request in a scoped buffer and sends it, and Receive reads one whole message into the owned
 * container and caches its id and length. Payload and PayloadSize expose that message's body after
 * the header until the next Receive replaces it. Callers run Attach, then a send, then one or more
 * receives.
 */
#include "VRXLogin/RequestSession.h"

#include <cstring>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/MsgHeader.h"

RequestSession::RequestSession(const char* callerName, VRXCancelCallback cancel, void* cancelArgument)
    : m_cancel(cancel), m_cancelArgument(cancelArgument)
{
    const char* name = callerName ? callerName : "?";
    // m_callerName starts zeroed and at most 79 bytes are copied, so the terminator stays. A
    // 100-character name keeps its first 79.
    std::memcpy(m_callerName, name, strnlen(name, sizeof m_callerName - 1));
}

RequestSession::~RequestSession() { m_comm.CloseSocket(&m_socket); }

VRXSTATUS RequestSession::Attach()
{
    m_socket = AttachToServer(m_cancel, m_cancelArgument);
    if (m_socket == INVALID_SOCKET) {
        VRXLOG(<< "  " << m_callerName << ": Error in AttachToServer " << static_cast<uint32_t>(m_socket));
        return VRX_CONNECT_SOCKET_FAILED;
    }
    return VRX_OK;
}

VRXSTATUS RequestSession::Send(const uint8_t* buffer, size_t length)
{
    // The length is narrowed to int for the socket class; request sizes are bounded by Build's
    // 65,535-byte limit.
    const VRXSTATUS result = m_comm.SendToSocket(&m_socket, buffer, static_cast<int>(length));
    if (result != VRX_OK) VRXLOG(<< "  " << m_callerName << ": Error in SendToSocket " << result);
    return result;
}

VRXSTATUS RequestSession::SendRequest(uint16_t id, const WireBytes& body)
{
    RequestMessage request;
    if (!request.Build(id, body.data(), body.size())) return VRX_ERR;
    return Send(request.Buffer(), request.Size());
}

VRXSTATUS RequestSession::Receive()
{
    // Cleared first, so a failed receive leaves id and length at 0 instead of the previous
    // message's values.
    m_messageId = 0;
    m_messageLength = 0;
    ReceiveReport report;
    const VRXSTATUS result = ReceiveMessage(m_comm, m_socket, m_cancel, m_cancelArgument, m_MsgContainer, report);
    const uint16_t id = report.id;
    const uint16_t length = report.length;
    const int bytesRead = report.bytesRead;
    switch (report.step) {
    case ReceiveStep::None:
        break;
    case ReceiveStep::Wait:
        VRXLOG(<< "  " << m_callerName << ": Error in WaitForMessage " << result);
        return result;
    case ReceiveStep::Peek:
        VRXLOG(<< "  " << m_callerName << ": Error in PeekOnSocket " << bytesRead);
        return result;
    case ReceiveStep::Read:
        VRXLOG(<< "  " << m_callerName << ": Error in ReceiveFromSocket " << result << " for msgId: " << id
               << " Len: " << length);
        return result;
    case ReceiveStep::Short:
        // A short read drops the partial buffer, so Payload returns null afterwards.
        m_MsgContainer.Release();
        VRXLOG(<< "  " << m_callerName << ": Error in ReceiveFromSocket, short read msgId: " << id
               << " Len: " << bytesRead << " m_MsgLen: " << length);
        return result;
    case ReceiveStep::BadLength:
        VRXLOG(<< "  " << m_callerName << ": Error, message length below its header, msgId: " << id
               << " m_MsgLen: " << length);
        return result;
    }
    // A failure reported with step None returns here without a log line.
    if (result != VRX_OK) return result;
    m_MsgContainer.ReadHeader(m_messageId, m_messageLength);
    return VRX_OK;
}

const uint8_t* RequestSession::Payload()
{
    if (!m_MsgContainer.Buffer()) {
        VRXLOG(<< "  " << m_callerName << ": Error, m_MsgContainer is NULL");
        return nullptr;
    }
    return m_MsgContainer.Buffer() + kMsgHeaderSize;
}

size_t RequestSession::PayloadSize() const
{
    // Zero when there is no buffer or it is shorter than the header, so the subtraction cannot
    // wrap.
    return m_MsgContainer.Buffer() && m_MsgContainer.Size() >= kMsgHeaderSize ? m_MsgContainer.Size() - kMsgHeaderSize : 0;
}
