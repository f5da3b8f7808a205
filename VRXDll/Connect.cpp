// Connecting to a server and logging in (VRXConnectToServer).
#include <cstdio>
#include <cstring>

#include "CommandCodec.h"
#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/MsgHeader.h"
#include "Common/VRXLib/Src/VRXComm.h"
#include "Runtime.h"
#include "Timing.h"
#include "VRXDllExports.h"
#include "VRXOpcodes.h"

namespace {

bool isDotted(const char* host)
{
    int a, b, c, d;
    char rest;
    return std::sscanf(host, "%d.%d.%d.%d%c", &a, &b, &c, &d, &rest) == 4;
}

// Splits milliseconds into seconds and microseconds: 2500 gives {2, 500000}.
timeval milliseconds(uint32_t ms) { return timeval{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)}; }

// Holds the connect lock for one connect. A thread that holds the registry lock (a
// callback) only tries it: waiting there could close a cycle with a connect that waits
// for the registry.
class ConnectLockHolder {
public:
    explicit ConnectLockHolder(cServers& registry) : m_lock(registry.ConnectLock())
    {
        // A thread that holds the registry lock only tries the connect lock, so a busy lock leaves
        // m_held false. Any other thread waits for it and always holds it.
        m_held = registry.RegistryLock().heldByMe() ? m_lock.tryEnter() : (m_lock.enter(), true);
    }
    ~ConnectLockHolder()
    {
        if (m_held)
            m_lock.leave();
    }
    bool held() const { return m_held; }

private:
    OrderedLock& m_lock;
    bool m_held = false;
};

}  // namespace

