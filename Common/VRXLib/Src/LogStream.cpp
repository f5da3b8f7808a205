#include "LogStream.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "platform/Module.h"
#include "platform/PrivateFile.h"
#include "platform/WindowsPath.h"

namespace {

std::atomic<bool> g_enabled{false};
// The file while the log is open; null when it could not be opened (writes are dropped).
std::FILE* g_stream = nullptr;  // guarded by LogLock()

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
        // Binary: the texts are 8-bit bytes and reach the file unchanged. The log holds
        // what users did: owner-only, and never through a link planted at its name. A
        // file that cannot be opened leaves the log open with every write dropped.
        g_stream = platform::openPrivateFileForWriting(platform::mapPath(name));
    } catch (...) {
        g_stream = nullptr;
    }
    g_enabled.store(true, std::memory_order_release);
    LogProgramVersion();
}

void CloseLog()
{
    std::lock_guard guard(LogLock());
    if (!LogIsEnabled())
        return;
    g_enabled.store(false, std::memory_order_release);
    if (g_stream)
        std::fclose(g_stream);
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
    std::fwrite(text.data(), 1, text.size(), g_stream);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', g_stream);
    std::fflush(g_stream);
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
