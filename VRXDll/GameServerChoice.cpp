#include "GameServerChoice.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "LockOrder.h"
#include "Operations.h"
#include "SharedRecords.h"
#include "VRXClient2/Binder/DLLBinder.h"
#include "VRXDllExports.h"
#include "VRXOpcodes.h"
#include "cServers.h"

namespace GameServerChoice {
namespace {

// The analyzer's functions that a measurement calls, bound when it was loaded.
struct AnalyzerCalls {
    int32_t (*init)() = nullptr;
    int32_t (*protocolInit)() = nullptr;
    int32_t (*latency)(const char* host, int32_t count, uint8_t* result) = nullptr;
    int32_t (*protocolClose)() = nullptr;
    int32_t (*close)() = nullptr;
};

std::mutex g_awaitedLock;
int32_t g_awaitedServer = -1;   // guarded by g_awaitedLock
uint32_t g_awaitedComm = ~0u;   // guarded by g_awaitedLock
int g_choicesUnderWay = 0;      // guarded by g_awaitedLock: taken and not yet ended
// The analyzer's reference and functions. Written only under g_loaderLock as well, so a
// thread that holds that lock may read them without g_awaitedLock.
bool g_analyzerLoaded = false;  // guarded by g_awaitedLock
AnalyzerCalls g_analyzer;       // guarded by g_awaitedLock

// The binder's state is plain process-wide data: its loads and unloads are made one at a
// time, under this lock, and never by the delivery thread.
std::mutex g_loaderLock;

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
    ++g_choicesUnderWay;
    return true;
}

void EndChoice()
{
    std::lock_guard guard(g_awaitedLock);
    if (g_choicesUnderWay > 0)
        --g_choicesUnderWay;
}

void LoadAnalyzer()
{
    std::lock_guard loader(g_loaderLock);
    if (g_analyzerLoaded || LoadDLLType(DLLTYPE_ANALYZEAPI) != 1)
        return;
    // Names the module lacks are bound to the binder's missing-function stubs.
    AnalyzerCalls calls;
    using Call = int32_t();
    using Latency = int32_t(const char*, int32_t, uint8_t*);
    calls.init = BoundAs<Call>(AnalyzeAPIFunctionTable[AnalyzeAPISlot::AnalyzeInit]);
    calls.protocolInit = BoundAs<Call>(AnalyzeAPIFunctionTable[AnalyzeAPISlot::AnalyzeProtocolInit]);
    calls.latency = BoundAs<Latency>(AnalyzeAPIFunctionTable[AnalyzeAPISlot::AnalyzeLatency]);
    calls.protocolClose = BoundAs<Call>(AnalyzeAPIFunctionTable[AnalyzeAPISlot::AnalyzeProtocolClose]);
    calls.close = BoundAs<Call>(AnalyzeAPIFunctionTable[AnalyzeAPISlot::AnalyzeClose]);
    std::lock_guard guard(g_awaitedLock);
    g_analyzer = calls;
    g_analyzerLoaded = true;
}

namespace {

void unloadUnlessInUse(bool forgetAwaited)
{
    std::lock_guard loader(g_loaderLock);
    {
        std::lock_guard guard(g_awaitedLock);
        if (forgetAwaited) {
            g_awaitedServer = -1;
            g_awaitedComm = ~0u;
        }
        if (!g_analyzerLoaded || g_awaitedServer >= 0 || g_choicesUnderWay > 0)
            return;
        g_analyzerLoaded = false;
        g_analyzer = {};
    }
    UnloadDLLType(DLLTYPE_ANALYZEAPI);
}

}  // namespace

void UnloadAnalyzerWhenUnused() { unloadUnlessInUse(false); }

void EndChoicesAtDetach() { unloadUnlessInUse(true); }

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

uint16_t MeasureWithAnalyzer(const char* address, void*)
{
    // Hosts come from the server: only a dotted address is probed, and a name is never
    // looked up on the delivery thread.
    if (!IsDottedAddress(address))
        return kUnknownLatency;
    // The choice under way keeps the analyzer loaded: its functions stay callable after
    // the lock is let go.
    AnalyzerCalls calls;
    {
        std::lock_guard guard(g_awaitedLock);
        if (!g_analyzerLoaded)
            return kUnknownLatency;
        calls = g_analyzer;
    }
    calls.init();
    calls.protocolInit();
    // Cleared before each call, so a failing analyzer cannot leave an earlier host's
    // figures behind.
    uint8_t result[kResultSize] = {};
    const int32_t status = calls.latency(address, kProbes, result);
    calls.protocolClose();
    calls.close();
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
        // Loaded here, on the game's thread, before the list can arrive: the delivery
        // thread that measures the hosts calls no loader function. A callback (on a thread
        // of the library, its locks held) loads and unloads nothing: its hosts are measured
        // with an analyzer that an earlier call loaded, if any.
        const bool mayLoad = HighestHeldLockRank() == 0;
        if (mayLoad)
            GameServerChoice::LoadAnalyzer();
        GameServerChoice::Await(serverId, commId);
        const int32_t sent = SendCommand(serverId, 0, VRX_SEND_GAME_SERVERS_LIST, nullptr, 0);
        // A request that never went out awaits nothing.
        if (sent != VRX_OK) {
            GameServerChoice::CancelAwait(serverId, commId);
            if (mayLoad)
                GameServerChoice::UnloadAnalyzerWhenUnused();
        }
        return sent;
    } catch (...) {
        return VRX_ERR;
    }
}
