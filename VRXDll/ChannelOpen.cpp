// Opening a comm channel at a server (VRXAddCommChannelAtSlot): OPEN_COMM_CHANNEL and the
// wait for its grant, and for UDP channels the server's UDP socket, the handshake that
// proves the UDP path and the channel's own Listener.
#include <cstring>
#include <ios>
#include <string>

#include "CommandCodec.h"
#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/MsgHeader.h"
#include "Common/VRXLib/Src/VRXComm.h"
#include "Operations.h"
#include "ReceivedMessage.h"
#include "Runtime.h"
#include "Timing.h"
#include "VRXDllExports.h"
#include "VRXOpcodes.h"

namespace {

bool isUdp(uint32_t protocol) { return protocol == kProtocolUdp || protocol == kProtocolUdpPreferred; }

std::string textOf(const char* text, std::size_t capacity) { return std::string(text, strnlen(text, capacity)); }

timeval milliseconds(uint32_t ms) { return timeval{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)}; }

// Queues a message on the server's control socket (comm id 0, protocol 33); false when
// it could not be queued.
[[nodiscard]] bool queueOnControl(Runtime& runtime, const cServerData& server, MessageBuffer message)
{
    auto item = std::make_unique<SendItem>();
    item->message = std::move(message);
    item->serverId = server.Id();
    item->incarnation = server.Incarnation();
    item->socket = server.controlSocket;
    return runtime.QueueSend(std::move(item));
}

// False (and logged) when the command could not be built or queued.
[[nodiscard]] bool queueCommand(Runtime& runtime, const cServerData& server, uint16_t opcode, const void* record,
                                std::size_t length)
{
    cMessage message;
    MsgPack::CodecResult built = MsgPack::Compress(message, opcode, record, length);
    if (!built) {
        VRXLOG(<< built.error);
        return false;
    }
    if (!queueOnControl(runtime, server, std::move(built.buffer))) {
        VRXLOG(<< "  addcomm:opcode 0x" << std::hex << opcode << std::dec << " for Server " << server.Id()
               << " could not be queued");
        return false;
    }
    return true;
}

[[nodiscard]] bool sendUdpResult(Runtime& runtime, const cServerData& server, uint32_t commId, uint32_t works)
{
    const uint32_t record[2] = {commId, works};
    return queueCommand(runtime, server, kOpUdpChannelResult, record, sizeof record);
}

// The comm id the handshake's HEARTBEATs travel under (no channel of the server's).
constexpr uint32_t kHandshakeCommId = 0xFFFFFFFFu;

// Proves the UDP path: HEARTBEATs go to the server's host at the granted port, one round
// at a time, until one datagram of at least a header comes back (success) or a receive
// fails or ten rounds pass in silence (failure). The caller closes the socket on failure.
bool udpHandshake(Runtime& runtime, const cServerData& server, cCommChannel& channel, const SharedSocket& socket,
                  uint32_t grantedPort)
{
    VRXComm comm;
    VRXLOG(<< "  addcomm: BuildSockaddr...\n");
    if (grantedPort == 0 || grantedPort > 65535) {
        VRXLOG(<< "  addcomm: granted port " << grantedPort << " cannot be reached");
        return false;
    }
    const auto port = static_cast<uint16_t>(grantedPort);
    SOCKADDR_IN address{};
    if (comm.BuildSockaddrFromIP(server.host, port, &address) != VRX_OK &&
        comm.BuildSockaddr(server.host, port, &address) != VRX_OK) {
        VRXLOG(<< "  addcomm: BuildSockaddr FAILED for " << textOf(server.host, sizeof server.host));
        return false;
    }
    if (comm.ConnectUDPSocket(SocketOf(socket), &address) != VRX_OK) {
        VRXLOG(<< "  addcomm: ConnectUDPSocket FAILED! " << comm.LastError());
        return false;
    }
    channel.remoteUdpAddress = address;
    for (int round = 0; round < 10; ++round) {
        // A server being logged off meanwhile ends the handshake at the next round.
        if (server.loggingOff.load())
            return false;
        cMessage beat;
        auto item = std::make_unique<SendItem>();
        item->message = MsgPack::BuildHeaderOnly(beat, VRX_HEARTBEAT);
        item->serverId = server.Id();
        item->incarnation = server.Incarnation();
        item->commId = kHandshakeCommId;
        item->protocol = kProtocolUdp;
        item->socket = socket;
        // No HEARTBEAT out, no answer to wait for: the path is not proven.
        if (!runtime.QueueSend(std::move(item))) {
            VRXLOG(<< "  addcomm: UDP HEARTBEAT could not be queued");
            return false;
        }
        SOCKET s = SocketOf(socket);
        const timeval wait = milliseconds(Timing().udpHandshakeRound);
        const VRXSTATUS ready = comm.WaitForSocket(s, &wait, 0);
        if (ready == VRX_TIMEOUT)
            continue;
        if (ready != VRX_OK) {
            VRXLOG(<< "  addcomm: UDP wait error " << ready << " commErr " << comm.LastError());
            return false;
        }
        uint8_t answer[40];
        const int n = comm.ReceiveFromUDPSocket(&s, nullptr, nullptr, answer, sizeof answer);
        if (n < 0) {
            VRXLOG(<< "  addcomm: UDP ReceiveFromSocket error " << n << " commErr " << comm.LastError());
            return false;
        }
        uint16_t opcode = 0;
        if (!HandshakeAnswered(answer, n, &opcode)) {
            VRXLOG(<< "  addcomm: UDP ReceiveFromSocket, header length not expected: " << n);
            return false;
        }
        VRXLOG(<< "  addcomm: UDP ReceiveFromSocket len = " << n << " OpCode:" << opcode);
        return true;
    }
    return false;
}

