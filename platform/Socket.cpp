/*
 * Provides a Winsock-style socket API over POSIX sockets. Each call forwards to the matching
 * system call, retries interruptions where repeating is harmless, and turns errno into a WSA code.
 * That code is kept in a per-thread last error for WSAGetLastError. select is built on poll, with
 * its time-out measured by the replaceable clock. Host-name lookup and IPv4 resolution can be
 * swapped for test functions that are held under a mutex.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/Clock.h"
#include "platform/TimedWait.h"

namespace platform {
namespace {

// Per thread, as Winsock keeps it; only failures write it, so a successful call leaves the
// previous error in place.
thread_local int t_lastError = 0;

// Guards both hook pointers. Callers copy the shared_ptr under the lock and call it outside the
// lock, so a concurrent replacement cannot destroy a function that is still running.
std::mutex g_hookLock;
std::shared_ptr<const std::function<int(char*, int)>> g_hostName;
std::shared_ptr<const std::function<int(const char*, in_addr*)>> g_resolver;

// Records the error for WSAGetLastError and returns the SOCKET_ERROR value callers expect from a
// failed call.
int fail(int error)
{
    t_lastError = error;
    return SOCKET_ERROR;
}

int failFromErrno() { return fail(wsaErrorFromErrno(errno)); }

// The real resolver: getaddrinfo for IPv4 addresses only.
int systemResolve(const char* host, in_addr* firstAddress)
{
    addrinfo hints{};
    // IPv4 only, and a single socket type so getaddrinfo does not repeat each address once per
    // type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host, nullptr, &hints, &found);
    // getaddrinfo failures become Winsock resolver codes: temporary (WSATRY_AGAIN), permanent
    // (WSANO_RECOVERY), no IPv4 data for the name (WSANO_DATA), anything else host not found.
    if (status != 0) {
        switch (status) {
        case EAI_AGAIN:
            return WSATRY_AGAIN;
        case EAI_FAIL:
            return WSANO_RECOVERY;
#ifdef EAI_NODATA
        case EAI_NODATA:
#endif
        case EAI_ADDRFAMILY:
            return WSANO_DATA;
        default:
            return WSAHOST_NOT_FOUND;
        }
    }
    // Stays WSANO_DATA when the list holds no AF_INET entry with an address, so firstAddress is
    // then left untouched.
    int result = WSANO_DATA;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr) {
            *firstAddress = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
            result = 0;
            break;
        }
    }
    ::freeaddrinfo(found);
    return result;
}

// Restarts after EINTR with the full time-out again, so an interrupted wait can last longer than
// asked.
int pollOnce(pollfd* fds, nfds_t count, int milliseconds)
{
    for (;;) {
        const int ready = ::poll(fds, count, milliseconds);
        if (ready >= 0 || errno != EINTR)
            return ready;
    }
}

// poll with a time-out in milliseconds (-1: none) measured by the replaceable clock.
int pollWithClock(pollfd* fds, nfds_t count, int64_t milliseconds)
{
    if (milliseconds < 0)
        return pollOnce(fds, count, -1);
    // Real clock: poll's own time-out is exact enough. Example: 3,000,000,000 ms runs as three
    // 1,000,000,000 ms polls, stopping early on readiness or error.
    if (usingRealClock()) {
        // Long waits in steps that fit an int; EINTR restarts the remaining time only
        // approximately, which the callers' own loops absorb.
        int64_t left = milliseconds;
        for (;;) {
            const int step = static_cast<int>(left > 1'000'000'000 ? 1'000'000'000 : left);
            const int ready = pollOnce(fds, count, step);
            left -= step;
            if (ready != 0 || left <= 0)
                return ready;
        }
    }
    Clock& c = clock();
    // Clamped so the time-out fits the clock's 32-bit millisecond tick count.
    const uint32_t limit = milliseconds > 0xFFFFFFFE ? 0xFFFFFFFEu : static_cast<uint32_t>(milliseconds);
    const uint32_t start = c.tickCount();
    for (;;) {
        // A zero time-out makes a single non-blocking poll. Otherwise each slice polls for at most
        // 1 ms, so time passing on a replaced clock decides the time-out.
        const int ready = pollOnce(fds, count, limit == 0 ? 0 : 1);
        if (ready != 0)
            return ready;
        // Unsigned subtraction stays correct when the tick count wraps past zero between readings.
        const uint32_t elapsed = c.tickCount() - start;
        if (elapsed >= limit)
            return 0;
        detail::idleWaitSlice(c, elapsed, limit);
    }
}

}  // namespace

int WSAGetLastError() { return t_lastError; }
void WSASetLastError(int error) { t_lastError = error; }

// EBADF is reported as WSAENOTSOCK because on Windows a bad handle is a non-socket. errno values
// not listed here fall back to WSAEINVAL.
int wsaErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return 0;
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAENOTSOCK;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
    // Only a separate case where EWOULDBLOCK differs from EAGAIN; equal values would make
    // duplicate case labels.
    case EWOULDBLOCK:
#endif
    case EAGAIN:
    case EINPROGRESS:  // a non-blocking connect under way: Windows says "would block"
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EDESTADDRREQ:
        return WSAEDESTADDRREQ;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EPROTOTYPE:
        return WSAEPROTOTYPE;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
        return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
        return WSAEOPNOTSUPP;
    case EPFNOSUPPORT:
        return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
    // With MSG_NOSIGNAL a send to a closed peer fails with EPIPE instead of raising SIGPIPE, and
    // callers see a connection reset.
    case EPIPE:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ENAMETOOLONG:
        return WSAENAMETOOLONG;
    case EHOSTDOWN:
        return WSAEHOSTDOWN;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        return WSAEINVAL;
    }
}

// Succeeds for any requested version and echoes it back. It advertises 2.2 as the highest, and
// fails only on a null data pointer.
int WSAStartup(uint16_t versionRequested, WSADATA* data)
{
    if (!data)
        return WSAEFAULT;
    *data = WSADATA{};
    data->wVersion = versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "POSIX sockets");
    std::strcpy(data->szSystemStatus, "Running");
    return 0;
}

// Startup allocates nothing, so there is nothing to release.
int WSACleanup() { return 0; }

SOCKET socket(int family, int type, int protocol)
{
    // SOCK_CLOEXEC keeps the socket out of programs started with exec.
    const int s = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (s < 0) {
        failFromErrno();
        return INVALID_SOCKET;
    }
    return s;
}

int closesocket(SOCKET s)
{
    if (s == INVALID_SOCKET)
        return fail(WSAENOTSOCK);
    // Linux closes the descriptor even when close reports EINTR: never retry.
    return ::close(s) == 0 || errno == EINTR ? 0 : failFromErrno();
}

int shutdown(SOCKET s, int how) { return ::shutdown(s, how) == 0 ? 0 : failFromErrno(); }

int bind(SOCKET s, const SOCKADDR* address, int length)
{
    return ::bind(s, address, static_cast<socklen_t>(length)) == 0 ? 0 : failFromErrno();
}

int listen(SOCKET s, int backlog) { return ::listen(s, backlog) == 0 ? 0 : failFromErrno(); }

SOCKET accept(SOCKET s, SOCKADDR* address, int* length)
{
    // With no length pointer the peer address is not returned, so a null length also suppresses
    // writing to address.
    socklen_t size = length ? static_cast<socklen_t>(*length) : 0;
    const int client = ::accept4(s, address, length ? &size : nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        failFromErrno();
        return INVALID_SOCKET;
    }
    if (length)
        *length = static_cast<int>(size);
    return client;
}

int connect(SOCKET s, const SOCKADDR* address, int length)
{
    for (;;) {
        if (::connect(s, address, static_cast<socklen_t>(length)) == 0)
            return 0;
        // An interrupted connect goes on in the background, as a non-blocking one does.
        if (errno == EINTR)
            return fail(WSAEWOULDBLOCK);
        return failFromErrno();
    }
}

int getsockname(SOCKET s, SOCKADDR* address, int* length)
{
    // length must not be null here, or in getpeername and getsockopt. On failure *length is left
    // unchanged.
    socklen_t size = static_cast<socklen_t>(*length);
    if (::getsockname(s, address, &size) != 0)
        return failFromErrno();
    *length = static_cast<int>(size);
    return 0;
}

int getpeername(SOCKET s, SOCKADDR* address, int* length)
{
    socklen_t size = static_cast<socklen_t>(*length);
    if (::getpeername(s, address, &size) != 0)
        return failFromErrno();
    *length = static_cast<int>(size);
    return 0;
}

int setsockopt(SOCKET s, int level, int name, const void* value, int length)
{
    return ::setsockopt(s, level, name, value, static_cast<socklen_t>(length)) == 0 ? 0
                                                                                   : failFromErrno();
}

int getsockopt(SOCKET s, int level, int name, void* value, int* length)
{
    socklen_t size = static_cast<socklen_t>(*length);
    if (::getsockopt(s, level, name, value, &size) != 0)
        return failFromErrno();
    *length = static_cast<int>(size);
    return 0;
}

int ioctlsocket(SOCKET s, long command, unsigned long* argument)
{
    // Only non-blocking mode is supported. Both the Winsock command value and the native FIONBIO
    // are accepted.
    if (command != WINSOCK_FIONBIO && command != static_cast<long>(FIONBIO))
        return fail(WSAEINVAL);
    if (!argument)
        return fail(WSAEFAULT);
    const int flags = ::fcntl(s, F_GETFL);
    if (flags < 0)
        return failFromErrno();
    // Any nonzero argument turns non-blocking on and zero turns it off; other status flags are
    // kept.
    const int wanted = *argument ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(s, F_SETFL, wanted) == 0 ? 0 : failFromErrno();
}

int send(SOCKET s, const void* buffer, int length, int flags)
{
    for (;;) {
        // MSG_NOSIGNAL is always added, so a closed peer cannot kill the process with SIGPIPE.
        const ssize_t sent = ::send(s, buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<int>(sent);
        if (errno != EINTR)
            return failFromErrno();
    }
}

int recv(SOCKET s, void* buffer, int length, int flags)
{
    for (;;) {
        const ssize_t got = ::recv(s, buffer, static_cast<size_t>(length), flags);
        if (got >= 0)
            return static_cast<int>(got);
        if (errno != EINTR)
            return failFromErrno();
    }
}

int recvfrom(SOCKET s, void* buffer, int length, int flags, SOCKADDR* from, int* fromLength)
{
    const bool peek = (flags & MSG_PEEK) != 0;
    for (;;) {
        socklen_t size = fromLength ? static_cast<socklen_t>(*fromLength) : 0;
        // MSG_TRUNC makes the result the datagram's full size. Example: a 1500-byte datagram with
        // length 512 fills 512 bytes and returns WSAEMSGSIZE, or 512 when peeking.
        const ssize_t got = ::recvfrom(s, buffer, static_cast<size_t>(length), flags | MSG_TRUNC,
                                       from, from && fromLength ? &size : nullptr);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failFromErrno();
        }
        if (from && fromLength)
            *fromLength = static_cast<int>(size);
        if (got > length) {
            // With MSG_TRUNC the result is the datagram's real size.
            if (peek)
                return length;
            return fail(WSAEMSGSIZE);
        }
        return static_cast<int>(got);
    }
}

int sendto(SOCKET s, const void* buffer, int length, int flags, const SOCKADDR* to, int toLength)
{
    for (;;) {
        const ssize_t sent = ::sendto(s, buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL,
                                      to, to ? static_cast<socklen_t>(toLength) : 0);
        if (sent >= 0)
            return static_cast<int>(sent);
        if (errno != EINTR)
            return failFromErrno();
    }
}

int gethostname(char* name, int length)
{
    if (!name || length <= 0)
        return fail(WSAEFAULT);
    // The hook is copied under the lock and then called without it, so a slow hook does not block
    // replacements.
    std::shared_ptr<const std::function<int(char*, int)>> hook;
    {
        std::lock_guard guard(g_hookLock);
        hook = g_hostName;
    }
    if (hook)
        return (*hook)(name, length) == 0 ? 0 : fail(WSAEFAULT);
    if (::gethostname(name, static_cast<size_t>(length)) != 0)
        return fail(WSAEFAULT);
    // gethostname need not terminate a truncated name, so the last byte is forced to NUL.
    name[length - 1] = '\0';
    return 0;
}

// Returns the error code itself rather than SOCKET_ERROR, and also stores it as the last error.
// Success returns 0 and leaves the last error alone.
int resolveHostIPv4(const char* host, in_addr* firstAddress)
{
    if (!host || !firstAddress) {
        t_lastError = WSAEFAULT;
        return WSAEFAULT;
    }
    std::shared_ptr<const std::function<int(const char*, in_addr*)>> hook;
    {
        std::lock_guard guard(g_hookLock);
        hook = g_resolver;
    }
    const int result = hook ? (*hook)(host, firstAddress) : systemResolve(host, firstAddress);
    if (result != 0)
        t_lastError = result;
    return result;
}

void SocketSetClear(SocketSet* set)
{
    if (set)
        set->fd_count = 0;
}

void SocketSetAdd(SOCKET s, SocketSet* set)
{
    // Duplicates are ignored, and a full set silently drops further sockets.
    if (!set || SocketSetContains(s, set) || set->fd_count >= kSocketSetSize)
        return;
    set->fd_array[set->fd_count++] = s;
}

void SocketSetRemove(SOCKET s, SocketSet* set)
{
    if (!set)
        return;
    for (unsigned i = 0; i < set->fd_count; ++i) {
        if (set->fd_array[i] == s) {
            // The last entry moves into the gap, so removal is constant time but does not keep the
            // order.
            set->fd_array[i] = set->fd_array[--set->fd_count];
            return;
        }
    }
}

bool SocketSetContains(SOCKET s, const SocketSet* set)
{
    if (!set)
        return false;
    for (unsigned i = 0; i < set->fd_count && i < kSocketSetSize; ++i)
        if (set->fd_array[i] == s)
            return true;
    return false;
}

// The first argument is ignored; the sets carry their own counts.
int select(int, SocketSet* readSet, SocketSet* writeSet, SocketSet* exceptSet, const timeval* timeout)
{
    SocketSet* sets[3] = {readSet, writeSet, exceptSet};
    // One poll entry per set membership, so a socket in two sets is polled twice.
    pollfd fds[3 * kSocketSetSize];
    nfds_t count = 0;
    for (int which = 0; which < 3; ++which) {
        SocketSet* set = sets[which];
        if (!set)
            continue;
        if (set->fd_count > kSocketSetSize)
            return fail(WSAEINVAL);
        for (unsigned i = 0; i < set->fd_count; ++i) {
            fds[count].fd = set->fd_array[i];
            fds[count].events = static_cast<short>(which == 0 ? POLLIN : which == 1 ? POLLOUT : POLLPRI);
            fds[count].revents = 0;
            ++count;
        }
    }
    // With no sockets and no time-out the wait could never end. With a time-out and no sockets it
    // simply sleeps.
    if (count == 0 && !timeout)
        return fail(WSAEINVAL);

    int64_t milliseconds = -1;
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0)
            return fail(WSAEINVAL);
        // Microseconds round up, so a short wait does not become a non-blocking poll. Example: 2 s
        // and 1500 us give 2000 + 2 = 2002 ms.
        milliseconds = static_cast<int64_t>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
    }
    const int ready = pollWithClock(fds, count, milliseconds);
    if (ready < 0)
        return failFromErrno();

    // One invalid descriptor fails the whole call and leaves every set unchanged.
    for (nfds_t i = 0; i < count; ++i)
        if (fds[i].revents & POLLNVAL)
            return fail(WSAENOTSOCK);

    // Keep only the ready sockets in each set. A socket whose connect failed shows as
    // writable (the caller learns the error from the socket), and an orderly close or an
    // error as readable (the next read reports it), as with select.
    int total = 0;
    // Walks fds in the same set order as the first loop, so index pairs each entry with its
    // socket.
    nfds_t index = 0;
    for (int which = 0; which < 3; ++which) {
        SocketSet* set = sets[which];
        if (!set)
            continue;
        unsigned kept = 0;
        const unsigned n = set->fd_count;
        for (unsigned i = 0; i < n; ++i, ++index) {
            const short got = fds[index].revents;
            bool isReady = false;
            if (which == 0)
                isReady = (got & (POLLIN | POLLHUP | POLLERR)) != 0;
            else if (which == 1)
                isReady = (got & (POLLOUT | POLLHUP | POLLERR)) != 0;
            else
                isReady = (got & POLLPRI) != 0;
            if (isReady)
                set->fd_array[kept++] = fds[index].fd;
        }
        set->fd_count = kept;
        total += static_cast<int>(kept);
    }
    return total;
}

bool peerHasClosed(SOCKET s)
{
    // POLLRDHUP shows that the peer shut down its sending side even while unread data remains; the
    // zero time-out never waits.
    pollfd fd{s, static_cast<short>(POLLIN | POLLRDHUP), 0};
    // No event, or a poll error, is reported as not closed.
    if (pollOnce(&fd, 1, 0) <= 0)
        return false;
    return (fd.revents & (POLLRDHUP | POLLHUP)) != 0;
}

void setHostNameForTests(std::function<int(char*, int)> hostName)
{
    // An empty function clears the hook, and the system call is used again.
    auto next = hostName ? std::make_shared<const std::function<int(char*, int)>>(std::move(hostName)) : nullptr;
    std::lock_guard guard(g_hookLock);
    g_hostName = std::move(next);
}

void setResolverForTests(std::function<int(const char*, in_addr*)> resolver)
{
    auto next = resolver ? std::make_shared<const std::function<int(const char*, in_addr*)>>(std::move(resolver))
                         : nullptr;
    std::lock_guard guard(g_hookLock);
    g_resolver = std::move(next);
}

}  // namespace platform
