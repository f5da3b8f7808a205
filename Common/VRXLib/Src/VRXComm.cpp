/*
 * Wraps the platform socket calls of the network-play libraries in VRXComm objects that return VRX
 * status codes and keep the last socket error in m_lastError. Each object takes one reference on
 * the process-wide socket start-up count, when it is built or through StartupSockets, and
 * CleanupSockets gives one back; the socket layer shuts down when the last reference goes.
 * Outgoing TCP sockets are built and resolved in one step and connected in another, either by
 * ConnectSocket or by CompleteAsynchConnection after a non-blocking connect. Listening and UDP
 * sockets bind to a given port, to one the system picks, or to a random free port in a range. TCP
 * sends and receives loop over one-second select waits, so a stalled peer ends the call with a
 * time-out.
 */
#include "Common/VRXLib/Src/VRXComm.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/Threads.h"
#include "platform/Thread.h"

namespace {

// A close on a socket built with this linger setting waits up to this many seconds for unsent data
// to go out.
constexpr int kLingerSeconds = 3;
constexpr int kListenBacklog = 5;
constexpr int kHostNameSize = 64;
constexpr int kPeekFlag = MSG_PEEK;

// Several library threads build their own objects at once, so the process-wide values
// are guarded (the count atomically, the host name cache by a lock).
std::atomic<int> g_startupCount{0};
std::mutex g_hostNameLock;
bool g_hostNameRead = false;
char g_hostName[kHostNameSize] = {};

// Asks the system for the name once per process and then serves the cached copy. A failed lookup
// still marks the name as read, so it stays empty for GetLocalIP and GetHostName until
// ForgetHostNameForTests clears the cache.
const char* cachedHostName()
{
    std::lock_guard guard(g_hostNameLock);
    if (!g_hostNameRead) {
        char name[kHostNameSize] = {};
        if (platform::gethostname(name, kHostNameSize) == 0) {
            name[kHostNameSize - 1] = '\0';
            std::memcpy(g_hostName, name, kHostNameSize);
        }
        g_hostNameRead = true;
    }
    return g_hostName;
}

timeval seconds(long count) { return timeval{count, 0}; }

// The trailing %c makes sscanf return 5 when anything follows the four numbers, and such text is
// refused. Each number keeps only its low 8 bits, so 256 becomes 0. The bytes are stored in text
// order, which is network order.
bool parseDotted(const char* dotted, in_addr* address)
{
    if (!dotted)
        return false;
    int parts[4] = {};
    char rest = 0;
    if (std::sscanf(dotted, "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2], &parts[3], &rest) != 4)
        return false;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(parts[i] & 0xFF);
    std::memcpy(&address->s_addr, bytes, 4);
    return true;
}

// Zeroes the whole structure first, so sin_zero is 0. The port is converted to network order; the
// host is already in network order.
void fillAddress(SOCKADDR_IN* address, in_addr host, uint16_t port)
{
    std::memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_port = htons(port);
    address->sin_addr = host;
}

}  // namespace

VRXComm::VRXComm()
{
    // std::rand drives randomPort. Adding the thread and process ids gives objects built in the
    // same second different seeds. srand is process-wide, so each new object reseeds every user of
    // std::rand.
    m_randomSeed = static_cast<uint32_t>(std::time(nullptr)) + platform::currentThreadId() +
                   platform::currentProcessId();
    std::srand(m_randomSeed);
    platform::WSADATA data;
    // Only the first user starts the socket layer. A failed start returns before m_setCapacity is
    // set and before the count is raised, and it leaves the error in m_lastError.
    if (g_startupCount.load() == 0) {
        const int error = platform::WSAStartup(platform::MAKEWORD(2, 0), &data);
        if (error != 0) {
            m_lastError = static_cast<uint32_t>(error);
            return;
        }
    }
    m_setCapacity = static_cast<int32_t>(platform::kSocketSetSize);
    ++g_startupCount;
}

int VRXComm::StartupCount() { return g_startupCount.load(); }

void VRXComm::ForgetHostNameForTests()
{
    std::lock_guard guard(g_hostNameLock);
    g_hostNameRead = false;
    std::memset(g_hostName, 0, sizeof g_hostName);
}

VRXSTATUS VRXComm::setError()
{
    m_lastError = static_cast<uint32_t>(platform::WSAGetLastError());
    return VRX_ERR;
}

// Repeats the constructor's start-up, for an object whose construction failed or that has already
// called CleanupSockets. Each success here must be matched by exactly one CleanupSockets.
VRXSTATUS VRXComm::StartupSockets()
{
    platform::WSADATA data;
    if (g_startupCount.load() == 0) {
        const int error = platform::WSAStartup(platform::MAKEWORD(2, 0), &data);
        if (error != 0) {
            m_lastError = static_cast<uint32_t>(error);
            return VRX_ERR;
        }
    }
    m_setCapacity = static_cast<int32_t>(platform::kSocketSetSize);
    ++g_startupCount;
    return VRX_OK;
}

VRXSTATUS VRXComm::CleanupSockets()
{
    int count = g_startupCount.load();
    // Decrements only while the count is positive; a failed exchange reloads count and tries
    // again. count ends holding the value before the decrement: 2 leaves the layer running, 1
    // shuts it down, and 0 does nothing.
    while (count > 0 && !g_startupCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count == 1 && platform::WSACleanup() != 0)
        return setError();
    return VRX_OK;
}

VRXSTATUS VRXComm::GetLocalIP(char* text)
{
    if (!text)
        return VRX_PARAMETERS_INVALID;
    std::snprintf(text, 16, "%s", "127.0.0.1");
    const char* name = cachedHostName();
    in_addr address{};
    if (name[0] == '\0' || platform::resolveHostIPv4(name, &address) != 0) {
        m_lastError = static_cast<uint32_t>(platform::WSAGetLastError());
        return VRX_NO_DATA_AVAIL;
    }
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, dotted, sizeof dotted);
    std::snprintf(text, 16, "%s", dotted);
    return VRX_OK;
}

// Builds the socket with address reuse off and a 3-second linger. If setting either option fails,
// the socket is closed and *s is left invalid.
VRXSTATUS VRXComm::buildOutgoingTcp(SOCKET* s)
{
    *s = platform::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (*s == INVALID_SOCKET)
        return setError();
    const int off = 0;
    const linger lingerOn{1, kLingerSeconds};
    if (platform::setsockopt(*s, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off) != 0 ||
        platform::setsockopt(*s, SOL_SOCKET, SO_LINGER, &lingerOn, sizeof lingerOn) != 0) {
        setError();
        CloseSocket(s);
        return VRX_ERR;
    }
    return VRX_OK;
}

// Fills address without creating a socket. A failed lookup returns VRX_NO_DATA_AVAIL and leaves
// the lookup's error in m_lastError.
VRXSTATUS VRXComm::BuildSockaddr(const char* host, uint16_t port, SOCKADDR_IN* address)
{
    if (!host || !address) {
        m_lastError = platform::WSAEFAULT;
        return VRX_PARAMETERS_INVALID;
    }
    in_addr first{};
    if (platform::resolveHostIPv4(host, &first) != 0) {
        m_lastError = static_cast<uint32_t>(platform::WSAGetLastError());
        return VRX_NO_DATA_AVAIL;
    }
    fillAddress(address, first, port);
    return VRX_OK;
}

VRXSTATUS VRXComm::BuildSockaddrFromIP(const char* dotted, uint16_t port, SOCKADDR_IN* address)
{
    in_addr host{};
    if (!address || !parseDotted(dotted, &host)) {
        m_lastError = platform::WSAEINVAL;
        return VRX_PARAMETERS_INVALID;
    }
    fillAddress(address, host, port);
    return VRX_OK;
}

VRXSTATUS VRXComm::BuildRemoteSocket(const char* host, uint16_t port, SOCKET* s, SOCKADDR_IN* address)
{
    if (!s || !address) {
        m_lastError = platform::WSAEFAULT;
        return VRX_PARAMETERS_INVALID;
    }
    *s = INVALID_SOCKET;
    // From here on, every failure leaves *s invalid, so a later CloseSocket on it does nothing.
    if (!host) {
        m_lastError = platform::WSAEFAULT;
        return VRX_PARAMETERS_INVALID;
    }
    if (buildOutgoingTcp(s) != VRX_OK)
        return VRX_ERR;
    // The socket exists before the name is resolved, so a failed lookup has to close it again. The
    // lookup's own status is returned, not VRX_ERR.
    const VRXSTATUS resolved = BuildSockaddr(host, port, address);
    if (resolved != VRX_OK) {
        CloseSocket(s);
        return resolved;
    }
    return VRX_OK;
}

VRXSTATUS VRXComm::BuildRemoteSocketFromIP(const char* dotted, uint16_t port, SOCKET* s,
                                           SOCKADDR_IN* address)
{
    if (!s || !address) {
        m_lastError = platform::WSAEFAULT;
        return VRX_ERR;
    }
    *s = INVALID_SOCKET;
    in_addr host{};
    // The text is parsed before any socket is made, so bad text needs no cleanup. Unlike
    // BuildSockaddrFromIP, this reports bad text as VRX_ERR.
    if (!parseDotted(dotted, &host)) {
        m_lastError = platform::WSAEINVAL;
        return VRX_ERR;
    }
    if (buildOutgoingTcp(s) != VRX_OK)
        return VRX_ERR;
    fillAddress(address, host, port);
    return VRX_OK;
}

// Records the local address the system chose for the connected socket, both as the raw
// network-order value in m_localAddress and as dotted text in m_localAddressText.
VRXSTATUS VRXComm::learnLocalAddress(SOCKET s)
{
    SOCKADDR_IN local{};
    int length = sizeof local;
    if (platform::getsockname(s, reinterpret_cast<platform::SOCKADDR*>(&local), &length) != 0)
        return setError();
    m_localAddress = local.sin_addr.s_addr;
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &local.sin_addr, dotted, sizeof dotted);
    std::snprintf(m_localAddressText, sizeof m_localAddressText, "%s", dotted);
    return VRX_OK;
}

