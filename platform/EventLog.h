// The system event log: entries of a type (error 1, warning 2, information 4, audit
// success 8, audit failure 16) and one text, written to syslog under the source's name.
// Tests install a capture that receives the entries instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr uint16_t EVENTLOG_ERROR_TYPE = 1;
inline constexpr uint16_t EVENTLOG_WARNING_TYPE = 2;
inline constexpr uint16_t EVENTLOG_INFORMATION_TYPE = 4;
inline constexpr uint16_t EVENTLOG_AUDIT_SUCCESS = 8;
inline constexpr uint16_t EVENTLOG_AUDIT_FAILURE = 16;

// Opaque handle of a registered event source; 0 is none.
typedef uintptr_t EventSourceHandle;

// Registers a source by name (null: the program's name). Returns 0 when it cannot.
EventSourceHandle RegisterEventSource(const char* sourceName);
// Writes one entry. False for an unknown handle.
bool ReportEvent(EventSourceHandle source, uint16_t type, std::string_view text);
bool DeregisterEventSource(EventSourceHandle source);

// Tests see every entry (source name, type, text) here instead of in syslog; an empty
// function restores syslog.
void setEventLogCaptureForTests(std::function<void(const std::string& source, uint16_t type,
                                                   const std::string& text)> capture);

}  // namespace platform