// Returns the id of the new server, or of an already connected server that matches block, host and
// port, or a VRX status when a step fails. Every failing step after the socket is built closes it
// first.
int32_t ConnectToServer(Runtime& runtime, const char* host, uint32_t port, const ConnectBlock* block,
                        const ServerDataBlock* serverData, uint32_t loginFlags)
{
    if (!host)
        return VRX_PARAMETER_1_INVALID;
    if (port == 0 || port > 65535)
        return VRX_PARAMETER_2_INVALID;
    if (!block)
        return VRX_PARAMETER_3_INVALID;
    VRXLOG(<< "Connecting to server: " << host << " at port: " << port << " user: " << block->userId);
    cServers& registry = runtime.Registry();
    ConnectLockHolder connectLock(registry);
    // Only a callback thread that found the connect lock busy gets here. It fails rather than
    // wait.
    if (!connectLock.held())
        return VRX_ERR;

    const int32_t existing = registry.FindConnectedServer(block, host, port);
    if (existing >= 0) {
        VRXLOG(<< "  cs:Already Connected");
        return existing;
    }

    VRXComm comm;
    platform::SOCKET s = platform::INVALID_SOCKET;
    platform::SOCKADDR_IN address{};
    const VRXSTATUS built = isDotted(host) ? comm.BuildRemoteSocketFromIP(host, static_cast<uint16_t>(port), &s, &address)
                                           : comm.BuildRemoteSocket(host, static_cast<uint16_t>(port), &s, &address);
    if (built != VRX_OK) {
        VRXLOG(<< "  cs:BuildRemoteSocket() returned " << built);
        return VRX_BUILD_SOCKET_FAILED;
    }
    VRXLOG(<< "  cs:Built Socket = " << s);

    // The connect is started non-blocking so that the wait below can be cut into steps and
    // cancelled. Blocking mode is restored before the login is sent and the reply is read.
    comm.SetNonBlocking(s);
    VRXSTATUS result = comm.ConnectSocket(s, &address);
    comm.SetBlocking(s);
    // WSAEWOULDBLOCK only means the connect is still under way. Any other error ends the attempt
    // here.
    if (result != VRX_OK && comm.LastError() != static_cast<uint32_t>(platform::WSAEWOULDBLOCK)) {
        const uint32_t error = comm.LastError();
        comm.CloseSocket(&s);
        VRXLOG(<< "  cs:pComm->ConnectSocket() Failed = " << result << " Err " << error);
        return VRX_ERR;
    }
    if (result != VRX_OK) {
        result = VRX_TIMEOUT;
        // Each pass waits one connectStep for the socket and then completes the connection. If the
        // runtime stops while a pass still times out, the loop ends and VRX_TIMEOUT is returned
        // below.
        while (result == VRX_TIMEOUT && runtime.Running()) {
            VRXLOG(<< "  cs:WaitForSocket()");
            if (Runtime::IdleCancels()) {
                comm.CloseSocket(&s);
                VRXLOG(<< "  cs:Client Canceled");
                return VRX_CLIENT_CANCELED;
            }
            const timeval step = milliseconds(Timing().connectStep);
            result = comm.WaitForSocket(s, &step, 1);
            if (result == VRX_OK)
                result = comm.CompleteAsynchConnection(&s);
        }
        if (result != VRX_OK) {
            VRXLOG(<< "  cs:pComm->WaitForSocket() returned " << result);
            comm.CloseSocket(&s);
            return result;
        }
    }

    // The login.
    LoginRecord login{};
    login.user.userId = block->userId;
    std::memcpy(login.user.userName, block->userName, sizeof login.user.userName);
    // The copied name may fill the whole field, so the last byte is forced to zero. A longer name
    // is truncated.
    login.user.userName[sizeof login.user.userName - 1] = '\0';
    std::memcpy(login.user.userData, block->userData, sizeof login.user.userData);
    comm.GetHostName(login.user.machineName, sizeof login.user.machineName);
    std::snprintf(login.user.address, sizeof login.user.address, "%s", comm.LocalAddressText());
    // The socket handle's bytes travel in the record's reserved field.
    std::memcpy(login.user.reserved, &s, sizeof s);
    login.loginFlags = loginFlags;
    std::snprintf(login.version, sizeof login.version, "%s", kVRXDLLVersion);
    // The monitor user id sends VRX_ATTACH in place of VRX_LOGIN. Its reply is then
    // kOpAttachReply.
    const bool monitor = block->userId == kMonitorUserId;
    if (monitor)
        VRXLOG(<< "  cs:VRX_ATTACH as monitor");
    cMessage request;
    MsgPack::CodecResult packed = MsgPack::Compress(request, monitor ? VRX_ATTACH : VRX_LOGIN, &login, sizeof login);
    if (!packed) {
        comm.CloseSocket(&s);
        return VRX_ERR;
    }
    result = comm.SendToSocket(&s, packed.buffer.get(), request.length);
    if (result != VRX_OK) {
        VRXLOG(<< "  cs:Failed pComm->SendToSocket()  returned: " << result);
        comm.CloseSocket(&s);
        return VRX_ERR;
    }

    // The one reply.
    VRXLOG(<< "  cs:Login Server message sent, waiting for reply");
    const timeval replyWait = milliseconds(Timing().connectReply);
    // Only connectReply milliseconds are given for the server's single reply.
    result = comm.WaitForSocket(s, &replyWait, 0);
    if (result != VRX_OK) {
        VRXLOG(<< "  cs:Failed pComm->WaitForSocket()  returned: " << result);
        comm.CloseSocket(&s);
        return VRX_ERR;
    }
    uint8_t header[4];
    // The header is peeked, not consumed, so the receive below reads the whole message, header
    // included.
    const int peeked = comm.PeekOnSocket(&s, header, 4);
    if (peeked <= 0) {
        VRXLOG(<< "  cs:Failed pComm->PeekOnSocket ()  returned: " << peeked);
        comm.CloseSocket(&s);
        return peeked == 0 ? VRX_ERR : peeked;
    }
    uint16_t opcode = 0, length = 0;
    ReadMessageHeader(opcode, length, header);
    // The length counts the 4 header bytes, so anything under 4 is no message. Anything over
    // kMaxReceivedMessage is refused before the buffer is allocated.
    if (length < 4 || length > kMaxReceivedMessage) {
        VRXLOG(<< "  cs:Unrecognized opCode: " << opcode << " (length " << length << ")");
        comm.CloseSocket(&s);
        return VRX_ERR;
    }
    std::unique_ptr<uint8_t[]> reply(new uint8_t[length]);
    if (comm.ReceiveFromSocket(&s, reply.get(), length, 0) != length) {
        comm.CloseSocket(&s);
        return VRX_ERR;
    }
    // Recognised by its header, so that a body too short for its layout still tells.
    if (opcode == VRX_VERSIONS_DIFFERENT) {
        char serverVersion[33] = {};
        // length is at least 4 here. At most 32 body bytes are copied, so the 33rd byte keeps the
        // text terminated.
        std::memcpy(serverVersion, reply.get() + 4, std::min<size_t>(length - 4u, 32));
        VRXLOG(<< "  cs:VRXDLL and Rebroadcaster version numbers are different!");
        VRXLOG(<< "  DLL (" << kVRXDLLVersion << ")");
        VRXLOG(<< "  Server (" << serverVersion << ")");
        comm.CloseSocket(&s);
        return VRX_INCOMPATABLE_VERSIONS;
    }
    if (opcode == VRX_DUP_USER) {
        VRXLOG(<< "  cs:Duplicate user detected\n");
        comm.CloseSocket(&s);
        return VRX_ERR_DUP_USER;
    }
    if (opcode == VRX_SERVER_FULL) {
        VRXLOG(<< "  cs:Server was full\n");
        comm.CloseSocket(&s);
        return VRX_ERR_SERVER_FULL;
    }
    cMessage replyMessage;
    MsgPack::CodecResult decoded = MsgPack::UnCompress(replyMessage, reply.get(), length);
    // A body that fails to decode, or any opcode other than the two replies, ends the connect.
    if (!decoded || (opcode != kOpLoginReply && opcode != kOpAttachReply)) {
        VRXLOG(<< "  cs:Unrecognized opCode: " << opcode);
        comm.CloseSocket(&s);
        return VRX_ERR;
    }
    UserRecord replied{};
    std::memcpy(&replied, MsgPack::DecodedRecord(decoded), sizeof replied);
    if (replied.userId != block->userId)
        VRXLOG(<< "  cs: login response had different userId: " << replied.userId);

    auto server = registry.NewServer();
    server->ownUser = login.user;
    // The id the server replied with wins over the one asked for, which is only logged when it
    // differs.
    server->ownUser.userId = replied.userId;
    server->AddUser(&server->ownUser);
    // At most 64 bytes of the host name are copied.
    std::memcpy(server->host, host, std::min<size_t>(std::strlen(host), 64));
    // From here the shared holder owns the socket, so later failures no longer call CloseSocket.
    server->controlSocket = MakeSharedSocket(s);
    server->port = port;
    server->serverFlags = loginFlags;
    if (serverData) {
        server->gameMessageCallback = serverData->gameMessageCallback;
        server->gameContext = serverData->gameContext;
        server->commandCallback = serverData->commandCallback;
        server->commandContext = serverData->commandContext;
    }
    auto control = cCommChannel::MakeControl(port, server->controlSocket, replied.userId);
    server->AddChannel(control);
    // The server is registered before its listener starts. If the start fails, it is removed
    // again, marked as logging off, and its channels are taken, which drops the last holders of
    // the socket.
    registry.AddServer(server);
    if (!runtime.StartListener(server, control)) {
        registry.RemoveServer(server.get());
        server->loggingOff = true;
        server->TakeAllChannels();
        return VRX_ERR;  // the socket closes with its last holder
    }
    VRXLOG(<< "  cs:Done connecting to server: " << host);
    return server->Id();
}