int32_t openChannel(Runtime& runtime, int32_t serverId, uint32_t protocol, uint32_t commId, ChannelRequest* request,
                    uint32_t flags, int32_t slot, uint32_t joinWord);

// A UDP channel on a server that already has its UDP socket: refused before anything is
// sent, or for UDP-preferred opened at once as TCP with drop.
int32_t secondUdpChannel(Runtime& runtime, int32_t serverId, uint32_t protocol, uint32_t commId,
                         ChannelRequest* request, uint32_t flags, int32_t slot, uint32_t joinWord)
{
    VRXLOG(<< "  addcomm:Server " << serverId << " already has its UDP socket");
    if (protocol == kProtocolUdp)
        return VRX_ERR;
    request->requestedPort = 0;
    return openChannel(runtime, serverId, kProtocolTcpWithDrop, commId, request, flags, slot, joinWord);
}

int32_t openChannel(Runtime& runtime, int32_t serverId, uint32_t protocol, uint32_t commId, ChannelRequest* request,
                    uint32_t flags, int32_t slot, uint32_t joinWord)
{
    if (protocol != kProtocolTcp && protocol != kProtocolUdp && protocol != kProtocolUdpPreferred &&
        protocol != kProtocolTcpWithDrop) {
        VRXLOG(<< "  addcomm:Returning BOGUS PROTOCOL\n");
        return VRX_PARAMETER_2_INVALID;
    }
    if (!request)
        return VRX_PARAMETER_4_INVALID;
    VRXLOG(<< "Adding comm " << commId << " to server " << serverId << " Riff = "
           << textOf(request->channelName, sizeof request->channelName));
    cServers& registry = runtime.Registry();
    // A callback holds the registry and its server's lock: the grant could only be
    // delivered by this very thread, and waiting for the channel lock could close a cycle
    // with an opener that holds it and waits for this server.
    if (registry.RegistryLock().heldByMe()) {
        VRXLOG(<< "  addcomm:called with the registry held (from a callback): no grant can arrive");
        return VRX_TIMEOUT;
    }
    std::lock_guard channelLock(registry.ChannelLock());
    auto locked = registry.LockServer(serverId);
    if (!locked || locked->loggingOff.load()) {
        VRXLOG(<< "  addcom:Server Not Connected");
        return VRX_NOT_CONNECTED;
    }
    const std::shared_ptr<cServerData> server = locked.shared();
    if (server->FindChannel(commId)) {
        if (commId != 0) {
            VRXLOG(<< "  addcom:VRX_ERR_CHANNEL_ALREADY_OPEN for Comm " << commId << " on Server " << serverId);
            return VRX_ERR_CHANNEL_ALREADY_OPEN;
        }
        VRXLOG(<< "  addcom: CommId 0, Id will be retreived from server");
    }

    request->protocol = protocol;
    request->commId = commId;
    auto channel = cCommChannel::FromRequest(*request, flags);
    channel->record.slot = slot;
    channel->record.joinWord = joinWord;
    channel->record.userId = server->ownUser.userId;
    VRXLOG(<< "  addcom: setting userID to: " << channel->record.userId);

    const bool udp = isUdp(protocol);
    SharedSocket udpSocket;
    if (!udp) {
        if (request->requestedPort != 0 && request->requestedPort != server->port) {
            VRXLOG(<< "  addcom:Bad Port # requested");
            return VRX_PARAMETER_4_INVALID;
        }
        channel->record.port = server->port;
        channel->record.protocol = kProtocolTcp;
        channel->socket = server->controlSocket;
    } else {
        if (server->udpSocket) {
            locked.Unlock();
            return secondUdpChannel(runtime, serverId, protocol, commId, request, flags, slot, joinWord);
        }
        if (request->requestedPort > 65535) {
            VRXLOG(<< "  addcom:Bad Port # requested");
            return VRX_PARAMETER_4_INVALID;
        }
        VRXComm comm;
        SOCKET s = INVALID_SOCKET;
        SOCKADDR_IN local{};
        auto port = static_cast<uint16_t>(request->requestedPort);
        const VRXSTATUS built =
            port ? comm.BuildUDPSocket(port, &s, &local) : comm.BuildUDPSocketAnyPort(&port, &s, &local);
        if (built != VRX_OK) {
            VRXLOG(<< "  addcom:Build socket Failed\n");
            return VRX_BUILD_SOCKET_FAILED;
        }
        // The socket stays the opener's until the channel works; only then does it
        // become the server's UDP socket, so a failure never leaves a stale one there.
        udpSocket = MakeSharedSocket(s);
        VRXLOG(<< "  addcomm: Created UDP Socket on port " << port);
        channel->record.port = port;
        channel->localUdpAddress = local;
    }

    cMessage open;
    MsgPack::CodecResult request106 =
        MsgPack::Compress(open, VRX_OPEN_COMM_CHANNEL, &channel->record, sizeof channel->record);
    if (!request106) {
        VRXLOG(<< request106.error);
        return VRX_ERR;
    }
    // Waiting before the request goes out: a grant can never arrive unseen.
    server->BeginWaitingForReply();
    if (!queueOnControl(runtime, *server, std::move(request106.buffer))) {
        // Nothing went out, so no answer can come: no wait for one.
        server->EndWaitingForReply();
        VRXLOG(<< "  addcomm:OPEN_COMM_CHANNEL could not be queued");
        return VRX_ERR;
    }

    MessageBuffer reply;
    const int waited = WaitForChannelReply(runtime, locked, &reply);
    if (waited != 0) {
        VRXLOG(<< "  addcomm:CONNECT_SOCKET_FAILED because we never got a GRANTED msg\n");
        return waited;
    }
    uint16_t replyOpcode = 0, replyLength = 0;
    ReadMessageHeader(replyOpcode, replyLength, reply.get());
    cMessage replyMessage;
    MsgPack::CodecResult decoded = MsgPack::UnCompress(replyMessage, reply.get(), replyLength);
    if (!decoded || (replyOpcode != VRX_CHANNEL_GRANTED && replyOpcode != kOpConditionalGrant) ||
        replyMessage.decodedSize < 8) {
        VRXLOG(<< "  addcomm:Access Denied\n");
        return VRX_ACCESS_DENIED;
    }
    uint32_t grantedId = 0, grantedPort = 0;
    std::memcpy(&grantedId, MsgPack::DecodedRecord(decoded), 4);
    std::memcpy(&grantedPort, MsgPack::DecodedRecord(decoded) + 4, 4);
    // The server's word decides the comm id; one that names the control channel or a
    // channel open already would make two channels of one id.
    if (grantedId == 0 || server->FindChannel(grantedId)) {
        VRXLOG(<< "  addcomm:granted Comm " << grantedId << " is in use on Server " << serverId);
        return grantedId == 0 ? VRX_ERR : VRX_ERR_CHANNEL_ALREADY_OPEN;
    }
    channel->record.commId = grantedId;
    channel->record.granted = replyOpcode == VRX_CHANNEL_GRANTED ? 1 : 0;

    if (!udp) {
        server->AddChannel(channel);
        VRXLOG(<< "  addcomm:" << (protocol == kProtocolTcp ? "TCP" : "TCPwDrop") << " Comm " << grantedId
               << " ADDED, returning: " << grantedId << " userId: " << channel->record.userId);
        return static_cast<int32_t>(grantedId);
    }

    // The handshake runs without the server's lock: it may take ten rounds, and
    // MessageDelivery (holding the registry lock) and every export for this server would
    // wait that long with it. The channel lock keeps other openers out meanwhile.
    locked.Unlock();
    const bool works = udpHandshake(runtime, *server, *channel, udpSocket, grantedPort);
    if (!works) {
        // HEARTBEATs of the last rounds may still wait for the Sender; they go out before
        // the socket stops rather than failing on it.
        runtime.WaitForSendsOf(server->Incarnation(), kHandshakeCommId, Timing().logOffDrain);
    }
    locked = cServers::LockedServer(server);
    if (server->loggingOff.load()) {
        udpSocket->Stop();
        VRXLOG(<< "  addcomm:Server " << serverId << " lost during the UDP handshake");
        return VRX_ERR;
    }
    if (!works) {
        VRXLOG(<< "  addcomm:AddCommChannel failed (UDP initial read)\n");
        udpSocket->Stop();
        udpSocket.reset();
        if (protocol != kProtocolUdpPreferred)
            return VRX_CONNECT_SOCKET_FAILED;
        if (!sendUdpResult(runtime, *server, grantedId, 0))
            return VRX_ERR;
        locked.Unlock();
        VRXLOG(<< "  addcomm:UDP failed in UDP PREF...  Opening a TCP channel\n");
        request->requestedPort = 0;
        return openChannel(runtime, serverId, kProtocolTcpWithDrop, commId, request, flags, slot, joinWord);
    }
    server->udpSocket = udpSocket;
    server->udpPort = channel->record.port;
    channel->socket = udpSocket;
    channel->record.protocol = kProtocolUdp;
    channel->ownsSocket = true;
    server->AddChannel(channel);
    // A channel that cannot go on is closed here and at the server (a CLOSE that cannot
    // be queued is logged: there is nothing more to do about it).
    auto closeChannel = [&](const char* why) {
        VRXLOG(<< "  addcomm:" << why << " for UDP Comm " << grantedId << ", closing it");
        server->TakeChannel(grantedId);
        ForgetUdpSocket(*server, udpSocket);
        (void)queueCommand(runtime, *server, VRX_CLOSE_COMM_CHANNEL, &grantedId, sizeof grantedId);
    };
    if (!sendUdpResult(runtime, *server, grantedId, 1)) {
        closeChannel("UDP result not queued");
        return VRX_ERR;
    }
    if (!runtime.StartListener(server, channel, 1)) {
        closeChannel("no Listener");
        return VRX_CONNECT_SOCKET_FAILED;
    }
    VRXLOG(<< "  addcomm: UDP Comm " << grantedId << " ADDED for userId: " << channel->record.userId);
    return static_cast<int32_t>(grantedId);
}

}  // namespace

