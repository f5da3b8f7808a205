#include "FakeUpdater.h"

#include <chrono>

#include "outside/mrbupd/mrbupd.h"

namespace fakeupdater {

struct FakeUpdater::Handle {
    std::string url;
    mrbStatusCallback callback = nullptr;
    void* context = nullptr;
};

const char* CallName(Call call)
{
    switch (call) {
    case Call::InitUpdate: return "InitUpdate";
    case Call::SetMaxReceiveRate: return "SetMaxReceiveRate";
    case Call::SetProperty: return "SetProperty";
    case Call::RemoveProperty: return "RemoveProperty";
    case Call::IsPrepareNeeded: return "IsPrepareNeeded";
    case Call::PrepareEx: return "PrepareEx";
    case Call::VerifyEx: return "VerifyEx";
    case Call::IsUpdateAvailable: return "IsUpdateAvailable";
    case Call::Update: return "Update";
    case Call::SetLocation: return "SetLocation";
    case Call::Clean: return "Clean";
    case Call::TermUpdate: return "TermUpdate";
    }
    return "?";
}

FakeUpdater& FakeUpdater::Instance()
{
    static FakeUpdater updater;
    return updater;
}

void FakeUpdater::Reset()
{
    std::lock_guard guard(m_lock);
    m_scripts.clear();
    m_hooks.clear();
    m_progressLimit.clear();
    m_calls.clear();
    m_progressStarted = false;
}

void FakeUpdater::Script(const std::string& url, Call call, std::vector<Reply> replies)
{
    std::lock_guard guard(m_lock);
    m_scripts[{url, call}] = std::move(replies);
}

void FakeUpdater::SendProgressUntilStopped(const std::string& url, int limit)
{
    std::lock_guard guard(m_lock);
    m_progressLimit[url] = limit;
}

void FakeUpdater::OnCall(const std::string& url, Call call, std::function<void(void*)> hook)
{
    std::lock_guard guard(m_lock);
    m_hooks[{url, call}] = std::move(hook);
}

bool FakeUpdater::WaitForProgress(uint32_t milliseconds)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [this] { return m_progressStarted; });
}

std::vector<CallRecord> FakeUpdater::Calls() const
{
    std::lock_guard guard(m_lock);
    return m_calls;
}

std::vector<std::string> FakeUpdater::CallNames(const std::string& url) const
{
    std::vector<std::string> names;
    for (const CallRecord& record : Calls()) {
        if (record.url == url)
            names.emplace_back(CallName(record.call));
    }
    return names;
}

int FakeUpdater::OpenHandles() const
{
    std::lock_guard guard(m_lock);
    return m_openHandles;
}

FakeUpdater::Handle* FakeUpdater::NewHandle(const std::string& url, void* callback, void* context)
{
    auto* handle = new Handle{url, reinterpret_cast<mrbStatusCallback>(callback), context};
    std::lock_guard guard(m_lock);
    ++m_openHandles;
    return handle;
}

void FakeUpdater::CloseHandle(Handle* handle)
{
    delete handle;
    std::lock_guard guard(m_lock);
    --m_openHandles;
}

Reply FakeUpdater::Enter(Call call, const std::string& url, std::vector<std::string> arguments,
                         void* context)
{
    std::function<void(void*)> hook;
    Reply reply;
    {
        std::lock_guard guard(m_lock);
        m_calls.push_back({call, url, std::move(arguments), std::this_thread::get_id()});
        auto script = m_scripts.find({url, call});
        if (script != m_scripts.end() && !script->second.empty()) {
            reply = script->second.front();
            if (script->second.size() > 1)
                script->second.erase(script->second.begin());
        } else if (call == Call::InitUpdate) {
            reply.result = 1;
        }
        auto found = m_hooks.find({url, call});
        if (found != m_hooks.end())
            hook = found->second;
    }
    if (hook)
        hook(context);
    return reply;
}

void FakeUpdater::SendEvents(Handle* handle, const std::vector<Event>& events)
{
    if (!handle || !handle->callback)
        return;
    for (const Event& event : events)
        handle->callback(event.code, event.text ? event.text->c_str() : nullptr, handle->context);
}

void FakeUpdater::Finish(const Reply& reply)
{
    if (reply.afterEvents)
        reply.afterEvents();
}

bool FakeUpdater::ProgressMode(const std::string& url) const
{
    std::lock_guard guard(m_lock);
    return m_progressLimit.count(url) != 0;
}

int FakeUpdater::RunProgress(Handle* handle)
{
    int limit = 0;
    {
        std::lock_guard guard(m_lock);
        limit = m_progressLimit[handle->url];
    }
    for (int sent = 0; sent < limit; ++sent) {
        const std::string text = std::to_string(sent % 100) + "%";
        if (handle->callback(MRB_EVENT_PROGRESS, text.c_str(), handle->context) != 0)
            return 1;
        std::unique_lock lock(m_lock);
        m_progressStarted = true;
        m_changed.notify_all();
        // A short bounded pause between events, as a transfer has.
        m_changed.wait_for(lock, std::chrono::milliseconds(1));
    }
    return 1;
}

}  // namespace fakeupdater

