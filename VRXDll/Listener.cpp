// The Listener threads, and closing channels and servers.
#include <cstring>
#include <iomanip>

#include "CommandCodec.h"
#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/MsgHeader.h"
#include "Common/VRXLib/Src/Threads.h"
#include "Common/VRXLib/Src/VRXComm.h"
#include "Heartbeat.h"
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
        runtime.QueueSend(headerOnly(VRX_HEARTBEAT, data));
        data.lastSentTick = now;
        return 0;
    case HeartbeatAction::Close:
        VRXLOG(<< "Server " << data.serverId << " Channel " << data.commId
               << " disconnecting in Listener 3 because of a heartbeat timeout.");
        VRXLOG(<< "  TimeSinceLastRecv = " << sinceReceived);
        VRXLOG(<< "  TimeSinceLastSend = " << sinceSent);
        VRXLOG(<< "  HeartbeatTimeout = " << timeout);
        CloseChannel(runtime, server, data.commId, 0, kLossHeartbeat);
        return -1;
    }
    return 0;
}

// Hands one whole received message on (step 4 of a TCP read).
void dispatch(Runtime& runtime, SocketData& data, const uint8_t* buffer, uint16_t length)
{
    data.lastReceivedTick = platform::GetTickCount();
    uint16_t opcode = 0, total = 0;
    ReadMessageHeader(opcode, total, buffer);
    if (opcode == VRX_ACK)
        return;
    if (opcode == VRX_HEARTBEAT) {
        runtime.QueueSend(headerOnly(VRX_ACK, data));
        data.lastSentTick = data.lastReceivedTick;
        return;
    }
    auto item = std::make_unique<ReadItem>();
    item->serverId = data.serverId;
    item->incarnation = data.incarnation;
    item->opcode = opcode;
    if (opcode <= kLastGameOpcode) {
        cMessage message;
        uint32_t sender = 0, commId = 0;
        // Shorter than its game header: its length would wrap, so it is dropped.
        if (MsgPack::ReadGameHeader(message, buffer, length, &sender, &commId) < 0)
            return;
        item->senderUserId = sender;
        item->commId = commId;
        item->length = length - static_cast<uint32_t>(MsgPack::GameHeaderSize);
        item->data.reset(static_cast<uint8_t*>(std::malloc(item->length ? item->length : 1)));
        if (!item->data)
            return;
        if (item->length)
            std::memcpy(item->data.get(), buffer + MsgPack::GameHeaderSize, item->length);
    } else {
        cMessage message;
        MsgPack::CodecResult decoded = MsgPack::UnCompress(message, buffer, length);
        if (!decoded) {
            VRXLOG(<< decoded.error << " (opcode 0x" << std::hex << opcode << std::dec << ")");
            return;
        }
        item->commId = kMonitorUserId;
        item->length = message.decodedSize;
        item->data = std::move(decoded.buffer);
    }
    runtime.QueueReceived(std::move(item));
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
    uint16_t opcode = 0, length = 0;
    ReadMessageHeader(opcode, length, header);
    if (length < 4 || length > kMaxReceivedMessage) {
        VRXLOG(<< "ReadTCPSocket: Bad Message size (" << length << ") ser,com:" << data.serverId << ","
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
    dispatch(runtime, data, buffer.get(), length);
    return 0;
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
        const uint32_t wait = Timing().listenerSelect;
        const timeval limit{static_cast<long>(wait / 1000), static_cast<long>((wait % 1000) * 1000)};
        const VRXSTATUS ready = comm.WaitForSocket(s, &limit, 0);
        if (channel->stop.load())
            break;
        if (ready < 0 && ready != VRX_TIMEOUT) {
            if (ready != VRX_ERR)
                VRXLOG(<< "ERR:Listener...WaitForMultipleSockets unexpected status was: " << ready);
            VRXLOG(<< "Error: Closing Comm due to SELECT err #(" << ready << ") -- Closing Comm\n");
            CloseChannel(runtime, server, data.commId, comm.LastError(), kLossSelect);
            break;
        }
        const int result = ready == VRX_OK ? readTcp(runtime, comm, server, data) : checkHeartbeat(runtime, server, data);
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
        VRXLOG(<< "  Listener deleted Comm (" << data.serverId << "," << data.commId << ")");
        return;
    }
    // The control channel: any end that was not our own log-off is a loss, reported
    // once (CloseChannel knows whether it already was).
    CloseChannel(runtime, server, 0, 0, kLossNormal);
    VRXLOG(<< "  Listener deleting server " << data.serverId);
    runtime.Registry().RemoveServer(server.get());
    server->MarkDeleted();
    VRXLOG(<< "  Listener deleted server " << data.serverId);
}

}  // namespace

