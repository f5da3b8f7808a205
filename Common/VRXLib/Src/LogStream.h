// The per-process text log of a network-play library: a file truncated when opened,
// receiving whole lines from any thread, closed when the library ends its service.
//
// Every library that links VRXLib has its own copy of this state (VRXLib is compiled
// with hidden visibility, so the shared libraries never merge it).
//
// At a log site:
//     VRXLOG(<< "  cs:Done connecting to server: " << host);
//     VRXLOG(<< "Sender Thread created id(0x" << std::hex << id << std::dec << ")\n");
// The pieces are evaluated only while the log is open. A line whose text does not end
// with "\n" gets one added; a text that brings its own line break gets no second one.
// Every line starts in decimal, whatever an earlier line switched to.
#pragma once

#include <ios>
#include <ostream>
#include <sstream>
#include <string_view>

#include "platform/Sync.h"

// Opens the log on fileName ("Log.txt" in the current directory when null), truncating
// it, and writes the program's version line. Ignored while the log is open (the first
// name wins). A file that cannot be opened leaves the log open with every write dropped.
void OpenLog(const char* fileName);
// Flushes and closes the file; later writes are ignored. Nothing when not open.
void CloseLog();

// " Version: <FileVersion>  File:<path>" for the running program / a loaded module.
void LogProgramVersion();
void LogModuleVersion(const char* moduleName);

// The enabled flag: set while the log is open. Writers test it before anything else.
bool LogIsEnabled();
// The log lock, re-entrant; held for the whole of each line written. A site that must
// keep several lines together may hold it around them.
platform::CriticalSection& LogLock();

// Writes text as one line under the log lock (adds "\n" unless text ends with one).
void LogWriteLine(std::string_view text);

// Collects the pieces of one line and writes them as one line when destroyed.
class LogLine {
public:
    LogLine() = default;
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;
    ~LogLine() { LogWriteLine(m_text.view()); }

    template <typename T>
    LogLine& operator<<(const T& piece)
    {
        m_text << piece;
        return *this;
    }
    LogLine& operator<<(const char* text)
    {
        m_text << (text ? text : "(null)");
        return *this;
    }
    LogLine& operator<<(char* text) { return *this << static_cast<const char*>(text); }
    LogLine& operator<<(std::ostream& (*manipulator)(std::ostream&))
    {
        m_text << manipulator;
        return *this;
    }
    LogLine& operator<<(std::ios_base& (*manipulator)(std::ios_base&))
    {
        m_text << manipulator;
        return *this;
    }

private:
    std::ostringstream m_text;
};

#define VRXLOG(pieces)                  \
    do {                                \
        if (LogIsEnabled()) {           \
            LogLine vrxLogLine_;        \
            vrxLogLine_ pieces;         \
        }                               \
    } while (false)
