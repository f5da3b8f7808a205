// The update run against the fake updater: phases of each channel, the final status, the
// log, the updater calls in order (all on the worker), error events, the manifest, the
// byte counts and the proxy.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "PushTestSupport.h"
#include "VRXPush/PatchChannel.h"
#include "VRXPush/PushConfig.h"
#include "VRXPush/PushEngine.h"
#include "VRXPush/VRXPushExports.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;
using namespace pushtest;
using fakeupdater::Call;
using fakeupdater::Event;
using fakeupdater::Reply;

namespace {

class Phases : public PushTest {
protected:
    // Queues a package in folder "<name>" and remembers the phase its channel holds when
    // mrbTermUpdate is called for it (the phase it ended in).
    void Queue(const std::string& name, uint32_t bandwidth = 0)
    {
        PatchPackage package = Package(name, name, bandwidth);
        ASSERT_EQ(VRXPush_EnQPatch(&package), 1);
        fake.OnCall(Url(name), Call::TermUpdate, [this, name](void* context) {
            std::lock_guard guard(m_lock);
            m_endPhase[name] = static_cast<PatchChannel*>(context)->phase;
        });
    }
    int32_t EndPhase(const std::string& name)
    {
        std::lock_guard guard(m_lock);
        auto found = m_endPhase.find(name);
        return found == m_endPhase.end() ? -1 : found->second;
    }
    void Available(const std::string& name, uint64_t bytes, std::vector<Event> events = {})
    {
        Reply reply;
        reply.result = MRB_UPDATE_AVAILABLE;
        reply.bytes = bytes;
        reply.events = std::move(events);
        fake.Script(Url(name), Call::IsUpdateAvailable, {reply});
    }
    void UpdateReply(const std::string& name, Reply reply) { fake.Script(Url(name), Call::Update, {reply}); }
    std::string Stage(const std::string& name) const { return Dir(name) + "\\Stage"; }
    std::string ReadFile(const fs::path& path) const
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::mutex m_lock;
    std::map<std::string, int32_t> m_endPhase;
};

TEST_F(Phases, OneUpToDateAndOneUpdatedPackage)
{
    Queue("Old");
    Queue("New");
    Available("New", 1000);
    RunUpdates();

    EXPECT_EQ(Status(), kStatusFinished);
    EXPECT_EQ(EndPhase("Old"), kPhaseDone);
    EXPECT_EQ(EndPhase("New"), kPhaseDone);
    EXPECT_TRUE(InOrder(LogLines(), {
        "----------", "**Initializing",
        "Calling mrbInitUpdate:", " baseDir = " + Stage("Old"), " url     = " + Url("Old"),
        "Calling mrbInitUpdate:", " baseDir = " + Stage("New"),
        "----------", "**Preparing",
        "Checking if Prepare Needed for: Old", "  Verifing...",
        "Checking if Prepare Needed for: New",
        "----------", "**Checking for updates",
        "Checking4Updates for: Old", "  No update avail for: Old",
        "Checking4Updates for: New", "1000 bytes avail for pkg New",
        "  Total Download size = 1000 bytes",
        "----------", "**Updating",
        "TermUpdate for: Old",
        "Updating channel: New", "  channel downloaded: New",
        "----------", "**Installing",
        "InstallingUpdates for: New",
        "TermUpdate for: New"}));
    EXPECT_EQ(LogText().find("Setting Final update status"), std::string::npos);

    EXPECT_EQ(fake.CallNames(Url("Old")),
              (std::vector<std::string>{"InitUpdate", "RemoveProperty", "IsPrepareNeeded", "VerifyEx",
                                        "IsUpdateAvailable", "TermUpdate"}));
    EXPECT_EQ(fake.CallNames(Url("New")),
              (std::vector<std::string>{"InitUpdate", "RemoveProperty", "IsPrepareNeeded", "VerifyEx",
                                        "IsUpdateAvailable", "Update", "TermUpdate"}));
    EXPECT_EQ(installer.Entries(),
              (std::vector<std::string>{"PrepareStage Old", "PrepareStage New", "SetLocations Old",
                                        "SetLocations Old", "SetLocations New", "SetLocations New",
                                        "Install New"}));

    // Every updater call and every installer call ran on one thread: the worker.
    const std::vector<fakeupdater::CallRecord> calls = fake.Calls();
    ASSERT_FALSE(calls.empty());
    const std::thread::id worker = calls.front().thread;
    EXPECT_NE(worker, std::this_thread::get_id());
    for (const auto& call : calls)
        EXPECT_EQ(call.thread, worker) << fakeupdater::CallName(call.call);
    for (const auto& thread : installer.Threads())
        EXPECT_EQ(thread, worker);
    EXPECT_EQ(fake.OpenHandles(), 0);

    // The init block as the updater sees it.
    const fakeupdater::CallRecord& init = calls.front();
    EXPECT_EQ(init.arguments, (std::vector<std::string>{Stage("Old"), "VRXPush.DLL", "32", "0", "0",
                                                        "callback", "callback"}));
    for (const auto& call : calls) {
        if (call.call == Call::VerifyEx) {
            EXPECT_EQ(call.arguments, (std::vector<std::string>{"3"}));
        }
        if (call.call == Call::Update) {
            EXPECT_EQ(call.arguments, (std::vector<std::string>{"0", "0"}));
        }
    }
}

TEST_F(Phases, WithoutUpdatesNeitherUpdatingNorInstallingIsEntered)
{
    Queue("A");
    Queue("B");
    RunUpdates();
    EXPECT_EQ(Status(), kStatusFinished);
    EXPECT_TRUE(InOrder(LogLines(), {"**Checking for updates", "**No Updates available, terminating updates",
                                     "TermUpdate for: A", "TermUpdate for: B"}));
    EXPECT_EQ(LogText().find("**Updating"), std::string::npos);
    EXPECT_EQ(LogText().find("**Installing"), std::string::npos);
}

TEST_F(Phases, ErrorEventsSetTheirPhaseAndTheFinalStatus)
{
    const struct {
        uint16_t code;
        int32_t phase;
    } cases[] = {{1000, 8}, {1001, 8}, {1002, 8}, {1004, 9}, {1007, 9}, {1010, 10},
                 {1006, 7}, {1011, 7}, {1016, 7}, {1019, 7}, {1022, 7}, {1048, 7}, {1003, 6}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.code);
        PushEngine::DestroyInstance();
        fake.Reset();
        Queue("P");
        Available("P", 10, {Event{test.code, std::string("file.bin")}});
        RunUpdates();
        EXPECT_EQ(EndPhase("P"), test.phase);
        EXPECT_EQ(Status(), test.phase);
        uint32_t words[4] = {};
        VRXPush_GetStatus(words);
        EXPECT_EQ(words[2], test.code);
        char errorLine[32];
        std::snprintf(errorLine, sizeof errorLine, "error %04d:\tfile.bin", test.code);
        EXPECT_TRUE(InOrder(LogLines(), {errorLine, "Setting Final update status to: " + std::to_string(test.phase)}));
        // A failed channel goes no further.
        EXPECT_EQ(fake.CallNames(Url("P")).back(), "TermUpdate");
        EXPECT_EQ(LogText().find("Updating channel: P"), std::string::npos);
    }
}

