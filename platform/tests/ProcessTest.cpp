#include "platform/Process.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/tests/TempFolder.h"

namespace fs = std::filesystem;
using platform::test::readFile;
using platform::test::TempFolder;
using platform::test::writeFile;

extern char** environ;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The fake program copied under `name` into `folder`.
fs::path copyFake(const fs::path& folder, const std::string& name)
{
    fs::create_directories(folder);
    const fs::path target = folder / name;
    fs::copy_file(FAKE_PROGRAM_PATH, target, fs::copy_options::overwrite_existing);
    return target;
}

bool containsPid(const std::vector<platform::ProcessEntry>& entries, platform::ProcessId pid)
{
    return std::any_of(entries.begin(), entries.end(), [pid](const auto& e) { return e.pid == pid; });
}

constexpr uint32_t kBound = 20000;  // bound of every wait for a fake program

// A program name of this test run's own ("stem-<pid>.exe"): tests that run side by side
// look up programs by name and must not find each other's.
std::string ownName(const std::string& stem)
{
    return stem + "-" + std::to_string(::getpid()) + ".exe";
}

// The fake program's log, read through a pipe the program inherits: it writes its last
// line, "end", once it runs, so that a test can wait until the started process runs the
// new program (posix_spawn may return while the child is still being replaced).
class ProgramLog {
public:
    ProgramLog()
    {
        int ends[2] = {-1, -1};
        if (::pipe(ends) == 0) {
            m_read = ends[0];
            m_write = ends[1];
            ::fcntl(m_read, F_SETFD, FD_CLOEXEC);
        }
        m_env.emplace("FAKE_PROGRAM_LOG", "/dev/fd/" + std::to_string(m_write));
    }
    ~ProgramLog()
    {
        closeWriteEnd();
        if (m_read >= 0)
            ::close(m_read);
    }
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    // Once the program was started: no later child gets the pipe.
    void closeWriteEnd()
    {
        if (m_write >= 0)
            ::close(m_write);
        m_write = -1;
    }
    // The log so far once it holds "end", empty when the program did not get there in time.
    std::string waitForEnd()
    {
        closeWriteEnd();
        std::string text;
        for (;;) {
            if (text.size() >= 4 && text.compare(text.size() - 4, 4, "end\n") == 0)
                return text;
            pollfd ready{m_read, POLLIN, 0};
            char buffer[512];
            const ssize_t got = ::poll(&ready, 1, static_cast<int>(kBound)) == 1 ? ::read(m_read, buffer, sizeof buffer) : 0;
            if (got <= 0)
                return {};
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    int m_read = -1;
    int m_write = -1;
    std::optional<ScopedEnv> m_env;
};

// Ends a fake program that a failed check left running, so that it does not hold the
// test's output open.
struct Reaper {
    platform::ProcessId pid = 0;
    ~Reaper()
    {
        if (pid > 0 && platform::isRunning(pid)) {
            platform::terminateProcess(pid, true);
            platform::waitForExit(pid, kBound);
        }
    }
};

}  // namespace

// Arguments travel as given (blanks, shell characters) and the folder is the one asked for.
TEST(Process, StartsWithArgumentVectorAndWorkingFolder)
{
    TempFolder temp;
    const fs::path program = copyFake(temp.path() / "Game Folder", "apexline.exe");
    const fs::path work = temp.path() / "work dir";
    fs::create_directories(work);
    const fs::path log = temp.path() / "log.txt";
    ScopedEnv logEnv("FAKE_PROGRAM_LOG", log.string());
    ScopedEnv exitEnv("FAKE_PROGRAM_EXIT", "7");

    std::string error;
    const auto pid = platform::startProgram(program, {"load:a b", "; touch x", "$HOME", ""}, work, &error);
    ASSERT_TRUE(pid) << error;
    EXPECT_EQ(platform::waitForExit(*pid, kBound), 7);
    EXPECT_FALSE(platform::isRunning(*pid));
    EXPECT_EQ(platform::waitForExit(*pid, 0), 7);  // the kept status
    EXPECT_EQ(readFile(log), "cwd=" + work.string() + "\narg0=" + program.string() +
                                 "\narg1=load:a b\narg2=; touch x\narg3=$HOME\narg4=\nend\n");
    EXPECT_FALSE(fs::exists(work / "x"));
}

// Replacing the running program keeps the process: the child's own id ends with the
// replacement's exit code, having run in the folder and with the arguments given.
TEST(Process, ReplaceProgramKeepsTheProcessId)
{
    TempFolder temp;
    const fs::path program = copyFake(temp.path() / "Install", "raceden");
    const fs::path work = temp.path() / "Install";
    const fs::path log = temp.path() / "log.txt";
    ScopedEnv logEnv("FAKE_PROGRAM_LOG", log.string());
    ScopedEnv exitEnv("FAKE_PROGRAM_EXIT", "9");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::replaceProgram(program, {"--demo", "two words"}, work);
        ::_exit(3);  // only when the replacement failed
    }
    EXPECT_EQ(platform::waitForExit(child, kBound), 9);
    EXPECT_EQ(readFile(log), "cwd=" + work.string() + "\narg0=" + program.string() +
                                 "\narg1=--demo\narg2=two words\nend\n");

