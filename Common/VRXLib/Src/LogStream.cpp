#include "LogStream.h"

#include <atomic>
#include <fstream>
#include <new>
#include <optional>
#include <string>

#include "platform/Module.h"
#include "platform/WindowsPath.h"

namespace {

std::atomic<bool> g_enabled{false};
std::ofstream* g_stream = nullptr;  // guarded by LogLock()

// Written while the lock is held.
void writeVersionLine(const std::optional<std::string>& version, const std::string& path)
{
    if (!version || version->empty())
        return;
    LogWriteLine(" Version: " + *version + "  File:" + path);
}

}  // namespace

platform::CriticalSection& LogLock()
{
    // Never destroyed: a late writer on another thread must never find the lock gone, so
    // CloseLog only drops the stream and keeps the lock. It lives in static storage rather
    // than on the heap, so a library that is unloaded leaves no block behind.
    alignas(platform::CriticalSection) static unsigned char storage[sizeof(platform::CriticalSection)];
    static auto* lock = new (storage) platform::CriticalSection;
    return *lock;
}

bool LogIsEnabled()
{
    return g_enabled.load(std::memory_order_acquire);
}

void OpenLog(const char* fileName)
{
    std::lock_guard guard(LogLock());
    if (LogIsEnabled() || g_stream)
        return;
    try {
        const std::string name = fileName ? fileName : "Log.txt";
        // Binary: the texts are 8-bit bytes and reach the file unchanged. A file that
        // cannot be opened leaves the stream failed, and every write goes nowhere.
        g_stream = new std::ofstream(platform::mapPath(name),
                                     std::ios::out | std::ios::trunc | std::ios::binary);
    } catch (...) {
        g_stream = nullptr;
    }
    if (!g_stream)
        return;
    g_enabled.store(true, std::memory_order_release);
    LogProgramVersion();
}

void CloseLog()
{
    std::lock_guard guard(LogLock());
    if (!LogIsEnabled() || !g_stream)
        return;
    g_enabled.store(false, std::memory_order_release);
    g_stream->flush();  // a failed flush only marks the stream bad
    delete g_stream;
    g_stream = nullptr;
}

void LogWriteLine(std::string_view text)
{
    if (!LogIsEnabled())
        return;
    std::lock_guard guard(LogLock());
    // Checked again under the lock: the log may have closed since the flag was read.
    if (!g_stream)
        return;
    g_stream->write(text.data(), static_cast<std::streamsize>(text.size()));
    if (text.empty() || text.back() != '\n')
        g_stream->put('\n');
    g_stream->flush();
}

void LogProgramVersion()
{
    if (!LogIsEnabled())
        return;
    std::lock_guard guard(LogLock());
    const auto path = platform::programPath();
    if (path.empty())
        return;
    writeVersionLine(platform::fileVersion(path), path.string());
}

void LogModuleVersion(const char* moduleName)
{
    if (!LogIsEnabled())
        return;
    std::lock_guard guard(LogLock());
    if (!moduleName || !*moduleName) {
        LogWriteLine("File Version unknown for unnamed file\n");
        return;
    }
    const auto path = platform::loadedModulePath(moduleName);
    if (path.empty()) {
        LogWriteLine(std::string("Can't find Module Handle for: ") + moduleName);
        return;
    }
    writeVersionLine(platform::fileVersion(path), path.string());
}
