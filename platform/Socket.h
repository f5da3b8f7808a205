// Windows Sockets shapes over POSIX sockets: socket handles with an all-ones invalid
// value, a per-thread last error with the Windows Sockets codes, start-up and clean-up,
// FIONBIO through ioctlsocket, and select over sets of up to 64 sockets.
//
// The BSD names that Windows Sockets shares (AF_INET, SOCK_STREAM, SOL_SOCKET,
// SO_LINGER, TCP_NODELAY, MSG_PEEK, sockaddr_in, linger, timeval) come from the system
// headers included here; they have the same meaning, and sockaddr_in has the same
// 16-byte layout (family, port, address, 8 zero bytes).
//
// Differences from the calls this stands in for, all on purpose:
// - send never raises SIGPIPE; a peer that has gone away gives WSAECONNRESET.
// - select waits with poll, so any descriptor number works, and it measures its time-out
//   with the replaceable clock (platform/Clock.h), so fake-clock tests need not wait.
// - a non-blocking connect that is under way reports WSAEWOULDBLOCK, as Windows does.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

typedef int SOCKET;
typedef sockaddr_in SOCKADDR_IN;
typedef sockaddr SOCKADDR;

inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;
inline constexpr int SD_RECEIVE = SHUT_RD;
inline constexpr int SD_SEND = SHUT_WR;
inline constexpr int SD_BOTH = SHUT_RDWR;
inline constexpr long WINSOCK_FIONBIO = 0x8004667E;  // FIONBIO of Windows Sockets

// Windows Sockets error codes that the stand-in reports.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEPFNOSUPPORT = 10046;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAENAMETOOLONG = 10063;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAEDISCON = 10101;  // the peer closed the connection in order
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// The calling thread's last error (a Windows Sockets code, 0 when none).
int WSAGetLastError();
void WSASetLastError(int error);
// The Windows Sockets code for an errno value.
int wsaErrorFromErrno(int error);

struct WSADATA {
    uint16_t wVersion = 0;
    uint16_t wHighVersion = 0;
    char szDescription[257] = {};
    char szSystemStatus[129] = {};
};
inline constexpr uint16_t MAKEWORD(unsigned low, unsigned high)
{
    return static_cast<uint16_t>((low & 0xFF) | ((high & 0xFF) << 8));
}
// Nothing to start on POSIX: both succeed (0) and fill the version record.
int WSAStartup(uint16_t versionRequested, WSADATA* data);
int WSACleanup();

SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
int bind(SOCKET s, const SOCKADDR* address, int length);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, SOCKADDR* address, int* length);
// Non-blocking sockets report a connect under way as WSAEWOULDBLOCK.
int connect(SOCKET s, const SOCKADDR* address, int length);
int getsockname(SOCKET s, SOCKADDR* address, int* length);
int getpeername(SOCKET s, SOCKADDR* address, int* length);
int setsockopt(SOCKET s, int level, int name, const void* value, int length);
int getsockopt(SOCKET s, int level, int name, void* value, int* length);
// Only WINSOCK_FIONBIO (or the POSIX FIONBIO): *argument non-zero makes s non-blocking.
int ioctlsocket(SOCKET s, long command, unsigned long* argument);
// Never raises SIGPIPE.
int send(SOCKET s, const void* buffer, int length, int flags);
int recv(SOCKET s, void* buffer, int length, int flags);
// A datagram longer than the buffer is an error (WSAEMSGSIZE), as on Windows, except
// when peeking, which gives the part that fits.
int recvfrom(SOCKET s, void* buffer, int length, int flags, SOCKADDR* from, int* fromLength);
int sendto(SOCKET s, const void* buffer, int length, int flags, const SOCKADDR* to, int toLength);
int gethostname(char* name, int length);

// Host-name resolution to the first IPv4 address: 0, or WSAHOST_NOT_FOUND, WSANO_DATA,
// WSATRY_AGAIN, WSANO_RECOVERY (also left as the last error).
int resolveHostIPv4(const char* host, in_addr* firstAddress);

// A set of up to 64 sockets, as the Windows Sockets fd_set.
inline constexpr unsigned kSocketSetSize = 64;
struct SocketSet {
    unsigned fd_count = 0;
    SOCKET fd_array[kSocketSetSize] = {};
};
void SocketSetClear(SocketSet* set);
// Adds s once; ignored when the set is full.
void SocketSetAdd(SOCKET s, SocketSet* set);
void SocketSetRemove(SOCKET s, SocketSet* set);
bool SocketSetContains(SOCKET s, const SocketSet* set);

// Waits until a socket of the read set is readable (data, an orderly close or an error)
// or one of the write set is writable (or its connect has failed), or the time-out
// passes (null: no limit). The first argument is ignored, as on Windows. On return each
// set holds only its ready sockets. Returns how many are ready, 0 on time-out, or
// SOCKET_ERROR (a closed or foreign descriptor gives WSAENOTSOCK).
int select(int ignored, SocketSet* readSet, SocketSet* writeSet, SocketSet* exceptSet,
           const timeval* timeout);

// True when the peer of a connected TCP socket has closed its sending side, so nothing
// more will arrive after what is pending (Windows learns this from a read of 0 bytes).
bool peerHasClosed(SOCKET s);

// Tests replace the system's host name and resolver so that nothing leaves loopback.
// Empty functions restore the system's own.
void setHostNameForTests(std::function<int(char* name, int length)> hostName);
void setResolverForTests(std::function<int(const char* host, in_addr* firstAddress)> resolver);

}  // namespace platform
