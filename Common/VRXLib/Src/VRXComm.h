// The socket toolbox of the network-play libraries: builds TCP and UDP sockets with
// fixed options, resolves host names, connects, waits, and sends and receives whole
// buffers with bounded patience.
//
// A socket is a plain handle owned by the caller and passed by address to the members
// that may close it (they set the caller's variable to INVALID_SOCKET). A VRXComm object
// only remembers the last socket error (a Windows Sockets code, never reset by a later
// success) and the local address of the last connection it completed; objects are cheap
// and each thread or call uses its own.
//
// Results are VRXSTATUS codes unless a member says otherwise. Waits of one second are
// measured by the replaceable clock (platform/Clock.h), so tests on a fake clock run the
// long time-outs at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/VRXLib/Src/VRXStatus.h"
#include "platform/Socket.h"

using platform::INVALID_SOCKET;
using platform::SOCKADDR_IN;
using platform::SOCKET;
using platform::SocketSet;

class VRXComm {
public:
    // Clears the last error, seeds rand() and counts one more start-up of the sockets
    // layer (the first one starts it).
    VRXComm();
    // Neither closes sockets nor stops the sockets layer.
    ~VRXComm() = default;

    VRXComm(const VRXComm&) = delete;
    VRXComm& operator=(const VRXComm&) = delete;

    // Start-up without the seeding, and its counterpart (stops the layer when the count
    // drops from 1 to 0). 0, or -1 with the last error set.
    VRXSTATUS StartupSockets();
    VRXSTATUS CleanupSockets();

    // "127.0.0.1" first, then the dotted first address of this machine's host name (read
    // once per process). 0; -29 when the name does not resolve (the buffer keeps
    // "127.0.0.1"). text holds 16 characters.
    VRXSTATUS GetLocalIP(char* text);

    // An outgoing TCP socket (address reuse off, linger 3 s) in *s and the address of
    // host:port in *address. -59 null host, -29 unresolved, -1 socket or option failed;
    // on failure *s is closed and invalid.
    VRXSTATUS BuildRemoteSocket(const char* host, uint16_t port, SOCKET* s, SOCKADDR_IN* address);
    // The same from "%d.%d.%d.%d": the low byte of each number, in order. 0 or -1.
    VRXSTATUS BuildRemoteSocketFromIP(const char* dotted, uint16_t port, SOCKET* s, SOCKADDR_IN* address);
    // Resolves host:port without a socket. 0, -29, -59.
    VRXSTATUS BuildSockaddr(const char* host, uint16_t port, SOCKADDR_IN* address);
    // Parses "%d.%d.%d.%d" into the address with the port. 0, or -59 for a malformed text.
    VRXSTATUS BuildSockaddrFromIP(const char* dotted, uint16_t port, SOCKADDR_IN* address);

    // Connects; then learns the local address. -28 invalid socket; -1 with the last error
    // set on failure (a non-blocking socket whose connect is under way gives -1 with
    // last error 10035, WSAEWOULDBLOCK). The caller closes the socket after a failure.
    VRXSTATUS ConnectSocket(SOCKET s, const SOCKADDR_IN* address);
    VRXSTATUS ConnectUDPSocket(SOCKET s, const SOCKADDR_IN* address);
    // After a non-blocking connect became writable: checks that it succeeded (a refused
    // or unreachable connect gives -1 with its error) and learns the local address.
    // On every failure *s is closed and set invalid. 0; -28; -1.
    VRXSTATUS CompleteAsynchConnection(SOCKET* s);

    // Waits for one socket (direction 0 reading, otherwise writing); timeout null waits
    // without limit. 0 ready; -2 time-out; -1 wait failed; -28 invalid socket.
    VRXSTATUS WaitForSocket(SOCKET s, const timeval* timeout, int direction);
    // The same over a caller-built set; on return the set holds the ready sockets.
    VRXSTATUS WaitForMultipleSockets(SocketSet* set, const timeval* timeout, int direction);
    // 1 when s is in the set (after a wait: ready), else 0.
    int IsSocketSet(SOCKET s, const SocketSet* set);

    // Sends the whole buffer. 0 when every byte went; -28 invalid; -1 a send failed
    // (last error set); -2 when the socket stayed unwritable for kSendWaitRounds
    // one-second waits in a row (last error WSAETIMEDOUT). Never raises SIGPIPE.
    VRXSTATUS SendToSocket(SOCKET* s, const void* buffer, int length);
    // Sends what the socket takes now of buffer[*sent, length), without waiting, and
    // adds it to *sent. 0 when every byte went; -2 when the socket takes no more for now
    // (*sent tells how far it got); -1 when a send failed (last error set); -28 invalid.
    // Lets one thread serve several sockets: it comes back when the socket is writable.
    VRXSTATUS SendSome(SOCKET* s, const void* buffer, int length, int* sent);
    // Reads exactly length bytes, or as much as arrives in time (flags 0, or MSG_PEEK = 2
    // to leave the bytes in the socket). Patience: length / 500 + 5 one-second waits,
    // one more for every read that brings new bytes. Returns the byte count (0 for a
    // zero length), -2 when nothing came in time (always -2 for a short peek), -1 on an
    // error, -28 for an invalid socket. When the peer has closed the connection the read
    // ends at once: the short count when some bytes came, else -1 with last error
    // WSAEDISCON.
    int ReceiveFromSocket(SOCKET* s, void* buffer, int length, int flags);
    int PeekOnSocket(SOCKET* s, void* buffer, int length);

