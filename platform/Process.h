// Processes: starting a program with an argument vector and a working folder (never
// through a shell), waiting for it, and a snapshot of the running processes by
// executable name, where a game run by Wine shows under its ".exe" name.
//
// A Windows program file (one that begins with "MZ") cannot run here by itself: it
// starts through the runner command named by the environment variable
// PLATFORM_WINDOWS_RUNNER (words split at blanks, e.g. "wine" or "box64 wine"), by
// default "wine" when that is found on PATH. Any other file starts directly.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using ProcessId = pid_t;

// Starts `program` with `arguments` after its own name, in `workingFolder` (the
// caller's folder when empty); the environment is the caller's. Returns the id of the
// started process (the runner's for a Windows program, which runs the program in that
// same process under Wine), or nothing with `error` saying why: no such file, no runner
// for a Windows program, or the start failed. With `standardDescriptorsOnly` the program
// inherits descriptors 0 to 2 and no other, whether or not they are close-on-exec (a
// library that starts a game must not hand it its sockets or log files).
std::optional<ProcessId> startProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                      const std::filesystem::path& workingFolder = {}, std::string* error = nullptr,
                                      bool standardDescriptorsOnly = false);

// Replaces the running program with `program` in the same process (same id, same
// environment), with `arguments` after its name, in `workingFolder` (unchanged when
// empty). Every open file descriptor but standard input, output and error is closed by
// the replacement. Returns only when it failed, with `error` saying why (the process
// then goes on as before, in its own working folder).
bool replaceProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& workingFolder = {}, std::string* error = nullptr);

// The arguments this process was started with, after its own name.
std::vector<std::string> ownArguments();

// The words of the runner command for Windows programs; empty when there is none.
std::vector<std::string> windowsRunner();

// True when the file begins with "MZ".
bool isWindowsProgram(const std::filesystem::path& program);

// True while the process exists and has not ended (a child that ended is reaped here,
// and its exit status kept for waitForExit).
bool isRunning(ProcessId pid);

// Waits for a child started by startProgram to end, at most `timeoutMs` milliseconds of
// the platform clock (no value: without limit). Returns its exit code (128 + signal
// number when a signal ended it), or nothing when it is still running at the limit or is
// no child of this process.
std::optional<int> waitForExit(ProcessId pid, std::optional<uint32_t> timeoutMs = std::nullopt);

// The processes whose parent this process is, running or ended but not yet waited for,
// in increasing id order.
std::vector<ProcessId> childProcesses();

// A descriptor that becomes readable once the process has ended (a pid file descriptor);
// -1 when there is no such process or the system gives none. The caller closes it.
int processEndDescriptor(ProcessId pid);

// When the process started, in clock ticks since the machine booted: later starts give
// larger values. Nothing when there is no such process.
std::optional<uint64_t> processStartTime(ProcessId pid);

// Asks the process to end (SIGTERM; SIGKILL with `force`). False when there is no such
// process or it may not be signalled.
bool terminateProcess(ProcessId pid, bool force = false);

struct ProcessEntry {
    ProcessId pid = 0;
    std::string name;           // executable file name, e.g. "apexline.exe"
    std::filesystem::path path; // its full path when known (Linux or Windows form)
};

// The processes running now. A process's name is the file name of its first argument
// when that names a Windows program (".exe" under Wine, "\" or "/" separators), else
// the file name of its executable. After listOnlyOwnProcessesForTests(true) only this
// process and its descendants are listed.
std::vector<ProcessEntry> processSnapshot();

// For tests alone: the snapshot lists only this process and its descendants while set, so
// that a test that looks for a program by a fixed name (a game's ".exe") never finds
// another test's copy of it. A call of the test's, not a setting of the environment: the
// programs never narrow their own view of the running games.
void listOnlyOwnProcessesForTests(bool own);

// The running processes whose executable name equals `name`, ignoring case as Windows
// does, in increasing id order.
std::vector<ProcessEntry> findProcessesByName(std::string_view name);

}  // namespace platform
