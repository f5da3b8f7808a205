// The shared word of the library, seen by two processes, and the library's message box.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/BinderTestSupport.h"
#include "ClintTestSupport.h"
#include "Common/VRXLib/Src/LogStream.h"
#include "VRXClient2/LibraryMessageBox.h"
#include "platform/LibraryLoader.h"
#include "platform/SharedMemoryPage.h"
#include "platform/SystemMessageBox.h"

extern char** environ;

namespace clinttest {
namespace {

// Runs the probe program on the library; its output (the value it saw), or "" when it failed.
std::string probe(const std::vector<std::string>& arguments)
{
    // In a folder of this run's own: other runs of this test may probe at the same time.
    const bindertest::TempFolder folder;
    const std::string output = (folder.path() / "probe-output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = {SHARED_WORD_PROBE_PATH, VRXCLINT_LIBRARY_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, SHARED_WORD_PROBE_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::ifstream file(output);
    std::string value;
    file >> value;
    return value;
}

TEST(SharedWord, NumberOfProcessesIsOneWordForEveryProcess)
{
    // Every process of the user that loads the library counts itself in the word: this
    // test and its probe share a page of their own, which no other test's process moves.
    const bindertest::ScopedEnvironment scope("PLATFORM_SHARED_SCOPE", "word-test-" + std::to_string(::getpid()));
    const platform::ModuleHandle library = platform::LoadLibrary(VRXCLINT_LIBRARY_PATH);
    ASSERT_NE(library, nullptr);
    auto* word = reinterpret_cast<int32_t*>(platform::GetProcAddress(library, "NumberOfProcesses"));
    ASSERT_NE(word, nullptr);
    const int32_t saved = *word;
    const int32_t mine = 100000 + static_cast<int32_t>(::getpid() % 100000);
    *word = mine;
    EXPECT_EQ(probe({"read"}), std::to_string(mine));
    EXPECT_EQ(probe({"write", "77"}), "77");
    EXPECT_EQ(*word, 77);
    *word = saved;
    struct stat status {};
    const std::string object = "/dev/shm" + platform::sharedPageName("VRXClint.NumberOfProcesses");
    ASSERT_EQ(::stat(object.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    platform::FreeLibrary(library);
    platform::removeSharedPage(platform::sharedPageName("VRXClint.NumberOfProcesses"));
}

TEST(LibraryMessageBoxTest, GoesToTheLogTheDebuggerAndTheBox)
{
    bindertest::DebugCapture debug;
    std::string shown;
    platform::setSystemMessageBoxHook([&](std::string_view text, std::string_view caption, uint32_t) {
        shown = std::string(caption) + "|" + std::string(text);
        return platform::kBoxAnswerOk;
    });
    OpenLog("box-log.txt");
    EXPECT_EQ(LibraryMessageBox("-host 10.0.0.2", "Error During Launch"), platform::kBoxAnswerOk);
    CloseLog();
    platform::setSystemMessageBoxHook(nullptr);
    EXPECT_EQ(shown, "Error During Launch|-host 10.0.0.2");
    EXPECT_NE(debug.joined().find("Error During Launch: -host 10.0.0.2"), std::string::npos);
    std::ifstream file("box-log.txt");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("Message box \"Error During Launch\": -host 10.0.0.2"), std::string::npos);
}

}  // namespace
}  // namespace clinttest
