// The game-server host choice in a game's process, where the system library is bound by
// the lobby client library and unloaded with it: each case runs the probe program in a
// process of its own, where a hang or a crash of the unload is the failure.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/Eventually.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The probe's own waits are bounded well within this.
constexpr auto kProbeBound = 90s;

void expectProbeSucceeds(const char* mode)
{
    std::vector<std::string> arguments = {HOST_CHOICE_PROBE_PATH, mode};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t probe = 0;
    ASSERT_EQ(posix_spawn(&probe, HOST_CHOICE_PROBE_PATH, nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    const bool ended = testsupport::eventually([&] { return ::waitpid(probe, &status, WNOHANG) == probe; }, kProbeBound);
    if (!ended) {
        ::kill(probe, SIGKILL);
        ::waitpid(probe, &status, 0);
    }
    EXPECT_TRUE(ended) << "the probe hung";
    EXPECT_FALSE(WIFSIGNALED(status)) << "the probe died of signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
}

// Without an unload, the game server is asked for on the fastest of the three hosts, each
// measured through the analyzer's calls in their order.
TEST(HostChoiceInAGame, TheGameServerIsAskedForOnTheFastestHost)
{
    expectProbeSucceeds("choose");
}

// The game unloads the lobby client library without ExitCommunicate while the delivery
// thread stands between one host's measurement and the next: the unload logs the servers
// off and returns within 5 s, and the process runs on.
TEST(HostChoiceInAGame, AnUnloadBetweenTwoHostsReturnsAndTheProcessRunsOn)
{
    expectProbeSucceeds("unload");
}

}  // namespace
