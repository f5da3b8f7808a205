// The analyzer library as the network-play libraries meet it: loaded through the binder
// as kind 2 and called through its table, measuring UDP echoes on loopback addresses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "VRXClient2/Binder/DLLBinder.h"
#include "tests/support/BinderTestSupport.h"
#include "platform/Registry.h"
#include "tests/peers/sockets/UdpEchoPeer.h"

namespace {

using namespace std::chrono_literals;

// The same key the library reads its probe port from; TearDown deletes it.
constexpr char kSettingsKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\VRXAnlyz";

using Call = int32_t();
using Latency = int32_t(const char*, int32_t, uint8_t*);

// Calls a no-argument slot of the table the binder filled, cast to its signature.
int32_t call(size_t slot) { return BoundAs<Call>(AnalyzeAPIFunctionTable[slot])(); }
int32_t latency(const char* host, int32_t count, uint8_t* result) {
    return BoundAs<Latency>(AnalyzeAPIFunctionTable[AnalyzeAPISlot::AnalyzeLatency])(host, count, result);
}

// Host-order copy of the 12-byte record's five fields.
struct Result {
    uint16_t sent, answered, fastest, median, slowest;
};
// memcpy reads each field without any alignment demand on the record.
Result fields(const uint8_t* record) {
    Result r{};
    std::memcpy(&r.sent, record + 0, 2);
    std::memcpy(&r.answered, record + 2, 2);
    std::memcpy(&r.fastest, record + 4, 2);
    std::memcpy(&r.median, record + 6, 2);
    std::memcpy(&r.slowest, record + 8, 2);
    return r;
}

// Three echoes at one port on 127.0.0.1 to 127.0.0.3, the analyzer bound as kind 2 and
// the port configured where it reads it.
class AnalyzeAPITest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& registry = platform::Registry::instance();
        // Points the binder at the built library under the name it looks up.
        ASSERT_TRUE(registry.setString(kDLLRegistryKey, "AnalyzeAPI", ANALYZEAPI_LIBRARY_PATH));
        bool started = false;
        // The port the system gives 127.0.0.1 is almost always free on the other two.
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            // Stops any peers from a failed attempt, so the ports they hold are freed before the
            // next try.
            for (auto& peer : m_peers) peer.stop();
            started = m_peers[0].start("127.0.0.1", 0) &&
                      m_peers[1].start("127.0.0.2", m_peers[0].port()) &&
                      m_peers[2].start("127.0.0.3", m_peers[0].port());
        }
        ASSERT_TRUE(started);
        ASSERT_TRUE(registry.setDword(kSettingsKey, "ProbePort", m_peers[0].port()));
        // The binder reports a successful load as 1.
        ASSERT_EQ(LoadDLLType(DLLTYPE_ANALYZEAPI), 1);
    }
    void TearDown() override {
        // Each close is repeated until it is refused, undoing any opens a failed test left behind.
        // The library stays loaded until this is done.
        while (call(AnalyzeAPISlot::AnalyzeProtocolClose) == 0) {}
        while (call(AnalyzeAPISlot::AnalyzeClose) == 0) {}
        UnloadDLLType(DLLTYPE_ANALYZEAPI);
        platform::Registry::instance().deleteKey(kSettingsKey);
    }

    // Sums the datagrams every peer has received so far.
    std::size_t datagramsReceived() const {
        std::size_t total = 0;
        for (const auto& peer : m_peers) total += peer.datagrams().size();
        return total;
    }

    peers::UdpEchoPeer m_peers[3];
};

// The four open and close calls each return 0 once and need nothing in between.
TEST_F(AnalyzeAPITest, BindsItsFiveNamesAndOnlyThose) {
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeInit), 0);
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeProtocolInit), 0);
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeProtocolClose), 0);
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeClose), 0);
    // Names the analyzer does not export reach the binder's stub.
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeHops), -58);
}

TEST_F(AnalyzeAPITest, MeasuresOnlyWhileTheProtocolIsOpenAndOpeningNests) {
    uint8_t record[12];
    EXPECT_EQ(latency("127.0.0.2", 1, record), -82);
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeInit), 0);
    EXPECT_EQ(latency("127.0.0.2", 1, record), -82);  // the analyzer alone is not enough
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeClose), 0);
    // One open allows only one close; the second is refused.
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeClose), -82);
    // None of the refusals above reached the network.
    EXPECT_EQ(datagramsReceived(), 0u);

    // The protocol opens without the analyzer, and twice needs two closes.
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeProtocolInit), 0);
    // Two opens raise the protocol count to 2, so after one close a measurement is still accepted.
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeProtocolInit), 0);
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeProtocolClose), 0);
    EXPECT_EQ(latency("127.0.0.2", 1, record), 0);
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeProtocolClose), 0);
    // The second close brings the count to zero, so measuring is refused again.
    EXPECT_EQ(latency("127.0.0.2", 1, record), -82);
    // A close at zero is refused and does not push the count below zero.
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeProtocolClose), -82);
}