bool Runtime::StartListener(const std::shared_ptr<cServerData>& server, const std::shared_ptr<cCommChannel>& channel)
{
    std::atomic<bool> started{false};
    std::mutex startedLock;
    std::condition_variable startedSignal;
    auto* start = new ListenerStart{shared_from_this(), server, channel, &started, &startedLock, &startedSignal};
    auto routine = [](void* argument) -> unsigned {
        std::unique_ptr<ListenerStart> start(static_cast<ListenerStart*>(argument));
        listen(*start);
        return 0;
    };
    const uint32_t id = CreateNamedThread(routine, start, "Listener", 0);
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
void LogOffBody(Runtime& runtimeRef, const std::shared_ptr<cServerData>& server)
{
    VRXLOG(<< "Logging off server " << server->Id());
    Runtime* runtime = &runtimeRef;
    if (server->controlSocket) {
        cMessage message;
        const uint32_t userId = server->ownUser.userId;
        MsgPack::CodecResult logOff = MsgPack::Compress(message, VRX_LOG_OFF_SERVER, &userId, sizeof userId);
        for (MessageBuffer* buffer : {&logOff.buffer}) {
            if (!*buffer)
                continue;
            auto item = std::make_unique<SendItem>();
            item->message = std::move(*buffer);
            item->serverId = server->Id();
            item->incarnation = server->Incarnation();
            item->socket = server->controlSocket;
            runtime->QueueSend(std::move(item));
        }
        auto heartbeat = std::make_unique<SendItem>();
        cMessage beat;
        heartbeat->message = MsgPack::BuildHeaderOnly(beat, VRX_HEARTBEAT);
        heartbeat->serverId = server->Id();
        heartbeat->incarnation = server->Incarnation();
        heartbeat->socket = server->controlSocket;
        runtime->QueueSend(std::move(heartbeat));
        runtime->WaitForSendsOf(server->Incarnation(), 0, Timing().logOffDrain);
    }
    // Stop the control channel: its Listener wakes on the shutdown and ends.
    if (auto control = server->TakeChannel(0)) {
        control->stop = true;
        if (control->socket)
            control->socket->Stop();
    }
    for (const auto& channel : server->TakeAllChannels()) {
        channel->stop = true;
        if (channel->ownsSocket && channel->socket)
            channel->socket->Stop();
    }
}

}  // namespace

void LogOff(Runtime& runtime, const std::shared_ptr<cServerData>& server)
{
    if (server && server->BeginLogOff())
        LogOffBody(runtime, server);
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
                runtime->QueueSend(std::move(item));
            }
        } else if (channel->socket) {
            channel->socket->Stop();
        }
        return;
    }
    // Our own log-off already ran: nothing was lost.
    if (!server->BeginLogOff())
        return;
    LogOffBody(runtimeRef, server);
    VRXLOG(<< "CommandMessageCallback...Server " << server->Id() << " disconnected due to error " << error
           << " from location " << location);
    if (server->commandCallback) {
        uint32_t record[2] = {error, location};
        server->commandCallback(static_cast<uint32_t>(server->Id()), VRX_SERVER_DISCONNECTED, record, 4,
                                server->commandContext);
    }
}

void DisconnectAll(Runtime& runtime)
{
    VRXLOG(<< "  in cServers::DisconnectAll()");
    for (const auto& server : runtime.Registry().TakeAll())
        LogOff(runtime, server);
}
