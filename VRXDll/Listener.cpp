// The Listener threads, and closing channels and servers.
#include <algorithm>
#include <cstring>
#include <iomanip>

#include "CommandCodec.h"
#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/MsgHeader.h"
#include "Common/VRXLib/Src/Threads.h"
#include "Common/VRXLib/Src/VRXComm.h"
#include "Heartbeat.h"
#include "ReceivedMessage.h"
#include "Runtime.h"
#include "Timing.h"
#include "VRXOpcodes.h"
#include "platform/Clock.h"
#include "platform/Thread.h"

namespace {

// What one Listener keeps about its socket.
struct SocketData {
    SharedSocket socket;
    int32_t serverId = -1;
    uint64_t incarnation = 0;
    uint32_t commId = 0;
    uint32_t protocol = 33;
    uint32_t lastReceivedTick = 0;
    uint32_t lastSentTick = 0;
};

struct ListenerStart {
    std::shared_ptr<Runtime> runtime;
    std::shared_ptr<cServerData> server;
    std::shared_ptr<cCommChannel> channel;
    std::atomic<bool>* started = nullptr;
    std::mutex* startedLock = nullptr;
    std::condition_variable* startedSignal = nullptr;
};

std::unique_ptr<SendItem> headerOnly(uint16_t opcode, const SocketData& data)
{
    cMessage message;
    auto item = std::make_unique<SendItem>();
    item->message = MsgPack::BuildHeaderOnly(message, opcode);
    item->serverId = data.serverId;
    item->incarnation = data.incarnation;
    item->commId = data.commId;
    item->protocol = data.protocol;
    item->socket = data.socket;
    return item;
}

int checkHeartbeat(Runtime& runtime, const std::shared_ptr<cServerData>& server, SocketData& data)
{
    const uint32_t now = platform::GetTickCount();
    const uint32_t sinceReceived = SecondsBetween(data.lastReceivedTick, now);
    const uint32_t sinceSent = SecondsBetween(data.lastSentTick, now);
    const uint32_t timeout = runtime.heartbeatTimeout.load();
    switch (CheckHeartbeat(sinceReceived, sinceSent, timeout)) {
    case HeartbeatAction::None:
        return 0;
    case HeartbeatAction::SendHeartbeat:
        // Only a HEARTBEAT that went out counts as sent: the next check tries again, and
        // no silence after one that never went is taken for a dead peer.
        if (!runtime.QueueSend(headerOnly(VRX_HEARTBEAT, data))) {
            VRXLOG(<< "Server " << data.serverId << " Channel " << data.commId << " HEARTBEAT could not be queued");
            return 0;
        }
        data.lastSentTick = now;
        return 0;
    case HeartbeatAction::Close:
        VRXLOG(<< "Server " << data.serverId << " Channel " << data.commId
               << " disconnecting in Listener 3 because of a heartbeat timeout.");
        VRXLOG(<< "  TimeSinceLastRecv = " << sinceReceived);
        VRXLOG(<< "  TimeSinceLastSend = " << sinceSent);
        VRXLOG(<< "  HeartbeatTimeout = " << timeout);
        VRXLOG(<< "  now = " << now / 1000);
        VRXLOG(<< "  SocketData->LastMessageTime.seconds = " << data.lastReceivedTick / 1000);
        VRXLOG(<< "  SocketData->LastTimeSent.seconds = " << data.lastSentTick / 1000);
        CloseChannel(runtime, server, data.commId, 0, kLossHeartbeat);
        return -1;
    }
    return 0;
}

// Hands one whole received message on: ACK dropped, HEARTBEAT answered on the socket it
// came from (so over UDP for a UDP channel), everything else to MessageDelivery. False
// when a message for MessageDelivery could not be queued, and so is lost.
bool dispatch(Runtime& runtime, SocketData& data, const uint8_t* buffer, uint16_t length)
{
    data.lastReceivedTick = platform::GetTickCount();
    std::unique_ptr<ReadItem> item;
    switch (DecodeReceived(buffer, length, &item)) {
    case ReceivedAction::Drop:
        return true;
    case ReceivedAction::AnswerHeartbeat:
        // An ACK that cannot be queued is not sent; the server's next HEARTBEAT asks again.
        if (!runtime.QueueSend(headerOnly(VRX_ACK, data))) {
            VRXLOG(<< "Server " << data.serverId << " Channel " << data.commId << " ACK could not be queued");
            return true;
        }
        data.lastSentTick = data.lastReceivedTick;
        return true;
    case ReceivedAction::Deliver: {
        item->serverId = data.serverId;
        item->incarnation = data.incarnation;
        const uint16_t opcode = item->opcode;
        if (runtime.QueueReceived(std::move(item)))
            return true;
        VRXLOG(<< "Server " << data.serverId << " Channel " << data.commId << " lost received opcode 0x" << std::hex
               << opcode << std::dec << ": it could not be queued");
        return false;
    }
    }
    return true;
}

int readTcp(Runtime& runtime, VRXComm& comm, const std::shared_ptr<cServerData>& server, SocketData& data)
{
    platform::SOCKET s = SocketOf(data.socket);
    uint8_t header[4];
    const int peeked = comm.PeekOnSocket(&s, header, 4);
    if (peeked == VRX_TIMEOUT)
        return checkHeartbeat(runtime, server, data);
    if (peeked < 0) {
        VRXLOG(<< "Listener 3 calling CloseChannel Server " << data.serverId << " , Channel " << data.commId
               << " (Short peek of " << peeked << ") (" << comm.LastError());
        CloseChannel(runtime, server, data.commId, comm.LastError(), kLossPeek);
        return -1;
    }
    if (peeked < 4)
        return -1;
    const uint16_t length = StreamMessageLength(header);
    if (length == 0) {
        uint16_t opcode = 0, announced = 0;
        ReadMessageHeader(opcode, announced, header);
        VRXLOG(<< "ReadTCPSocket: Bad Message size (" << announced << ") ser,com:" << data.serverId << ","
               << data.commId);
        return -1;
    }
    if (length > 2048)
        VRXLOG(<< "Warning, Message size exceeds 2k... actual size(" << length << ")");
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[length]);
    const int got = comm.ReceiveFromSocket(&s, buffer.get(), length, 0);
    if (got != length) {
        VRXLOG(<< "ReadTCPSocket calling Closing Comm (" << data.serverId << "," << data.commId
               << ") Short receive of " << length << " " << comm.LastError());
        CloseChannel(runtime, server, data.commId, comm.LastError(), kLossShortReceive);
        return -1;
    }
    // Every message on a stream counts: the game, or an opener waiting for its channel's
    // grant, would wait for one that was lost. The connection closes as after a message
    // that could not be received whole, and its loss is reported.
    if (!dispatch(runtime, data, buffer.get(), length)) {
        CloseChannel(runtime, server, data.commId, 0, kLossShortReceive);
        return -1;
    }
    return 0;
}

