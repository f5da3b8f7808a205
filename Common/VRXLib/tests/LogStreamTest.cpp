/*
 * Tests the log stream by writing real files: each test gets its own temporary folder, and
 * TearDown closes the process-wide log and restores the working folder. Most checks compare whole
 * file contents. Every opened log starts with the program version line, which comes from the
 * version declared below. The tests cover truncation on open, ignoring a second open, the default
 * name, text formatting, module texts, silence after close, dropped writes to unopenable files,
 * whole lines under many threads, and owner-only files that are not opened through a symbolic
 * link.
 */
#include "Common/VRXLib/Src/LogStream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Module.h"

// This is the version that programVersionLine expects at the start of every log.
PLATFORM_FILE_VERSION("7.6.5.4")

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class LogStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep concurrent runs and separate tests out of each other's
        // folders; remove_all clears what a crashed run left behind.
        m_dir = fs::temp_directory_path() / ("vrxlib-log-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Saved because NullNameOpensLogTxtInCurrentDirectory changes the working folder. The
        // folder must be restored before it is removed.
        m_previousDir = fs::current_path();
    }
    void TearDown() override
    {
        // The log is shared by the whole process, so it must be closed here or the next test's
        // OpenLog would be ignored.
        CloseLog();
        fs::current_path(m_previousDir);
        fs::remove_all(m_dir);
    }
    std::string path(const char* name) const { return (m_dir / name).string(); }

    // The line the running program's version resource gives.
    static std::string programVersionLine()
    {
        // Exactly two spaces before "File:" and none after it; the tests compare this text byte
        // for byte.
        return " Version: 7.6.5.4  File:" + platform::programPath().string();
    }

    fs::path m_dir;
    fs::path m_previousDir;
};

TEST_F(LogStreamTest, OpenWritesProgramVersionAndTruncates)
{
    {
        // Existing content proves that OpenLog truncates rather than appends.
        std::ofstream old(path("Lib_Log.txt"));
        old << "left from an earlier run\n";
    }
    OpenLog(path("Lib_Log.txt").c_str());
    EXPECT_TRUE(LogIsEnabled());
    VRXLOG(<< "Start Lib Log");
    CloseLog();
    EXPECT_FALSE(LogIsEnabled());
    EXPECT_EQ(readFile(path("Lib_Log.txt")), programVersionLine() + "\nStart Lib Log\n");
}

TEST_F(LogStreamTest, SecondOpenKeepsTheFirstFile)
{
    OpenLog(path("first.txt").c_str());
    // Ignored because a log is already open. Its line goes to first.txt, and second.txt is never
    // created.
    OpenLog(path("second.txt").c_str());
    VRXLOG(<< "one line");
    CloseLog();
    EXPECT_EQ(linesOf(readFile(path("first.txt"))).back(), "one line");
    EXPECT_FALSE(fs::exists(path("second.txt")));
}

TEST_F(LogStreamTest, NullNameOpensLogTxtInCurrentDirectory)
{
    fs::current_path(m_dir);
    OpenLog(nullptr);
    VRXLOG(<< "here");
    CloseLog();
    EXPECT_EQ(linesOf(readFile(m_dir / "Log.txt")).back(), "here");
}

TEST_F(LogStreamTest, LineEndsAndNumberBases)
{
    OpenLog(path("lines.txt").c_str());
    const std::string programLine = programVersionLine();
    // The std::hex set here must not carry over, since 1234 is expected in decimal. An explicit
    // "\n" or std::endl must not produce a blank line, and a null char pointer prints "(null)".
    VRXLOG(<< "Sender Thread created id(0x" << std::hex << 255 << ")\n");  // own line break
    VRXLOG(<< "Sending a BIG message: " << 1234 << " bytes");             // decimal again
    VRXLOG(<< "with endl" << std::endl);
    const char* nothing = nullptr;
    VRXLOG(<< "null text: " << nothing);
    VRXLOG(<< "bytes \xE9\xFC kept");
    CloseLog();
    EXPECT_EQ(readFile(path("lines.txt")),
              programLine + "\n"
                            "Sender Thread created id(0xff)\n"
                            "Sending a BIG message: 1234 bytes\n"
                            "with endl\n"
                            "null text: (null)\n"
                            "bytes \xE9\xFC kept\n");
}

struct ModuleCase {
    const char* name;
    const char* expected;
};

