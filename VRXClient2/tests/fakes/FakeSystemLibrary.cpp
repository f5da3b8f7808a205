/*
 * Scripted system library for the lobby client's tests. Each VRX export records its call under its
 * own name, with the arguments as comma-joined text and any record as raw bytes. It answers with a
 * result set by FakeSys_SetResult, or else with a default worked out from the servers that
 * VRXConnectToServer registered, and it may fire scripted events back through that server's
 * command callback. The FakeSys_* exports script and inspect this state under one recursive lock.
 * Events run either inline, inside the export call, or from a queue drained by one delivery
 * thread; that thread starts with the first queued event and is joined when the library unloads.
 */
#include "VRXClient2/tests/fakes/FakeSystemLibrary.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// C linkage and default visibility, so the library under test and the tests bind to these
// functions by their plain names.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One recorded call: arguments holds the export's scalar arguments joined by commas, and record
// holds the bytes of the structure or payload it was given (empty when there was none).
struct Call {
    std::string arguments;
    std::string record;
};

// Copies of what VRXConnectToServer was given, kept per server id. deliverEvent uses callbacks,
// and VRXGetMyUserData builds its answer from identity.
struct Server {
    ServerDataBlock callbacks{};
    ConnectBlock identity{};
};

// A scripted answer to an export. delivery equal to kFakeSysDuringCall fires it inside the call;
// any other value queues it for the delivery thread.
struct Reaction {
    uint32_t opcode;
    std::string record;
    int32_t delivery;
};

struct Delivery {
    std::function<void()> run;
};

// One lock, as the system library's registry lock: held by every export and by each
// delivery. Recursive, so a callback may call exports.
std::recursive_mutex g_lock;
// Every call of each export, in call order. FakeSys_CallCount counts them, and FakeSys_LastCall
// and FakeSys_LastRecord read the last one.
std::map<std::string, std::vector<Call>> g_calls;
// A result set here replaces the export's default answer until it is cleared. The export still
// runs its side effects on that result; for example, a scripted non-negative connect result
// registers a server under that id.
std::map<std::string, int32_t> g_results;
std::map<std::string, std::vector<Reaction>> g_reactions;
std::map<int32_t, Server> g_servers;
// Keyed by (server id, user id), so the same user id can have a different record on each server.
std::map<std::pair<int32_t, uint32_t>, UserRecord> g_users;
// Zero means VRXGetMyUserData answers with the user id from the connect block.
uint32_t g_ownUserId = 0;
bool g_fillChannelData = false;
ChannelRequest g_channelData{};
// The id the next unscripted successful connect answers with. It starts at 1 and is put back to 1
// by FakeSys_Reset.
int32_t g_nextServerId = 1;
int32_t (*g_idle)(void*) = nullptr;

// The delivery queue has its own lock, so a test can queue while a delivery runs.
std::mutex g_queueLock;
std::condition_variable g_queueChanged;
std::deque<Delivery> g_queue;
// g_held pauses the queue without dropping it. g_delivering is true while one delivery runs
// outside g_queueLock, so FakeSys_WaitDelivered cannot report done in the middle of it.
bool g_held = false;
bool g_delivering = false;
bool g_stopping = false;
std::thread g_thread;

// A part is preceded by a comma only once the text is non-empty. For example, {"", "x"} gives "x",
// not ",x".
std::string joined(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += ",";
        text += part;
    }
    return text;
}

