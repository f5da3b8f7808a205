// The running system library: its threads (Sender, MessageDelivery, one Listener per
// socket), the queues between them, the server registry and the process-wide settings.
// One Runtime exists from the first attach to the last detach; every thread holds a
// share of it, so nothing it uses is deleted under it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "GameServerChoice.h"
#include "ItemQueues.h"
#include "MsgPack.h"
#include "SharedSocket.h"
#include "cServers.h"
#include "platform/Sync.h"

class VRXComm;

typedef int32_t (*VRXIdleCallback)(void* context);

// A message waiting for the Sender. It owns its message and holds its socket.
struct SendItem {
    MessageBuffer message;
    int32_t serverId = -1;
    uint64_t incarnation = 0;
    uint32_t commId = 0;
    uint32_t protocol = 33;
    SharedSocket socket;
};

// A received message waiting for MessageDelivery. Lengths are 32 bits: a decoded list
// can be longer than 65,535 bytes.
struct ReadItem {
    MessageBuffer data;  // game body after the 12-byte game header, or opcode word + record
    int32_t serverId = -1;
    uint64_t incarnation = 0;
    uint32_t senderUserId = 0;
    uint32_t commId = 0;
    uint16_t opcode = 0;
    uint32_t length = 0;
};

class Runtime : public std::enable_shared_from_this<Runtime> {
public:
    // The runtime while the library is attached, else null.
    static std::shared_ptr<Runtime> Current();

    // Attach and detach (counted). Detach at 0 stops the threads in order and ends the
    // runtime; a thread that does not stop within its bound is logged and keeps its share.
    static void ProcessAttach();
    static void ProcessDetach();
    static int AttachCount();
    // At unload, after the last detach: frees the process-wide tables that outlive
    // ordinary globals (nothing when a thread is still stranded).
    static void ReleaseGlobals();

    cServers& Registry() { return *m_registry; }
    bool Running() const { return m_run.load(); }

    std::atomic<uint32_t> heartbeatTimeout{60};
    static void SetIdleCallback(VRXIdleCallback callback, void* context);
    // Calls the idle callback (when one is set): true when it asks to cancel.
    static bool IdleCancels();
    static bool HasIdleCallback();

    // Queue a system message / game message for the Sender. False when it could not be
    // queued (no memory for the queue's node or cell): the item is freed then, and the
    // caller decides what its loss means.
    [[nodiscard]] bool QueueSend(std::unique_ptr<SendItem> item, bool game = false);
    // Queue a received message for MessageDelivery; false (the item freed) as QueueSend.
    [[nodiscard]] bool QueueReceived(std::unique_ptr<ReadItem> item);
    // Waits (bounded) until no system message for this server incarnation and comm id
    // is queued or being written any more.
    void WaitForSendsOf(uint64_t incarnation, uint32_t commId, uint32_t milliseconds);
    // Waits (bounded) until nothing is queued or being written any more; true then.
    bool WaitForAllSends(uint32_t milliseconds);
    // Takes every queued, unsent game message of this server incarnation and comm id out
    // of the game send queue and frees it; returns how many.
    int DropQueuedGameMessages(uint64_t incarnation, uint32_t commId);

    // Starts a Listener for the channel of the server; false when no thread started.
    bool StartListener(const std::shared_ptr<cServerData>& server, const std::shared_ptr<cCommChannel>& channel,
                       int priority = 0);

    // True once the last detach has begun to stop the library.
    bool Stopping() const { return m_stopping.load(); }

    // Test hooks: hold the Sender / MessageDelivery before they take the next item.
    void HoldSender(bool hold);
    void HoldDelivery(bool hold);
    // Test hook: the game-server host choice measures hosts with this instead of the
    // analyzer (null: the analyzer again).
    void MeasureHostsWith(GameServerChoice::LatencyMeasure measure, void* context);
    int QueuedSendCount();
    // Test hook: Listener starts fail while set, as when no thread can be created.
    void FailListenerStarts(bool fail) { m_failListenerStarts = fail; }

private:
    Runtime();
    void start();
    bool stop();  // true when every thread ended in time
    void senderLoop();
    struct PartlySent;
    enum class SendOutcome { Sent, Waiting, Failed };
    SendOutcome sendPart(VRXComm& comm, PartlySent& entry);
    void sendWhatCanGo(VRXComm& comm, std::vector<PartlySent>& waiting);
    void finishSend(PartlySent& entry, SendOutcome outcome);
    void deliveryLoop();
    void deliver(ReadItem& item);
    void deliverOne(ReadItem& item, std::optional<uint32_t>* awaitedComm);
    void answerGameServersList(const ReadItem& item, uint32_t commId);

