#include "Runtime.h"

#include <algorithm>
#include <iomanip>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/MsgHeader.h"
#include "Common/VRXLib/Src/Threads.h"
#include "Common/VRXLib/Src/VRXComm.h"
#include "Timing.h"
#include "VRXOpcodes.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/TimedWait.h"

namespace {

// Built on first use and never destroyed: the library's constructor and destructor run
// outside the lifetime of ordinary globals.
struct Globals {
    std::mutex attachLock;
    int attachCount = 0;               // guarded by attachLock
    std::mutex currentLock;
    std::shared_ptr<Runtime> current;  // guarded by currentLock
    // Kept alive past a detach whose threads did not stop in time, so they never run on
    // freed memory.
    std::vector<std::shared_ptr<Runtime>> stranded;  // guarded by attachLock
};

std::atomic<Globals*> g_globals{nullptr};

Globals& globals()
{
    Globals* existing = g_globals.load(std::memory_order_acquire);
    if (existing)
        return *existing;
    auto* created = new Globals;
    if (g_globals.compare_exchange_strong(existing, created, std::memory_order_acq_rel))
        return *created;
    delete created;
    return *existing;
}

std::atomic<VRXIdleCallback> g_idleCallback{nullptr};
std::atomic<void*> g_idleContext{nullptr};

}  // namespace

Runtime::Runtime() : m_registry(std::make_shared<cServers>()) {}

std::shared_ptr<Runtime> Runtime::Current()
{
    std::lock_guard guard(globals().currentLock);
    return globals().current;
}

int Runtime::AttachCount()
{
    std::lock_guard guard(globals().attachLock);
    return globals().attachCount;
}

void Runtime::ProcessAttach()
{
    std::lock_guard guard(globals().attachLock);
    if (globals().attachCount++ > 0)
        return;
    OpenLog("VRXDLL_Log.txt");
    VRXLOG(<< "Start VRXDLL Log");
    LogModuleVersion("VRXDLL.Dll");
    std::shared_ptr<Runtime> runtime(new Runtime());
    runtime->heartbeatTimeout = 60;
    {
        std::lock_guard current(globals().currentLock);
        globals().current = runtime;
    }
    runtime->start();
}

void Runtime::ReleaseGlobals()
{
    Globals* current = g_globals.load(std::memory_order_acquire);
    if (!current)
        return;
    {
        std::lock_guard guard(current->attachLock);
        if (current->attachCount != 0 || !current->stranded.empty())
            return;  // still in use: kept
    }
    delete g_globals.exchange(nullptr, std::memory_order_acq_rel);
    ReleaseThreadTables();
}

void Runtime::ProcessDetach()
{
    std::lock_guard guard(globals().attachLock);
    VRXLOG(<< "DllMain entered DLL_PROCESS_DETACH\n");
    if (globals().attachCount == 0 || --globals().attachCount > 0)
        return;
    std::shared_ptr<Runtime> runtime;
    {
        std::lock_guard current(globals().currentLock);
        runtime = std::move(globals().current);
    }
    if (runtime && !runtime->stop())
        globals().stranded.push_back(runtime);
    // The delivery thread has stopped (or was given up on): the analyzer goes here, on the
    // unloading thread, unless a choice is still under way.
    GameServerChoice::EndChoicesAtDetach();
    VRXLOG(<< "End Log");
    CloseLog();
}

void Runtime::start()
{
    m_run = true;
    m_sendReady = platform::openNamedEvent("SendMessageReady");
    m_messageReady = platform::openNamedEvent("MessageReady");
    auto self = shared_from_this();
    // The threads hold a share of the runtime through their argument.
    struct Start {
        std::shared_ptr<Runtime> runtime;
        bool sender;
    };
    auto routine = [](void* argument) -> unsigned {
        std::unique_ptr<Start> start(static_cast<Start*>(argument));
        if (start->sender)
            start->runtime->senderLoop();
        else
            start->runtime->deliveryLoop();
        return 0;
    };
    auto* delivery = new Start{self, false};
    m_deliveryId = CreateNamedThread(routine, delivery, "MessageDelivery", 1);
    if (!m_deliveryId)
        delete delivery;
    auto* sender = new Start{self, true};
    m_senderId = CreateNamedThread(routine, sender, "Sender", 1);
    if (!m_senderId)
        delete sender;
}

