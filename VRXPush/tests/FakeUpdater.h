// A scriptable stand-in for the updater library, with the same C exports, for the push
// engine's tests. Per package URL a test scripts what each call returns and which status
// events it sends from inside the call (on the calling thread, as the real one does);
// every call is recorded with its arguments and thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fakeupdater {

enum class Call {
    InitUpdate, SetMaxReceiveRate, SetProperty, RemoveProperty, IsPrepareNeeded, PrepareEx,
    VerifyEx, IsUpdateAvailable, Update, SetLocation, Clean, TermUpdate,
};
const char* CallName(Call call);

struct Event {
    uint16_t code = 0;
    std::optional<std::string> text;  // nullopt: the callback gets a null text
};

struct Reply {
    Reply() = default;
    explicit Reply(int value, std::vector<Event> sent = {}) : result(value), events(std::move(sent)) {}

    int result = 0;             // InitUpdate: 0 gives a null handle, anything else a handle
    std::vector<Event> events;  // sent before the call returns
    uint64_t bytes = 0;         // IsUpdateAvailable: the byte count filled in
    // InitUpdate: call the proxy-authority callback, with a record or with null.
    enum class ProxyAsk { No, WithRecord, WithNull } proxyAsk = ProxyAsk::No;
    // Runs on the calling thread after the events, before the call returns.
    std::function<void()> afterEvents;
};

struct CallRecord {
    Call call;
    std::string url;
    std::vector<std::string> arguments;
    std::thread::id thread;
};

class FakeUpdater {
public:
    static FakeUpdater& Instance();

    // Forgets scripts, records and hooks.
    void Reset();
    // The replies of one call of the package at url, used in order; the last one repeats.
    // Unscripted calls succeed: a handle, no prepare needed, no update available.
    void Script(const std::string& url, Call call, std::vector<Reply> replies);
    // During mrbUpdate of url: progress events ("1%", "2%", ...) until the status callback
    // answers non-zero, then mrbUpdate fails. Bounded: gives up failing after `limit`
    // events, a short bounded wait apart.
    void SendProgressUntilStopped(const std::string& url, int limit = 5000);
    // Runs on the calling thread inside the given call of url, before its events, with the
    // context the handle was made with (null for mrbInitUpdate).
    void OnCall(const std::string& url, Call call, std::function<void(void* context)> hook);

    // True once progress events are being sent (bounded wait, real milliseconds).
    bool WaitForProgress(uint32_t milliseconds);
    std::vector<CallRecord> Calls() const;
    // "InitUpdate", "IsPrepareNeeded", ... of one URL in call order.
    std::vector<std::string> CallNames(const std::string& url) const;
    int OpenHandles() const;

    // Used by the exports.
    struct Handle;
    Handle* NewHandle(const std::string& url, void* callback, void* context);
    Reply Enter(Call call, const std::string& url, std::vector<std::string> arguments,
                void* context = nullptr);
    void SendEvents(Handle* handle, const std::vector<Event>& events);
    void Finish(const Reply& reply);
    int RunProgress(Handle* handle);
    bool ProgressMode(const std::string& url) const;
    void CloseHandle(Handle* handle);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::pair<std::string, Call>, std::vector<Reply>> m_scripts;
    std::map<std::pair<std::string, Call>, std::function<void(void*)>> m_hooks;
    std::map<std::string, int> m_progressLimit;
    std::vector<CallRecord> m_calls;
    int m_openHandles = 0;
    bool m_progressStarted = false;
};

}  // namespace fakeupdater
