// Operations on the worker: abort, repeated runs, cancel, dequeue, unknown codes, posts
// from several threads, packages queued during a run, and unloading during a run.
#include <chrono>
#include <future>
#include <thread>

#include "PushTestSupport.h"
#include "VRXPush/PatchChannel.h"
#include "VRXPush/PushEngine.h"
#include "VRXPush/PushQueue.h"
#include "VRXPush/VRXPushExports.h"
#include "platform/Debug.h"

using namespace pushtest;
using fakeupdater::Call;
using fakeupdater::Event;
using fakeupdater::Reply;

namespace {

constexpr uint32_t kBoundMs = 10000;

class Operations : public PushTest {
protected:
    void Queue(const std::string& name)
    {
        PatchPackage package = Package(name, name);
        ASSERT_EQ(VRXPush_EnQPatch(&package), 1);
    }
    void Available(const std::string& name)
    {
        Reply reply(MRB_UPDATE_AVAILABLE);
        reply.bytes = 1000;
        fake.Script(Url(name), Call::IsUpdateAvailable, {reply});
    }
    int Count(const std::string& line) const
    {
        int count = 0;
        for (const std::string& logged : LogLines())
            count += logged == line ? 1 : 0;
        return count;
    }
};

TEST_F(Operations, AbortStopsARunningTransferAtOnce)
{
    Queue("Big");
    Available("Big");
    fake.SendProgressUntilStopped(Url("Big"));
    ASSERT_EQ(VRXPush_StartUpdates(), 1);
    ASSERT_TRUE(fake.WaitForProgress(kBoundMs));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VRXPush_Abort(), 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(Status(), kPhaseFailed);
    EXPECT_TRUE(InOrder(LogLines(), {"Updating channel: Big", "Update Failed", "TermUpdate for: Big",
                                     "Note: Aborting all patching operations."}));
    EXPECT_EQ(fake.OpenHandles(), 0);
}

TEST_F(Operations, TwoStartsRunTwiceOneAfterTheOther)
{
    Queue("P");
    ASSERT_EQ(VRXPush_StartUpdates(), 1);
    ASSERT_EQ(VRXPush_StartUpdates(), 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Count("**Initializing"), 2);
    EXPECT_TRUE(InOrder(LogLines(), {"**Initializing", "Checking4Updates for: P", "TermUpdate for: P",
                                     "**Initializing", "**Preparing", "**Checking for updates",
                                     "**No Updates available, terminating updates"}));
    // The first run consumed the package; the second had nothing left.
    EXPECT_EQ(fake.CallNames(Url("P")).front(), "InitUpdate");
    EXPECT_EQ(Count("Calling mrbInitUpdate:"), 1);
    EXPECT_EQ(Status(), kStatusFinished);
}

TEST_F(Operations, CancelOnlyLogs)
{
    Queue("X");
    Available("X");
    EXPECT_EQ(VRXPush_Cancel("X"), 1);
    RunUpdates();
    EXPECT_TRUE(InOrder(LogLines(), {"Note: Canceling update of: X", "Updating channel: X", "InstallingUpdates for: X"}));
    EXPECT_EQ(Status(), kStatusFinished);

    // Only the first 255 characters of a long name travel.
    const std::string longName(300, 'n');
    EXPECT_EQ(VRXPush_Cancel(longName.c_str()), 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Count("Note: Canceling update of: " + std::string(255, 'n')), 1);
}

TEST_F(Operations, DeQueueOfTheOnlyPackageSetsTheAbortFlag)
{
    Queue("X");
    PushEngine* engine = PushEngine::Instance();
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->AbortRequested());
    VRXPush_DeQPatch("X");
    EXPECT_TRUE(engine->AbortRequested());
    EXPECT_EQ(LogText().find("Warning"), std::string::npos);
    RunUpdates();
    EXPECT_TRUE(fake.Calls().empty());
    EXPECT_EQ(Status(), kStatusFinished);
}

TEST_F(Operations, DeQueueAmongOthersWarnsAndRemovesOnlyThatOne)
{
    Queue("A");
    Queue("B");
    Queue("C");
    PushEngine* engine = PushEngine::Instance();
    VRXPush_DeQPatch("B");
    EXPECT_FALSE(engine->AbortRequested());
    VRXPush_DeQPatch("Z");
    EXPECT_TRUE(InOrder(LogLines(), {"Warning: DeQing (B) when other channels exist. May cause a block until current operation is complete",
                                     "Warning: Could not find Qed item: Z"}));
    RunUpdates();
    EXPECT_FALSE(fake.CallNames(Url("A")).empty());
    EXPECT_TRUE(fake.CallNames(Url("B")).empty());
    EXPECT_FALSE(fake.CallNames(Url("C")).empty());

    // Null removes every package and reports the engine finished.
    Queue("D");
    Queue("E");
    VRXPush_DeQPatch(nullptr);
    EXPECT_TRUE(engine->AbortRequested());
    EXPECT_EQ(VRXPush_GetUpdateStatus(nullptr, nullptr), kStatusFinished);
    RunUpdates();
    EXPECT_TRUE(fake.CallNames(Url("D")).empty());
    EXPECT_TRUE(fake.CallNames(Url("E")).empty());
}