VRXSTATUS VRXComm::ConnectSocket(SOCKET s, const SOCKADDR_IN* address)
{
    if (s == INVALID_SOCKET) {
        VRXLOG(<< "...VRXComm::ConnectSocket(): Invalid socket supplied\n");
        return VRX_INVALID_SOCKET;
    }
    if (!address) {
        m_lastError = platform::WSAEFAULT;
        return VRX_ERR;
    }
    // On a socket set to non-blocking, connect fails with the in-progress error and this returns
    // VRX_ERR. CompleteAsynchConnection then checks the outcome once the socket is writable.
    if (platform::connect(s, reinterpret_cast<const platform::SOCKADDR*>(address), sizeof *address) != 0)
        return setError();
    // The socket stays open when only the local address could not be read; closing it is left to
    // the caller.
    if (learnLocalAddress(s) != VRX_OK) {
        VRXLOG(<< "...VRXComm::ConnectSocket() _HandshakeSockets failed\n");
        return VRX_ERR;
    }
    return VRX_OK;
}

// On a UDP socket, connect only sets the default peer, so no local address is learned.
VRXSTATUS VRXComm::ConnectUDPSocket(SOCKET s, const SOCKADDR_IN* address)
{
    if (s == INVALID_SOCKET)
        return VRX_INVALID_SOCKET;
    if (!address) {
        m_lastError = platform::WSAEFAULT;
        return VRX_ERR;
    }
    if (platform::connect(s, reinterpret_cast<const platform::SOCKADDR*>(address), sizeof *address) != 0)
        return setError();
    return VRX_OK;
}