TEST_F(Phases, DefaultErrorLevelWritesTheStagesErrorLog)
{
    Queue("P");
    Available("P", 10);
    UpdateReply("P", Reply{0, {Event{4711, std::string("x")}}});
    RunUpdates();
    EXPECT_EQ(EndPhase("P"), kPhaseFailed);
    EXPECT_EQ(Status(), kPhaseFailed);
    EXPECT_EQ(ReadFile(Folder() / "P/Stage/Err_Log.txt"), "4711\n");
    EXPECT_TRUE(InOrder(LogLines(), {"Updating channel: P", "error 4711:\tx", "Setting default error level",
                                     "  channel downloaded: P", "Setting Final update status to: 6"}));
    EXPECT_TRUE(installer.Entries().back() != "Install P");
}

TEST_F(Phases, AFailedUpdateKeepsThePhaseItsErrorEventSet)
{
    Queue("P");
    Available("P", 10);
    UpdateReply("P", Reply{1, {Event{1004, std::string("Lib/P")}}});
    RunUpdates();
    EXPECT_EQ(EndPhase("P"), kPhaseFailedMissing);
    EXPECT_EQ(Status(), kPhaseFailedMissing);
    EXPECT_TRUE(InOrder(LogLines(), {"error 1004:\tLib/P", "Update Failed", "Setting Final update status to: 9"}));
}