    std::shared_ptr<cServers> m_registry;
    std::atomic<bool> m_run{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_failListenerStarts{false};
    std::shared_ptr<platform::AutoResetEvent> m_messageReady;
    std::shared_ptr<platform::AutoResetEvent> m_sendReady;

    std::mutex m_sendLock;
    std::condition_variable m_sendTaken;
    // Taking from and purging the send queues happens under m_sendLock as well, so that
    // a waiter sees an item either queued or in flight.
    SendQueue m_systemSend;
    SendQueue m_gameSend;
    bool m_senderHeld = false;                           // guarded by m_sendLock
    // Taken by the Sender and not yet all written (one at a time per server whose socket
    // takes no more for now).
    std::vector<const SendItem*> m_writing;              // guarded by m_sendLock

    std::mutex m_receivedLock;
    std::condition_variable m_receivedChanged;
    ItemQueue<ReadItem> m_received;
    bool m_deliveryHeld = false;                         // guarded by m_receivedLock

    std::mutex m_measureLock;
    GameServerChoice::LatencyMeasure m_measure = nullptr;  // guarded by m_measureLock
    void* m_measureContext = nullptr;                      // guarded by m_measureLock

    std::mutex m_threadLock;
    std::vector<uint32_t> m_listenerIds;  // guarded by m_threadLock
    uint32_t m_senderId = 0;
    uint32_t m_deliveryId = 0;
};

// Closes a channel of a server (comm id 0: the server itself) after an error or on
// request, reporting the loss of a server (0x2A0 with error and location) to its command
// callback once, unless the server was being logged off by its own caller already.
void CloseChannel(Runtime& runtime, const std::shared_ptr<cServerData>& server, uint32_t commId, uint32_t error,
                  uint32_t location);
// Queues LOG_OFF_SERVER and a HEARTBEAT, waits for them to go out (Timing().logOffDrain at
// most, and not past closeByTick), and ends the control connection: our side stops
// sending, and its Listener reads and drops what the server still sends until the server
// closes its side or the tick count reaches closeByTick (by default Timing().detachDrain
// from now), then closes. Runs once per server.
void LogOff(Runtime& runtime, const std::shared_ptr<cServerData>& server,
            std::optional<uint32_t> closeByTick = std::nullopt);
// Waits for the answer to OPEN_COMM_CHANNEL; the caller has called BeginWaitingForReply
// on the locked server before sending it. The server's lock is released during the wait.
// 0 with the reply and the server locked again; -1 when the server is lost meanwhile
// (at once), -2 when no answer came in time (at once on a thread that holds the
// registry, a callback, which no grant can reach), -51 when the idle callback cancels.
int WaitForChannelReply(Runtime& runtime, cServers::LockedServer& locked, MessageBuffer* reply);
// After a UDP channel's end or a failed UDP opening: when the server's UDP socket is this
// one, it is shut down and the server's UDP socket and port are reset, so the next UDP
// channel builds a fresh socket.
void ForgetUdpSocket(cServerData& server, const SharedSocket& socket);
// Takes every server out of the registry and logs each off as LogOff does, with one wait
// for all their LOG_OFFs; their connections close by closeByTick (by default as LogOff's).
void DisconnectAll(Runtime& runtime, std::optional<uint32_t> closeByTick = std::nullopt);

// The command processor: keeps the library's view of the server up to date and calls
// the server's command callback. Called with the registry and server locks held.
// A GAME_SERVERS_LIST that VRXStartGameServer awaits from this server is taken (the
// awaited pair cleared, no callback) only when awaitedComm is given: the awaited comm id
// is stored there, and the caller answers the list (GameServerInterceptCB) once it has
// released the locks, and then ends the choice (GameServerChoice::EndChoice). Without
// awaitedComm the list reaches the callback as any other.
void ProcessCommands(uint16_t opcode, uint8_t* record, uint32_t length, cServerData* server,
                     std::optional<uint32_t>* awaitedComm = nullptr);

// Locations reported with a server loss.
inline constexpr uint32_t kLossNormal = 0;
inline constexpr uint32_t kLossSelect = 1000;
inline constexpr uint32_t kLossShortReceive = 2000;
inline constexpr uint32_t kLossPeek = 3000;
inline constexpr uint32_t kLossUdpRead = 4000;
inline constexpr uint32_t kLossHeartbeat = 5000;
// The Sender gave the connection up: a message went out only in part, or the server took
// nothing for the give-up time.
inline constexpr uint32_t kLossSendGivenUp = 6000;

// The largest message a Listener accepts.
inline constexpr uint32_t kMaxReceivedMessage = 60000;
