// Small services every part of the lobby client uses: the log line, the status report
// to the game, the library's last error, the settings read from the registry, the text
// helpers, and knowing whether the calling thread is inside a system-library callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Common/VRXLib/Src/VRXStatus.h"

// Formats at most 1023 characters and writes them as one log line; the level is kept
// for the call sites' sake and not used. Outside texts go in as "%s" arguments only.
void LogLine(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same formatting into a text.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Calls chat slot 0 with the text when verboseLevel <= level and the chat block is
// registered; no log line.
void ReportText(int32_t verboseLevel, const char* channelName, const char* userName, uint32_t userId, int32_t level,
                const char* text);
// Logs the text, then reports it as ReportText does.
void ReportStatus(int32_t verboseLevel, const char* channelName, const char* userName, uint32_t userId,
                  int32_t level, const char* text);

// The failure code of the latest failed call into the system library, 0 when none.
void SetLastVRXError(VRXSTATUS code);
void ClearLastVRXError();
VRXSTATUS LastVRXError();

// The library's settings key.
inline constexpr char kSystemSettingsKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\SYSTEM";
// Reads a text value under HKEY_LOCAL_MACHINE into buffer (size in: its size; out: the
// bytes stored with the zero), turning every "/" into "\". 1 when read, else 0. A value
// that does not fit is cut to size - 1 characters.
int32_t ReadSystemValue(std::string_view keyPath, std::string_view valueName, char* buffer, uint32_t* size);
int32_t ReadServerTimeout();  // "SERVER_TIMEOUT", 0 when absent
int32_t ReadVerboseLevel();   // "VERBOSE_LEVEL", -99 when absent
int32_t HeartbeatsOn();       // "Heartbeats": 1 when absent or ON/1/on/yes/YES

// 0 when part matches text (case-insensitively) at its start, or anywhere with
// anywhere >= 1; -1 otherwise or when either is null or empty.
int32_t ContainsNoCase(const char* text, const char* part, int32_t anywhere);
// Index of the first zero among the first n bytes; -1 when none or n < 1.
int32_t FindNul(const void* buffer, int32_t n);
// A text read within its field: the bytes up to the first zero or the field's end.
std::string TextWithin(const void* field, std::size_t size);
// Copies at most size - 1 characters of text (up to its zero) into a field of size
// bytes and zero-fills the rest.
void CopyTextField(char* field, std::size_t size, const char* text);

// The local time as asctime writes it, without its line end (24 characters).
std::string LocalTimeText();

// Marks the calling thread as running a system-library callback while it lives. Waits
// begun on such a thread would hold up every server the system library serves.
class SystemCallbackScope {
public:
    SystemCallbackScope();
    ~SystemCallbackScope();
    SystemCallbackScope(const SystemCallbackScope&) = delete;
    SystemCallbackScope& operator=(const SystemCallbackScope&) = delete;
};
bool OnSystemLibraryThread();
