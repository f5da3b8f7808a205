/*
 * AttachToServer holds the connection lock as writer while it looks up the login server, starts a
 * non-blocking connect and polls once a second until the socket is ready, the game cancels or time
 * runs out. WaitForMessage polls a socket for readability. ReceiveMessage peeks at the header,
 * allocates the length the header gives and reads the message into the caller's container.
 * DirectExchange and DirectSend attach, build a request and send it, and DirectExchange also
 * receives the reply. Each socket is closed when its function returns.
 */
#include "VRXLogin/LoginConnection.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/MsgHeader.h"
#include "Common/VRXLib/Src/Threads.h"
#include "VRXLogin/LoginLibrary.h"
#include "VRXLogin/LoginServer.h"

namespace {

// The stamps count milliseconds within a day, so differences are taken modulo this value.
constexpr uint32_t kDayMilliseconds = 86400000;

// Milliseconds since `start`, right across midnight (the stamps wrap there).
uint32_t millisecondsSince(const SystemTimeStamp& start)
{
    SystemTimeStamp now;
    GetSystemTimeStamp(&now);
    // With start at 86399000 and now at 500, the result is (500 + 86400000 - 86399000) % 86400000
    // = 1500. This holds only while less than a day has passed.
    return (now.milliseconds + kDayMilliseconds - start.milliseconds) % kDayMilliseconds;
}

// True for four decimal numbers separated by points ("10.1.2.3").
bool isDottedAddress(const std::string& host)
{
    int dots = 0;
    int digits = 0;
    for (char c : host) {
        if (c == '.') {
            if (digits == 0) return false;
            ++dots;
            digits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            if (++digits > 3) return false;
        } else {
            return false;
        }
    }
    return dots == 3 && digits > 0;
}

// Holds the connection lock as writer for one attach.
class WriteLockGuard {
public:
    // The write lock covers the whole attach, including the connect wait. The destructor unlocks
    // on every return path.
    WriteLockGuard() { TheConnectionLock().LockWrite(); }
    ~WriteLockGuard() { TheConnectionLock().Unlock(); }
    WriteLockGuard(const WriteLockGuard&) = delete;
    WriteLockGuard& operator=(const WriteLockGuard&) = delete;
};

// Closes a socket on every way out unless it is handed on.
class SocketGuard {
public:
    // The guard holds a reference to the caller's variable, so it also closes a socket that is
    // stored in that variable after the guard is made. release() puts INVALID_SOCKET there before
    // the destructor runs.
    SocketGuard(VRXComm& comm, SOCKET& socket) : m_comm(comm), m_socket(socket) {}
    ~SocketGuard() { m_comm.CloseSocket(&m_socket); }
    SocketGuard(const SocketGuard&) = delete;
    SocketGuard& operator=(const SocketGuard&) = delete;
    SOCKET release()
    {
        SOCKET socket = m_socket;
        m_socket = INVALID_SOCKET;
        return socket;
    }

private:
    VRXComm& m_comm;
    SOCKET& m_socket;
};

}  // namespace

