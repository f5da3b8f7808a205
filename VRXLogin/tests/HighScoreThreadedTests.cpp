// Generic high scores against the login test server: the argument checks that start no
// worker, what each worker sends and reports through its callback, callbacks that come
// once on the worker's thread with the worker's own copy, workers that leave no record
// behind, and a worker that outlives the game's unload of the library.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/VRXLib/Src/Threads.h"
#include "LoginExchangeSupport.h"
#include "VRXLogin/LoginServer.h"
#include "VRXLogin/VRXLoginExports.h"
#include "platform/Thread.h"

namespace {

using namespace std::chrono_literals;
using logintest::Bytes;
using logintest::Golden;
using logintest::reply;
using peers::LoginAction;

// The upper bound on every wait in this file. A worker that hangs fails its test after twenty
// seconds instead of blocking the whole run.
constexpr auto kBound = 20s;

// What the completion callbacks reported, in the order they came.
class Reports {
public:
    // One callback's observations, copied out so they can still be read after the callback has
    // returned.
    struct Report {
        int32_t status = 0;
        bool hadRecord = false;
        HighScoreRecord record{};
        std::thread::id thread;
        std::string threadName;  // as the system keeps it
    };

    // Runs on whichever thread makes the callback. It copies *record when there is one, so the
    // test later sees the values as they were during the callback.
    void add(int32_t status, const HighScoreRecord* record)
    {
        Report report;
        report.status = status;
        report.hadRecord = record != nullptr;
        if (record) report.record = *record;
        report.thread = std::this_thread::get_id();
        // On Linux a thread name holds at most sixteen bytes including the terminator. That is why
        // the expected names are cut to fifteen characters, as in "PutGenericHighS".
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        report.threadName = name;
        // Notified under the lock: a waiter that sees the report may destroy this at once.
        std::lock_guard guard(m_lock);
        m_reports.push_back(report);
        m_changed.notify_all();
    }
    // Returns false if the bound passes with fewer than count reports. The predicate also counts
    // reports that were added before the wait began.
    bool waitFor(size_t count)
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, kBound, [&] { return m_reports.size() >= count; });
    }
    std::vector<Report> all()
    {
        std::lock_guard guard(m_lock);
        return m_reports;
    }
    // The only report; fails the test unless exactly one came.
    Report only()
    {
        EXPECT_TRUE(waitFor(1));
        const auto reports = all();
        EXPECT_EQ(reports.size(), 1u);
        // Returns a blank Report when none came, so callers can read its fields after the failed
        // expectation instead of indexing an empty vector.
        return reports.empty() ? Report{} : reports.front();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

// These are the callbacks handed to the library. context is the Reports the test passed with them;
// onDeleted has no record and passes null.
void onRecord(int32_t status, HighScoreRecord* record, void* context)
{
    static_cast<Reports*>(context)->add(status, record);
}

void onDeleted(int32_t status, void* context) { static_cast<Reports*>(context)->add(status, nullptr); }

// Waits until every worker has left the thread list.
bool workersGone()
{
    // ThreadListCount counts the library's worker records. Polling it until it reaches zero shows
    // that each worker removed its own entry, not only that its callback ran.
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (ThreadListCount() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return ThreadListCount() == 0;
}

// Worked example: scoreRecord(2, 0, 0) counts only the integer ids 0x100 and 0x101 with the values
// 0x01020304 and 0x01020305. Every other filled slot must stay off the wire.
HighScoreRecord scoreRecord(uint16_t integers, uint16_t floats, uint16_t strings)
{
    HighScoreRecord record{};
    std::strcpy(record.serverName, "Track One");
    record.keyNumber = 3;
    record.gameUserId = 55;
    record.integerCount = integers;
    record.floatCount = floats;
    record.stringCount = strings;
    // Every slot holds something, so that a field sent or filled beyond its count shows.
    for (int i = 0; i < kHighScoreIntegerFields; ++i) {
        record.integerIds[i] = static_cast<uint16_t>(0x100 + i);
        record.integerValues[i] = 0x01020304u + static_cast<uint32_t>(i);
    }
    for (int i = 0; i < kHighScoreFloatFields; ++i) {
        record.floatIds[i] = static_cast<uint16_t>(0x200 + i);
        record.floatValues[i] = 1.5f + static_cast<float>(i);
    }
    for (int i = 0; i < kHighScoreStringFields; ++i) {
        record.stringIds[i] = static_cast<uint16_t>(0x300 + i);
        // Each string is kHighScoreStringSize - 1 copies of one letter ('a' in slot 0, 'b' in slot
        // 1, and so on). The last byte stays zero from record{} and acts as the terminator.
        std::memset(record.stringValues[i], 'a' + i, kHighScoreStringSize - 1);
    }
    return record;
}

class HighScores : public logintest::LoginExchangeTest {
protected:
    void TearDown() override
    {
        // This check runs before the base teardown stops the peer and detaches the library, so a
        // worker still running at the end fails this test.
        EXPECT_TRUE(workersGone());
        LoginExchangeTest::TearDown();
    }
    Bytes lastRequestBody()
    {
        const auto requests = m_peer.requests();
        // When no request arrived this yields an empty body, so the comparison with the expected
        // bytes fails visibly.
        return requests.empty() ? Bytes{} : requests.back().body;
    }
    Reports m_reports;
};

TEST_F(HighScores, ArgumentChecksStartNoWorker)
{
    struct Case {
        uint16_t integers, floats, strings;
        int32_t expected;
    };
    // Each count above its limit is refused as parameter 1: more than 16 integers, 8 floats or 8
    // strings, and 0xFFFF too. A record with all three counts at zero gives VRX_NO_SCORES instead.
    const Case cases[] = {{17, 8, 8, VRX_PARAMETER_1_INVALID}, {16, 9, 8, VRX_PARAMETER_1_INVALID},
                          {16, 8, 9, VRX_PARAMETER_1_INVALID}, {0xFFFF, 0, 0, VRX_PARAMETER_1_INVALID},
                          {0, 0, 0, VRX_NO_SCORES}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.integers << "/" << c.floats << "/" << c.strings);
        const HighScoreRecord record = scoreRecord(c.integers, c.floats, c.strings);
        EXPECT_EQ(VRXPutGenericHighScoreData(&record, onRecord, &m_reports), c.expected);
        EXPECT_EQ(VRXGetGenericHighScoreData(&record, onRecord, &m_reports), c.expected);
    }
    EXPECT_EQ(VRXPutGenericHighScoreData(nullptr, onRecord, &m_reports), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXGetGenericHighScoreData(nullptr, onRecord, &m_reports), VRX_PARAMETER_1_INVALID);
    EXPECT_EQ(VRXDeleteGenericHighScoreData(nullptr, onDeleted, &m_reports), VRX_PARAMETER_1_INVALID);
    // Delete checks only the key fields: a zero keyNumber or a zero gameUserId is refused,
    // whatever the counts are.
    HighScoreRecord key = scoreRecord(1, 0, 0);
    key.keyNumber = 0;
    EXPECT_EQ(VRXDeleteGenericHighScoreData(&key, onDeleted, &m_reports), VRX_PARAMETER_1_INVALID);
    key.keyNumber = 3;
    key.gameUserId = 0;
    EXPECT_EQ(VRXDeleteGenericHighScoreData(&key, onDeleted, &m_reports), VRX_PARAMETER_1_INVALID);

    // Every refused call leaves no thread record, opens no connection and makes no callback.
    EXPECT_EQ(ThreadListCount(), 0);
    EXPECT_EQ(m_peer.connections(), 0);
    EXPECT_TRUE(m_reports.all().empty());
    // Only the all-zero case writes to the log, and only for put and get; every other refusal is
    // silent.
    EXPECT_EQ(m_log.text(), "  VRXPutGenericHighScoreData: no data\n  VRXGetGenericHighScoreData: no data\n");
}

TEST_F(HighScores, AWorkerThatCannotStartIsAFailureOfTheCall)
{
    // The block made for the worker is released (the sanitizer build finds a leak).
    HighScoreRecord record = scoreRecord(1, 0, 0);
    // Thread starts are refused while the three calls below run, and allowed again before the
    // checks that follow.
    platform::refuseThreadStarts(3);
    EXPECT_EQ(VRXPutGenericHighScoreData(&record, onRecord, &m_reports), VRX_ERR);
    EXPECT_EQ(VRXGetGenericHighScoreData(&record, onRecord, &m_reports), VRX_ERR);
    EXPECT_EQ(VRXDeleteGenericHighScoreData(&record, onDeleted, &m_reports), VRX_ERR);
    platform::refuseThreadStarts(0);
    // Only put logs the failed start; get and delete return VRX_ERR without writing a log line.
    EXPECT_EQ(m_log.text(), "  VRXPutGenericHighScoreData: Error creating thread\n");
    EXPECT_EQ(ThreadListCount(), 0);
    EXPECT_EQ(m_peer.connections(), 0);
    EXPECT_TRUE(m_reports.all().empty());
}

TEST_F(HighScores, PutSendsOnlyTheCountedFields)
{
    // The peer answers the put request with a 0x0601 reply, which the callback reports as VRX_OK.
    m_peer.on(0x0511, LoginAction::reply(reply(0x0601)));
    // Two integers: the short body.
    HighScoreRecord record = scoreRecord(2, 0, 0);
    ASSERT_EQ(VRXPutGenericHighScoreData(&record, onRecord, &m_reports), VRX_OK);
    // The call's own VRX_OK means only that the worker started. only() then waits for the worker's
    // single callback.
    const Reports::Report report = m_reports.only();
    EXPECT_EQ(report.status, VRX_OK);
    EXPECT_TRUE(report.hadRecord);
    EXPECT_EQ(report.threadName, "PutGenericHighS");
    Golden shortBody(240);
    // The layout: serverName at 0, keyNumber 3 at 64, gameUserId 55 at 68 and the integer count 2
    // at 72. The two ids start at 78 and their values at 144. The body stops at 240, which is
    // where string values begin in the full body.
    shortBody.text(0, "Track One").u16(64, 3).u32(68, 55).u16(72, 2);
    shortBody.u16(78, 0x100).u16(80, 0x101).u32(144, 0x01020304).u32(148, 0x01020305);
    EXPECT_EQ(lastRequestBody(), shortBody.bytes()) << logintest::hex(lastRequestBody());
    EXPECT_EQ(m_log.text(), "  VRXPutGenericHighScoreData: userID=55 ServerName=Track One\n"
                            "  VRXPutGenericHighScoreData: Successfully completed\n");

    // One float and one string: the full body, the string cut to 127 characters.
    Reports second;
    record = scoreRecord(0, 1, 1);
    std::memset(record.stringValues[0], 's', kHighScoreStringSize);  // no terminator
    m_peer.on(0x0511, LoginAction::reply(reply(0x0602)));
    m_log.mark();
    // A fresh Reports object lets only() see this call's callback alone. The log was marked, so
    // its check covers only this call.
    ASSERT_EQ(VRXPutGenericHighScoreData(&record, onRecord, &second), VRX_OK);
    // 0x0602 is not the success reply here. The call still returns VRX_OK, but the callback gets
    // VRX_ERR and the log names the reply id.
    EXPECT_EQ(second.only().status, VRX_ERR);
    Golden fullBody(2288);
    fullBody.text(0, "Track One").u16(64, 3).u32(68, 55).u16(74, 1).u16(76, 1);
    // 0x3FC00000 is the bit pattern of 1.5f, scoreRecord's floatValues[0]. The unterminated 's'
    // string goes out as 127 bytes, with the 128th left zero.
    fullBody.u16(110, 0x200).u16(126, 0x300).u32(208, 0x3FC00000).fill(240, 127, 's');
    EXPECT_EQ(lastRequestBody(), fullBody.bytes()) << logintest::hex(lastRequestBody());
    EXPECT_NE(m_log.text().find("  VRXPutGenericHighScoreData: recved ERR msgId: 0x602\n"), std::string::npos)
        << m_log.text();
}

TEST_F(HighScores, GetFillsOnlyTheCountedValues)
{
    // The reply holds more than was asked for; only the counted values are taken.
    Golden values(2288);
    // Sixteen integer values from offset 144, four bytes apart: 1000 at 144, 1001 at 148, and so
    // on.
    for (int i = 0; i < 16; ++i) values.u32(144 + 4 * i, 1000u + static_cast<uint32_t>(i));
    values.u32(208, 0x40490FDB);                    // 3.14159274f
    values.fill(240, 128, 'x');                     // not terminated in its field
    // Offset 368 is 128 bytes after the first string at 240, so this text sits in the second
    // string slot.
    values.text(368, "second string, not asked for");
    m_peer.on(0x0510, LoginAction::reply(reply(0x060B, values)));

    const HighScoreRecord record = scoreRecord(2, 1, 1);
    ASSERT_EQ(VRXGetGenericHighScoreData(&record, onRecord, &m_reports), VRX_OK);
    const Reports::Report report = m_reports.only();
    ASSERT_EQ(report.status, VRX_OK);
    const HighScoreRecord& filled = report.record;
    EXPECT_EQ(filled.integerValues[0], 1000u);
    EXPECT_EQ(filled.integerValues[1], 1001u);
    // With integerCount 2, slot 2 keeps scoreRecord's own value instead of the reply's 1002.
    EXPECT_EQ(filled.integerValues[2], record.integerValues[2]);
    EXPECT_EQ(filled.floatValues[0], 3.14159274f);
    EXPECT_EQ(filled.floatValues[1], record.floatValues[1]);
    // The 128 unterminated 'x' bytes arrive in the record as 127 of them plus a terminator.
    EXPECT_EQ(std::string(filled.stringValues[0]), std::string(127, 'x'));
    EXPECT_EQ(std::memcmp(filled.stringValues[1], record.stringValues[1], kHighScoreStringSize), 0);

    // The request asks for the counted ids and carries no values.
    Golden asked(2288);
    asked.text(0, "Track One").u16(64, 3).u32(68, 55).u16(72, 2).u16(74, 1).u16(76, 1);
    asked.u16(78, 0x100).u16(80, 0x101).u16(110, 0x200).u16(126, 0x300);
    EXPECT_EQ(lastRequestBody(), asked.bytes()) << logintest::hex(lastRequestBody());
    // A successful get writes nothing to the log.
    EXPECT_EQ(m_log.text(), "");
}

TEST_F(HighScores, GetReportsNoScoresAndShortReplies)
{
    const HighScoreRecord record = scoreRecord(2, 0, 0);
    m_peer.on(0x0510, LoginAction::reply(reply(0x0602)));
    ASSERT_EQ(VRXGetGenericHighScoreData(&record, onRecord, &m_reports), VRX_OK);
    // For get, a 0x0602 reply means no scores, whereas for put it is reported as an error.
    EXPECT_EQ(m_reports.only().status, VRX_NO_SCORES);
    EXPECT_EQ(m_log.text(), "  VRXGetGenericHighScoreData: returning VRX_NO_SCORES, msg_id:602\n");

    // A 0x060B that ends before the second integer value, and a header that lies.
    const Bytes replies[] = {reply(0x060B, Golden(150).bytes()),
                             peers::joined({Bytes{0x06, 0x0B, 0x01, 0x00}, Golden(20).bytes()})};
    // The first body is 150 bytes: the first integer value fills 144 to 147, but the second would
    // need bytes up to 151. The second header gives id 0x060B and a total of 0x0100, that is 256
    // bytes, yet only 20 follow.
    for (const Bytes& bytes : replies) {
        Reports reports;
        // closeAfter sends these bytes and then closes the connection, so the library gets no more
        // data.
        m_peer.on(0x0510, LoginAction::closeAfter(bytes, bytes.size()));
        ASSERT_EQ(VRXGetGenericHighScoreData(&record, onRecord, &reports), VRX_OK);
        const Reports::Report report = reports.only();
        EXPECT_EQ(report.status, VRX_SHORT_READ);
        // A short reply fills nothing, so the first value keeps the record's own.
        EXPECT_EQ(report.record.integerValues[0], record.integerValues[0]);
    }
}

TEST_F(HighScores, DeleteSendsTheKeyOnly)
{
    HighScoreRecord record = scoreRecord(2, 0, 0);
    // The name fills all 64 bytes with 'n' and has no terminator.
    std::memset(record.serverName, 'n', sizeof record.serverName);  // no terminator
    m_peer.on(0x0514, LoginAction::reply(reply(0x060D)));
    ASSERT_EQ(VRXDeleteGenericHighScoreData(&record, onDeleted, &m_reports), VRX_OK);
    const Reports::Report report = m_reports.only();
    EXPECT_EQ(report.status, VRX_OK);
    EXPECT_FALSE(report.hadRecord);
    EXPECT_EQ(report.threadName, "DeleteGenericHi");
    // The request carries the key only: 63 'n' plus a terminator, keyNumber 3 at 64 and gameUserId
    // 55 at 68. That makes 72 bytes, with no counts or fields.
    EXPECT_EQ(lastRequestBody(), Golden(72).fill(0, 63, 'n').u16(64, 3).u32(68, 55).bytes())
        << logintest::hex(lastRequestBody());
    EXPECT_EQ(m_log.text(), "VRXDeleteGenericHighScoreData: GameUserId=55 ServerName=" + std::string(64, 'n') + "\n");

    Reports refused;
    // A 0x0207 reply to a delete counts as a refusal: the callback gets VRX_ERR and the log shows
    // the id.
    m_peer.on(0x0514, LoginAction::reply(reply(0x0207)));
    m_log.mark();
    ASSERT_EQ(VRXDeleteGenericHighScoreData(&record, onDeleted, &refused), VRX_OK);
    EXPECT_EQ(refused.only().status, VRX_ERR);
    EXPECT_NE(m_log.text().find("  VRXDeleteGenericHighScoreData: recved ERR msgId: 0x207\n"), std::string::npos)
        << m_log.text();
}

TEST_F(HighScores, NoServerReachesEveryCallbackAsConnectFailure)
{
    // No address is set, and SetUp deleted the registry key, so the library has nowhere to
    // connect.
    ForgetLoginServer();
    const HighScoreRecord record = scoreRecord(1, 0, 0);
    // Each call still starts its worker and returns VRX_OK; the connect failure reaches only the
    // callbacks.
    ASSERT_EQ(VRXPutGenericHighScoreData(&record, onRecord, &m_reports), VRX_OK);
    ASSERT_EQ(VRXGetGenericHighScoreData(&record, onRecord, &m_reports), VRX_OK);
    ASSERT_EQ(VRXDeleteGenericHighScoreData(&record, onDeleted, &m_reports), VRX_OK);
    ASSERT_TRUE(m_reports.waitFor(3));
    ASSERT_TRUE(workersGone());
    for (const Reports::Report& report : m_reports.all()) EXPECT_EQ(report.status, VRX_CONNECT_SOCKET_FAILED);
    EXPECT_EQ(m_reports.all().size(), 3u);
    EXPECT_EQ(m_peer.connections(), 0);
}

TEST_F(HighScores, WorkerKeepsItsOwnCopyAndCallsBackOnceOnItsThread)
{
    // held keeps the reply back until release(), so the test can overwrite the game's record while
    // the worker is in the middle of its exchange.
    m_peer.on(0x0510, LoginAction::held(reply(0x060B, Golden(240).u32(144, 77).bytes())));
    HighScoreRecord record = scoreRecord(1, 0, 0);
    const HighScoreRecord original = record;
    ASSERT_EQ(VRXGetGenericHighScoreData(&record, onRecord, &m_reports), VRX_OK);
    // The game reuses its record at once; the worker must not see it.
    std::memset(&record, 0xEE, sizeof record);
    // Once the request has reached the peer and no callback has come, the worker is blocked
    // waiting for its reply.
    ASSERT_TRUE(m_peer.waitForHeld(1, kBound));
    EXPECT_TRUE(m_reports.all().empty());
    m_peer.release();

    ASSERT_TRUE(m_reports.waitFor(1));
    ASSERT_TRUE(workersGone());
    const auto reports = m_reports.all();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, VRX_OK);
    // The callback runs on the worker's thread, not on the caller's.
    EXPECT_NE(reports[0].thread, std::this_thread::get_id());
    EXPECT_EQ(reports[0].threadName, "GetGenericHighS");
    HighScoreRecord expected = original;
    expected.integerValues[0] = 77;
    // The whole record must match the original plus the one filled value. Any byte of the 0xEE
    // overwrite would break this match.
    EXPECT_EQ(std::memcmp(&reports[0].record, &expected, sizeof expected), 0);
    EXPECT_EQ(lastRequestBody(), Golden(240).text(0, "Track One").u16(64, 3).u32(68, 55).u16(72, 1).u16(78, 0x100).bytes());
}