template <typename T>
std::string str(T value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// A null text is recorded as "(null)", so it can be told apart from an empty string in the call
// records.
std::string textOf(const char* text) { return text ? text : "(null)"; }

// A null pointer gives an empty record whatever the length, so length is never read past a missing
// buffer.
std::string bytesOf(const void* data, std::size_t length)
{
    return data ? std::string(static_cast<const char*>(data), length) : std::string();
}

// Records the call; the scripted result, if any, in *result.
bool recordCall(const char* name, std::string arguments, std::string bytes, int32_t* result)
{
    // The call is recorded whether or not a result is scripted, so counts and last calls include
    // calls answered by script.
    g_calls[name].push_back(Call{std::move(arguments), std::move(bytes)});
    const auto found = g_results.find(name);
    if (found == g_results.end())
        return false;
    *result = found->second;
    return true;
}

// Takes one delivery at a time. It releases g_queueLock before taking g_lock, because exports call
// enqueue while holding g_lock. Holding the queue lock while waiting for g_lock would deadlock
// against them, and releasing it also lets tests queue or hold while a delivery runs.
void deliveryLoop()
{
    std::unique_lock queue(g_queueLock);
    for (;;) {
        g_queueChanged.wait(queue, [] { return g_stopping || (!g_held && !g_queue.empty()); });
        // When stopping, the thread returns even with deliveries still queued; they are dropped.
        if (g_stopping)
            return;
        Delivery next = std::move(g_queue.front());
        g_queue.pop_front();
        g_delivering = true;
        queue.unlock();
        {
            std::lock_guard guard(g_lock);
            next.run();
        }
        queue.lock();
        g_delivering = false;
        // Wakes FakeSys_WaitDelivered, which also waits for g_delivering to go false.
        g_queueChanged.notify_all();
    }
}

void enqueue(std::function<void()> run)
{
    std::lock_guard queue(g_queueLock);
    // The thread is created under the queue lock, so concurrent first enqueues start only one
    // thread.
    if (!g_thread.joinable())
        g_thread = std::thread(deliveryLoop);
    g_queue.push_back(Delivery{std::move(run)});
    g_queueChanged.notify_all();
}

// Runs under g_lock: the event reaches the server's command callback when the server is
// still connected.
void deliverEvent(int32_t serverId, uint32_t opcode, const std::string& record)
{
    // A server logged off or never registered gets nothing. So does one connected without a
    // command callback.
    const auto found = g_servers.find(serverId);
    if (found == g_servers.end() || !found->second.callbacks.commandCallback)
        return;
    std::string copy = record;  // the callee may not keep it: it lives for the call only
    found->second.callbacks.commandCallback(static_cast<uint32_t>(serverId), opcode,
                                            copy.empty() ? nullptr : copy.data(),
                                            static_cast<uint32_t>(copy.size()), found->second.callbacks.commandContext);
}

// Reactions run in the order FakeSys_OnCall added them. Inline ones run under the export's g_lock
// before it returns; queued ones capture the reaction by value, so clearing reactions later does
// not change them.
void react(const char* name, int32_t serverId)
{
    const auto found = g_reactions.find(name);
    if (found == g_reactions.end())
        return;
    for (const Reaction& reaction : found->second) {
        if (reaction.delivery == kFakeSysDuringCall)
            deliverEvent(serverId, reaction.opcode, reaction.record);
        else
            enqueue([serverId, reaction] { deliverEvent(serverId, reaction.opcode, reaction.record); });
    }
}

bool known(int32_t serverId) { return g_servers.count(serverId) != 0; }

// The export's body: records, takes a scripted result when there is one, else answers.
#define FAKE_CALL(name, arguments, bytes, answer)                \
    std::lock_guard guard(g_lock);                               \
    int32_t scripted = 0;                                        \
    const bool hasScript = recordCall(name, arguments, bytes, &scripted); \
    const int32_t result = hasScript ? scripted : (answer);

// Runs when the library unloads. Stopping the thread then keeps a live delivery thread from
// outliving the code it runs.
__attribute__((destructor)) void stopDelivery()
{
    {
        std::lock_guard queue(g_queueLock);
        g_stopping = true;
        g_queueChanged.notify_all();
    }
    if (g_thread.joinable())
        g_thread.join();
}

}  // namespace

// ---- Scripting ----