SOCKET AttachToServer(VRXCancelCallback cancel, void* cancelArgument)
{
    WriteLockGuard lock;

    LoginServerAddress server;
    if (!GetLoginServer(server)) return INVALID_SOCKET;

    VRXComm comm;
    SOCKET socket = INVALID_SOCKET;
    SOCKADDR_IN address{};
    SocketGuard guard(comm, socket);
    // A dotted address goes to the IP builder, and any other host text goes to BuildRemoteSocket.
    const VRXSTATUS built = isDottedAddress(server.host)
                                ? comm.BuildRemoteSocketFromIP(server.host.c_str(), server.port, &socket, &address)
                                : comm.BuildRemoteSocket(server.host.c_str(), server.port, &socket, &address);
    if (built != VRX_OK) {
        VRXLOG(<< "  AttachToServer:BuildRemoteSocket() returned " << built);
        return INVALID_SOCKET;
    }

    comm.SetNonBlocking(socket);
    const VRXSTATUS connected = comm.ConnectSocket(socket, &address);
    // A non-blocking connect normally reports would-block. Only other errors end the attach here.
    if (connected != VRX_OK && comm.LastError() != static_cast<uint32_t>(platform::WSAEWOULDBLOCK)) {
        comm.SetBlocking(socket);
        VRXLOG(<< "  AttachToServer: ConnectSocket() Failed = " << connected << " Err " << comm.LastError());
        return INVALID_SOCKET;
    }

    comm.SetBlocking(socket);
    SystemTimeStamp start;
    GetSystemTimeStamp(&start);
    for (;;) {
        // Without a cancel callback, the loop stops after kLoginLimitMilliseconds and sleeps
        // briefly on each pass. With a callback there is no time limit, and only an answer of 1
        // ends the wait, apart from the socket's own outcome.
        if (!cancel) {
            if (millisecondsSince(start) > kLoginLimitMilliseconds) {
                VRXLOG(<< "  AttachToServer: Timed out (30 sec) in waiting for success from WaitForSocket");
                return INVALID_SOCKET;
            }
            SleepShort();
        } else if (cancel(cancelArgument) == 1) {
            VRXLOG(<< "  AttachToServer:Client Canceled");
            return INVALID_SOCKET;
        }
        const timeval oneSecond{1, 0};
        const VRXSTATUS ready = comm.WaitForSocket(socket, &oneSecond, 1);
        if (ready == VRX_OK) {
            comm.SetBlocking(socket);
            const VRXSTATUS completed = comm.CompleteAsynchConnection(&socket);
            if (completed != VRX_OK) {
                VRXLOG(<< "  AttachToServer: CompleteAsynchConnection failed=" << completed);
                return INVALID_SOCKET;
            }
            // The socket is handed out, so the guard no longer closes it.
            return guard.release();
        }
        // Only a time-out goes round the loop again. Any other result ends the attach, and the
        // guard closes the socket.
        if (ready != VRX_TIMEOUT) return INVALID_SOCKET;
    }
}

VRXSTATUS WaitForMessage(VRXComm& comm, SOCKET socket, const timeval* timeout, VRXCancelCallback cancel,
                         void* cancelArgument)
{
    // Without a timeout each poll waits 50 microseconds. A zero timeout is turned into 10 seconds.
    timeval wait{0, 50};
    if (timeout) {
        wait = *timeout;
        if (wait.tv_sec == 0 && wait.tv_usec == 0) wait.tv_sec = 10;
    }
    comm.SetNonBlocking(socket);
    SystemTimeStamp start;
    GetSystemTimeStamp(&start);
    for (;;) {
        const VRXSTATUS result = comm.WaitForSocket(socket, &wait, 0);
        if (result == VRX_OK) {
            comm.SetBlocking(socket);
            return VRX_OK;
        }
        // VRX_ERR and VRX_TIMEOUT keep the loop polling, and any other result is returned at once.
        if (result != VRX_ERR && result != VRX_TIMEOUT) return result;
        if (cancel) {
            // An answer of 0 keeps the loop waiting. Any other answer ends the wait with the last
            // poll result.
            const int answer = cancel(cancelArgument);
            if (answer == 1) {
                comm.SetBlocking(socket);
                return result;
            }
            if (answer != 0) return result;
        } else {
            if (millisecondsSince(start) > kLoginLimitMilliseconds) {
                VRXLOG(<< "  WaitForMessage: Timed out (30 sec) in waiting for success from WaitForSocket");
                comm.SetBlocking(socket);
                return result;
            }
            SleepMicroseconds(100);
        }
    }
}

