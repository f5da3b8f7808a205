// A stand-in for the connection analyzer ("AnalyzeAPI") that answers at once and that a
// test program can hold: it records every call, rates each host from a table the program
// sets (a host not in it does not answer), and holds the chosen AnalyzeInit call until the
// program lets it go. The program reaches the controls by loading the module itself and
// looking up the HeldAnalyzer_ names.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#define HELD_ANALYZER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Status codes of the analyzer's interface.
constexpr int32_t kNoAnswer = -92;
constexpr int32_t kBadResult = -62;
constexpr size_t kResultSize = 12;
constexpr size_t kMedianAt = 6;
// The longest a held call waits for the program.
constexpr auto kHoldBound = std::chrono::seconds(60);

struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, uint16_t> latencies;
    std::string calls;
    int initCalls = 0;
    int holdInit = 0;  // the AnalyzeInit call (counted from 1) to hold; 0 none
    bool held = false;
    bool released = false;
};

State& state()
{
    static State s;
    return s;
}

void recordLocked(State& s, const std::string& call)
{
    if (!s.calls.empty())
        s.calls += ",";
    s.calls += call;
}

void record(const std::string& call)
{
    State& s = state();
    std::lock_guard guard(s.lock);
    recordLocked(s, call);
}

}  // namespace

HELD_ANALYZER_EXPORT int32_t AnalyzeInit(void)
{
    State& s = state();
    std::unique_lock guard(s.lock);
    recordLocked(s, "Init");
    if (++s.initCalls == s.holdInit) {
        s.held = true;
        s.changed.notify_all();
        s.changed.wait_for(guard, kHoldBound, [&] { return s.released; });
    }
    return 0;
}

HELD_ANALYZER_EXPORT int32_t AnalyzeProtocolInit(void)
{
    record("ProtocolInit");
    return 0;
}

HELD_ANALYZER_EXPORT int32_t AnalyzeLatency(const char* host, int32_t, uint8_t* result)
{
    const std::string address = host ? host : "";
    record("Latency " + address);
    if (!result)
        return kBadResult;
    std::memset(result, 0, kResultSize);
    State& s = state();
    std::lock_guard guard(s.lock);
    const auto found = s.latencies.find(address);
    if (found == s.latencies.end())
        return kNoAnswer;
    std::memcpy(result + kMedianAt, &found->second, sizeof found->second);
    return 0;
}

HELD_ANALYZER_EXPORT int32_t AnalyzeProtocolClose(void)
{
    record("ProtocolClose");
    return 0;
}

HELD_ANALYZER_EXPORT int32_t AnalyzeClose(void)
{
    record("Close");
    return 0;
}

// The host answers with this median from now on.
HELD_ANALYZER_EXPORT void HeldAnalyzer_Rate(const char* host, uint16_t latency)
{
    State& s = state();
    std::lock_guard guard(s.lock);
    s.latencies[host] = latency;
}

// Forgets the calls so far and holds the `call`-th AnalyzeInit from now (0: none).
HELD_ANALYZER_EXPORT void HeldAnalyzer_HoldInit(int32_t call)
{
    State& s = state();
    std::lock_guard guard(s.lock);
    s.calls.clear();
    s.initCalls = 0;
    s.holdInit = call;
    s.held = false;
    s.released = false;
}

// 1 while a call is held (or was, before it was let go).
HELD_ANALYZER_EXPORT int32_t HeldAnalyzer_Held(void)
{
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.held ? 1 : 0;
}

HELD_ANALYZER_EXPORT void HeldAnalyzer_Release(void)
{
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        s.released = true;
    }
    s.changed.notify_all();
}

// The calls since HeldAnalyzer_HoldInit, comma-separated, into the buffer (cut to fit).
HELD_ANALYZER_EXPORT void HeldAnalyzer_Calls(char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    State& s = state();
    std::lock_guard guard(s.lock);
    const size_t length = std::min(s.calls.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, s.calls.data(), length);
    buffer[length] = '\0';
}