TEST_F(LogStreamTest, ModuleVersionTexts)
{
    const ModuleCase cases[] = {
        {nullptr, "File Version unknown for unnamed file\n"},
        {"", "File Version unknown for unnamed file\n"},
        {"NoSuchModule.Dll", "Can't find Module Handle for: NoSuchModule.Dll\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // Reopened for each case. Because opening truncates, the file then holds only the version
        // line and that case's text.
        OpenLog(path("module.txt").c_str());
        LogModuleVersion(c.name);
        CloseLog();
        EXPECT_EQ(readFile(path("module.txt")), programVersionLine() + "\n" + c.expected);
    }
}

TEST_F(LogStreamTest, WritesAfterCloseAreIgnored)
{
    OpenLog(path("closed.txt").c_str());
    CloseLog();
    const std::string afterClose = readFile(path("closed.txt"));
    int evaluated = 0;
    // The counter stays 0 only if the streamed expression is not evaluated while the log is
    // closed.
    auto piece = [&] { return ++evaluated; };
    VRXLOG(<< "after close " << piece());
    LogWriteLine("direct");
    LogProgramVersion();
    LogModuleVersion("NoSuchModule.Dll");
    CloseLog();  // a second close does nothing
    EXPECT_EQ(evaluated, 0);
    EXPECT_EQ(readFile(path("closed.txt")), afterClose);
}

TEST_F(LogStreamTest, UnopenableFileDropsWritesSilently)
{
    // The folder does not exist, yet the log counts as enabled. Its writes are dropped, and the
    // later OpenLog is ignored.
    OpenLog(path("missing-folder/log.txt").c_str());
    EXPECT_TRUE(LogIsEnabled());
    VRXLOG(<< "goes nowhere");
    OpenLog(path("other.txt").c_str());  // still open: ignored
    CloseLog();
    EXPECT_FALSE(fs::exists(path("missing-folder")));
    EXPECT_FALSE(fs::exists(path("other.txt")));
}

TEST_F(LogStreamTest, LinesFromManyThreadsNeverInterleave)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    OpenLog(path("threads.txt").c_str());
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int n = 0; n < kLines; ++n) {
                // Many small pieces per line, so that an unlocked writer would interleave.
                const std::string fill(static_cast<size_t>(n % 40), static_cast<char>('a' + t));
                VRXLOG(<< "T" << t << " N" << n << " " << fill << " " << std::hex << n * 7
                       << std::dec << " end" << t);
                if (n % 100 == 0) {
                    // VRXLOG takes LogLock again inside this guard, so the lock must be re-entrant
                    // or this thread would block on itself.
                    std::lock_guard keep(LogLock());  // re-entrant around a line
                    VRXLOG(<< "T" << t << " N" << n << "b " << fill << " " << std::hex << n * 7
                           << std::dec << " end" << t);
                }
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    CloseLog();

    const std::vector<std::string> lines = linesOf(readFile(path("threads.txt")));
    // One version line, 8 × 500 ordinary lines, and 5 extra "b" lines per thread (n = 0, 100, 200,
    // 300, 400): 1 + 4000 + 40 = 4041.
    ASSERT_EQ(lines.size(), 1u + kThreads * kLines + kThreads * 5);
    EXPECT_EQ(lines[0], programVersionLine());
    const std::regex shape(R"(T([0-7]) N(\d+)(b?) ([a-h]*) ([0-9a-f]+) end([0-7]))");
    std::set<std::string> seen;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << "line " << i << ": " << lines[i];
        const int t = std::stoi(m[1]);
        const int n = std::stoi(m[2]);
        EXPECT_EQ(std::stoi(m[6]), t) << lines[i];
        EXPECT_EQ(m[4].str(), std::string(static_cast<size_t>(n % 40), static_cast<char>('a' + t)));
        EXPECT_EQ(std::stoi(m[5], nullptr, 16), n * 7) << lines[i];
        // A key such as "3/200b" must appear once; a duplicated line fails here.
        EXPECT_TRUE(seen.insert(m[1].str() + "/" + m[2].str() + m[3].str()).second) << lines[i];
    }
}

}  // namespace

namespace {

// The log is owner-only and never follows a link planted at its name.
TEST_F(LogStreamTest, OpensOwnerOnlyAndNotThroughASymbolicLink)
{
    {
        std::ofstream target(path("target.txt"));
        target << "keep";
    }
    fs::create_symlink(path("target.txt"), path("link.txt"));
    OpenLog(path("link.txt").c_str());
    // Opening through the link leaves the log enabled but sends nothing to target.txt.
    EXPECT_TRUE(LogIsEnabled());  // open, with its writes dropped
    VRXLOG(<< "secret");
    CloseLog();
    EXPECT_EQ(readFile(path("target.txt")), "keep");

    {
        std::ofstream open(path("open.txt"));
    }
    // The file is made readable and writable by all first, so the check below shows that OpenLog
    // removes the group and other permissions from an existing file.
    fs::permissions(path("open.txt"), fs::perms::all);
    OpenLog(path("open.txt").c_str());
    VRXLOG(<< "line");
    CloseLog();
    const auto perms = fs::status(path("open.txt")).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    EXPECT_EQ(linesOf(readFile(path("open.txt"))).back(), "line");
}

}  // namespace