// All of these are refused before a socket is made, so no datagram is sent.
TEST_F(AnalyzeAPITest, RefusesWhatIsNoDottedAddressAndSendsNothing) {
    ASSERT_EQ(call(AnalyzeAPISlot::AnalyzeProtocolInit), 0);
    struct Case {
        const char* host;
        int32_t count;
        bool record;
        int32_t status;
    } cases[] = {
        {nullptr, 1, true, -60},       {"", 1, true, -60},
        {"localhost", 1, true, -60},   {"10.0.0", 1, true, -60},
        {"127.1", 1, true, -60},       {"127.0.0.2 ", 1, true, -60},
        {"0x7f.0.0.2", 1, true, -60},  {"127.0.0.256", 1, true, -60},
        {"127.0.0.2", 0, true, -61},   {"127.0.0.2", -1, true, -61},
        {"127.0.0.2", 101, true, -61}, {"127.0.0.2", 1, false, -62},
    };
    for (const Case& c : cases) {
        uint8_t record[12];
        // Filled with 0xAA so that a refusal leaving the record untouched would not pass as zero.
        std::memset(record, 0xAA, sizeof record);
        EXPECT_EQ(latency(c.host, c.count, c.record ? record : nullptr), c.status)
            << (c.host ? c.host : "(null)") << " " << c.count;
    }
    // Without its port the analyzer has nowhere to send.
    platform::Registry::instance().deleteValue(kSettingsKey, "ProbePort");
    uint8_t record[12];
    // Once the value is deleted, a call that would otherwise succeed gets the missing-port status.
    EXPECT_EQ(latency("127.0.0.2", 1, record), -38);
    EXPECT_EQ(datagramsReceived(), 0u);
}

TEST_F(AnalyzeAPITest, FillsTheRecordFromEachHostsEcho) {
    // The 40 ms delay sets the lower bound on the slow host's fastest time. The 200 ms wait per
    // probe bounds its slowest.
    m_peers[0].setMode(peers::UdpEchoPeer::Mode::EchoAfterDelay, 40ms);
    m_peers[1].setMode(peers::UdpEchoPeer::Mode::Echo);
    m_peers[2].setMode(peers::UdpEchoPeer::Mode::Silent);
    ASSERT_EQ(call(AnalyzeAPISlot::AnalyzeInit), 0);
    ASSERT_EQ(call(AnalyzeAPISlot::AnalyzeProtocolInit), 0);

    uint8_t slow[12], fast[12], silent[12];
    std::memset(silent, 0xAA, sizeof silent);
    EXPECT_EQ(latency("127.0.0.1", 3, slow), 0);
    EXPECT_EQ(latency("127.0.0.2", 3, fast), 0);
    // A silent host gives the timeout status, but the record is still filled: sent 1, answered 0,
    // times 0.
    EXPECT_EQ(latency("127.0.0.3", 1, silent), -92);

    const Result s = fields(slow), f = fields(fast), n = fields(silent);
    EXPECT_EQ(s.sent, 3);
    EXPECT_EQ(s.answered, 3);
    EXPECT_GE(s.fastest, 40);
    EXPECT_LE(s.fastest, s.median);
    EXPECT_LE(s.median, s.slowest);
    EXPECT_LT(s.slowest, 200);
    EXPECT_EQ(f.sent, 3);
    EXPECT_EQ(f.answered, 3);
    EXPECT_LT(f.median, s.median);
    EXPECT_EQ(n.sent, 1);
    EXPECT_EQ(n.answered, 0);
    EXPECT_EQ(n.median, 0);
    // Bytes 10 and 11 come back zero even though the record started as 0xAA.
    EXPECT_EQ(silent[10], 0);
    EXPECT_EQ(silent[11], 0);
    // Each host got exactly its own probes.
    EXPECT_EQ(m_peers[0].datagrams().size(), 3u);
    EXPECT_EQ(m_peers[1].datagrams().size(), 3u);
    EXPECT_EQ(m_peers[2].datagrams().size(), 1u);
}

// Four threads each open, measure and close five times. Peer 1 must see 4 × 5 × 2 = 40 datagrams,
// and every open must be matched by its close.
TEST_F(AnalyzeAPITest, ThreadsOpenMeasureAndCloseSideBySide) {
    m_peers[1].setMode(peers::UdpEchoPeer::Mode::Echo);
    constexpr int kThreads = 4;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                uint8_t record[12];
                // The || stops at the first failure, so a failed open skips the measurement and
                // the close, and the failure is counted once.
                if (call(AnalyzeAPISlot::AnalyzeProtocolInit) != 0 ||
                    latency("127.0.0.2", 2, record) != 0 || fields(record).answered != 2 ||
                    call(AnalyzeAPISlot::AnalyzeProtocolClose) != 0)
                    ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(call(AnalyzeAPISlot::AnalyzeProtocolClose), -82);  // every open was closed
    EXPECT_EQ(m_peers[1].datagrams().size(), static_cast<std::size_t>(kThreads * 5 * 2));
}

}  // namespace
