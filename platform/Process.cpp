#include "platform/Process.h"

#include "platform/Clock.h"
#include "platform/TimedWait.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>

extern char** environ;

namespace platform {
namespace fs = std::filesystem;

namespace {

// Exit statuses of children that were reaped by isRunning before anyone waited for them.
std::mutex g_reapedLock;
std::map<ProcessId, int> g_reaped;

int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Reaps the child when it has ended. Returns its exit code when it ended (now or
// before), nothing while it runs or when it is no child of ours; `isChild` tells which.
std::optional<int> reap(ProcessId pid, bool& isChild)
{
    {
        std::lock_guard guard(g_reapedLock);
        if (auto found = g_reaped.find(pid); found != g_reaped.end()) {
            isChild = true;
            return found->second;
        }
    }
    int status = 0;
    ProcessId done;
    do
        done = ::waitpid(pid, &status, WNOHANG);
    while (done < 0 && errno == EINTR);
    isChild = done >= 0;
    if (done != pid)
        return std::nullopt;
    const int code = exitCodeOf(status);
    std::lock_guard guard(g_reapedLock);
    g_reaped[pid] = code;
    return code;
}

// The text of a /proc file, empty when it cannot be read. A process may end while it is
// read (the read then fails with ESRCH), which must not throw out of a snapshot: streams
// raise an exception from such a read whatever their exception mask says.
std::string readWhole(const fs::path& file)
{
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

std::vector<std::string> splitWords(std::string_view text)
{
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool onPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string_view rest(path);
    while (true) {
        const size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}

// The last component of a path in either separator.
std::string fileNamePart(std::string_view path)
{
    const size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool endsWithExe(std::string_view name)
{
    if (name.size() < 4)
        return false;
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".exe";
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool fail(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

// The fields of /proc/<pid>/stat from field 3 (the state) on: they start after the
// process name's last ")", as the name may hold blanks and ")". Empty when there is no
// such process.
std::string statAfterName(ProcessId pid)
{
    const std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return {};
    return stat.substr(close + 2);
}

// A process that ended but was not reaped yet still has its /proc entry.
bool isZombie(ProcessId pid)
{
    const std::string fields = statAfterName(pid);
    return !fields.empty() && fields[0] == 'Z';
}

// The ids of the processes listed in /proc now, in the order the folder gives them.
std::vector<ProcessId> listedProcessIds()
{
    std::vector<ProcessId> pids;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc)
        return pids;
    while (const dirent* item = ::readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        if (pid > 0 && *end == '\0')
            pids.push_back(static_cast<ProcessId>(pid));
    }
    return pids;
}

}  // namespace

bool isWindowsProgram(const fs::path& program)
{
    const int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char magic[2] = {};
    const bool windows = ::read(fd, magic, 2) == 2 && magic[0] == 'M' && magic[1] == 'Z';
    ::close(fd);
    return windows;
}

std::vector<std::string> windowsRunner()
{
    if (const char* setting = std::getenv("PLATFORM_WINDOWS_RUNNER"))
        return splitWords(setting);
    if (onPath("wine"))
        return {"wine"};
    return {};
}

std::optional<ProcessId> startProgram(const fs::path& program, const std::vector<std::string>& arguments,
                                      const fs::path& workingFolder, std::string* error, bool standardDescriptorsOnly)
{
    std::error_code ec;
    // The child changes folder before it runs the program: a relative name must not
    // then be looked up in the new folder.
    const fs::path file = fs::absolute(program, ec);
    if (ec || !fs::is_regular_file(file, ec)) {
        fail(error, "no such program: " + program.string());
        return std::nullopt;
    }
    if (!workingFolder.empty() && !fs::is_directory(workingFolder, ec)) {
        fail(error, "no such folder: " + workingFolder.string());
        return std::nullopt;
    }

    std::vector<std::string> words;
    const bool windows = isWindowsProgram(file);
    if (windows) {
        words = windowsRunner();
        if (words.empty()) {
            fail(error, "no runner for Windows programs (set PLATFORM_WINDOWS_RUNNER or install wine): " +
                            program.string());
            return std::nullopt;
        }
    }
    words.push_back(file.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (standardDescriptorsOnly)
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The program starts with every signal at its default and none blocked, whatever
    // this process ignores (SIGPIPE) or blocks on its threads.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    ProcessId pid = 0;
    const int result = windows ? ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                               : ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        fail(error, "cannot start " + std::string(argv[0]) + ": " + std::strerror(result));
        return std::nullopt;
    }
    {
        // A recycled id must not report the exit of an earlier child.
        std::lock_guard guard(g_reapedLock);
        g_reaped.erase(pid);
    }
    return pid;
}

std::optional<uint64_t> processStartTime(ProcessId pid)
{
    // Field 22 of /proc/<pid>/stat.
    const std::string stat = statAfterName(pid);
    std::size_t at = 0;
    for (int field = 3; field < 22; ++field) {
        at = stat.find(' ', at);
        if (at == std::string::npos)
            return std::nullopt;
        ++at;
    }
    uint64_t ticks = 0;
    bool digits = false;
    for (; at < stat.size() && stat[at] >= '0' && stat[at] <= '9'; ++at, digits = true)
        ticks = ticks * 10 + static_cast<uint64_t>(stat[at] - '0');
    return digits ? std::optional<uint64_t>(ticks) : std::nullopt;
}

bool isRunning(ProcessId pid)
{
    if (pid <= 0)
        return false;
    bool isChild = false;
    if (reap(pid, isChild))
        return false;
    if (isChild)
        return true;
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    return !isZombie(pid);
}

std::optional<int> waitForExit(ProcessId pid, std::optional<uint32_t> timeoutMs)
{
    if (pid <= 0)
        return std::nullopt;
    bool isChild = false;
    if (std::optional<int> code = reap(pid, isChild))
        return code;
    if (!isChild)
        return std::nullopt;

    // A pid file descriptor becomes readable when the process ends; where the kernel
    // has none, the wait polls in the same short slices.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const bool real = usingRealClock();
    Clock& time = clock();
    const uint32_t start = time.tickCount();
    std::optional<int> code;
    for (;;) {
        bool dummy = false;
        if ((code = reap(pid, dummy)))
            break;
        const uint32_t elapsed = time.tickCount() - start;
        if (timeoutMs && elapsed >= *timeoutMs)
            break;
        int slice = static_cast<int>(detail::kWaitSlice.count());
        if (real)
            slice = timeoutMs ? static_cast<int>(std::min<uint32_t>(*timeoutMs - elapsed, 1000)) : 1000;
        if (pidfd >= 0) {
            pollfd entry{pidfd, POLLIN, 0};
            ::poll(&entry, 1, slice);
        } else {
            ::usleep(static_cast<useconds_t>(std::min(slice, 10)) * 1000);
        }
        if (!real && timeoutMs)
            detail::idleWaitSlice(time, time.tickCount() - start, *timeoutMs);
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return code;
}

std::vector<ProcessId> childProcesses()
{
    std::vector<ProcessId> children;
    const ProcessId self = ::getpid();
    for (const ProcessId pid : listedProcessIds()) {
        // Field 4 of the stat line, the parent's id, follows the state.
        const std::string fields = statAfterName(pid);
        if (fields.size() > 2 && std::strtol(fields.c_str() + 2, nullptr, 10) == self)
            children.push_back(pid);
    }
    std::sort(children.begin(), children.end());
    return children;
}

int processEndDescriptor(ProcessId pid)
{
    if (pid <= 0)
        return -1;
    // Close-on-exec from the start.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
}

bool terminateProcess(ProcessId pid, bool force)
{
    if (pid <= 0)
        return false;
    return ::kill(pid, force ? SIGKILL : SIGTERM) == 0;
}

namespace {

std::atomic<bool> g_onlyOwnProcesses{false};

// The ids the snapshot lists: every process, or for a test that asked for it this process
// and its descendants only.
std::vector<ProcessId> snapshotProcessIds()
{
    std::vector<ProcessId> listed = listedProcessIds();
    if (!g_onlyOwnProcesses.load())
        return listed;
    std::map<ProcessId, ProcessId> parents;
    for (const ProcessId pid : listed) {
        // Field 4 of the stat line, the parent's id, follows the state.
        const std::string fields = statAfterName(pid);
        if (fields.size() > 2)
            parents[pid] = static_cast<ProcessId>(std::strtol(fields.c_str() + 2, nullptr, 10));
    }
    const ProcessId self = ::getpid();
    std::vector<ProcessId> mine;
    for (const ProcessId pid : listed) {
        // Up the parent chain to this process; ids end at 0 (or a process gone meanwhile).
        ProcessId at = pid;
        for (std::size_t steps = 0; at > 0 && at != self && steps < parents.size(); ++steps) {
            const auto parent = parents.find(at);
            at = parent == parents.end() ? 0 : parent->second;
        }
        if (at == self)
            mine.push_back(pid);
    }
    return mine;
}

}  // namespace

void listOnlyOwnProcessesForTests(bool own) { g_onlyOwnProcesses = own; }

std::vector<ProcessEntry> processSnapshot()
{
    std::vector<ProcessEntry> entries;
    for (const ProcessId pid : snapshotProcessIds()) {
        const fs::path folder = fs::path("/proc") / std::to_string(pid);
        if (isZombie(pid))
            continue;
        ProcessEntry entry;
        entry.pid = pid;
        const std::string commandLine = readWhole(folder / "cmdline");
        const std::string first = commandLine.substr(0, commandLine.find('\0'));
        std::error_code ec;
        const fs::path exe = fs::read_symlink(folder / "exe", ec);
        if (!first.empty() && endsWithExe(fileNamePart(first))) {
            entry.name = fileNamePart(first);
            entry.path = first;
        } else if (!ec) {
            entry.name = exe.filename().string();
            entry.path = exe;
        } else if (!first.empty()) {
            entry.name = fileNamePart(first);
            entry.path = first;
        } else {
            std::string comm = readWhole(folder / "comm");
            if (!comm.empty() && comm.back() == '\n')
                comm.pop_back();
            entry.name = comm;
        }
        if (!entry.name.empty())
            entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return entries;
}

std::vector<ProcessEntry> findProcessesByName(std::string_view name)
{
    std::vector<ProcessEntry> found;
    for (ProcessEntry& entry : processSnapshot())
        if (equalsIgnoringCase(entry.name, name))
            found.push_back(std::move(entry));
    return found;
}

}  // namespace platform

namespace platform {

bool replaceProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& workingFolder, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (::access(program.c_str(), X_OK) != 0)
        return fail("cannot run " + program.string() + ": " + std::strerror(errno));
    std::vector<std::string> words;
    words.push_back(program.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The program keeps none of this one's sockets, windows or files.
    std::vector<int> marked;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(fds);
        while (const dirent* entry = ::readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (fd <= 2 || fd == own)
                continue;
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0 && !(flags & FD_CLOEXEC) && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0)
                marked.push_back(fd);
        }
        ::closedir(fds);
    }
    char previous[4096] = {};
    const bool known = ::getcwd(previous, sizeof previous) != nullptr;
    if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) {
        const int code = errno;
        for (int fd : marked)
            ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) & ~FD_CLOEXEC);
        return fail("cannot enter " + workingFolder.string() + ": " + std::strerror(code));
    }
    ::execv(program.c_str(), argv.data());
    const int code = errno;
    if (known && !workingFolder.empty() && ::chdir(previous) != 0) {
        // Nothing more to undo: the reason below is what the caller needs.
    }
    for (int fd : marked)
        ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) & ~FD_CLOEXEC);
    return fail("cannot run " + program.string() + ": " + std::strerror(code));
}

std::vector<std::string> ownArguments()
{
    std::vector<std::string> words;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string word;
    bool first = true;
    while (std::getline(in, word, '\0')) {
        if (!first)
            words.push_back(word);
        first = false;
    }
    return words;
}

}  // namespace platform