// One datagram of a UDP channel. Datagrams under 4 bytes are dropped; one whose size
// differs from its header's length, or a failed read, closes the channel.
int readUdp(Runtime& runtime, VRXComm& comm, const std::shared_ptr<cServerData>& server, SocketData& data)
{
    platform::SOCKET s = SocketOf(data.socket);
    uint8_t peeked[2048];
    const int count = comm.PeekOnUDPSocket(&s, nullptr, nullptr, peeked, sizeof peeked);
    if (count == VRX_TIMEOUT)
        return 0;
    uint16_t length = 0;
    int got = count;
    if (count >= 0) {
        switch (CheckDatagram(peeked, count, &length)) {
        case DatagramCheck::Drop: {
            uint8_t discard[4];
            (void)comm.ReceiveFromUDPSocket(&s, nullptr, nullptr, discard, sizeof discard);
            return 0;
        }
        case DatagramCheck::Close:
            break;
        case DatagramCheck::Read: {
            std::unique_ptr<uint8_t[]> buffer(new uint8_t[length]);
            got = comm.ReceiveFromUDPSocket(&s, nullptr, nullptr, buffer.get(), length);
            if (got == length) {
                // A datagram lost here is one more a UDP channel may lose on its way.
                (void)dispatch(runtime, data, buffer.get(), length);
                return 0;
            }
            break;
        }
        }
    }
    VRXLOG(<< "Listener 4 calling CloseChannel (Short UDP read of " << got << ") (" << comm.LastError() << ")\n");
    CloseChannel(runtime, server, data.commId, comm.LastError(), kLossUdpRead);
    return -1;
}

