#include "GameServerChoice.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "Operations.h"
#include "SharedRecords.h"
#include "VRXClient2/Binder/DLLBinder.h"
#include "VRXDllExports.h"
#include "VRXOpcodes.h"
#include "cServers.h"

namespace GameServerChoice {
namespace {

std::mutex g_awaitedLock;
int32_t g_awaitedServer = -1;   // guarded by g_awaitedLock
uint32_t g_awaitedComm = ~0u;   // guarded by g_awaitedLock

// The analyzer's probe count and the position of the median in its result record.
constexpr int32_t kProbes = 10;
constexpr size_t kResultSize = 12;
constexpr size_t kMedianAt = 6;

std::string_view Field(const char* text, size_t capacity) { return {text, strnlen(text, capacity)}; }

}  // namespace

void Await(int32_t serverId, uint32_t commId)
{
    std::lock_guard guard(g_awaitedLock);
    g_awaitedServer = serverId;
    g_awaitedComm = commId;
}

void CancelAwait(int32_t serverId, uint32_t commId)
{
    std::lock_guard guard(g_awaitedLock);
    if (g_awaitedServer == serverId && g_awaitedComm == commId) {
        g_awaitedServer = -1;
        g_awaitedComm = ~0u;
    }
}

int32_t AwaitedServer()
{
    std::lock_guard guard(g_awaitedLock);
    return g_awaitedServer;
}

bool TakeAwaited(int32_t serverId, uint32_t* commId)
{
    std::lock_guard guard(g_awaitedLock);
    if (g_awaitedServer < 0 || g_awaitedServer != serverId)
        return false;
    if (commId)
        *commId = g_awaitedComm;
    g_awaitedServer = -1;
    g_awaitedComm = ~0u;
    return true;
}

bool IsDottedAddress(const char* text)
{
    if (!text)
        return false;
    int parts = 0;
    const char* at = text;
    for (;;) {
        int value = 0;
        int digits = 0;
        while (*at >= '0' && *at <= '9') {
            value = value * 10 + (*at - '0');
            if (++digits > 3 || value > 255)
                return false;
            ++at;
        }
        if (digits == 0)
            return false;
        if (++parts == 4)
            return *at == '\0';
        if (*at++ != '.')
            return false;
    }
}

void ChooseHost(const uint8_t* list, uint32_t length, LatencyMeasure measure, void* context, char* host)
{
    std::memset(host, 0, 16);
    EntryListHeader header{};
    if (!list || length < sizeof header)
        return;
    std::memcpy(&header, list, sizeof header);
    // Entries are stepped through by the entry-size word, within the record.
    if (header.entrySize < sizeof(GameServerRecord))
        return;
    bool chosen = false;
    uint16_t best = kUnknownLatency;
    for (uint64_t i = 0; i < header.count; ++i) {
        const uint64_t offset = sizeof header + i * header.entrySize;
        if (offset + sizeof(GameServerRecord) > length)
            break;
        GameServerRecord entry;
        std::memcpy(&entry, list + offset, sizeof entry);
        VRXLOG(<< "GameServerInterceptCB: name=" << Field(entry.name, sizeof entry.name)
               << " Group=" << Field(entry.group, sizeof entry.group)
               << " IP=" << Field(entry.address, sizeof entry.address));
        entry.address[sizeof entry.address - 1] = '\0';
        const uint16_t latency = measure ? measure(entry.address, context) : kUnknownLatency;
        if (!chosen || latency < best) {
            chosen = true;
            best = latency;
            std::memset(host, 0, 16);
            std::memcpy(host, entry.address, strnlen(entry.address, 15));
        }
    }
}

uint16_t MeasureWithAnalyzer(const char* address, void* context)
{
    // Hosts come from the server: only a dotted address is probed, and a name is never
    // looked up on the delivery thread.
    if (!IsDottedAddress(address))
        return kUnknownLatency;
    // A detach that began waits for this thread, maybe holding the system loader as it
    // unloads the library: a load or unload now could wait for it in turn.
    const auto* stopping = static_cast<const std::atomic<bool>*>(context);
    auto detaching = [stopping] { return stopping && stopping->load(); };
    if (detaching() || LoadDLLType(DLLTYPE_ANALYZEAPI) != 1)
        return kUnknownLatency;
    using Call = int32_t();
    using Latency = int32_t(const char*, int32_t, uint8_t*);
    auto call = [](size_t slot) { return BoundAs<Call>(AnalyzeAPIFunctionTable[slot])(); };
    call(AnalyzeAPISlot::AnalyzeInit);
    call(AnalyzeAPISlot::AnalyzeProtocolInit);
    // Cleared before each call, so a failing analyzer cannot leave an earlier host's
    // figures behind.
    uint8_t result[kResultSize] = {};
    const int32_t status =
        BoundAs<Latency>(AnalyzeAPIFunctionTable[AnalyzeAPISlot::AnalyzeLatency])(address, kProbes, result);
    call(AnalyzeAPISlot::AnalyzeProtocolClose);
    call(AnalyzeAPISlot::AnalyzeClose);
    // Left loaded when a detach began meanwhile: the process keeps the analyzer mapped.
    if (!detaching())
        UnloadDLLType(DLLTYPE_ANALYZEAPI);
    if (status != VRX_OK)
        return kUnknownLatency;
    uint16_t median = 0;
    std::memcpy(&median, result + kMedianAt, sizeof median);
    return median;
}

}  // namespace GameServerChoice

void GameServerInterceptCB(cServers& registry, int32_t serverId, uint64_t incarnation, uint32_t commId,
                           const uint8_t* list, uint32_t length, GameServerChoice::LatencyMeasure measure,
                           void* context, const std::atomic<bool>& stopping)
{
    struct Measuring {
        GameServerChoice::LatencyMeasure measure;
        void* context;
        const std::atomic<bool>& stopping;
    } measuring{measure, context, stopping};
    auto unlessStopping = [](const char* address, void* context) -> uint16_t {
        const auto* m = static_cast<const Measuring*>(context);
        if (m->stopping.load() || !m->measure)
            return GameServerChoice::kUnknownLatency;
        return m->measure(address, m->context);
    };
    char host[16];
    GameServerChoice::ChooseHost(list, length, unlessStopping, &measuring, host);
    // A choice cut short by a detach is no choice.
    if (stopping.load())
        return;
    std::lock_guard registryGuard(registry.RegistryLock());
    const auto server = registry.FindIncarnation(serverId, incarnation);
    if (server) {
        std::lock_guard own(server->Lock());
        if (!server->loggingOff.load()) {
            StartGameServerOnHost(serverId, commId, host);
            return;
        }
    }
    VRXLOG(<< "GameServerInterceptCB: Server " << serverId << " went away while its hosts were measured");
}

extern "C" int32_t VRXStartGameServer(int32_t serverId, uint32_t commId)
{
    try {
        VRXLOG(<< "Calling VRXStartGameServer(" << serverId << "," << commId << ")");
        GameServerChoice::Await(serverId, commId);
        const int32_t sent = SendCommand(serverId, 0, VRX_SEND_GAME_SERVERS_LIST, nullptr, 0);
        // A request that never went out awaits nothing.
        if (sent != VRX_OK)
            GameServerChoice::CancelAwait(serverId, commId);
        return sent;
    } catch (...) {
        return VRX_ERR;
    }
}