int WaitForChannelReply(Runtime& runtime, cServers::LockedServer& locked, MessageBuffer* reply)
{
    const std::shared_ptr<cServerData> server = locked.shared();
    if (!server)
        return VRX_ERR;
    // Only this thread could deliver the reply while it holds the registry.
    if (runtime.Registry().RegistryLock().heldByMe()) {
        server->EndWaitingForReply();
        return VRX_TIMEOUT;
    }
    locked.Unlock();
    const int result = server->WaitForReply(
        Timing().channelReply, reply, [](void*) { return Runtime::IdleCancels(); }, nullptr);
    server->EndWaitingForReply();
    if (result != 0)
        return result;
    locked = cServers::LockedServer(server);
    if (server->loggingOff.load())
        return VRX_ERR;  // lost while the reply was on its way
    return VRX_OK;
}

int32_t AddCommChannelAtSlot(int32_t serverId, uint32_t protocol, uint32_t commId, ChannelRequest* request,
                             uint32_t flags, int32_t slot, uint32_t joinWord)
{
    const auto runtime = Runtime::Current();
    if (!runtime)
        return VRX_NOT_CONNECTED;
    return openChannel(*runtime, serverId, protocol, commId, request, flags, slot, joinWord);
}

extern "C" int32_t VRXAddCommChannelAtSlot(int32_t serverId, uint32_t protocol, uint32_t commId,
                                           ChannelRequest* request, uint32_t flags, int32_t slot, uint32_t joinWord)
{
    try {
        return AddCommChannelAtSlot(serverId, protocol, commId, request, flags, slot, joinWord);
    } catch (...) {
        return VRX_ERR;
    }
}
