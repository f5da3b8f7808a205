/*
 * Writes log entries to one chosen sink (the Windows event log, a text file, the error console, or
 * nowhere for the database kind), skipping entries above a threshold and prefixing each with
 * optional date, time and process id. Log, LogDefault, LogRaw and LogHexDump all pass through
 * LogArgs, which builds the line and hands it to write, which dispatches on the current facility.
 * A process-wide shared VRXLog is reference-counted by GetLogFacility and ReleaseLogFacility under
 * g_sharedLock. A console mutex, created on first use, serializes console output and formatted
 * file output, and the last release deletes both.
 */
#include "Common/VRXLib/Src/VRXLog.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "Common/VRXLib/Src/Threads.h"
#include "Common/VRXLib/Src/cTime.h"
#include "platform/Thread.h"

namespace {

// Formatted text is cut to this many characters, and the buffers hold one more for the terminating
// zero; the prefix and raw text are not limited.
constexpr size_t kEntryTextLimit = 1000;

struct NamedValue {
    const char* name;
    int value;
};

// In table order: a level shared by several names reads as the first of them.
constexpr NamedValue kLevels[] = {
    {"LOG_EMERG", 1},
    {"LOG_ALERT", 1},
    {"LOG_CRIT", 1},
    {"LOG_ERR", 1},
    {"LOG_WARNING", 2},
    {"LOG_NOTICE", 4},
    {"LOG_INFO", 4},
    {"LOG_DEBUG", 8},
    {"EVENTLOG_ERROR_TYPE", 1},
    {"EVENTLOG_WARNING_TYPE", 2},
    {"EVENTLOG_INFORMATION_TYPE", 4},
    {"EVENTLOG_AUDIT_SUCCESS", 8},
    {"EVENTLOG_AUDIT_FAILURE", 16},
    {"VRXLOG_DEBUG1", 247},
    {"VRXLOG_DEBUG2", 248},
    {"VRXLOG_DEBUG3", 249},
    {"VRXLOG_DEBUG4", 250},
    {"VRXLOG_DEBUG5", 251},
    {"VRXLOG_DEBUG6", 252},
    {"VRXLOG_DEBUG7", 253},
    {"VRXLOG_DEBUG8", 254},
    {"VRXLOG_DEBUG9", 255},
};

constexpr NamedValue kFacilities[] = {
    {"VRXLOG_EVENTLOG", VRXLOG_EVENTLOG}, {"VRXLOG_SYSLOG", VRXLOG_SYSLOG},
    {"VRXLOG_FILE", VRXLOG_FILE},         {"VRXLOG_CONSOLE", VRXLOG_CONSOLE},
    {"VRXLOG_DATABASE", VRXLOG_DATABASE},
};

constexpr NamedValue kCreationFlags[] = {
    {"OPEN_APPEND", VRXLOG_OPEN_APPEND},
    {"OPEN_CREATE", VRXLOG_OPEN_CREATE},
};

// Linear search by exact, case-sensitive name; a null name or no match gives missing, so
// "LOG_INFO" gives 4 but "log_info" gives missing.
template <size_t N>
int lookup(const NamedValue (&table)[N], const char* name, int missing)
{
    if (!name)
        return missing;
    for (const auto& entry : table)
        if (std::strcmp(entry.name, name) == 0)
            return entry.value;
    return missing;
}

void complain(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

// The console mutex and the shared facility. The mutex lives from the first
// InitLogFacility or GetLogFacility until the last user releases the facility, so a
// release by one user never takes it away from the others.
std::mutex g_sharedLock;
VRXMutexHandle g_consoleMutex = 0;  // guarded by g_sharedLock (the handle value)
VRXLog* g_shared = nullptr;         // guarded by g_sharedLock
int g_sharedUsers = 0;              // guarded by g_sharedLock

// Creates the mutex lazily and tries again on a later call if creation failed; a 0 result makes
// ConsoleLock lock nothing.
VRXMutexHandle consoleMutex()
{
    std::lock_guard guard(g_sharedLock);
    if (g_consoleMutex == 0)
        CreateMutexHandle(&g_consoleMutex);
    return g_consoleMutex;
}

// Holds the console mutex for a scope (when there is one).
class ConsoleLock {
public:
    // With take false no mutex is fetched; m_owned records a successful wait, so the release
    // happens only after a real acquisition.
    explicit ConsoleLock(bool take) : m_handle(take ? consoleMutex() : 0)
    {
        if (m_handle)
            m_owned = WaitMutex(&m_handle) == 0;
    }
    ~ConsoleLock()
    {
        if (m_owned)
            ReleaseMutexHandle(&m_handle);
    }
    ConsoleLock(const ConsoleLock&) = delete;
    ConsoleLock& operator=(const ConsoleLock&) = delete;

private:
    VRXMutexHandle m_handle;
    bool m_owned = false;
};

}  // namespace

// The process id text is built once here so that each prefix reuses it.
VRXLog::VRXLog()
{
    m_processId = platform::currentProcessId();
    m_processIdText = std::to_string(static_cast<unsigned long>(m_processId));
    m_facility = VRXLOG_CONSOLE;
}

VRXLog::~VRXLog() { CloseFacility(); }

// The old sink is closed first, so every failure path below leaves the facility at
// VRXLOG_NO_FACILITY, and later logs at or below the threshold return -1.
int VRXLog::SetLogFacility(int kind, const char* fileName, int creationFlag)
{
    CloseFacility();
    switch (kind) {
    case VRXLOG_EVENTLOG:
        m_eventLog = platform::RegisterEventSource(nullptr);
        if (!m_eventLog) {
            complain("Attempt to use Event Log on unsupported Windows OS");
            return -1;
        }
        m_facility = kind;
        return 0;
    case VRXLOG_FILE:
        if (OpenLogFile(fileName, creationFlag) != 0)
            return -1;
        m_facility = kind;
        return 0;
    case VRXLOG_CONSOLE:
    case VRXLOG_DATABASE:
        m_facility = kind;
        return 0;
    default:
        complain("Unknown facility in SetLogFacility");
        return -1;
    }
}

// The flag is checked before the name, and ".txt" is always appended, so "app" opens app.txt;
// CREATE truncates the file, APPEND keeps its contents.
int VRXLog::OpenLogFile(const char* fileName, int creationFlag)
{
    if (creationFlag != VRXLOG_OPEN_APPEND && creationFlag != VRXLOG_OPEN_CREATE) {
        complain("Invalid file creation flag specified");
        return -1;
    }
    if (!fileName)
        return -1;
    m_fileName = std::string(fileName) + ".txt";
    m_file.open(m_fileName, creationFlag == VRXLOG_OPEN_CREATE ? std::ios::out | std::ios::trunc
                                                               : std::ios::out | std::ios::app);
    return m_file.is_open() ? 0 : -1;
}

// Only an unknown facility value returns -1, and it leaves m_facility unchanged; clearing the
// stream state lets a later open start without stale error bits.
int VRXLog::CloseFacility()
{
    switch (m_facility) {
    case VRXLOG_EVENTLOG:
        platform::DeregisterEventSource(m_eventLog);
        m_eventLog = 0;
        break;
    case VRXLOG_FILE:
        if (m_file.is_open())
            m_file.close();
        m_file.clear();
        break;
    case VRXLOG_CONSOLE:
    case VRXLOG_DATABASE:
    case VRXLOG_NO_FACILITY:
        break;
    default:
        complain("Attempt to close invalid logging facility");
        return -1;
    }
    m_facility = VRXLOG_NO_FACILITY;
    return 0;
}

// Accepts the single-bit levels 1, 2, 4, 8 and 16 and the debug levels 247 to 255; for example, 3
// is rejected and the old default stays.
int VRXLog::SetDefaultLevel(uint8_t level)
{
    const bool accepted = level == 1 || level == 2 || level == 4 || level == 8 || level == 16 || level >= 247;
    if (!accepted)
        return -1;
    m_defaultLevel = level;
    return 0;
}

// Table order decides among shared values, so 1 reads "LOG_EMERG" and 4 reads "LOG_NOTICE".
const char* VRXLog::LevelName(uint8_t level)
{
    for (const auto& entry : kLevels)
        if (entry.value == level)
            return entry.name;
    return "Unknown level";
}

int VRXLog::LevelValue(const char* name) { return lookup(kLevels, name, -1); }
int VRXLog::FacilityValue(const char* name) { return lookup(kFacilities, name, VRXLOG_NO_FACILITY); }
int VRXLog::CreationFlagValue(const char* name) { return lookup(kCreationFlags, name, -1); }

// Items are joined with ", " and followed by ": ". DATE with PID gives "<date>, <pid>: ", and the
// EMPTY option adds an empty item, such as "<date>, : ". With no options the prefix is empty.
std::string VRXLog::Prefix() const
{
    std::vector<std::string> items;
    cTime now;
    if (m_prefixOptions & (VRXLOG_PREFIX_DATE | VRXLOG_PREFIX_TIME))
        now.SetNow();
    if (m_prefixOptions & VRXLOG_PREFIX_DATE)
        items.push_back(now.DateText());
    if (m_prefixOptions & VRXLOG_PREFIX_TIME)
        items.push_back(now.TimeText());
    if (m_prefixOptions & VRXLOG_PREFIX_EMPTY)
        items.emplace_back();
    if (m_prefixOptions & VRXLOG_PREFIX_PID)
        items.push_back(m_processIdText);
    std::string prefix;
    for (size_t i = 0; i < items.size(); ++i)
        prefix += (i ? ", " : "") + items[i];
    if (!items.empty())
        prefix += ": ";
    return prefix;
}

// Entries above m_threshold return 0 before the facility is checked. In raw mode format is copied
// literally without reading arguments, so any % signs stay as written.
int VRXLog::LogArgs(uint8_t level, const char* format, va_list arguments, bool raw)
{
    if (level > m_threshold)
        return 0;
    if (m_facility == VRXLOG_NO_FACILITY || !format)
        return -1;
    std::string line = Prefix();
    if (raw) {
        line += format;
    } else {
        // vsnprintf cuts longer output at kEntryTextLimit characters instead of overflowing.
        char text[kEntryTextLimit + 1];
        std::vsnprintf(text, sizeof text, format, arguments);
        line += text;
    }
    return write(level, line, raw);
}

int VRXLog::write(uint8_t level, const std::string& line, bool raw)
{
    switch (m_facility) {
    case VRXLOG_EVENTLOG: {
        // Levels from VRXLOG_LEVEL_DEBUG1 up become audit-success events; lower levels are passed
        // through as the event type.
        const uint16_t type = level >= VRXLOG_LEVEL_DEBUG1 ? platform::EVENTLOG_AUDIT_SUCCESS : level;
        if (!platform::ReportEvent(m_eventLog, type, line)) {
            complain("Attempt to use syslog/eventlog on unsupported version of Windows");
            return -1;
        }
        return 0;
    }
    case VRXLOG_FILE: {
        // Raw entries (LogRaw, hex dumps, ConsolePrintf echoes) are written to the file without
        // taking the console mutex.
        ConsoleLock lock(!raw);
        m_file << line << m_lineEnd;
        // A failed flush marks the stream bad, so this write and all later ones return -1 until
        // CloseFacility clears the state.
        if (!m_file.flush())
            m_file.setstate(std::ios::badbit);
        return m_file.good() ? 0 : -1;
    }
    case VRXLOG_CONSOLE: {
        ConsoleLock lock(true);
        std::fprintf(stderr, "%s%s", line.c_str(), m_lineEnd.c_str());
        std::fflush(stderr);
        return 0;
    }
    // Entries for the database kind are accepted and discarded.
    case VRXLOG_DATABASE:
        return 0;
    default:
        complain("Attempt to use unknown facility in LogArgs");
        return -1;
    }
}

int VRXLog::Log(uint8_t level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = LogArgs(level, format, arguments, false);
    va_end(arguments);
    return result;
}

int VRXLog::LogDefault(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = LogArgs(m_defaultLevel, format, arguments, false);
    va_end(arguments);
    return result;
}

int VRXLog::LogRaw(uint8_t level, const char* text)
{
    // The empty list is never read, because raw mode skips vsnprintf.
    va_list none{};
    return LogArgs(level, text, none, true);
}

// Each row covers 16 bytes as "xx " pairs padded to 50 columns, two spaces, then printable bytes
// or '.'; bytes 41 00 give "41 00 " padded, then "A.". A zero length writes nothing and returns 0.
// A failed row sets -1, but the later rows are still written.
int VRXLog::LogHexDump(uint8_t level, const void* data, size_t length)
{
    if (level > m_threshold)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int result = 0;
    for (size_t at = 0; at < length; at += 16) {
        std::string hex;
        std::string text;
        for (size_t i = at; i < length && i < at + 16; ++i) {
            char piece[8];
            std::snprintf(piece, sizeof piece, "%2.2x ", bytes[i]);
            hex += piece;
            text += std::isprint(bytes[i]) ? static_cast<char>(bytes[i]) : '.';
        }
        char line[128];
        std::snprintf(line, sizeof line, "%-50s  %s", hex.c_str(), text.c_str());
        if (LogRaw(level, line) != 0)
            result = -1;
    }
    return result;
}

// With a name, this takes a counted reference that the caller must release. It switches the shared
// logger to a truncated fileName.txt with no line end appended, and a failed switch leaves it
// without a facility.
void InitLogFacility(const char* fileName)
{
    consoleMutex();
    if (!fileName)
        return;
    VRXLog* facility = GetLogFacility();
    facility->SetLogFacility(VRXLOG_FILE, fileName, VRXLOG_OPEN_CREATE);
    facility->SetLineEnd("");
}

// Each call counts one more user, and each needs a matching ReleaseLogFacility.
VRXLog* GetLogFacility()
{
    consoleMutex();
    std::lock_guard guard(g_sharedLock);
    if (!g_shared)
        g_shared = new VRXLog();
    ++g_sharedUsers;
    return g_shared;
}

// Releases at a zero count are ignored. The pointers are cleared under the lock and the objects
// are destroyed after it, so a concurrent GetLogFacility starts a new logger and a new mutex.
void ReleaseLogFacility()
{
    VRXLog* gone = nullptr;
    VRXMutexHandle closing = 0;
    {
        std::lock_guard guard(g_sharedLock);
        if (g_sharedUsers == 0)
            return;
        if (--g_sharedUsers == 0) {
            gone = g_shared;
            g_shared = nullptr;
            closing = g_consoleMutex;
            g_consoleMutex = 0;
        }
    }
    delete gone;
    if (closing)
        CloseMutexHandle(&closing);
}

// Prints to stdout under the console mutex, then echoes the same text raw at the shared logger's
// default level if one exists. Returns 0 even when that echo fails.
int ConsolePrintf(const char* format, ...)
{
    if (!format)
        return -1;
    char text[kEntryTextLimit + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    {
        ConsoleLock lock(true);
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
    // Counted as a user while it logs, so a release elsewhere cannot delete it meanwhile.
    VRXLog* shared = nullptr;
    {
        std::lock_guard guard(g_sharedLock);
        if (g_shared) {
            shared = g_shared;
            ++g_sharedUsers;
        }
    }
    if (shared) {
        shared->LogRaw(shared->DefaultLevel(), text);
        ReleaseLogFacility();
    }
    return 0;
}
