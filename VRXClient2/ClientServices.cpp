/*
 * Implements the shared helpers: printf-style formatting capped at one buffer, a process-wide
 * last-error code, settings read from the registry, bounded text handling, and a per-thread
 * counter that marks system-library callbacks. A status report is logged first, then passed to the
 * chat block only when that block is registered and the verbosity allows it. Each setting goes
 * through ReadSystemValue, which prefixes the machine hive and copies the value into the caller's
 * buffer.
 */
#include "VRXClient2/ClientServices.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXClient2/CallbackBlocks.h"
#include "platform/Clock.h"
#include "platform/Registry.h"

namespace {

// Atomic because any thread may fail a call while the game reads the code.
std::atomic<VRXSTATUS> g_lastError{0};
// A depth rather than a flag, so that nested scopes on one thread unwind correctly.
thread_local int t_systemCallbackDepth = 0;

constexpr std::size_t kLineSize = 1024;

std::string formatV(const char* format, va_list arguments)
{
    char text[kLineSize];
    const int n = std::vsnprintf(text, sizeof text, format, arguments);
    if (n < 0)
        return {};
    // vsnprintf returns the length it wanted, not the length that fit: a 1500-character result
    // gives n = 1500, but only 1023 characters are kept.
    return std::string(text, std::min<std::size_t>(static_cast<std::size_t>(n), kLineSize - 1));
}

}  // namespace

void LogLine(int32_t, const char* format, ...)
{
    if (!LogIsEnabled())
        return;
    va_list arguments;
    va_start(arguments, format);
    const std::string text = formatV(format, arguments);
    va_end(arguments);
    LogWriteLine(text);
}

std::string FormatText(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatV(format, arguments);
    va_end(arguments);
    return text;
}

void ReportText(int32_t verboseLevel, const char* channelName, const char* userName, uint32_t userId, int32_t level,
                const char* text)
{
    // With verboseLevel 2, levels 2 and above are reported and level 1 is dropped.
    if (verboseLevel > level || !(CallbackBlocks::flags() & kChatBlockRegistered))
        return;
    const ChatBlock block = CallbackBlocks::chat();
    if (block.text)
        block.text(block.context, channelName ? channelName : "", userName ? userName : "", userId,
                   text ? text : "", level);
}

void ReportStatus(int32_t verboseLevel, const char* channelName, const char* userName, uint32_t userId,
                  int32_t level, const char* text)
{
    LogLine(level, "%s", text ? text : "");
    ReportText(verboseLevel, channelName, userName, userId, level, text);
}

void SetLastVRXError(VRXSTATUS code) { g_lastError.store(code); }
void ClearLastVRXError() { g_lastError.store(0); }
VRXSTATUS LastVRXError() { return g_lastError.load(); }

int32_t ReadSystemValue(std::string_view keyPath, std::string_view valueName, char* buffer, uint32_t* size)
{
    if (!buffer || !size || *size == 0)
        return 0;
    std::string key = "HKEY_LOCAL_MACHINE\\";
    key += keyPath;
    const auto text = platform::Registry::instance().getString(key, valueName);
    if (!text)
        return 0;
    // With *size 3 and the value "abcd", two characters are kept, then the zero, and *size becomes
    // 3.
    const std::size_t n = std::min<std::size_t>(text->size(), *size - 1);
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = (*text)[i] == '/' ? '\\' : (*text)[i];
    buffer[n] = '\0';
    *size = static_cast<uint32_t>(n + 1);
    return 1;
}

namespace {

constexpr std::string_view kSettingsPath = "SOFTWARE\\Orrenbrook\\Vexmoor\\SYSTEM";

bool readSetting(const char* name, char (&buffer)[64])
{
    uint32_t size = sizeof buffer;
    // The 64-byte buffer cuts any longer value to 63 characters.
    return ReadSystemValue(kSettingsPath, name, buffer, &size) == 1;
}

}  // namespace

int32_t ReadServerTimeout()
{
    char buffer[64];
    return readSetting("SERVER_TIMEOUT", buffer) ? std::atoi(buffer) : 0;
}

int32_t ReadVerboseLevel()
{
    char buffer[64];
    return readSetting("VERBOSE_LEVEL", buffer) ? std::atoi(buffer) : -99;
}

int32_t HeartbeatsOn()
{
    char buffer[64];
    if (!readSetting("Heartbeats", buffer))
        return 1;
    // Only exact matches count, so "On" or "true" read as off.
    for (const char* on : {"ON", "1", "on", "yes", "YES"})
        if (std::strcmp(buffer, on) == 0)
            return 1;
    return 0;
}

int32_t ContainsNoCase(const char* text, const char* part, int32_t anywhere)
{
    if (!text || !part || !*text || !*part)
        return -1;
    const std::size_t textLength = std::strlen(text), partLength = std::strlen(part);
    for (std::size_t start = 0; start + partLength <= textLength; ++start) {
        bool same = true;
        for (std::size_t i = 0; i < partLength && same; ++i)
            same = std::tolower(static_cast<unsigned char>(text[start + i])) ==
                   std::tolower(static_cast<unsigned char>(part[i]));
        if (same)
            return 0;
        // When anywhere is below 1, only start position 0 is tried: "Hello" with "LL" gives -1,
        // and with anywhere 1 gives 0; a part longer than the text never enters the loop.
        if (anywhere < 1)
            break;
    }
    return -1;
}

int32_t FindNul(const void* buffer, int32_t n)
{
    if (!buffer || n < 1)
        return -1;
    const void* zero = std::memchr(buffer, 0, static_cast<std::size_t>(n));
    return zero ? static_cast<int32_t>(static_cast<const char*>(zero) - static_cast<const char*>(buffer)) : -1;
}

std::string TextWithin(const void* field, std::size_t size)
{
    if (!field)
        return {};
    const char* text = static_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

void CopyTextField(char* field, std::size_t size, const char* text)
{
    if (!field || size == 0)
        return;
    // Zero-filling first guarantees a terminator: size 4 with "abcdef" leaves "abc" followed by
    // one zero.
    std::memset(field, 0, size);
    if (text)
        std::memcpy(field, text, strnlen(text, size - 1));
}

std::string LocalTimeText()
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const platform::SystemTime now = platform::clock().localTime();
    char text[64];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[now.dayOfWeek % 7],
                  kMonths[(now.month + 11) % 12], now.day, now.hour, now.minute, now.second, now.year);
    return text;
}

SystemCallbackScope::SystemCallbackScope() { ++t_systemCallbackDepth; }
SystemCallbackScope::~SystemCallbackScope() { --t_systemCallbackDepth; }
bool OnSystemLibraryThread() { return t_systemCallbackDepth > 0; }