TEST_F(Phases, FailuresStayWithTheirChannel)
{
    Queue("Prep");
    Queue("Fine");
    Queue("Check");
    Queue("Install");
    fake.Script(Url("Prep"), Call::IsPrepareNeeded, {Reply{1}});
    fake.Script(Url("Prep"), Call::PrepareEx, {Reply{5}});
    fake.Script(Url("Check"), Call::IsUpdateAvailable, {Reply{MRB_UPDATE_ERROR}});
    Available("Fine", 5);
    Available("Install", 5);
    installer.AnswerIncomplete("Install");
    RunUpdates();
    EXPECT_EQ(EndPhase("Prep"), kPhaseFailed);
    EXPECT_EQ(EndPhase("Fine"), kPhaseDone);
    EXPECT_EQ(EndPhase("Check"), kPhaseFailed);
    EXPECT_EQ(EndPhase("Install"), kPhaseFailedIncomplete);
    EXPECT_EQ(Status(), kPhaseFailed);  // the first failed channel in queue order
    EXPECT_TRUE(InOrder(LogLines(), {"Preparing update", "Prepare failed", "Update Error on Ch: Check",
                                     "InstallingUpdates for: Fine", "InstallingUpdates for: Install",
                                     "Setting Final update status to: 6"}));
    EXPECT_EQ(fake.CallNames(Url("Prep")),
              (std::vector<std::string>{"InitUpdate", "RemoveProperty", "IsPrepareNeeded", "PrepareEx", "TermUpdate"}));
}

TEST_F(Phases, AnUnknownAvailabilityEndsFailedNotInProgress)
{
    Queue("P");
    fake.Script(Url("P"), Call::IsUpdateAvailable, {Reply{7}});
    RunUpdates();
    EXPECT_EQ(Status(), kPhaseFailed);
    EXPECT_EQ(EndPhase("P"), kPhaseFailed);
    EXPECT_TRUE(InOrder(LogLines(), {"Unknown Update Error (7) on Ch: P", "ERR: Channel P ended in phase 2, setting it failed",
                                     "Setting Final update status to: 6"}));
}

TEST_F(Phases, InitRetriesOnceOnAFreshStage)
{
    Queue("Retry");
    Queue("Null");
    std::ofstream(Folder() / "Retry/Stage/stale.bin") << "old";
    fs::create_directories(Folder() / "Retry/Stage/sub/deeper");
    std::ofstream(Folder() / "Retry/Stage/sub/deeper/f") << "old";
    fake.Script(Url("Retry"), Call::InitUpdate, {Reply{0, {Event{4711, std::string("bad stage")}}}, Reply{1}});
    fake.Script(Url("Null"), Call::InitUpdate, {Reply{0}});
    RunUpdates();
    EXPECT_EQ(EndPhase("Retry"), kPhaseDone);
    EXPECT_EQ(Status(), kPhaseFailed);  // "Null" failed
    EXPECT_TRUE(InOrder(LogLines(), {"error 4711:\tbad stage", "Setting default error level",
                                     "ERR: MrbInitUpdate returned NULL, deleting stage and retrying mrbInitUpdate",
                                     "ERR: mrbInitUpdate returned NULL"}));
    EXPECT_FALSE(fs::exists(Folder() / "Retry/Stage/stale.bin"));
    EXPECT_FALSE(fs::exists(Folder() / "Retry/Stage/sub"));
    EXPECT_TRUE(fs::is_directory(Folder() / "Retry/Stage"));
    EXPECT_EQ(fake.CallNames(Url("Null")), (std::vector<std::string>{"InitUpdate"}));
}