TEST_F(Operations, DeQueueDuringATransferEndsItAndTheRunFinishes)
{
    Queue("X");
    Available("X");
    fake.SendProgressUntilStopped(Url("X"));
    ASSERT_EQ(VRXPush_StartUpdates(), 1);
    ASSERT_TRUE(fake.WaitForProgress(kBoundMs));
    // Returns once the transfer has stopped (the abort flag ends it) and the channel is
    // terminated; the updater ends the handle on this thread.
    auto dequeue = std::async(std::launch::async, [] { VRXPush_DeQPatch("X"); });
    ASSERT_EQ(dequeue.wait_for(std::chrono::milliseconds(kBoundMs)), std::future_status::ready);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(fake.OpenHandles(), 0);
    int terms = 0;
    for (const auto& call : fake.Calls())
        terms += call.call == Call::TermUpdate ? 1 : 0;
    EXPECT_EQ(terms, 1);
    EXPECT_EQ(Status(), kStatusFinished);
    EXPECT_EQ(LogText().find("InstallingUpdates for: X"), std::string::npos);
}

TEST_F(Operations, UnknownCodesAreReportedAsBugs)
{
    PushEngine* engine = PushEngine::Instance();
    PushOperation operation;
    operation.code = 9;
    engine->Post(operation);
    operation.code = kOperationNone;
    engine->Post(operation);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(InOrder(LogLines(), {"BUG: Invalid op code = 9"}));
    EXPECT_EQ(LogText().find("BUG: Invalid op code = 1"), std::string::npos);
    EXPECT_EQ(engine->Pending(), 0);
}

TEST_F(Operations, PostsFromSeveralThreadsRunOnceEachInOrder)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 40;
    ASSERT_NE(PushEngine::Instance(), nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int n = 0; n < kEach; ++n)
                VRXPush_Cancel(("t" + std::to_string(t) + "-" + std::to_string(n)).c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(WaitIdle());
    std::vector<int> next(kThreads, 0);
    int total = 0;
    const std::string prefix = "Note: Canceling update of: t";
    for (const std::string& line : LogLines()) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = line.substr(prefix.size());
        const int t = std::stoi(rest.substr(0, rest.find('-')));
        const int n = std::stoi(rest.substr(rest.find('-') + 1));
        EXPECT_EQ(n, next[t]) << line;
        next[t] = n + 1;
        ++total;
    }
    EXPECT_EQ(total, kThreads * kEach);
}

TEST_F(Operations, APackageQueuedDuringARunWaitsForTheNextRun)
{
    Queue("First");
    fake.OnCall(Url("First"), Call::IsPrepareNeeded, [this](void*) {
        PatchPackage package = Package("Late", "Late");
        EXPECT_EQ(VRXPush_EnQPatch(&package), 1);
    });
    RunUpdates();
    EXPECT_EQ(Status(), kStatusFinished);
    EXPECT_TRUE(fake.CallNames(Url("Late")).empty());
    fake.OnCall(Url("First"), Call::IsPrepareNeeded, nullptr);
    RunUpdates();
    EXPECT_EQ(fake.CallNames(Url("Late")),
              (std::vector<std::string>{"InitUpdate", "RemoveProperty", "IsPrepareNeeded", "VerifyEx",
                                        "IsUpdateAvailable", "TermUpdate"}));
    EXPECT_EQ(Count("Calling mrbInitUpdate:"), 2);
}

TEST_F(Operations, UnloadingDuringATransferAbortsIt)
{
    Queue("Big");
    Available("Big");
    fake.SendProgressUntilStopped(Url("Big"));
    ASSERT_EQ(VRXPush_StartUpdates(), 1);
    ASSERT_TRUE(fake.WaitForProgress(kBoundMs));
    auto unload = std::async(std::launch::async, [] { PushEngine::DestroyInstance(); });
    ASSERT_EQ(unload.wait_for(std::chrono::milliseconds(kBoundMs)), std::future_status::ready);
    EXPECT_EQ(fake.OpenHandles(), 0);
    EXPECT_TRUE(InOrder(LogLines(), {"Update Failed", "TermUpdate for: Big", "End Log"}));
}

TEST_F(Operations, PushQueuesReportTheirUnsetCompareAndVisit)
{
    std::vector<std::string> reports;
    std::mutex lock;
    platform::setDebugOutputHook([&](std::string_view text) {
        std::lock_guard guard(lock);
        reports.emplace_back(text);
    });
    cQConfig config;
    config.elementSize = 4;
    PushQueue queue(&config);
    const uint32_t value = 7;
    queue.Append(&value);
    EXPECT_EQ(queue.Find(&value), 0);
    queue.Iterate(cQ::HeadToTail);
    platform::setDebugOutputHook(nullptr);
    EXPECT_EQ(reports, (std::vector<std::string>{"Assertion failed: 0, file cQ.h, line 242\n",
                                                 "Assertion failed: 0, file cQ.h, line 247\n"}));
}

}  // namespace
