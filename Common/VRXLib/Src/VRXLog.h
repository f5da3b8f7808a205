// The configurable logging facility: leveled entries to a text file, the error stream,
// the system event log or nowhere, with optional date, time and process-id prefixes.
// The network-play libraries log through the log stream (LogStream.h); this facility is
// the second, optional service of the support library, shared by one process-wide object.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/EventLog.h"

// Facility kinds. The event log and syslog are one kind.
inline constexpr int VRXLOG_EVENTLOG = 0;
inline constexpr int VRXLOG_SYSLOG = 0;
inline constexpr int VRXLOG_FILE = 1;
inline constexpr int VRXLOG_CONSOLE = 2;
inline constexpr int VRXLOG_DATABASE = 3;
inline constexpr int VRXLOG_NO_FACILITY = 4;

// File creation flags.
inline constexpr int VRXLOG_OPEN_APPEND = 0;
inline constexpr int VRXLOG_OPEN_CREATE = 1;

// Levels: lower is more severe. The names ("LOG_ERR", "EVENTLOG_WARNING_TYPE",
// "VRXLOG_DEBUG3", ...) are looked up with VRXLog::LevelValue / LevelName.
inline constexpr uint8_t VRXLOG_LEVEL_ERROR = 1;
inline constexpr uint8_t VRXLOG_LEVEL_WARNING = 2;
inline constexpr uint8_t VRXLOG_LEVEL_INFO = 4;
inline constexpr uint8_t VRXLOG_LEVEL_DEBUG = 8;
inline constexpr uint8_t VRXLOG_LEVEL_AUDIT_FAILURE = 16;
inline constexpr uint8_t VRXLOG_LEVEL_DEBUG1 = 247;  // to VRXLOG_DEBUG9 = 255

// Prefix options.
inline constexpr uint32_t VRXLOG_PREFIX_DATE = 1;
inline constexpr uint32_t VRXLOG_PREFIX_TIME = 2;
inline constexpr uint32_t VRXLOG_PREFIX_EMPTY = 4;
inline constexpr uint32_t VRXLOG_PREFIX_PID = 8;

class VRXLog {
public:
    // Selects the console facility, default and threshold level 4.
    VRXLog();
    virtual ~VRXLog();
    VRXLog(const VRXLog&) = delete;
    VRXLog& operator=(const VRXLog&) = delete;

    // Closes the current facility and opens the new one. 0, or -1 with the failure
    // written to the error stream.
    int SetLogFacility(int kind, const char* fileName, int creationFlag);
    // Opens fileName + ".txt" for writing: truncated (create) or appended to.
    int OpenLogFile(const char* fileName, int creationFlag);
    int CloseFacility();

    // Accepted: 1, 2, 4, 8, 16 and 247 and above; else -1.
    int SetDefaultLevel(uint8_t level);
    void SetThresholdLevel(uint8_t level) { m_threshold = level; }
    void SetPrefixOptions(uint32_t options) { m_prefixOptions = options; }
    void SetLineEnd(const char* text) { m_lineEnd = text ? text : ""; }

    uint8_t DefaultLevel() const { return m_defaultLevel; }
    uint8_t ThresholdLevel() const { return m_threshold; }
    int Facility() const { return m_facility; }
    const std::string& FileName() const { return m_fileName; }

    // Name of a level ("Unknown level" for one without a name); value of a level,
    // facility or creation-flag name (-1 for an unknown level or flag, 4 for an unknown
    // facility).
    static const char* LevelName(uint8_t level);
    static int LevelValue(const char* name);
    static int FacilityValue(const char* name);
    static int CreationFlagValue(const char* name);

    // One entry: dropped (0) above the threshold; prefix, then the format expanded (at
    // most 1,000 characters) or, when raw, the format itself. 0, or -1.
    int LogArgs(uint8_t level, const char* format, va_list arguments, bool raw);
    int Log(uint8_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int LogDefault(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int LogRaw(uint8_t level, const char* text);
    // Lines of 16 "%2.2x " byte values with their printable text beside ("%-50s  %s").
    int LogHexDump(uint8_t level, const void* data, size_t length);

    // The prefix for the current options, for tests and callers that build entries.
    std::string Prefix() const;

private:
    int write(uint8_t level, const std::string& line, bool raw);

    int m_active = 1;
    uint8_t m_defaultLevel = 4;
    uint8_t m_threshold = 4;
    int m_facility = VRXLOG_NO_FACILITY;
    uint32_t m_processId = 0;
    std::string m_processIdText;
    std::string m_lineEnd = "\n";
    std::ofstream m_file;
    std::string m_fileName;
    platform::EventSourceHandle m_eventLog = 0;
    uint32_t m_prefixOptions = 0;
};

// Once per process: creates the console mutex; with a file name also switches the shared
// facility to that file (create mode) and clears its line-end text.
void InitLogFacility(const char* fileName);
// The shared facility, created on the first call; every call counts one more user.
VRXLog* GetLogFacility();
// One user less; at 0 the shared facility is deleted and the console mutex closed.
void ReleaseLogFacility();
// Prints on standard output under the console mutex and, while the shared facility
// exists, also logs the text at its default level.
int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