TEST_F(Phases, EventsShapeTheManifest)
{
    Queue("P");
    // While preparing: a list that a new "installing" event starts over.
    fake.Script(Url("P"), Call::VerifyEx, {Reply{0, {Event{200, std::string("gone.txt")},
                                                     Event{105, std::string("Lib/P")},
                                                     Event{106, std::string("a.txt")},
                                                     Event{200, std::string("dir\\b.txt")},
                                                     Event{201, std::string("not listed")},
                                                     Event{204, std::string("c.dll")},
                                                     Event{106, std::string("two\nlines")},
                                                     Event{106, std::nullopt}}}});
    Available("P", 1);
    UpdateReply("P", Reply{0, {Event{105, std::nullopt}, Event{106, std::string("new.txt")}}});
    RunUpdates();
    EXPECT_EQ(installer.Manifest("P"), (std::vector<std::string>{"a.txt", "dir\\b.txt", "c.dll"}));
    EXPECT_EQ(ReadFile(Folder() / "P/Stage/manifest.txt"), "new.txt\n");
    EXPECT_TRUE(InOrder(LogLines(), {"create: gone.txt", "installing: Lib/P", "install: a.txt", "create: dir\\b.txt",
                                     "update: not listed", "Build: c.dll"}));
}

TEST_F(Phases, ProgressCountsBytesIn64Bits)
{
    const uint64_t mib200 = 200ull << 20;
    const uint64_t gib5 = 5ull << 30;
    const struct {
        uint64_t total;
        const char* text;
        uint32_t a, b;
    } cases[] = {
        {1000, "40%", 1000, 400},
        {mib200, "40%", static_cast<uint32_t>(mib200), 80u << 20},
        {gib5, "50%", 0xFFFFFFFFu, 0xA0000000u},   // a saturates; b is 2.5 GiB
        {gib5, "100%", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {1000, "150%", 1000, 0},   // texts that are no whole percentage are ignored
        {1000, "1000%", 1000, 0},
        {1000, "%", 1000, 0},
        {1000, "40", 1000, 0},
        {1000, "x40%", 1000, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        PushEngine::DestroyInstance();
        fake.Reset();
        Queue("P");
        Available("P", test.total);
        uint32_t a = 1, b = 1;
        int32_t status = -1;
        Reply update{0, {Event{5009, std::string("")}, Event{5011, std::string(test.text)}}};
        update.afterEvents = [&] { status = VRXPush_GetUpdateStatus(&a, &b); };
        UpdateReply("P", update);
        RunUpdates();
        EXPECT_EQ(status, kStatusUpdating);
        EXPECT_EQ(a, test.a);
        EXPECT_EQ(b, test.b);
    }
}

TEST_F(Phases, DownloadedNeverPassesTheTotal)
{
    Queue("A");
    Queue("B");
    Available("A", 1000);
    Available("B", 3000);
    const std::vector<Event> events = {Event{5009, std::string("")}, Event{5011, std::string("50%")},
                                       Event{5011, std::string("100%")}, Event{5012, std::string("")}};
    UpdateReply("A", Reply{0, events});
    UpdateReply("B", Reply{0, events});

    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::atomic<int> violations{0};
    std::thread poller([&] {
        do {
            uint32_t a = 0, b = 0;
            VRXPush_GetUpdateStatus(&a, &b);
            if (b > a)
                ++violations;
            ++polls;
            std::this_thread::yield();
        } while (!stop.load());
    });
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    auto record = [&] {
        uint32_t a = 0, b = 0;
        VRXPush_GetUpdateStatus(&a, &b);
        seen.emplace_back(a, b);
    };
    fake.OnCall(Url("B"), Call::Update, [&](void*) { record(); });
    fake.OnCall(Url("A"), Call::TermUpdate, [&](void*) { record(); });
    RunUpdates();
    stop = true;
    poller.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_GT(polls.load(), 0);
    // Before B's transfer: A's 1000 are counted once, nothing is in progress.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(4000u, 1000u));
    EXPECT_EQ(seen[1], std::make_pair(4000u, 4000u));
    EXPECT_EQ(Status(), kStatusFinished);
}

TEST_F(Phases, ProxyReachesTheUpdaterAndTheLogShowsNoCredentials)
{
    platform::Registry::instance().setString(kSystemKey, "Proxy", "http://alice:s3cret@proxy.local:3128");
    Queue("P", 100);
    Reply init{1};
    init.proxyAsk = Reply::ProxyAsk::WithRecord;
    fake.Script(Url("P"), Call::InitUpdate, {init});
    RunUpdates();
    bool found = false;
    for (const auto& call : fake.Calls()) {
        if (call.call == Call::SetProperty) {
            EXPECT_EQ(call.arguments, (std::vector<std::string>{"http.proxy", "http://alice:s3cret@proxy.local:3128"}));
            found = true;
        }
        if (call.call == Call::SetMaxReceiveRate) {
            EXPECT_EQ(call.arguments, std::vector<std::string>{"100"});
        }
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(InOrder(LogLines(), {"   --- Recved ProxyAuthority callback", "Proxy Key found = http://***@proxy.local:3128",
                                     "Setting maxBandwidth = 100"}));
    EXPECT_EQ(LogText().find("s3cret"), std::string::npos);
    EXPECT_EQ(LogText().find("alice"), std::string::npos);
}

TEST_F(Phases, ProxyMasking)
{
    EXPECT_EQ(MaskProxyCredentials("proxy:8080"), "proxy:8080");
    EXPECT_EQ(MaskProxyCredentials("bob:pw@proxy:8080"), "***@proxy:8080");
    EXPECT_EQ(MaskProxyCredentials("http://u:p@w@proxy/x@y"), "http://***@proxy/x@y");
    EXPECT_EQ(MaskProxyCredentials("http://proxy/a@b"), "http://proxy/a@b");
}

TEST_F(Phases, UnsignedPackagesAreNeverInstalled)
{
    for (uint16_t code : {uint16_t{503}, uint16_t{504}}) {
        SCOPED_TRACE(code);
        PushEngine::DestroyInstance();
        fake.Reset();
        installer.Reset();
        Queue("P");
        Available("P", 10);
        UpdateReply("P", Reply{0, {Event{code, std::string("Lib/P")}}});
        RunUpdates();
        EXPECT_EQ(EndPhase("P"), kPhaseFailed);
        EXPECT_EQ(Status(), kPhaseFailed);
        for (const std::string& entry : installer.Entries())
            EXPECT_NE(entry, "Install P");
    }
    EXPECT_TRUE(InOrder(LogLines(), {"no longer signed: Lib/P"}));
}

TEST_F(Phases, TheChannelOutlivesTermUpdate)
{
    Queue("P");
    // The updater still reports while it ends: the channel it was given must be alive.
    fake.Script(Url("P"), Call::TermUpdate, {Reply{0, {Event{110, std::nullopt}, Event{4711, std::string("late")}}}});
    Reply ask{1};
    ask.proxyAsk = Reply::ProxyAsk::WithNull;
    fake.Script(Url("P"), Call::InitUpdate, {ask});
    RunUpdates();
    EXPECT_TRUE(InOrder(LogLines(), {"   --- Recved ProxyAuthority callback with NULL auth", "TermUpdate for: P",
                                     "done", "error 4711:\tlate"}));
    EXPECT_EQ(fake.OpenHandles(), 0);
}

}  // namespace