FAKE_EXPORT void FakeSys_Reset()
{
    // Waits up to five seconds for the running and queued deliveries before taking g_lock, since
    // the delivery thread itself needs g_lock to finish. Whatever is still queued after that is
    // dropped, and a hold is lifted.
    FakeSys_WaitDelivered(5000);
    std::lock_guard guard(g_lock);
    {
        std::lock_guard queue(g_queueLock);
        g_queue.clear();
        g_held = false;
    }
    // g_channelData keeps its bytes, but with g_fillChannelData false they are never copied out
    // until set again.
    g_calls.clear();
    g_results.clear();
    g_reactions.clear();
    g_servers.clear();
    g_users.clear();
    g_ownUserId = 0;
    g_fillChannelData = false;
    g_nextServerId = 1;
    g_idle = nullptr;
}

// A null answer turns filling off, so VRXGetCommChannelData then leaves the caller's record
// untouched.
FAKE_EXPORT void FakeSys_SetChannelData(const ChannelRequest* answer)
{
    std::lock_guard guard(g_lock);
    g_fillChannelData = answer != nullptr;
    if (answer)
        std::memcpy(&g_channelData, answer, sizeof g_channelData);
}

FAKE_EXPORT void FakeSys_SetResult(const char* exportName, int32_t result)
{
    std::lock_guard guard(g_lock);
    g_results[exportName] = result;
}

FAKE_EXPORT void FakeSys_ClearResult(const char* exportName)
{
    std::lock_guard guard(g_lock);
    g_results.erase(exportName);
}

// user must not be null: its userId picks the key and the whole record is copied.
FAKE_EXPORT void FakeSys_SetUser(int32_t serverId, const UserRecord* user)
{
    std::lock_guard guard(g_lock);
    g_users[{serverId, user->userId}] = *user;
}

FAKE_EXPORT void FakeSys_SetOwnUserId(uint32_t ownUserId)
{
    std::lock_guard guard(g_lock);
    g_ownUserId = ownUserId;
}

// The record is copied at once, so the caller's buffer may go away afterwards. Calling this again
// for the same export adds a reaction rather than replacing one.
FAKE_EXPORT void FakeSys_OnCall(const char* exportName, uint32_t opcode, const void* record, uint32_t length,
                                int32_t delivery)
{
    std::lock_guard guard(g_lock);
    g_reactions[exportName].push_back(Reaction{opcode, bytesOf(record, length), delivery});
}

FAKE_EXPORT void FakeSys_ClearReactions(const char* exportName)
{
    std::lock_guard guard(g_lock);
    g_reactions.erase(exportName);
}

// Always queued, never inline: the event reaches the server's command callback on the delivery
// thread, under g_lock.
FAKE_EXPORT void FakeSys_Deliver(int32_t serverId, uint32_t opcode, const void* record, uint32_t length)
{
    std::string bytes = bytesOf(record, length);
    enqueue([serverId, opcode, bytes] { deliverEvent(serverId, opcode, bytes); });
}

// Like FakeSys_Deliver, but through the server's game message callback. A server without one gets
// nothing.
FAKE_EXPORT void FakeSys_DeliverChat(int32_t serverId, uint32_t senderUserId, uint32_t commId, uint16_t opcode,
                                     const void* data, uint16_t length)
{
    std::string bytes = bytesOf(data, length);
    enqueue([=] {
        const auto found = g_servers.find(serverId);
        if (found == g_servers.end() || !found->second.callbacks.gameMessageCallback)
            return;
        std::string copy = bytes;
        found->second.callbacks.gameMessageCallback(
            static_cast<uint32_t>(serverId), senderUserId, commId, opcode,
            copy.empty() ? nullptr : reinterpret_cast<const uint8_t*>(copy.data()), static_cast<uint16_t>(copy.size()),
            found->second.callbacks.gameContext);
    });
}

// A delivery already running is not stopped; only the ones after it wait.
FAKE_EXPORT void FakeSys_Hold(int32_t on)
{
    std::lock_guard queue(g_queueLock);
    g_held = on != 0;
    g_queueChanged.notify_all();
}