using fakeupdater::Call;
using fakeupdater::FakeUpdater;

namespace {

FakeUpdater::Handle* asHandle(MRBHANDLE handle)
{
    return reinterpret_cast<FakeUpdater::Handle*>(handle);
}

std::string urlOf(MRBHANDLE handle)
{
    return handle ? asHandle(handle)->url : std::string("(null handle)");
}

void* contextOf(MRBHANDLE handle)
{
    return handle ? asHandle(handle)->context : nullptr;
}

std::string text(const char* value)
{
    return value ? value : "(null)";
}

int simpleCall(Call call, MRBHANDLE handle, std::vector<std::string> arguments = {})
{
    FakeUpdater& fake = FakeUpdater::Instance();
    const fakeupdater::Reply reply = fake.Enter(call, urlOf(handle), std::move(arguments), contextOf(handle));
    fake.SendEvents(asHandle(handle), reply.events);
    fake.Finish(reply);
    return reply.result;
}

}  // namespace

extern "C" {

MRBHANDLE mrbInitUpdate(const mrbInitParams* params)
{
    FakeUpdater& fake = FakeUpdater::Instance();
    if (!params)
        return nullptr;
    const std::string url = text(params->url);
    const fakeupdater::Reply reply = fake.Enter(
        Call::InitUpdate, url,
        {text(params->baseDirectory), text(params->applicationName), std::to_string(params->options),
         std::to_string(params->reserved1), std::to_string(params->reserved2),
         params->statusCallback ? "callback" : "(null)",
         params->proxyAuthorityCallback ? "callback" : "(null)"});
    FakeUpdater::Handle* handle =
        fake.NewHandle(url, reinterpret_cast<void*>(params->statusCallback), params->context);
    fake.SendEvents(handle, reply.events);
    fake.Finish(reply);
    if (params->proxyAuthorityCallback && reply.proxyAsk != fakeupdater::Reply::ProxyAsk::No) {
        mrbProxyAuthority authority{};
        params->proxyAuthorityCallback(
            reply.proxyAsk == fakeupdater::Reply::ProxyAsk::WithRecord ? &authority : nullptr,
            params->context);
    }
    if (reply.result == 0) {
        fake.CloseHandle(handle);
        return nullptr;
    }
    return reinterpret_cast<MRBHANDLE>(handle);
}

void mrbSetMaxReceiveRate(MRBHANDLE handle, uint32_t bytesPerSecond)
{
    simpleCall(Call::SetMaxReceiveRate, handle, {std::to_string(bytesPerSecond)});
}

int mrbSetProperty(MRBHANDLE handle, const char* name, const char* value)
{
    return simpleCall(Call::SetProperty, handle, {text(name), text(value)});
}

int mrbRemoveProperty(MRBHANDLE handle, const char* name)
{
    return simpleCall(Call::RemoveProperty, handle, {text(name)});
}

int mrbIsPrepareNeeded(MRBHANDLE handle)
{
    return simpleCall(Call::IsPrepareNeeded, handle);
}

int mrbPrepareEx(MRBHANDLE handle, int flags, void* reserved1, void* reserved2)
{
    return simpleCall(Call::PrepareEx, handle,
                      {std::to_string(flags), reserved1 ? "set" : "0", reserved2 ? "set" : "0"});
}

int mrbVerifyEx(MRBHANDLE handle, int flags)
{
    return simpleCall(Call::VerifyEx, handle, {std::to_string(flags)});
}

int mrbIsUpdateAvailable(MRBHANDLE handle, uint64_t* bytes)
{
    FakeUpdater& fake = FakeUpdater::Instance();
    const fakeupdater::Reply reply =
        fake.Enter(Call::IsUpdateAvailable, urlOf(handle), {}, contextOf(handle));
    fake.SendEvents(asHandle(handle), reply.events);
    fake.Finish(reply);
    if (bytes && reply.result == MRB_UPDATE_AVAILABLE)
        *bytes = reply.bytes;
    return reply.result;
}

int mrbUpdate(MRBHANDLE handle, int reserved1, int reserved2)
{
    FakeUpdater& fake = FakeUpdater::Instance();
    const fakeupdater::Reply reply =
        fake.Enter(Call::Update, urlOf(handle), {std::to_string(reserved1), std::to_string(reserved2)},
                   contextOf(handle));
    fake.SendEvents(asHandle(handle), reply.events);
    fake.Finish(reply);
    if (handle && fake.ProgressMode(asHandle(handle)->url))
        return fake.RunProgress(asHandle(handle));
    return reply.result;
}

int mrbSetLocation(MRBHANDLE handle, const char* relativeName, const char* fullPath)
{
    return simpleCall(Call::SetLocation, handle, {text(relativeName), text(fullPath)});
}

int mrbClean(MRBHANDLE handle)
{
    return simpleCall(Call::Clean, handle);
}

void mrbTermUpdate(MRBHANDLE handle)
{
    simpleCall(Call::TermUpdate, handle);
    if (handle)
        FakeUpdater::Instance().CloseHandle(asHandle(handle));
}

}  // extern "C"