// Waits up to `milliseconds` for the socket to become readable: 0, -2 (time-out), -1
// (the wait failed). It waits in short steps, so that a stop, or (unless `draining`
// already) the start of our own log-off, whose half-close wakes nothing, ends the wait
// at once with -2.
VRXSTATUS waitForData(VRXComm& comm, platform::SOCKET s, const cCommChannel& channel, uint32_t milliseconds,
                      bool draining)
{
    constexpr uint32_t kStep = 100;
    const uint32_t start = platform::GetTickCount();
    for (;;) {
        const uint32_t elapsed = platform::GetTickCount() - start;
        if (elapsed >= milliseconds)
            return VRX_TIMEOUT;
        const uint32_t step = std::min(kStep, milliseconds - elapsed);
        const timeval limit{static_cast<long>(step / 1000), static_cast<long>((step % 1000) * 1000)};
        const VRXSTATUS ready = comm.WaitForSocket(s, &limit, 0);
        if (ready != VRX_TIMEOUT)
            return ready;
        if (channel.stop.load() || (!draining && channel.closing.load()))
            return VRX_TIMEOUT;
    }
}

// After our own log-off has shut the sending side of the control socket: reads and drops
// what the server still sends until it closes its side (or the channel's bound ends), so
// that closing ours never meets unread bytes, which would reset the connection and
// destroy what is still on its way to the server, the LOG_OFF last of all.
void drainUntilClosed(VRXComm& comm, const SocketData& data, const cCommChannel& channel)
{
    uint8_t dropped[4096];
    for (;;) {
        if (channel.stop.load())
            return;
        const int32_t left = static_cast<int32_t>(channel.closeByTick.load() - platform::GetTickCount());
        if (left <= 0) {
            VRXLOG(<< "  Server " << data.serverId << " did not close its end in time, closing ours");
            return;
        }
        const platform::SOCKET s = SocketOf(data.socket);
        const VRXSTATUS ready = waitForData(comm, s, channel, static_cast<uint32_t>(left), true);
        if (ready == VRX_TIMEOUT)
            continue;
        if (ready != VRX_OK)
            return;
        // The server's end (0) or a failed read: nothing more will come.
        if (platform::recv(s, dropped, sizeof dropped, 0) <= 0)
            return;
    }
}