// Returns 1 once nothing runs and the queue is empty or held, and 0 on timeout. After
// FakeSys_Hold(1) and a FakeSys_Deliver, it returns 1 at once with the event still queued.
FAKE_EXPORT int32_t FakeSys_WaitDelivered(uint32_t timeoutMs)
{
    std::unique_lock queue(g_queueLock);
    return g_queueChanged.wait_for(queue, std::chrono::milliseconds(timeoutMs),
                                   [] { return !g_delivering && (g_queue.empty() || g_held); })
               ? 1
               : 0;
}

// The function runs in queue order with the events, under g_lock, so it is serialised with every
// export.
FAKE_EXPORT void FakeSys_RunOnDeliveryThread(void (*function)(void*), void* argument)
{
    enqueue([function, argument] { function(argument); });
}

FAKE_EXPORT int32_t FakeSys_CallCount(const char* exportName)
{
    std::lock_guard guard(g_lock);
    const auto found = g_calls.find(exportName);
    return found == g_calls.end() ? 0 : static_cast<int32_t>(found->second.size());
}

// Returns the full length of the last call's arguments, or -1 if none, and copies at most size - 1
// characters plus a terminator. Arguments "1,7" with size 2 give text "1" and return 3.
FAKE_EXPORT int32_t FakeSys_LastCall(const char* exportName, char* text, uint32_t size)
{
    std::lock_guard guard(g_lock);
    const auto found = g_calls.find(exportName);
    if (found == g_calls.end() || found->second.empty())
        return -1;
    const std::string& arguments = found->second.back().arguments;
    if (text && size) {
        const std::size_t n = std::min<std::size_t>(arguments.size(), size - 1);
        std::memcpy(text, arguments.data(), n);
        text[n] = '\0';
    }
    return static_cast<int32_t>(arguments.size());
}

// Copies without a terminator and returns the full record length, so a null buffer asks for the
// length alone.
FAKE_EXPORT int32_t FakeSys_LastRecord(const char* exportName, void* buffer, uint32_t size)
{
    std::lock_guard guard(g_lock);
    const auto found = g_calls.find(exportName);
    if (found == g_calls.end() || found->second.empty())
        return -1;
    const std::string& bytes = found->second.back().record;
    if (buffer)
        std::memcpy(buffer, bytes.data(), std::min<std::size_t>(bytes.size(), size));
    return static_cast<int32_t>(bytes.size());
}

FAKE_EXPORT int32_t FakeSys_ServerCount()
{
    std::lock_guard guard(g_lock);
    return static_cast<int32_t>(g_servers.size());
}

FAKE_EXPORT void* FakeSys_IdleCallback()
{
    std::lock_guard guard(g_lock);
    return reinterpret_cast<void*>(g_idle);
}

// ---- The system library's exports ----

FAKE_EXPORT int32_t VRXDLL_CheckVersionString(const char* version)
{
    // Answers 1 unless scripted.
    FAKE_CALL("VRXDLL_CheckVersionString", textOf(version), {}, 1);
    return result;
}

// The default answer is the next server id. A server is registered, and reactions run, only when
// the result is non-negative and both block and serverData are given. A scripted result does not
// advance the counter, so the next unscripted connect reuses the id it would have had.
FAKE_EXPORT int32_t VRXConnectToServer(const char* host, uint32_t port, const ConnectBlock* block,
                                       const ServerDataBlock* serverData, uint32_t loginFlags)
{
    FAKE_CALL("VRXConnectToServer", joined({textOf(host), str(port), str(loginFlags)}),
              bytesOf(block, block ? sizeof *block : 0), g_nextServerId);
    if (result >= 0 && block && serverData) {
        Server server;
        server.callbacks = *serverData;
        server.identity = *block;
        g_servers[result] = server;
        if (!hasScript)
            ++g_nextServerId;
        react("VRXConnectToServer", result);
    }
    return result;
}