bool Runtime::stop()
{
    // A host choice in progress measures no further host from here on.
    m_stopping = true;
    // What the game queued goes out before the log-offs, which would overtake it; a
    // server that stopped reading gets no more than the bound.
    const uint32_t closeByTick = platform::GetTickCount() + Timing().detachDrain;
    WaitForAllSends(Timing().detachDrain);
    // Log everyone off while the Sender still runs, so the LOG_OFFs go out; the servers
    // then have what is left of the same bound to close their ends.
    DisconnectAll(*this, closeByTick);
    bool allEnded = true;
    std::vector<uint32_t> listeners;
    {
        std::lock_guard guard(m_threadLock);
        listeners = m_listenerIds;
    }
    for (uint32_t id : listeners) {
        if (!WaitForThread(id, Timing().threadStop)) {
            VRXLOG(<< "Listener Thread id(0x" << std::hex << id << std::dec << ") did not stop in time");
            allEnded = false;
        }
    }
    m_run = false;
    m_messageReady->set();
    m_sendReady->set();
    {
        std::lock_guard guard(m_sendLock);
        m_senderHeld = false;
    }
    m_sendTaken.notify_all();
    {
        std::lock_guard guard(m_receivedLock);
        m_deliveryHeld = false;
    }
    m_receivedChanged.notify_all();
    for (uint32_t id : {m_senderId, m_deliveryId}) {
        if (id && !WaitForThread(id, Timing().threadStop)) {
            VRXLOG(<< "Thread id(0x" << std::hex << id << std::dec << ") did not stop in time");
            allEnded = false;
        }
    }
    if (allEnded)
        WaitForAllThreads();
    return allEnded;
}

void Runtime::SetIdleCallback(VRXIdleCallback callback, void* context)
{
    g_idleContext = context;
    g_idleCallback = callback;
}

bool Runtime::HasIdleCallback() { return g_idleCallback.load() != nullptr; }

bool Runtime::IdleCancels()
{
    const VRXIdleCallback callback = g_idleCallback.load();
    return callback && callback(g_idleContext.load()) == 1;
}

bool Runtime::QueueSend(std::unique_ptr<SendItem> item, bool game)
{
    if (!item || !(game ? m_gameSend : m_systemSend).Push(std::move(item), "listnode"))
        return false;
    m_sendReady->set();
    return true;
}

bool Runtime::QueueReceived(std::unique_ptr<ReadItem> item)
{
    if (!item || !m_received.Push(std::move(item), "cReadMessage"))
        return false;
    m_messageReady->set();
    return true;
}

void Runtime::WaitForSendsOf(uint64_t incarnation, uint32_t commId, uint32_t milliseconds)
{
    std::unique_lock guard(m_sendLock);
    platform::timedWait(guard, m_sendTaken, milliseconds, [&] {
        for (const SendItem* item : m_writing)
            if (item->incarnation == incarnation && item->commId == commId)
                return false;
        return !m_systemSend.Holds(SendKey{incarnation, commId});
    });
}

bool Runtime::WaitForAllSends(uint32_t milliseconds)
{
    std::unique_lock guard(m_sendLock);
    return platform::timedWait(guard, m_sendTaken, milliseconds, [&] {
        return m_writing.empty() && m_systemSend.Count() == 0 && m_gameSend.Count() == 0;
    });
}

int Runtime::DropQueuedGameMessages(uint64_t incarnation, uint32_t commId)
{
    return m_gameSend.Discard(SendKey{incarnation, commId});
}

void Runtime::HoldSender(bool hold)
{
    {
        std::lock_guard guard(m_sendLock);
        m_senderHeld = hold;
    }
    m_sendReady->set();
}

void Runtime::HoldDelivery(bool hold)
{
    {
        std::lock_guard guard(m_receivedLock);
        m_deliveryHeld = hold;
    }
    m_receivedChanged.notify_all();
    m_messageReady->set();
}

void Runtime::MeasureHostsWith(GameServerChoice::LatencyMeasure measure, void* context)
{
    std::lock_guard guard(m_measureLock);
    m_measure = measure;
    m_measureContext = context;
}

int Runtime::QueuedSendCount()
{
    std::lock_guard guard(m_sendLock);
    return static_cast<int>(m_systemSend.Count() + m_gameSend.Count());
}

// One item the Sender has taken: how much of it went, and since when (tick count) its
// socket took nothing more.
struct Runtime::PartlySent {
    std::unique_ptr<SendItem> item;
    int sent = 0;
    uint32_t idleSinceTick = 0;
    VRXSTATUS status = VRX_OK;
    uint32_t error = 0;
};