VRXSTATUS ReceiveMessage(VRXComm& comm, SOCKET& socket, VRXCancelCallback cancel, void* cancelArgument,
                         OwningMsgContainer& message, ReceiveReport& report)
{
    // The report is reset so that its step, bytes read, id and length describe only this call.
    report = {};
    ReceiveStep& step = report.step;
    int& bytesRead = report.bytesRead;
    const timeval tenSeconds{10, 0};
    const VRXSTATUS waited = WaitForMessage(comm, socket, &tenSeconds, cancel, cancelArgument);
    if (waited != VRX_OK) {
        step = ReceiveStep::Wait;
        return waited;
    }
    uint8_t header[kMsgHeaderSize] = {};
    int peeked = comm.PeekOnSocket(&socket, header, kMsgHeaderSize);
    // The socket layer ends a peek at once when the server has closed the connection;
    // for the login exchanges that is a header that never came, which a peek reports as
    // its time-out.
    if (peeked == VRX_ERR && comm.LastError() == platform::WSAEDISCON) peeked = VRX_TIMEOUT;
    // Zero and every negative status end the call here, and the peek result is kept in bytesRead.
    if (peeked < 1) {
        step = ReceiveStep::Peek;
        bytesRead = peeked;
        return VRX_ERR;
    }
    const cMsgHeader head = cMsgHeader::read(header);
    report.id = head.id;
    report.length = head.length;
    // Any earlier message is released first, so an error below leaves the container empty rather
    // than holding the old message.
    message.Release();
    // The length includes the header, so a value smaller than the header cannot be valid.
    if (head.length < kMsgHeaderSize) {
        step = ReceiveStep::BadLength;
        return VRX_SHORT_READ;
    }
    if (!message.Allocate(head.length)) return VRX_OUT_OF_MEMORY;
    const int read = comm.ReceiveFromSocket(&socket, message.Buffer(), head.length, 0);
    bytesRead = read;
    if (read < 0) {
        message.Release();
        step = ReceiveStep::Read;
        return read;
    }
    // With a header length of 200 and 50 bytes read, 50 bytes are kept. If that copy cannot be
    // allocated, Take receives null, and DirectExchange then reports a short read.
    if (read < head.length) {
        // Keep what arrived (the peek showed at least the header): some operations
        // decide by the reply's id alone.
        const size_t arrived = std::max(static_cast<size_t>(read), kMsgHeaderSize);
        uint8_t* kept = AllocateMessageBuffer(arrived);
        if (kept) std::memcpy(kept, message.Buffer(), arrived);
        message.Take(kept, arrived);
        step = ReceiveStep::Short;
        return VRX_SHORT_READ;
    }
    return VRX_OK;
}

VRXSTATUS DirectExchange(uint16_t id, const WireBytes& body, VRXCancelCallback cancel, void* cancelArgument,
                         OwningMsgContainer& reply, ShortReply shortReply, ReceiveReport* report)
{
    ReceiveReport ownReport;
    // The report is optional; without one, a local report takes the receive details.
    if (!report) report = &ownReport;
    *report = {};
    SOCKET socket = AttachToServer(cancel, cancelArgument);
    if (socket == INVALID_SOCKET) return VRX_ERR;
    VRXComm comm;
    SocketGuard guard(comm, socket);

    RequestMessage request;
    // Each early return here closes the socket through the guard.
    if (!request.Build(id, body.data(), body.size())) return VRX_ERR;
    if (comm.SendToSocket(&socket, request.Buffer(), static_cast<int>(request.Size())) != VRX_OK) return VRX_ERR;

    const VRXSTATUS received = ReceiveMessage(comm, socket, cancel, cancelArgument, reply, *report);
    // A truncated reply counts as success only when the caller lets the id decide, the step is
    // Short and a buffer was kept. In every other short case the reply is released.
    if (received == VRX_SHORT_READ) {
        if (shortReply == ShortReply::IdDecides && report->step == ReceiveStep::Short && reply.Buffer())
            return VRX_OK;
        reply.Release();
        return VRX_SHORT_READ;
    }
    // Every other failure becomes VRX_ERR, and the report keeps the step and byte count.
    return received == VRX_OK ? VRX_OK : VRX_ERR;
}

VRXSTATUS DirectSend(uint16_t id, const WireBytes& body, VRXCancelCallback cancel, void* cancelArgument)
{
    SOCKET socket = AttachToServer(cancel, cancelArgument);
    if (socket == INVALID_SOCKET) return VRX_ERR;
    VRXComm comm;
    SocketGuard guard(comm, socket);

    RequestMessage request;
    if (!request.Build(id, body.data(), body.size())) return VRX_ERR;
    // No reply is awaited. The send status is returned unchanged and the guard closes the socket.
    return comm.SendToSocket(&socket, request.Buffer(), static_cast<int>(request.Size()));
}