FAKE_EXPORT int32_t VRXLogOffServer(int32_t serverId)
{
    // Answers -20 for an unknown server. The server is erased whatever the answer, so later events
    // to it are dropped.
    FAKE_CALL("VRXLogOffServer", str(serverId), {}, known(serverId) ? 0 : -20);
    g_servers.erase(serverId);
    return result;
}

FAKE_EXPORT int32_t VRXInitIdleCallback(int32_t (*callback)(void*), void*)
{
    FAKE_CALL("VRXInitIdleCallback", callback ? "set" : "null", {}, 0);
    // The callback is stored even when the answer is scripted. FakeSys_IdleCallback reads it back.
    g_idle = callback;
    return result;
}

FAKE_EXPORT int32_t VRXAddCommChannelAtSlot(int32_t serverId, uint32_t protocol, uint32_t commId,
                                            ChannelRequest* request, uint32_t flags, int32_t slot, uint32_t joinWord)
{
    // Answers commId itself for a known server and -6 otherwise. Reactions run in both cases, but
    // deliverEvent drops them for an unknown server.
    FAKE_CALL("VRXAddCommChannelAtSlot",
              joined({str(serverId), str(protocol), str(commId), str(flags), str(slot), str(joinWord)}),
              bytesOf(request, request ? sizeof *request : 0), known(serverId) ? static_cast<int32_t>(commId) : -6);
    react("VRXAddCommChannelAtSlot", serverId);
    return result;
}

FAKE_EXPORT int32_t VRXAddCommChannel(int32_t serverId, uint32_t protocol, uint32_t commId, ChannelRequest* request,
                                      uint32_t flags)
{
    FAKE_CALL("VRXAddCommChannel", joined({str(serverId), str(protocol), str(commId), str(flags)}),
              bytesOf(request, request ? sizeof *request : 0), known(serverId) ? static_cast<int32_t>(commId) : -6);
    react("VRXAddCommChannel", serverId);
    return result;
}

FAKE_EXPORT int32_t VRXCloseCommChannel(int32_t serverId, uint32_t commId)
{
    FAKE_CALL("VRXCloseCommChannel", joined({str(serverId), str(commId)}), {}, 0);
    react("VRXCloseCommChannel", serverId);
    return result;
}

FAKE_EXPORT int32_t VRXGetUserCount(int32_t serverId)
{
    FAKE_CALL("VRXGetUserCount", str(serverId), {}, known(serverId) ? 0 : -6);
    return result;
}

FAKE_EXPORT int32_t VRXGetUserData(int32_t serverId, uint32_t userId, UserRecord* user)
{
    // Answers are checked in this order: -62 for a null user, -6 for an unknown server, -11 with
    // no record from FakeSys_SetUser, else 0. The record is copied only on 0 with one found, so a
    // scripted 0 without a record leaves *user as it was.
    const auto found = g_users.find({serverId, userId});
    FAKE_CALL("VRXGetUserData", joined({str(serverId), str(userId)}), {},
              !user ? -62 : !known(serverId) ? -6 : found == g_users.end() ? -11 : 0);
    if (result == 0 && user && found != g_users.end())
        *user = found->second;
    return result;
}

FAKE_EXPORT int32_t VRXGetMyUserData(int32_t serverId, UserRecord* user)
{
    // A null user gives -61. On 0 the answer is built from the connect block, with
    // FakeSys_SetOwnUserId's id in place of the block's when non-zero.
    FAKE_CALL("VRXGetMyUserData", str(serverId), {}, !user ? -61 : known(serverId) ? 0 : -6);
    if (result == 0 && user && known(serverId)) {
        const ConnectBlock& block = g_servers[serverId].identity;
        *user = UserRecord{};
        user->userId = g_ownUserId ? g_ownUserId : block.userId;
        std::memcpy(user->userName, block.userName, sizeof user->userName);
        std::memcpy(user->userData, block.userData, sizeof user->userData);
    }
    return result;
}