    std::string error;
    EXPECT_FALSE(platform::replaceProgram(temp.path() / "missing", {}, work, &error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(platform::replaceProgram(program, {}, temp.path() / "no folder", &error));
    EXPECT_NE(error.find("no folder"), std::string::npos);
    EXPECT_TRUE(fs::exists(fs::current_path()));
}

TEST(Process, OwnArgumentsFollowTheProgramName)
{
    const std::vector<std::string> words = platform::ownArguments();
    EXPECT_EQ(words.size(), static_cast<std::size_t>(::testing::internal::GetArgvs().size() - 1));
}

// A program that keeps running: found by name in any case and among the children, a zero
// wait times out, ending it makes its end descriptor readable and is seen by wait,
// isRunning and the snapshot; it stays a child until it was waited for.
TEST(Process, RunningProgramIsFoundByNameUntilItEnds)
{
    TempFolder temp;
    const std::string name = ownName("apexline");
    const fs::path program = copyFake(temp.path(), name);
    ScopedEnv stay("FAKE_PROGRAM_STAY", "1");
    ProgramLog log;

    const auto pid = platform::startProgram(program, {}, {});
    ASSERT_TRUE(pid);
    const Reaper reaper{*pid};
    ASSERT_NE(log.waitForEnd(), "");
    EXPECT_TRUE(platform::isRunning(*pid));
    EXPECT_FALSE(platform::waitForExit(*pid, 0));
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const auto found = platform::findProcessesByName(upper);
    ASSERT_TRUE(containsPid(found, *pid));
    for (const auto& entry : found) {
        if (entry.pid == *pid) {
            EXPECT_EQ(entry.path, program);
        }
    }
    EXPECT_FALSE(containsPid(platform::findProcessesByName(name.substr(0, name.size() - 4)), *pid));
    const auto isChild = [&] {
        const std::vector<platform::ProcessId> children = platform::childProcesses();
        return std::find(children.begin(), children.end(), *pid) != children.end();
    };
    EXPECT_TRUE(isChild());
    const int ended = platform::processEndDescriptor(*pid);
    ASSERT_GE(ended, 0);
    pollfd end{ended, POLLIN, 0};
    EXPECT_EQ(::poll(&end, 1, 0), 0);

    ASSERT_TRUE(platform::terminateProcess(*pid));
    EXPECT_EQ(::poll(&end, 1, static_cast<int>(kBound)), 1);
    ::close(ended);
    EXPECT_TRUE(isChild());  // ended, not yet waited for
    EXPECT_EQ(platform::waitForExit(*pid, kBound), 128 + SIGTERM);
    EXPECT_FALSE(isChild());
    EXPECT_EQ(platform::processEndDescriptor(*pid), -1);
    EXPECT_FALSE(platform::isRunning(*pid));
    EXPECT_FALSE(containsPid(platform::findProcessesByName(name), *pid));
}

// A process whose first argument is a Windows path to an ".exe" (a game under Wine) is
// listed under that file name.
TEST(Process, SnapshotNamesWindowsProgramsByTheirExeName)
{
    ScopedEnv stay("FAKE_PROGRAM_STAY", "1");
    ProgramLog log;
    const std::string name = ownName("ApexLine");
    std::string first = "C:\\Games\\Apex Line\\" + name;
    char* argv[] = {first.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, FAKE_PROGRAM_PATH, nullptr, nullptr, argv, environ), 0);
    const Reaper reaper{pid};
    ASSERT_NE(log.waitForEnd(), "");

    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto found = platform::findProcessesByName(lower);
    platform::terminateProcess(pid, true);
    platform::waitForExit(pid, kBound);
    ASSERT_TRUE(containsPid(found, pid));
    for (const auto& entry : found) {
        if (entry.pid == pid) {
            EXPECT_EQ(entry.name, name);
            EXPECT_EQ(entry.path.string(), first);
        }
    }
}

// A test that asks for it gets a snapshot of this process's descendants only: a program
// of the same name that another process started is passed by. The environment cannot
// narrow the snapshot.
TEST(Process, SnapshotOfOwnProcessesPassesOthersBy)
{
    TempFolder temp;
    const std::string name = ownName("ownonly");
    const fs::path program = copyFake(temp.path(), name);
    ScopedEnv stay("FAKE_PROGRAM_STAY", "1");

    // Another process's copy: started by a child that ends at once, so that it is no
    // descendant of this process.
    pid_t other = 0;
    {
        ProgramLog log;
        int ids[2];
        ASSERT_EQ(::pipe(ids), 0);
        const pid_t middle = ::fork();
        ASSERT_GE(middle, 0);
        if (middle == 0) {
            ::close(ids[0]);
            const auto started = platform::startProgram(program, {}, {});
            const pid_t id = started ? *started : 0;
            const bool told = ::write(ids[1], &id, sizeof id) == static_cast<ssize_t>(sizeof id);
            ::_exit(told ? 0 : 1);
        }
        ::close(ids[1]);
        EXPECT_EQ(::read(ids[0], &other, sizeof other), static_cast<ssize_t>(sizeof other));
        ::close(ids[0]);
        EXPECT_EQ(platform::waitForExit(middle, kBound), 0);
        ASSERT_GT(other, 0);
        ASSERT_NE(log.waitForEnd(), "");
    }
    struct Ender {
        pid_t pid;
        ~Ender() { ::kill(pid, SIGKILL); }
    } ender{other};

    ProgramLog log;
    const auto own = platform::startProgram(program, {}, {});
    ASSERT_TRUE(own);
    const Reaper reaper{*own};
    ASSERT_NE(log.waitForEnd(), "");
    EXPECT_TRUE(containsPid(platform::findProcessesByName(name), other));
    {
        ScopedEnv scope("PLATFORM_OWN_PROCESSES", "1");
        EXPECT_TRUE(containsPid(platform::findProcessesByName(name), other));
    }
    platform::listOnlyOwnProcessesForTests(true);
    const auto found = platform::findProcessesByName(name);
    platform::listOnlyOwnProcessesForTests(false);
    EXPECT_FALSE(containsPid(found, other));
    EXPECT_TRUE(containsPid(found, *own));
    EXPECT_TRUE(containsPid(platform::findProcessesByName(name), other));
}

// A file beginning with "MZ" starts through the runner, which gets its words, the
// program and then the arguments; without a runner it does not start.
TEST(Process, WindowsProgramStartsThroughTheRunner)
{
    TempFolder temp;
    const fs::path runner = copyFake(temp.path() / "bin", "runner");
    const fs::path game = temp.path() / "Game" / "Mixer.exe";
    fs::create_directories(game.parent_path());
    writeFile(game, std::string("MZ\x90\0\3\0", 6));
    const fs::path log = temp.path() / "log.txt";
    ScopedEnv logEnv("FAKE_PROGRAM_LOG", log.string());
    ScopedEnv exitEnv("FAKE_PROGRAM_EXIT", std::nullopt);

    EXPECT_TRUE(platform::isWindowsProgram(game));
    EXPECT_FALSE(platform::isWindowsProgram(runner));
    {
        ScopedEnv runnerEnv("PLATFORM_WINDOWS_RUNNER", runner.string() + "  --quiet ");
        EXPECT_EQ(platform::windowsRunner(), (std::vector<std::string>{runner.string(), "--quiet"}));
        std::string error;
        const auto pid = platform::startProgram(game, {"start"}, game.parent_path(), &error);
        ASSERT_TRUE(pid) << error;
        EXPECT_EQ(platform::waitForExit(*pid, kBound), 0);
        EXPECT_EQ(readFile(log), "cwd=" + game.parent_path().string() + "\narg0=" + runner.string() +
                                     "\narg1=--quiet\narg2=" + game.string() + "\narg3=start\nend\n");
    }
    {
        ScopedEnv runnerEnv("PLATFORM_WINDOWS_RUNNER", "");
        std::string error;
        EXPECT_FALSE(platform::startProgram(game, {}, {}, &error));
        EXPECT_NE(error.find("no runner"), std::string::npos) << error;
    }
}

TEST(Process, RefusesMissingProgramOrFolder)
{
    TempFolder temp;
    const fs::path program = copyFake(temp.path(), "apexline.exe");
    std::string error;
    EXPECT_FALSE(platform::startProgram(temp.path() / "none.exe", {}, {}, &error));
    EXPECT_NE(error.find("no such program"), std::string::npos);
    EXPECT_FALSE(platform::startProgram(program, {}, temp.path() / "missing", &error));
    EXPECT_NE(error.find("no such folder"), std::string::npos);
    EXPECT_FALSE(platform::startProgram(temp.path(), {}, {}, &error));  // a folder is no program
    EXPECT_FALSE(platform::isRunning(0));
    EXPECT_FALSE(platform::waitForExit(-1, 0));
    EXPECT_FALSE(platform::waitForExit(1, 0));  // not our child
}

// Processes that end while the snapshot reads their /proc entries are skipped quietly.
TEST(Process, SnapshotSurvivesProcessesEndingMeanwhile)
{
    TempFolder temp;
    const std::string name = ownName("short");
    const fs::path program = copyFake(temp.path(), name);
    ScopedEnv noLog("FAKE_PROGRAM_LOG", std::nullopt);
    ScopedEnv noStay("FAKE_PROGRAM_STAY", std::nullopt);
    std::vector<platform::ProcessId> pids;
    for (int round = 0; round < 40; ++round) {
        if (const auto pid = platform::startProgram(program, {}, {}))
            pids.push_back(*pid);
        EXPECT_NO_THROW(platform::findProcessesByName(name));
    }
    for (platform::ProcessId pid : pids)
        EXPECT_EQ(platform::waitForExit(pid, kBound), 0);
}