void Runtime::senderLoop()
{
    VRXLOG(<< "Sender Thread created id(0x" << std::hex << platform::currentThreadId() << std::dec << ")\n");
    VRXComm comm;
    // Items whose socket took no more, at most one per server: each comes back when its
    // socket is writable again, while other servers' items go on.
    std::vector<PartlySent> waiting;
    while (m_run) {
        m_sendReady->wait(waiting.empty() ? Timing().eventWait : Timing().stalledSendRetry);
        if (!m_run)
            break;
        sendWhatCanGo(comm, waiting);
    }
    {
        std::lock_guard guard(m_sendLock);
        m_writing.clear();
    }
    waiting.clear();
    m_sendTaken.notify_all();
    VRXLOG(<< "Exiting Sender Thread\n");
}

void Runtime::sendWhatCanGo(VRXComm& comm, std::vector<PartlySent>& waiting)
{
    for (;;) {
        std::unique_ptr<SendItem> item;
        bool moved = false;
        {
            std::lock_guard guard(m_sendLock);
            if (m_senderHeld)
                return;
        }
        // The waiting items first: each is older than anything queued for its server.
        for (auto entry = waiting.begin(); entry != waiting.end();) {
            const SendOutcome outcome = sendPart(comm, *entry);
            if (outcome == SendOutcome::Waiting) {
                ++entry;
                continue;
            }
            finishSend(*entry, outcome);
            entry = waiting.erase(entry);
            moved = true;
        }
        {
            std::lock_guard guard(m_sendLock);
            if (m_senderHeld)
                return;
            // Servers with a waiting item keep their order: their next items wait too.
            std::vector<uint64_t> held;
            held.reserve(waiting.size());
            for (const PartlySent& entry : waiting)
                held.push_back(entry.item->incarnation);
            // A system command always overtakes queued game messages of its server.
            item = m_systemSend.TakeFirstOtherThan(held);
            if (!item)
                item = m_gameSend.TakeFirstOtherThan(held);
            if (item)
                m_writing.push_back(item.get());
        }
        if (!item) {
            if (moved)
                continue;
            return;
        }
        PartlySent entry;
        entry.item = std::move(item);
        entry.idleSinceTick = platform::GetTickCount();
        uint16_t id = 0, length = 0;
        ReadMessageHeader(id, length, entry.item->message.get());
        if (length > 1000)
            VRXLOG(<< "Sending a BIG message: " << length << " bytes\n");
        const SendOutcome outcome = sendPart(comm, entry);
        if (outcome == SendOutcome::Waiting)
            waiting.push_back(std::move(entry));
        else
            finishSend(entry, outcome);
    }
}

Runtime::SendOutcome Runtime::sendPart(VRXComm& comm, PartlySent& entry)
{
    uint16_t id = 0, length = 0;
    ReadMessageHeader(id, length, entry.item->message.get());
    platform::SOCKET s = SocketOf(entry.item->socket);
    const int before = entry.sent;
    const VRXSTATUS result = comm.SendSome(&s, entry.item->message.get(), length, &entry.sent);
    if (result == VRX_OK)
        return SendOutcome::Sent;
    if (result == VRX_TIMEOUT) {
        const uint32_t now = platform::GetTickCount();
        if (entry.sent > before) {
            entry.idleSinceTick = now;
            return SendOutcome::Waiting;
        }
        // The socket took nothing for as long as a send may wait: the peer is given up.
        if (now - entry.idleSinceTick < Timing().sendGiveUp)
            return SendOutcome::Waiting;
        entry.status = VRX_TIMEOUT;
        entry.error = platform::WSAETIMEDOUT;
        return SendOutcome::Failed;
    }
    entry.status = result;
    entry.error = comm.LastError();
    return SendOutcome::Failed;
}

void Runtime::finishSend(PartlySent& entry, SendOutcome outcome)
{
    const SendItem& item = *entry.item;
    bool connectionLost = false;
    if (outcome == SendOutcome::Failed) {
        VRXLOG(<< "VRXThreadSender would call CloseChannel... Stat:" << entry.status << " CommError:" << entry.error);
        // Nothing may follow a cut message on a stream: when part of it went and the rest
        // cannot follow, or when the peer took nothing for the give-up time, nothing more
        // goes out on that connection. It is given up as a whole and its loss reported.
        connectionLost = item.protocol != kProtocolUdp && (entry.sent > 0 || entry.status == VRX_TIMEOUT);
    }
    {
        std::lock_guard guard(m_sendLock);
        std::erase(m_writing, &item);
        if (outcome == SendOutcome::Failed) {
            // Drop what is still queued for the same channel (for a lost connection, for
            // every channel of the server), system queue first.
            SendKey same{item.incarnation, item.commId};
            same.anyCommId = connectionLost;
            m_systemSend.Discard(same);
            m_gameSend.Discard(same);
        }
    }
    if (connectionLost && item.socket) {
        uint16_t id = 0, length = 0;
        ReadMessageHeader(id, length, item.message.get());
        VRXLOG(<< "Sender gave up the connection of Server " << item.serverId << " after " << entry.sent << " of "
               << length << " bytes of a message on Comm " << item.commId << ": closing it (location "
               << kLossSendGivenUp << ")");
        // Its Listener wakes and reports the loss with this location.
        item.socket->GiveUp(entry.error, kLossSendGivenUp);
    }
    m_sendTaken.notify_all();
    entry.item.reset();
}