FAKE_EXPORT int32_t VRXSetMyUserData(int32_t serverId, UserRecord* user)
{
    // Only records the bytes; what VRXGetMyUserData answers still comes from the connect block.
    FAKE_CALL("VRXSetMyUserData", str(serverId), bytesOf(user, user ? sizeof *user : 0),
              !user ? -61 : known(serverId) ? 0 : -6);
    return result;
}

namespace {

// At most 300 user ids are written, separated by spaces, or "null" for no array; ids {7, 8} give
// "7 8". The length check comes before the server check, so a payload over 1000 bytes answers -8
// even for an unknown server.
int32_t sendMessage(const char* name, int32_t serverId, uint32_t commId, uint32_t type, const uint32_t* userIds,
                    uint32_t userIdCount, const void* payload, uint32_t length)
{
    std::string ids;
    for (uint32_t i = 0; userIds && i < userIdCount && i < 300; ++i)
        ids += (i ? " " : "") + str(userIds[i]);
    FAKE_CALL(name, joined({str(serverId), str(commId), str(type), userIds ? ids : "null", str(userIdCount),
                            str(length)}),
              bytesOf(payload, length), length > 1000 ? -8 : known(serverId) ? 0 : -6);
    react(name, serverId);
    return result;
}

}  // namespace

FAKE_EXPORT int32_t VRXSendMessage(int32_t serverId, uint32_t commId, uint32_t type, const uint32_t* userIds,
                                   uint32_t userIdCount, const void* payload, uint32_t length)
{
    return sendMessage("VRXSendMessage", serverId, commId, type, userIds, userIdCount, payload, length);
}

FAKE_EXPORT int32_t VRXSendLoggedMessage(int32_t serverId, uint32_t commId, uint32_t type, const uint32_t* userIds,
                                         uint32_t userIdCount, const void* payload, uint32_t length)
{
    return sendMessage("VRXSendLoggedMessage", serverId, commId, type, userIds, userIdCount, payload, length);
}

FAKE_EXPORT int32_t VRXSendCommand(int32_t serverId, uint32_t commId, uint32_t opcode, const void* record,
                                   uint32_t length)
{
    FAKE_CALL("VRXSendCommand", joined({str(serverId), str(commId), str(opcode), str(length)}),
              bytesOf(record, length), known(serverId) ? 0 : -6);
    react("VRXSendCommand", serverId);
    return result;
}

// Answers only with a status; none of the output pointers are written.
FAKE_EXPORT int32_t VRXQueryCommChannel(int32_t serverId, uint32_t commId, uint32_t*, char*, char*, uint32_t*,
                                        UserRecord*)
{
    FAKE_CALL("VRXQueryCommChannel", joined({str(serverId), str(commId)}), {}, known(serverId) ? 0 : -6);
    return result;
}

FAKE_EXPORT int32_t VRXGetCommChannelData(int32_t serverId, void* record)
{
    // No server check: the answer is -61 for a null record and 0 otherwise, and the record is
    // filled only after FakeSys_SetChannelData with a non-null answer.
    FAKE_CALL("VRXGetCommChannelData", str(serverId), {}, record ? 0 : -61);
    if (record && result == 0 && g_fillChannelData)
        std::memcpy(record, &g_channelData, sizeof g_channelData);
    return result;
}

FAKE_EXPORT int32_t VRXSetCommChannelData(int32_t serverId, const ChannelRequest* request)
{
    FAKE_CALL("VRXSetCommChannelData", str(serverId), bytesOf(request, request ? sizeof *request : 0),
              !request ? -61 : known(serverId) ? 0 : -6);
    react("VRXSetCommChannelData", serverId);
    return result;
}

// Reports zero users through count whenever count is given, even when the answer is -6.
FAKE_EXPORT int32_t VRXGetUsersOnServer(int32_t serverId, int32_t* count, UserRecord*)
{
    FAKE_CALL("VRXGetUsersOnServer", str(serverId), {}, known(serverId) ? 0 : -6);
    if (count)
        *count = 0;
    return result;
}

