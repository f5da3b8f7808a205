/*
 * Registered sources map increasing handles to names. ReportEvent copies the name and the capture
 * under the lock, then writes outside it, to the capture or else to syslog.
 */
#include "platform/EventLog.h"

#include <syslog.h>

#include <map>
#include <memory>
#include <mutex>

namespace platform {
namespace {

using Capture = std::function<void(const std::string&, uint16_t, const std::string&)>;

std::mutex g_lock;
std::map<EventSourceHandle, std::string> g_sources;  // guarded by g_lock
EventSourceHandle g_nextHandle = 1;                  // guarded by g_lock
std::shared_ptr<const Capture> g_capture;            // guarded by g_lock

// Error and warning map directly, both audit types map to notice, and information or any other
// type maps to info.
int syslogPriority(uint16_t type)
{
    switch (type) {
    case EVENTLOG_ERROR_TYPE:
        return LOG_ERR;
    case EVENTLOG_WARNING_TYPE:
        return LOG_WARNING;
    case EVENTLOG_AUDIT_SUCCESS:
    case EVENTLOG_AUDIT_FAILURE:
        return LOG_NOTICE;
    default:
        return LOG_INFO;
    }
}

}  // namespace

EventSourceHandle RegisterEventSource(const char* sourceName)
{
    std::lock_guard guard(g_lock);
    // Handles start at 1 and are never reused, so 0 is never returned and a deregistered handle
    // stays unknown.
    const EventSourceHandle handle = g_nextHandle++;
    // A null name is stored as empty, and its entries are logged without a name prefix.
    g_sources[handle] = sourceName ? sourceName : "";
    return handle;
}

bool ReportEvent(EventSourceHandle source, uint16_t type, std::string_view text)
{
    std::string name;
    std::shared_ptr<const Capture> capture;
    {
        std::lock_guard guard(g_lock);
        const auto found = g_sources.find(source);
        if (found == g_sources.end())
            return false;
        name = found->second;
        capture = g_capture;
    }
    const std::string entry(text);
    // The capture runs outside the lock, so it may itself register or report.
    if (capture) {
        (*capture)(name, type, entry);
        return true;
    }
    // The source's name goes with each entry, so no openlog() changes the program's own.
    if (name.empty())
        ::syslog(LOG_USER | syslogPriority(type), "%s", entry.c_str());
    else
        ::syslog(LOG_USER | syslogPriority(type), "%s: %s", name.c_str(), entry.c_str());
    return true;
}

bool DeregisterEventSource(EventSourceHandle source)
{
    std::lock_guard guard(g_lock);
    // True only for a handle still registered; a second deregistration returns false.
    return g_sources.erase(source) == 1;
}

void setEventLogCaptureForTests(Capture capture)
{
    auto next = capture ? std::make_shared<const Capture>(std::move(capture)) : nullptr;
    std::lock_guard guard(g_lock);
    g_capture = std::move(next);
}

}  // namespace platform