void Runtime::deliveryLoop()
{
    VRXLOG(<< "MessageDeliveryThread created id(0x" << std::hex << platform::currentThreadId() << std::dec << ")\n");
    while (m_run) {
        m_messageReady->wait(Timing().eventWait);
        if (!m_run)
            break;
        for (;;) {
            std::unique_ptr<ReadItem> item;
            {
                std::lock_guard guard(m_receivedLock);
                if (m_deliveryHeld)
                    break;
                item = m_received.TakeHead();
                if (!item)
                    break;
            }
            deliver(*item);
        }
    }
    VRXLOG(<< "Message delivery thread exiting...\n");
}

void Runtime::deliver(ReadItem& item)
{
    // What the command processor does on the way (an ACK queued, a channel closed) can
    // fail for want of memory: the event is dropped, the thread goes on.
    std::optional<uint32_t> awaitedComm;
    try {
        deliverOne(item, &awaitedComm);
        if (awaitedComm)
            answerGameServersList(item, *awaitedComm);
    } catch (...) {
        VRXLOG(<< "MessageDelivery dropped opcode 0x" << std::hex << item.opcode << std::dec << " for server "
               << item.serverId);
    }
    // A list taken for the host choice is done with, answered or not.
    if (awaitedComm)
        GameServerChoice::EndChoice();
}

// The awaited list of game-server hosts is answered here, with no lock held: the
// measurement takes seconds, and every export and every other thread that needs the
// registry or this server would wait that long. This thread delivers no other event
// meanwhile; a server's loss is reported on its Listener's thread and may come meanwhile.
// The analyzer was loaded by VRXStartGameServer: this thread calls no loader function.
void Runtime::answerGameServersList(const ReadItem& item, uint32_t commId)
{
    GameServerChoice::LatencyMeasure measure = GameServerChoice::MeasureWithAnalyzer;
    void* context = nullptr;
    {
        std::lock_guard guard(m_measureLock);
        if (m_measure) {
            measure = m_measure;
            context = m_measureContext;
        }
    }
    GameServerInterceptCB(*m_registry, item.serverId, item.incarnation, commId,
                          item.data ? item.data.get() + 4 : nullptr, item.length, measure, context, m_stopping);
}

void Runtime::deliverOne(ReadItem& item, std::optional<uint32_t>* awaitedComm)
{
    std::lock_guard registry(m_registry->RegistryLock());
    // Only the very server the item was read for: a newer server with the same id
    // never sees it.
    const auto server = m_registry->FindIncarnation(item.serverId, item.incarnation);
    if (!server)
        return;
    std::lock_guard own(server->Lock());
    if (item.opcode <= kLastGameOpcode) {
        if (server->gameMessageCallback)
            server->gameMessageCallback(static_cast<uint32_t>(server->Id()), item.senderUserId, item.commId, item.opcode,
                                        item.data.get(), static_cast<uint16_t>(item.length), server->gameContext);
        return;
    }
    ProcessCommands(item.opcode, item.data ? item.data.get() + 4 : nullptr, item.length, server.get(), awaitedComm);
}

int SendQueue::Discard(const SendKey& key)
{
    int discarded = 0;
    SendItem* raw = nullptr;
    while (Pop(&key, &raw) == 1) {
        delete raw;
        ++discarded;
    }
    return discarded;
}

std::unique_ptr<SendItem> SendQueue::TakeFirstOtherThan(const std::vector<uint64_t>& waiting)
{
    SendKey key;
    key.otherThan = &waiting;
    SendItem* raw = nullptr;
    return Pop(&key, &raw) == 1 ? std::unique_ptr<SendItem>(raw) : nullptr;
}

int32_t SendQueue::Compare(const void* key, const void* element)
{
    const auto* wanted = static_cast<const SendKey*>(key);
    const SendItem* item = ItemIn(element);
    if (!wanted || !item)
        return 0;
    if (wanted->otherThan)
        return std::find(wanted->otherThan->begin(), wanted->otherThan->end(), item->incarnation) ==
                       wanted->otherThan->end()
                   ? 1
                   : 0;
    return item->incarnation == wanted->incarnation && (wanted->anyCommId || item->commId == wanted->commId) ? 1 : 0;
}