FAKE_EXPORT int32_t VRXSetHeartbeatTimeout(int32_t serverId, uint32_t flags, uint32_t seconds)
{
    FAKE_CALL("VRXSetHeartbeatTimeout", joined({str(serverId), str(flags), str(seconds)}), {},
              known(serverId) ? 0 : -6);
    return result;
}

// Writes 0 seconds whenever seconds is given, whatever the answer.
FAKE_EXPORT int32_t VRXGetHeartbeatTimeout(int32_t serverId, uint32_t flags, uint32_t* seconds)
{
    FAKE_CALL("VRXGetHeartbeatTimeout", joined({str(serverId), str(flags)}), {}, known(serverId) ? 0 : -6);
    if (seconds)
        *seconds = 0;
    return result;
}

FAKE_EXPORT int32_t VRXSetTimeoutRate(uint32_t first, uint32_t second)
{
    FAKE_CALL("VRXSetTimeoutRate", joined({str(first), str(second)}), {}, 0);
    return result;
}

// Exports that take a server and up to three words: recorded, answered 0 (-6 for an
// unknown server), and reacted to.
#define FAKE_SERVER_EXPORT(name, ...)                                                          \
    FAKE_EXPORT int32_t name(int32_t serverId __VA_OPT__(, ) __VA_ARGS__)                      \
    {                                                                                          \
        FAKE_CALL(#name, str(serverId), {}, known(serverId) ? 0 : -6);                         \
        react(#name, serverId);                                                                \
        return result;                                                                         \
    }

// The types after the name become unnamed parameters, so the server id alone is recorded as each
// call's arguments.
FAKE_SERVER_EXPORT(VRXGetUserList, uint32_t)
FAKE_SERVER_EXPORT(VRXGetRIFFList)
FAKE_SERVER_EXPORT(VRXGetServerInfo, uint32_t)
FAKE_SERVER_EXPORT(VRXGetServerList)
FAKE_SERVER_EXPORT(VRXGetReadyList, uint32_t)
FAKE_SERVER_EXPORT(VRXGetSlotList, uint32_t)
FAKE_SERVER_EXPORT(VRXRequestSlotPosition, uint32_t, uint32_t, uint32_t)
FAKE_SERVER_EXPORT(VRXFreeSlotPosition, uint32_t)
FAKE_SERVER_EXPORT(VRXStartGame, uint32_t, uint32_t)
FAKE_SERVER_EXPORT(VRXStartGameServer, uint32_t)
FAKE_SERVER_EXPORT(VRXStartGameServerOnHost, uint32_t, const char*)
FAKE_SERVER_EXPORT(VRXGetGameServersList)
FAKE_SERVER_EXPORT(VRXTerminateGameServer, uint32_t)
FAKE_SERVER_EXPORT(VRXLocatePlayer, uint32_t)
FAKE_SERVER_EXPORT(VRXSetServerFlags, uint32_t)
FAKE_SERVER_EXPORT(VRXSetCommChannelFlags, uint32_t, uint32_t)
FAKE_SERVER_EXPORT(VRXGetCommChannelCount, uint32_t, uint32_t)
FAKE_SERVER_EXPORT(VRXBootUserFromChannel, uint32_t, uint32_t)
FAKE_SERVER_EXPORT(VRXSendFileToPlugIn, const char*)

FAKE_EXPORT int32_t VRXGetLastCommError(void) { return 0; }
// These answer -1 without recording the call or reading a scripted result, so FakeSys_CallCount
// stays 0 for them.
FAKE_EXPORT int32_t VRXReadGameMessage(void) { return -1; }
FAKE_EXPORT int32_t VRXGetCommProfile(void) { return -1; }
FAKE_EXPORT int32_t VRXInitializeCommProfile(void) { return -1; }