    // A UDP socket bound to port on every local address (address reuse off). 0, or -1
    // with the socket closed and the last error set.
    VRXSTATUS BuildUDPSocket(uint16_t port, SOCKET* s, SOCKADDR_IN* address);
    // The same on a port the system chooses, returned in *port (host order).
    VRXSTATUS BuildUDPSocketAnyPort(uint16_t* port, SOCKET* s, SOCKADDR_IN* address);
    // One datagram from any sender (from given) or the connected peer. The byte count;
    // -28; on error (a datagram longer than the buffer included) -1 with *s set invalid
    // but not closed: the caller keeps the handle and closes it.
    int ReceiveFromUDPSocket(SOCKET* s, SOCKADDR_IN* from, int* fromLength, void* buffer, int length);
    // Peeks at one datagram without waiting: its byte count (at most length), -2 when
    // none is there. An empty datagram is taken out of the socket and gives -2, so that
    // it cannot block the ones behind it. Errors as ReceiveFromUDPSocket.
    int PeekOnUDPSocket(SOCKET* s, SOCKADDR_IN* from, int* fromLength, void* buffer, int length);
    // One datagram to an address (null: the connected peer). The byte count; -28; -1 with
    // *s set invalid.
    int SendToUDPSocket(SOCKET* s, const SOCKADDR_IN* to, const void* buffer, int length);

    // Nothing for a null variable or an invalid socket; otherwise sets the variable
    // invalid, shuts the socket down both ways and closes it. 0, or -1.
    VRXSTATUS CloseSocket(SOCKET* s);

    // The listening side, which the libraries do not use.
    VRXSTATUS BuildListenSocket(uint16_t port, SOCKET* s);
    VRXSTATUS BuildListenSocketAnyPort(uint16_t* port, SOCKET* s);
    // A random port in [low, high], tried again while it is in use.
    VRXSTATUS BuildListenSocketInRange(uint16_t low, uint16_t high, SOCKET* s, uint16_t* port);
    VRXSTATUS BuildUDPSocketInRange(uint16_t low, uint16_t high, SOCKET* s, SOCKADDR_IN* address,
                                    uint16_t* port);
    VRXSTATUS AcceptConnection(SOCKET listening, SOCKET* accepted, SOCKADDR_IN* peer);
    VRXSTATUS AcceptConnectionTimed(SOCKET listening, SOCKET* accepted, SOCKADDR_IN* peer,
                                    const timeval* timeout);
    VRXSTATUS SetTCPOption(SOCKET s, int option, bool on);
    // One-second wait for readability: 0, -2, -1, -28.
    VRXSTATUS WaitForReadable(SOCKET s);
    VRXSTATUS SetNonBlocking(SOCKET s);
    VRXSTATUS SetBlocking(SOCKET s);
    // The cached host name (at most length characters with the zero).
    void GetHostName(char* name, size_t length);
    // Dotted text (bounded by length) and port of a connected IPv4 peer. 0 or -1.
    VRXSTATUS GetPeerAddress(SOCKET s, char* text, size_t length, uint16_t* port);

    uint32_t LastError() const { return m_lastError; }
    uint32_t LocalAddress() const { return m_localAddress; }  // network order
    const char* LocalAddressText() const { return m_localAddressText; }
    int SetCapacity() const { return m_setCapacity; }
    uint32_t RandomSeed() const { return m_randomSeed; }

    // Number of successful start-ups in this library (process-wide).
    static int StartupCount();
    // Forgets the cached host name, so tests can read it again.
    static void ForgetHostNameForTests();

    static constexpr int kSendWaitRounds = 5;

private:
    VRXSTATUS setError();  // last error from the sockets layer; returns -1
    VRXSTATUS setNonBlockingMode(SOCKET s, unsigned long nonBlocking);  // FIONBIO
    VRXSTATUS learnLocalAddress(SOCKET s);
    VRXSTATUS buildOutgoingTcp(SOCKET* s);
    VRXSTATUS buildUDP(uint16_t port, SOCKET* s, SOCKADDR_IN* address);
    VRXSTATUS buildListen(uint16_t port, SOCKET* s);

    uint32_t m_localAddress = 0;
    char m_localAddressText[16] = {};
    uint32_t m_lastError = 0;
    int32_t m_setCapacity = 0;
    uint32_t m_randomSeed = 0;
};