void listen(ListenerStart& start)
{
    Runtime& runtime = *start.runtime;
    const auto& server = start.server;
    const auto& channel = start.channel;
    SocketData data;
    data.socket = channel->socket;
    data.serverId = server->Id();
    data.incarnation = server->Incarnation();
    data.commId = channel->CommId();
    data.protocol = channel->record.protocol;
    data.lastReceivedTick = data.lastSentTick = platform::GetTickCount();
    {
        // Notified under the lock: the starter's stack holds the flag and the condition,
        // and it may return (ending them) as soon as it sees the flag.
        std::lock_guard guard(*start.startedLock);
        start.started->store(true);
        start.startedSignal->notify_all();
    }
    VRXLOG(<< "Listener Thread id(0x" << std::hex << platform::currentThreadId() << std::dec << ")created for Server "
           << data.serverId << " comm " << data.commId);
    VRXComm comm;
    while (!channel->stop.load() && runtime.Running()) {
        platform::SOCKET s = SocketOf(data.socket);
        if (s == platform::INVALID_SOCKET)
            break;
        if (channel->closing.load()) {
            drainUntilClosed(comm, data, *channel);
            break;
        }
        const VRXSTATUS ready = waitForData(comm, s, *channel, Timing().listenerSelect, false);
        if (channel->stop.load())
            break;
        // Our own log-off began: what the server still sends is read and dropped.
        if (channel->closing.load())
            continue;
        if (ready < 0 && ready != VRX_TIMEOUT) {
            if (ready != VRX_ERR)
                VRXLOG(<< "ERR:Listener...WaitForMultipleSockets unexpected status was: " << ready);
            VRXLOG(<< "Error: Closing Comm due to SELECT err #(" << ready << ") -- Closing Comm\n");
            CloseChannel(runtime, server, data.commId, comm.LastError(), kLossSelect);
            break;
        }
        const bool tcp = data.protocol == kProtocolTcp;
        const int result = ready != VRX_OK ? checkHeartbeat(runtime, server, data)
                           : tcp           ? readTcp(runtime, comm, server, data)
                                           : readUdp(runtime, comm, server, data);
        if (result < 0) {
            VRXLOG(<< "  " << (ready == VRX_OK ? "Socket Read" : "Heartbeat") << " Error in Listener (" << data.serverId
                   << "," << data.commId << ")\n");
            break;
        }
    }
    VRXLOG(<< "Listener Thread exiting for Server " << data.serverId << " comm " << data.commId);
    if (data.commId != 0) {
        VRXLOG(<< "  Listener removing Comm (" << data.serverId << "," << data.commId << ")");
        CloseChannel(runtime, server, data.commId, 0, kLossNormal);
        if (channel->ownsSocket)
            ForgetUdpSocket(*server, channel->socket);
        // The Listener's share of the channel goes here; it is deleted unless a queued
        // send still holds it.
        start.channel.reset();
        VRXLOG(<< "  Listener deleted Comm (" << data.serverId << "," << data.commId << ")");
        return;
    }
    // The control channel: any end that was not our own log-off is a loss, reported
    // once (CloseChannel knows whether it already was).
    CloseChannel(runtime, server, 0, 0, kLossNormal);
    // Out of the server's list, the control channel normally has the Listener as its last
    // holder; out of the registry, so does the server: both are deleted here.
    start.channel.reset();
    VRXLOG(<< "  Listener deleting server " << data.serverId);
    runtime.Registry().RemoveServer(server.get());
    server->MarkDeleted();
    start.server.reset();
    VRXLOG(<< "  Listener deleted server " << data.serverId);
}

}  // namespace

void ForgetUdpSocket(cServerData& server, const SharedSocket& socket)
{
    std::lock_guard own(server.Lock());
    if (!socket || server.udpSocket != socket)
        return;
    socket->Stop();
    server.udpSocket.reset();
    server.udpPort = 0;
}

bool Runtime::StartListener(const std::shared_ptr<cServerData>& server, const std::shared_ptr<cCommChannel>& channel,
                            int priority)
{
    if (m_failListenerStarts.load())
        return false;
    std::atomic<bool> started{false};
    std::mutex startedLock;
    std::condition_variable startedSignal;
    auto* start = new ListenerStart{shared_from_this(), server, channel, &started, &startedLock, &startedSignal};
    auto routine = [](void* argument) -> unsigned {
        std::unique_ptr<ListenerStart> start(static_cast<ListenerStart*>(argument));
        listen(*start);
        return 0;
    };
    const uint32_t id = CreateNamedThread(routine, start, "Listener", priority);
    if (!id) {
        delete start;
        return false;
    }
    {
        std::lock_guard guard(m_threadLock);
        m_listenerIds.push_back(id);
    }
    // The started flag lives on this stack: wait until the Listener has set it (it
    // does so first thing, so this wait is short; it is not bounded by time because the
    // Listener touches the flag exactly once).
    std::unique_lock guard(startedLock);
    startedSignal.wait(guard, [&] { return started.load(); });
    return true;
}