TEST_F(HighScores, EightPutsAtOnceGiveEightCallbacks)
{
    // Because the replies are held, no exchange can end before all eight requests have arrived.
    m_peer.on(0x0511, LoginAction::held(reply(0x0601)));
    HighScoreRecord record = scoreRecord(1, 0, 0);
    for (uint32_t user = 1; user <= 8; ++user) {
        record.gameUserId = user;
        ASSERT_EQ(VRXPutGenericHighScoreData(&record, onRecord, &m_reports), VRX_OK);
    }
    ASSERT_TRUE(m_peer.waitForHeld(8, kBound));  // all eight exchanges run side by side
    m_peer.release();
    ASSERT_TRUE(m_reports.waitFor(8));
    ASSERT_TRUE(workersGone());
    // Callbacks may come in any order, so the ids are sorted before comparing. Getting exactly one
    // of each id shows that each worker kept its own gameUserId.
    std::vector<uint32_t> users;
    for (const Reports::Report& report : m_reports.all()) {
        EXPECT_EQ(report.status, VRX_OK);
        users.push_back(report.record.gameUserId);
    }
    std::sort(users.begin(), users.end());
    EXPECT_EQ(users, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Each worker opened its own connection.
    EXPECT_EQ(m_peer.connections(), 8);
}

TEST_F(HighScores, EndedWorkersLeaveNoRecordsAndANullCallbackIsNeverCalled)
{
    m_peer.on(0x0514, LoginAction::reply(reply(0x060D)));
    const HighScoreRecord record = scoreRecord(1, 0, 0);
    // Each delete is waited for before the next one starts. A thread record left behind by any
    // worker would still show in ThreadListCount at the end.
    for (size_t i = 1; i <= 100; ++i) {
        ASSERT_EQ(VRXDeleteGenericHighScoreData(&record, onDeleted, &m_reports), VRX_OK);
        ASSERT_TRUE(m_reports.waitFor(i));
    }
    ASSERT_TRUE(workersGone());
    EXPECT_EQ(m_reports.all().size(), 100u);

    m_peer.on(0x0511, LoginAction::reply(reply(0x0601)));
    // With a null callback and context the call still succeeds, and the worker still sends its
    // request.
    ASSERT_EQ(VRXPutGenericHighScoreData(&record, nullptr, nullptr), VRX_OK);
    ASSERT_EQ(VRXDeleteGenericHighScoreData(&record, nullptr, nullptr), VRX_OK);
    // That is 100 deletes plus these two. With no callback, the peer's request count is the only
    // thing left to wait on.
    ASSERT_TRUE(m_peer.waitForRequests(102, kBound));
    ASSERT_TRUE(workersGone());
}

// The built shared library, loaded and unloaded as a game does.
class HighScoreLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library writes its log into the current folder: give it one of its own.
        m_folder = logintest::testFolder() / "unload";
        std::filesystem::create_directories(m_folder);
        // The working directory is shared by the whole process, so the previous one is kept for
        // TearDown to restore.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    std::string log() const
    {
        std::ifstream in(m_folder / "VRXLogin_Log.txt", std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static bool loaded()
    {
        // RTLD_NOLOAD returns a handle only if the library is already in the process, and it adds
        // a reference. dlclose gives that reference back, so checking does not keep the library
        // loaded.
        void* handle = dlopen(VRXLOGIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    }

    std::filesystem::path m_folder, m_previous;
};

TEST_F(HighScoreLibrary, WorkerFinishesAndCallsBackAfterTheGameUnloadsTheLibrary)
{
    using SetServer = void (*)(const char*, uint16_t);
    using GetScores = int32_t (*)(const HighScoreRecord*, VRXHighScoreCallback, void*);
    // This fixture is not a LoginExchangeTest, so it runs its own peer.
    peers::LoginPeer peer;

    // Before any worker has run, an unload unloads.
    void* library = dlopen(VRXLOGIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // No worker has started yet, so this last dlclose unloads the library, which writes its
    // end-of-log line.
    ASSERT_EQ(dlclose(library), 0);
    EXPECT_FALSE(loaded());
    EXPECT_NE(log().find("End Log\n"), std::string::npos) << log();

    library = dlopen(VRXLOGIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto setServer = reinterpret_cast<SetServer>(dlsym(library, "VRXSetLoginServer"));
    const auto getScores = reinterpret_cast<GetScores>(dlsym(library, "VRXGetGenericHighScoreData"));
    ASSERT_TRUE(setServer && getScores);
    // The address is set through the export of the library just loaded by dlopen.
    setServer("127.0.0.1", peer.port());

    peer.on(0x0510, LoginAction::held(reply(0x060B, Golden(240).u32(144, 31).bytes())));
    Reports reports;
    const HighScoreRecord record = scoreRecord(1, 0, 0);
    ASSERT_EQ(getScores(&record, onRecord, &reports), VRX_OK);
    ASSERT_TRUE(peer.waitForHeld(1, kBound));
    // dlclose still returns 0 here, yet the checks below show that the library stays loaded.
    ASSERT_EQ(dlclose(library), 0);
    // The running worker keeps the library in the process; its end comes at exit.
    EXPECT_TRUE(loaded());
    EXPECT_EQ(log().find("End Log\n"), std::string::npos) << log();

    peer.release();
    // onRecord lives in the test binary, so it can still run after the game's handle is gone. The
    // status and the value 31 show that the worker completed its exchange.
    const Reports::Report report = reports.only();
    EXPECT_EQ(report.status, VRX_OK);
    EXPECT_EQ(report.record.integerValues[0], 31u);
}

}  // namespace
