// The exported calls: open counts under one lock, measurements outside it, so that
// measurements on several threads run side by side.
#include "outside/VRXAnlyz/AnalyzeAPI.h"

#include <cstring>
#include <mutex>

#include "Common/VRXLib/Src/ExportGuard.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "outside/VRXAnlyz/LatencyProbe.h"
#include "platform/Registry.h"

namespace {

constexpr char kSettingsKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\VRXAnlyz";
constexpr char kProbePortValue[] = "ProbePort";
constexpr int kProbeWaitMs = 200;
constexpr int32_t kMostProbes = 100;

std::mutex g_lock;
int g_analyzerOpens = 0;  // guarded by g_lock
int g_protocolOpens = 0;  // guarded by g_lock

bool protocolOpen()
{
    std::lock_guard guard(g_lock);
    return g_protocolOpens > 0;
}

void storeField(uint8_t* result, int offset, uint16_t value)
{
    std::memcpy(result + offset, &value, sizeof value);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t AnalyzeInit(void)
{
    std::lock_guard guard(g_lock);
    ++g_analyzerOpens;
    return 0;
}

__attribute__((visibility("default"))) int32_t AnalyzeProtocolInit(void)
{
    std::lock_guard guard(g_lock);
    ++g_protocolOpens;
    return 0;
}

__attribute__((visibility("default"))) int32_t AnalyzeProtocolClose(void)
{
    std::lock_guard guard(g_lock);
    if (g_protocolOpens == 0)
        return VRX_ANALYZE_NOT_INITIALIZED;
    --g_protocolOpens;
    return 0;
}

__attribute__((visibility("default"))) int32_t AnalyzeClose(void)
{
    std::lock_guard guard(g_lock);
    if (g_analyzerOpens == 0)
        return VRX_ANALYZE_NOT_INITIALIZED;
    --g_analyzerOpens;
    return 0;
}

__attribute__((visibility("default"))) int32_t AnalyzeLatency(const char* host, int32_t count,
                                                              uint8_t* result)
{
    // The host text, the settings and the probe allocate: no exception leaves the call.
    return guarded([&]() -> int32_t {
        if (!protocolOpen())
            return VRX_ANALYZE_NOT_INITIALIZED;
        if (!result)
            return VRX_PARAMETER_3_INVALID;
        std::memset(result, 0, ANALYZE_LATENCY_RESULT_SIZE);
        const auto address = analyzer::dottedAddress(host);
        if (!address)
            return VRX_PARAMETER_1_INVALID;
        if (count < 1 || count > kMostProbes)
            return VRX_PARAMETER_2_INVALID;
        const auto port = platform::Registry::instance().getDword(kSettingsKey, kProbePortValue);
        if (!port || *port == 0 || *port > 0xFFFF)
            return VRX_REGISTRY_NOT_FOUND;

        analyzer::LatencySummary summary;
        if (analyzer::probeLatency(*address, static_cast<uint16_t>(*port), count, kProbeWaitMs,
                                   summary) != analyzer::ProbeResult::Measured)
            return VRX_ANALYZE_PROTOCOL_SEND_ERROR;
        storeField(result, 0, summary.sent);
        storeField(result, 2, summary.answered);
        storeField(result, 4, summary.fastest);
        storeField(result, 6, summary.median);
        storeField(result, 8, summary.slowest);
        return summary.answered == 0 ? VRX_ANALYZE_PING_TIMEOUT : 0;
    });
}

}  // extern "C"