namespace {
// When a log-off's connection is closed at the latest, as a tick count.
uint32_t CloseByTick() { return platform::GetTickCount() + Timing().detachDrain; }

// Milliseconds from now until the tick count reaches `tick`; 0 once it has.
uint32_t MillisecondsUntil(uint32_t tick)
{
    const int32_t left = static_cast<int32_t>(tick - platform::GetTickCount());
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

// The first part of a log-off: wakes a waiting channel opener and queues LOG_OFF and a
// HEARTBEAT. True when the Sender had given the connection up, which takes nothing more
// (nothing is queued then).
bool QueueLogOff(Runtime& runtime, cServerData& server)
{
    VRXLOG(<< "Logging off server " << server.Id());
    // An opener waiting for a channel reply from this server gives up now.
    server.MarkDeleted();
    const bool givenUp = server.controlSocket && server.controlSocket->GivenUp();
    if (!server.controlSocket || givenUp)
        return givenUp;
    cMessage message;
    const uint32_t userId = server.ownUser.userId;
    MsgPack::CodecResult logOff = MsgPack::Compress(message, VRX_LOG_OFF_SERVER, &userId, sizeof userId);
    if (logOff) {
        auto item = std::make_unique<SendItem>();
        item->message = std::move(logOff.buffer);
        item->serverId = server.Id();
        item->incarnation = server.Incarnation();
        item->socket = server.controlSocket;
        if (!runtime.QueueSend(std::move(item)))
            VRXLOG(<< "  LOG_OFF_SERVER for Server " << server.Id() << " could not be queued");
    }
    auto heartbeat = std::make_unique<SendItem>();
    cMessage beat;
    heartbeat->message = MsgPack::BuildHeaderOnly(beat, VRX_HEARTBEAT);
    heartbeat->serverId = server.Id();
    heartbeat->incarnation = server.Incarnation();
    heartbeat->socket = server.controlSocket;
    if (!runtime.QueueSend(std::move(heartbeat)))
        VRXLOG(<< "  HEARTBEAT for Server " << server.Id() << " could not be queued");
    return false;
}

// Waits for the LOG_OFFs queued for these servers to go out: Timing().logOffDrain at
// most, and never past closeByTick. The servers share the wait, so however many of them
// take nothing, the whole wait stays within both bounds.
void WaitForLogOffs(Runtime& runtime, const std::vector<std::shared_ptr<cServerData>>& servers, uint32_t closeByTick)
{
    const uint32_t wait = std::min(Timing().logOffDrain, MillisecondsUntil(closeByTick));
    const uint32_t sentByTick = platform::GetTickCount() + wait;
    for (const auto& server : servers)
        runtime.WaitForSendsOf(server->Incarnation(), 0, MillisecondsUntil(sentByTick));
}

// The last part of a log-off: ends the control connection. Our side stops sending, and
// the Listener reads what the server still sends until it closes its side too (or the
// tick count reaches closeByTick), then ends. A given-up connection is stopped outright.
void EndLoggedOffConnection(cServerData& server, uint32_t closeByTick, bool givenUp)
{
    if (auto control = server.TakeChannel(0)) {
        if (control->socket && !givenUp) {
            control->closeByTick = closeByTick;
            control->closing = true;
            control->socket->StopSending();
        } else {
            control->stop = true;
            if (control->socket)
                control->socket->Stop();
        }
    }
    for (const auto& channel : server.TakeAllChannels()) {
        channel->stop = true;
        if (channel->ownsSocket && channel->socket)
            channel->socket->Stop();
    }
}

void LogOffBody(Runtime& runtime, const std::shared_ptr<cServerData>& server, uint32_t closeByTick)
{
    bool givenUp = false;
    try {
        givenUp = QueueLogOff(runtime, *server);
        if (!givenUp)
            WaitForLogOffs(runtime, {server}, closeByTick);
    } catch (...) {
        // The log-off began, so nothing will begin it again: a LOG_OFF that could not be
        // queued (out of memory) still ends the connection, outright, or its Listener
        // would run on unstopped. The caller hears of the failure.
        EndLoggedOffConnection(*server, closeByTick, true);
        throw;
    }
    EndLoggedOffConnection(*server, closeByTick, givenUp);
}

}  // namespace

void LogOff(Runtime& runtime, const std::shared_ptr<cServerData>& server, std::optional<uint32_t> closeByTick)
{
    if (server && server->BeginLogOff())
        LogOffBody(runtime, server, closeByTick ? *closeByTick : CloseByTick());
}

void CloseChannel(Runtime& runtimeRef, const std::shared_ptr<cServerData>& server, uint32_t commId, uint32_t error,
                  uint32_t location)
{
    if (!server)
        return;
    Runtime* runtime = &runtimeRef;
    std::lock_guard registry(runtime->Registry().RegistryLock());
    std::lock_guard own(server->Lock());
    if (commId != 0) {
        auto channel = server->TakeChannel(commId);
        if (!channel) {
            VRXLOG(<< "  Remove comm " << commId << ", not in list\n");
            return;
        }
        channel->stop = true;
        if (!channel->ownsSocket && server->controlSocket) {
            cMessage message;
            MsgPack::CodecResult close = MsgPack::Compress(message, VRX_CLOSE_COMM_CHANNEL, &commId, sizeof commId);
            if (close) {
                auto item = std::make_unique<SendItem>();
                item->message = std::move(close.buffer);
                item->serverId = server->Id();
                item->incarnation = server->Incarnation();
                item->socket = server->controlSocket;
                if (!runtime->QueueSend(std::move(item)))
                    VRXLOG(<< "  CLOSE_COMM_CHANNEL for Comm " << commId << " on Server " << server->Id()
                           << " could not be queued");
            }
        } else if (channel->socket) {
            channel->socket->Stop();
        }
        return;
    }
    // Our own log-off already ran: nothing was lost.
    if (!server->BeginLogOff())
        return;
    // A connection the Sender gave up is reported with the Sender's reason, whatever the
    // Listener found when the connection stopped under it.
    if (server->controlSocket)
        server->controlSocket->GivenUp(&error, &location);
    try {
        LogOffBody(runtimeRef, server, CloseByTick());
    } catch (...) {
        // No LOG_OFF for want of memory; the connection has ended all the same, and the
        // game hears of it below.
    }
    VRXLOG(<< "CommandMessageCallback...Server " << server->Id() << " disconnected due to error " << error
           << " from location " << location);
    if (server->commandCallback) {
        uint32_t record[2] = {error, location};
        server->commandCallback(static_cast<uint32_t>(server->Id()), VRX_SERVER_DISCONNECTED, record, 4,
                                server->commandContext);
    }
}

void DisconnectAll(Runtime& runtime, std::optional<uint32_t> closeByTick)
{
    VRXLOG(<< "  in cServers::DisconnectAll()");
    // Every LOG_OFF is queued before any is waited for, and all connections close by the
    // same tick: servers that take nothing add nothing to each other's wait.
    const uint32_t closeBy = closeByTick ? *closeByTick : CloseByTick();
    std::vector<std::shared_ptr<cServerData>> servers;
    std::vector<std::shared_ptr<cServerData>> loggingOff;
    std::vector<char> givenUp;
    {
        // Room for every server before any is taken out: running out of memory here leaves
        // the registry as it was, where a server taken out but not stored would never be
        // logged off, and a log-off once begun must end its connection. The registry lock
        // holds the count until the servers are taken.
        cServers& registry = runtime.Registry();
        std::lock_guard guard(registry.RegistryLock());
        const auto count = static_cast<std::size_t>(registry.Count());
        loggingOff.reserve(count);
        givenUp.reserve(count);
        servers = registry.TakeAll();
    }
    for (const auto& server : servers) {
        if (!server || !server->BeginLogOff())
            continue;
        loggingOff.push_back(server);
        givenUp.push_back(true);
    }
    try {
        for (size_t i = 0; i < loggingOff.size(); ++i)
            givenUp[i] = QueueLogOff(runtime, *loggingOff[i]);
        WaitForLogOffs(runtime, loggingOff, closeBy);
    } catch (...) {
        // Out of memory part-way: every connection whose log-off began still ends, those
        // whose LOG_OFF may not be queued outright.
        for (size_t i = 0; i < loggingOff.size(); ++i)
            EndLoggedOffConnection(*loggingOff[i], closeBy, true);
        throw;
    }
    for (size_t i = 0; i < loggingOff.size(); ++i)
        EndLoggedOffConnection(*loggingOff[i], closeBy, givenUp[i] != 0);
}