VRXSTATUS VRXComm::CompleteAsynchConnection(SOCKET* s)
{
    if (!s || *s == INVALID_SOCKET)
        return VRX_INVALID_SOCKET;
    // Writable only says the connect has finished, not that it succeeded.
    int pending = 0;
    int length = sizeof pending;
    // SO_ERROR holds the connect's outcome as an errno value. It is converted here to the
    // Winsock-style code kept in m_lastError.
    if (platform::getsockopt(*s, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
        setError();
        CloseSocket(s);
        return VRX_ERR;
    }
    if (pending != 0) {
        m_lastError = static_cast<uint32_t>(platform::wsaErrorFromErrno(pending));
        CloseSocket(s);
        return VRX_ERR;
    }
    if (learnLocalAddress(*s) != VRX_OK) {
        // CloseSocket may overwrite m_lastError, so the getsockname error is saved around the
        // close.
        const uint32_t error = m_lastError;
        CloseSocket(s);
        m_lastError = error;
        return VRX_ERR;
    }
    return VRX_OK;
}

// direction 0 waits until the socket is readable; any other value waits until it is writable. A
// null timeout waits without limit. Failures return VRX_ERR without setting m_lastError, so
// callers call setError themselves.
VRXSTATUS VRXComm::WaitForSocket(SOCKET s, const timeval* timeout, int direction)
{
    if (s == INVALID_SOCKET)
        return VRX_INVALID_SOCKET;
    SocketSet set;
    platform::SocketSetAdd(s, &set);
    const int ready = direction == 0 ? platform::select(0, &set, nullptr, nullptr, timeout)
                                     : platform::select(0, nullptr, &set, nullptr, timeout);
    if (ready < 0)
        return VRX_ERR;
    return ready == 0 ? VRX_TIMEOUT : VRX_OK;
}

// select rewrites *set to hold only the ready sockets. Test each socket with IsSocketSet
// afterwards, and rebuild the set before the next wait.
VRXSTATUS VRXComm::WaitForMultipleSockets(SocketSet* set, const timeval* timeout, int direction)
{
    const int ready = direction == 0 ? platform::select(0, set, nullptr, nullptr, timeout)
                                     : platform::select(0, nullptr, set, nullptr, timeout);
    if (ready < 0)
        return VRX_ERR;
    return ready == 0 ? VRX_TIMEOUT : VRX_OK;
}

int VRXComm::IsSocketSet(SOCKET s, const SocketSet* set)
{
    if (s == INVALID_SOCKET)
        return 0;
    return platform::SocketSetContains(s, set) ? 1 : 0;
}

VRXSTATUS VRXComm::SendToSocket(SOCKET* s, const void* buffer, int length)
{
    if (!s || *s == INVALID_SOCKET)
        return VRX_INVALID_SOCKET;
    // A null buffer is allowed only for an empty send, which returns VRX_OK without waiting.
    if (length < 0 || (!buffer && length > 0)) {
        m_lastError = platform::WSAEFAULT;
        return VRX_ERR;
    }
    int sent = 0;
    int idleRounds = 0;
    // Sends never block: a peer that stops reading fills the buffers, and then the
    // writability waits run out instead of holding the sending thread forever.
    while (sent < length) {
        const timeval oneSecond = seconds(1);
        const VRXSTATUS ready = WaitForSocket(*s, &oneSecond, 1);
        if (ready == VRX_ERR)
            return setError();
        if (ready == VRX_TIMEOUT) {
            // Each one-second wait without room counts as an idle round. kSendWaitRounds such
            // rounds since the last progress end the send with VRX_TIMEOUT.
            if (++idleRounds >= kSendWaitRounds) {
                m_lastError = platform::WSAETIMEDOUT;
                return VRX_TIMEOUT;
            }
            continue;
        }
        const int before = sent;
        // SendSome resumes at sent and returns VRX_TIMEOUT when the buffer fills before the end;
        // only that result sends the loop back to waiting.
        const VRXSTATUS result = SendSome(s, buffer, length, &sent);
        if (result == VRX_OK)
            return VRX_OK;
        if (result != VRX_TIMEOUT)
            return result;
        if (sent > before)
            idleRounds = 0;
    }
    return VRX_OK;
}

// Sends from *sent onward with MSG_DONTWAIT, so it never blocks, even on a blocking socket. It
// advances *sent by what went out, and a call with the same *sent resumes. Example: length 100,
// and 60 bytes go out before the buffer fills; *sent becomes 60 and the result is VRX_TIMEOUT.
VRXSTATUS VRXComm::SendSome(SOCKET* s, const void* buffer, int length, int* sent)
{
    if (!s || *s == INVALID_SOCKET)
        return VRX_INVALID_SOCKET;
    if (!sent || *sent < 0 || length < *sent || (!buffer && length > 0)) {
        m_lastError = platform::WSAEFAULT;
        return VRX_ERR;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (*sent < length) {
        const int n = platform::send(*s, bytes + *sent, length - *sent, MSG_DONTWAIT);
        if (n < 0) {
            if (platform::WSAGetLastError() == platform::WSAEWOULDBLOCK)
                return VRX_TIMEOUT;
            return setError();
        }
        if (n == 0)
            return VRX_TIMEOUT;
        *sent += n;
    }
    return VRX_OK;
}

int VRXComm::ReceiveFromSocket(SOCKET* s, void* buffer, int length, int flags)
{
    if (!s || *s == INVALID_SOCKET)
        return VRX_INVALID_SOCKET;
    // Unlike the sends, a bad length or a null buffer returns 0 bytes, not an error.
    if (length <= 0 || !buffer)
        return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    std::memset(bytes, 0, static_cast<size_t>(length));
    const bool peeking = (flags & kPeekFlag) != 0;

    // Allows five idle seconds plus one for every 500 bytes asked for: 1,200 bytes give 1200 / 500
    // + 5 = 7.
    const int waitLimit = length / 500 + 5;
    int waits = 0;
    int received = 0;
    int previous = 0;
    bool failed = false;
    bool closed = false;
    while (received < length && waits < waitLimit) {
        // *s is read again each round, so a socket marked invalid meanwhile ends the loop with
        // VRX_ERR.
        if (*s == INVALID_SOCKET) {
            m_lastError = 9;
            failed = true;
            break;
        }
        const timeval oneSecond = seconds(1);
        const VRXSTATUS ready = WaitForSocket(*s, &oneSecond, 0);
        if (ready == VRX_ERR) {
            setError();
            failed = true;
            break;
        }
        if (ready == VRX_TIMEOUT) {
            ++waits;
            continue;
        }
        // A peek reads from the start of the pending data every time, so each round refills the
        // buffer from offset 0. previous keeps the last count, to tell whether more data has
        // arrived.
        if (peeking) {
            previous = received;
            received = 0;
        }
        const int n = platform::recv(*s, bytes + received, length - received, flags);
        if (n < 0) {
            setError();
            failed = true;
            break;
        }
        if (n == 0) {
            // Readable with nothing to read: the peer has closed in order.
            closed = true;
            if (peeking)
                received = previous;
            break;
        }
        received += n;
        if (received >= length)
            break;
        // During a peek, data that did not grow costs a wait, as a time-out does. Data that grew,
        // and every ordinary read, gives one wait back, so a steady stream can run for more than
        // waitLimit rounds.
        if (peeking && received <= previous) {
            // The pending bytes did not grow; when the peer has closed they never will.
            if (platform::peerHasClosed(*s)) {
                closed = true;
                break;
            }
            ++waits;
        } else {
            --waits;
        }
        SleepShort();
    }

    if (failed)
        return VRX_ERR;
    // After an orderly close, a plain read returns what it got. A peek, or a read that got
    // nothing, fails with WSAEDISCON.
    if (closed) {
        if (received > 0 && !peeking)
            return received;
        m_lastError = platform::WSAEDISCON;
        return VRX_ERR;
    }
    // When the waits run out, a peek or an empty read reports VRX_TIMEOUT, and a plain read that
    // got some bytes returns that short count.
    if (waits >= waitLimit && received < length) {
        if (peeking || received == 0)
            return VRX_TIMEOUT;
    }
    return received;
}

int VRXComm::PeekOnSocket(SOCKET* s, void* buffer, int length)
{
    return ReceiveFromSocket(s, buffer, length, kPeekFlag);
}

// Binds to every local address at port; port 0 lets the system choose. A failed option or bind
// closes the socket, keeps that call's error in m_lastError and leaves *s invalid.
VRXSTATUS VRXComm::buildUDP(uint16_t port, SOCKET* s, SOCKADDR_IN* address)
{
    *s = platform::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (*s == INVALID_SOCKET)
        return setError();
    in_addr any{};
    any.s_addr = htonl(INADDR_ANY);
    fillAddress(address, any, port);
    const int off = 0;
    if (platform::setsockopt(*s, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off) != 0 ||
        platform::bind(*s, reinterpret_cast<const platform::SOCKADDR*>(address), sizeof *address) != 0) {
        setError();
        const uint32_t error = m_lastError;
        CloseSocket(s);
        m_lastError = error;
        return VRX_ERR;
    }
    return VRX_OK;
}

VRXSTATUS VRXComm::BuildUDPSocket(uint16_t port, SOCKET* s, SOCKADDR_IN* address)
{
    if (!s || !address) {
        m_lastError = platform::WSAEFAULT;
        return VRX_ERR;
    }
    return buildUDP(port, s, address);
}

VRXSTATUS VRXComm::BuildUDPSocketAnyPort(uint16_t* port, SOCKET* s, SOCKADDR_IN* address)
{
    if (!port || !s || !address) {
        m_lastError = platform::WSAEFAULT;
        return VRX_ERR;
    }
    // Binds to port 0 so the system picks a free port. The chosen port is then read back and
    // copied, still in network order, into address.
    if (buildUDP(0, s, address) != VRX_OK)
        return VRX_ERR;
    SOCKADDR_IN bound{};
    int length = sizeof bound;
    if (platform::getsockname(*s, reinterpret_cast<platform::SOCKADDR*>(&bound), &length) != 0) {
        setError();
        const uint32_t error = m_lastError;
        CloseSocket(s);
        m_lastError = error;
        return VRX_ERR;
    }
    *port = ntohs(bound.sin_port);
    address->sin_port = bound.sin_port;
    return VRX_OK;
}

int VRXComm::ReceiveFromUDPSocket(SOCKET* s, SOCKADDR_IN* from, int* fromLength, void* buffer, int length)
{
    if (!s || *s == INVALID_SOCKET)
        return VRX_INVALID_SOCKET;
    // from is optional; without it, no address length is passed either.
    const int n = platform::recvfrom(*s, buffer, length, 0, reinterpret_cast<platform::SOCKADDR*>(from),
                                     from ? fromLength : nullptr);
    if (n < 0) {
        // A failed receive marks *s invalid, so each later call with it returns VRX_INVALID_SOCKET
        // at once.
        setError();
        *s = INVALID_SOCKET;
        return VRX_ERR;
    }
    return n;
}

int VRXComm::PeekOnUDPSocket(SOCKET* s, SOCKADDR_IN* from, int* fromLength, void* buffer, int length)
{
    if (!s || *s == INVALID_SOCKET)
        return VRX_INVALID_SOCKET;
    const timeval now = seconds(0);
    const VRXSTATUS ready = WaitForSocket(*s, &now, 0);
    if (ready == VRX_TIMEOUT)
        return VRX_TIMEOUT;
    if (ready != VRX_OK) {
        setError();
        *s = INVALID_SOCKET;
        return VRX_ERR;
    }
    const int n = platform::recvfrom(*s, buffer, length, MSG_PEEK, reinterpret_cast<platform::SOCKADDR*>(from),
                                     from ? fromLength : nullptr);
    if (n < 0) {
        setError();
        *s = INVALID_SOCKET;
        return VRX_ERR;
    }
    // An empty datagram would peek as 0 bytes on every call. A zero-length receive removes it, so
    // the next peek sees the following datagram, and this call reports VRX_TIMEOUT.
    if (n == 0) {
        uint8_t discard = 0;
        (void)platform::recvfrom(*s, &discard, 0, 0, nullptr, nullptr);
        return VRX_TIMEOUT;
    }
    return n;
}

int VRXComm::SendToUDPSocket(SOCKET* s, const SOCKADDR_IN* to, const void* buffer, int length)
{
    if (!s || *s == INVALID_SOCKET)
        return VRX_INVALID_SOCKET;
    const int n = platform::sendto(*s, buffer, length, 0, reinterpret_cast<const platform::SOCKADDR*>(to),
                                   to ? static_cast<int>(sizeof *to) : 0);
    if (n < 0) {
        setError();
        *s = INVALID_SOCKET;
        return VRX_ERR;
    }
    return n;
}

VRXSTATUS VRXComm::CloseSocket(SOCKET* s)
{
    if (!s || *s == INVALID_SOCKET)
        return VRX_OK;
    // *s is marked invalid before the close, so a second call on the same variable does nothing.
    // The shutdown result is ignored because it fails on sockets with no connection, such as
    // listening ones.
    const SOCKET closing = *s;
    *s = INVALID_SOCKET;
    (void)platform::shutdown(closing, platform::SD_BOTH);
    if (platform::closesocket(closing) != 0)
        return setError();
    return VRX_OK;
}

// Builds a listening TCP socket on every local address with Nagle off, a 3-second linger,
// keep-alive off, address reuse on and a backlog of 5. Any failed step closes the socket, leaves
// *s invalid and keeps that step's error in m_lastError, which the range searches test.
VRXSTATUS VRXComm::buildListen(uint16_t port, SOCKET* s)
{
    *s = platform::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (*s == INVALID_SOCKET)
        return setError();
    const int on = 1;
    const int off = 0;
    const linger lingerOn{1, kLingerSeconds};
    SOCKADDR_IN address{};
    in_addr any{};
    any.s_addr = htonl(INADDR_ANY);
    fillAddress(&address, any, port);
    if (platform::setsockopt(*s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 ||
        platform::setsockopt(*s, SOL_SOCKET, SO_LINGER, &lingerOn, sizeof lingerOn) != 0 ||
        platform::setsockopt(*s, SOL_SOCKET, SO_KEEPALIVE, &off, sizeof off) != 0 ||
        platform::setsockopt(*s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        platform::bind(*s, reinterpret_cast<const platform::SOCKADDR*>(&address), sizeof address) != 0 ||
        platform::listen(*s, kListenBacklog) != 0) {
        setError();
        const uint32_t error = m_lastError;
        CloseSocket(s);
        m_lastError = error;
        return VRX_ERR;
    }
    return VRX_OK;
}

VRXSTATUS VRXComm::BuildListenSocket(uint16_t port, SOCKET* s)
{
    if (!s)
        return VRX_ERR;
    return buildListen(port, s);
}

VRXSTATUS VRXComm::BuildListenSocketAnyPort(uint16_t* port, SOCKET* s)
{
    if (!port || !s)
        return VRX_ERR;
    if (buildListen(0, s) != VRX_OK)
        return VRX_ERR;
    SOCKADDR_IN bound{};
    int length = sizeof bound;
    if (platform::getsockname(*s, reinterpret_cast<platform::SOCKADDR*>(&bound), &length) != 0) {
        setError();
        const uint32_t error = m_lastError;
        CloseSocket(s);
        m_lastError = error;
        return VRX_ERR;
    }
    *port = ntohs(bound.sin_port);
    return VRX_OK;
}

namespace {
// Picks from low to high inclusive: 5000 and 5009 give 5000 + rand() % 10, so one of 5000 to 5009.
// An empty or inverted range always yields low.
uint16_t randomPort(uint16_t low, uint16_t high)
{
    if (high <= low)
        return low;
    return static_cast<uint16_t>(low + std::rand() % (high - low + 1));
}
}  // namespace

VRXSTATUS VRXComm::BuildListenSocketInRange(uint16_t low, uint16_t high, SOCKET* s, uint16_t* port)
{
    if (!s)
        return VRX_ERR;
    // Bounded, unlike a plain retry loop: a range whose every port is taken ends.
    const int tries = (high > low ? high - low + 1 : 1) * 4;
    // Makes four tries per port in the range, so 40 for 5000 to 5009. Picks are random and may
    // repeat, so some ports may never be tried.
    for (int i = 0; i < tries; ++i) {
        const uint16_t chosen = randomPort(low, high);
        if (buildListen(chosen, s) == VRX_OK) {
            if (port)
                *port = chosen;
            return VRX_OK;
        }
        // Only a port that is already in use moves on to another pick. Any other error ends the
        // search and stays in m_lastError.
        if (m_lastError != platform::WSAEADDRINUSE)
            return VRX_ERR;
    }
    return VRX_ERR;
}

VRXSTATUS VRXComm::BuildUDPSocketInRange(uint16_t low, uint16_t high, SOCKET* s, SOCKADDR_IN* address,
                                         uint16_t* port)
{
    if (!s || !address)
        return VRX_ERR;
    const int tries = (high > low ? high - low + 1 : 1) * 4;
    for (int i = 0; i < tries; ++i) {
        const uint16_t chosen = randomPort(low, high);
        if (buildUDP(chosen, s, address) == VRX_OK) {
            if (port)
                *port = chosen;
            return VRX_OK;
        }
        if (m_lastError != platform::WSAEADDRINUSE)
            return VRX_ERR;
    }
    return VRX_ERR;
}

VRXSTATUS VRXComm::AcceptConnectionTimed(SOCKET listening, SOCKET* accepted, SOCKADDR_IN* peer,
                                         const timeval* timeout)
{
    if (listening == INVALID_SOCKET || !accepted)
        return VRX_INVALID_SOCKET;
    // A null timeout waits without limit; AcceptConnection relies on this to block.
    const VRXSTATUS ready = WaitForSocket(listening, timeout, 0);
    if (ready == VRX_TIMEOUT)
        return VRX_TIMEOUT;
    if (ready != VRX_OK)
        return setError();
    // peer is optional; when it is null, the peer's address goes to this local structure instead.
    SOCKADDR_IN ignored{};
    int length = sizeof(SOCKADDR_IN);
    *accepted = platform::accept(listening, reinterpret_cast<platform::SOCKADDR*>(peer ? peer : &ignored), &length);
    if (*accepted == INVALID_SOCKET)
        return setError();
    return VRX_OK;
}

VRXSTATUS VRXComm::AcceptConnection(SOCKET listening, SOCKET* accepted, SOCKADDR_IN* peer)
{
    return AcceptConnectionTimed(listening, accepted, peer, nullptr);
}

VRXSTATUS VRXComm::SetTCPOption(SOCKET s, int option, bool on)
{
    if (s == INVALID_SOCKET)
        return VRX_INVALID_SOCKET;
    const int value = on ? 1 : 0;
    if (platform::setsockopt(s, IPPROTO_TCP, option, &value, sizeof value) != 0)
        return setError();
    return VRX_OK;
}

VRXSTATUS VRXComm::WaitForReadable(SOCKET s)
{
    const timeval oneSecond = seconds(1);
    return WaitForSocket(s, &oneSecond, 0);
}

VRXSTATUS VRXComm::setNonBlockingMode(SOCKET s, unsigned long nonBlocking)
{
    if (s == INVALID_SOCKET) {
        m_lastError = platform::WSAENOTSOCK;
        return VRX_ERR;
    }
    // FIONBIO switches the whole socket. SendSome does not depend on it, because MSG_DONTWAIT
    // already makes each of its sends non-blocking.
    if (platform::ioctlsocket(s, platform::WINSOCK_FIONBIO, &nonBlocking) != 0)
        return setError();
    return VRX_OK;
}

VRXSTATUS VRXComm::SetNonBlocking(SOCKET s)
{
    return setNonBlockingMode(s, 1);
}

VRXSTATUS VRXComm::SetBlocking(SOCKET s)
{
    return setNonBlockingMode(s, 0);
}

void VRXComm::GetHostName(char* name, size_t length)
{
    if (!name || length == 0)
        return;
    // Copies at most 64 bytes including the terminator, fewer when length is smaller, so a long
    // name is cut short.
    std::snprintf(name, length < kHostNameSize ? length : kHostNameSize, "%s", cachedHostName());
}

VRXSTATUS VRXComm::GetPeerAddress(SOCKET s, char* text, size_t length, uint16_t* port)
{
    // sockaddr_storage holds an address of any family, so a non-IPv4 peer is read without overrun.
    // Such a peer is then refused with VRX_ERR, and m_lastError is left unchanged.
    sockaddr_storage peer{};
    int size = sizeof peer;
    if (platform::getpeername(s, reinterpret_cast<platform::SOCKADDR*>(&peer), &size) != 0)
        return setError();
    if (peer.ss_family != AF_INET)
        return VRX_ERR;
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(&peer);
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &ipv4->sin_addr, dotted, sizeof dotted);
    if (text && length > 0)
        std::snprintf(text, length, "%s", dotted);
    if (port)
        *port = ntohs(ipv4->sin_port);
    return VRX_OK;
}
