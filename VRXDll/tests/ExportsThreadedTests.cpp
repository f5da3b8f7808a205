// The exported operations against a scripted lobby server on loopback: argument checks,
// and what each call puts on the wire, read back by the server's own byte-level code.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Common/VRXLib/Src/LogStream.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXDll/Runtime.h"
#include "VRXDll/Timing.h"
#include "VRXDll/VRXDllExports.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/peers/sockets/PeerWire.h"
#include "tests/support/OwnName.h"

using namespace std::chrono_literals;
using peers::LobbyPeer;
namespace wire = peers::wire;

namespace {

// Upper bound for every wait on the peer, so a message that never arrives fails that wait instead
// of hanging the test run.
constexpr auto kBound = 10s;
// Placed in the connect block; the query and user-data checks expect it back, and the
// logged-message test expects it in its "from: 77" log line.
constexpr uint32_t kUserId = 77;

// One message as the server expects to read it.
struct Expected {
    // Only the opcode of the last entry in a list, and how often that opcode appears there, decide
    // how long sentBy waits; every entry's opcode and body are then compared with what arrived.
    uint16_t opcode;
    // The bytes after the message header, compared in hex form; an empty string means a message
    // with no body.
    std::string body;
};

// Each test starts with one server connected to the scripted peer under m_id, after the peer has
// already read one 0x100 message, so counts taken from received(0) begin after the connection
// traffic.
class ThreadedExports : public ::testing::Test {
protected:
    // A log of the test's own, when the test reads it.
    virtual const char* logName() const { return nullptr; }

    // Timing is reset and then adjusted before the library attaches, and the log is opened before
    // it too, so the attach and the connection run with them in place.
    void SetUp() override
    {
        ResetTiming();
        // Set after ResetTiming, because the reset would otherwise undo it.
        Timing().threadStop = 5000;
        if (logName())
            OpenLog(logName());  // the library's own name is then ignored
        VRXDllProcessAttach();
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // against a peer that is not listening.
        ASSERT_TRUE(m_peer.start());
        ConnectBlock block{};
        std::strcpy(block.userName, "racer");
        block.userId = kUserId;
        // The peer's port is known only after start(), which is why the connect comes after it; a
        // negative return means no server id was registered.
        m_id = VRXConnectToServer("127.0.0.1", m_peer.port(), &block, nullptr, 10);
        ASSERT_GE(m_id, 0);
        // Waits for the first 0x100 on connection 0, so no test takes its baseline while
        // connection traffic is still arriving.
        ASSERT_TRUE(m_peer.waitForMessages(0, 0x100, 1, kBound));
    }
    void TearDown() override
    {
        // The library detaches first, while the peer is still running, and timing is reset last so
        // the next test starts from the defaults.
        VRXDllProcessDetach();
        m_peer.stop();
        ResetTiming();
    }

    // Looks the id up again on each call and yields an empty pointer once the registry no longer
    // has it, which the last check of the argument test relies on.
    std::shared_ptr<cServerData> server() { return Runtime::Current()->Registry().FindServer(m_id); }

    // A channel on the control socket, as a granted (or conditional) opening leaves it.
    std::shared_ptr<cCommChannel> addChannel(uint32_t commId, int16_t granted = 1)
    {
        // Builds the channel straight into the server's table without any wire traffic, so tests
        // get channels 4, 5 and 6 without the open handshake; a granted value of 0 gives the
        // conditional grant that the -23 cases need.
        auto s = server();
        // The channel shares the server's control socket and own user id, so whatever it sends
        // reaches connection 0 of the peer, which is the connection sentBy reads.
        auto channel = cCommChannel::MakeControl(s->port, s->controlSocket, s->ownUser.userId);
        channel->record.commId = commId;
        // The query test expects this name back, and the second test checks it is still there
        // after VRXSetCommChannelData.
        std::strcpy(channel->record.channelName, "Pit Lane");
        channel->record.granted = granted;
        s->AddChannel(channel);
        return channel;
    }

    // Runs the call and returns the messages it put on the wire (waiting until the
    // last one expected has arrived); the server's own reader splits them.
    std::vector<LobbyPeer::Received> sentBy(const std::function<void()>& call, const std::vector<Expected>& expected)
    {
        // Everything at or after this index is what the call sent.
        const size_t before = m_peer.received(0).size();
        call();
        // With nothing expected there is no wait; a message that arrives late would then appear in
        // the next sentBy's result and make its count differ.
        if (!expected.empty()) {
            // Messages on one socket arrive in order, so once the last expected opcode has arrived
            // often enough, the ones before it have arrived too.
            const uint16_t last = expected.back().opcode;
            size_t lastCount = 0;
            for (const auto& e : expected)
                lastCount += e.opcode == last;
            // Only messages from before the call are counted here. For example, in "rate through
            // the server" the last opcode is 0x10D with lastCount 1; the two earlier flag cases
            // already sent two 0x10D messages, so the wait is for 3 in total.
            size_t already = 0;
            const auto all = m_peer.received(0);
            for (size_t i = 0; i < before; ++i)
                already += all[i].opcode == last;
            // EXPECT rather than ASSERT, so a missing message is reported and the caller's size
            // check then shows how many did arrive.
            EXPECT_TRUE(m_peer.waitForMessages(0, last, already + lastCount, kBound));
        }
        const auto all = m_peer.received(0);
        // A copy of the suffix from before to the end, taken after the wait.
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    // The scripted lobby server; connection 0 is where the library's control socket lands.
    LobbyPeer m_peer;
    // Stays -1 until SetUp's connect succeeds.
    int32_t m_id = -1;
};

// Writes each byte as two uppercase hex digits and a space, so "hi" becomes "68 69 "; comparing
// bodies in this form makes a gtest failure show the differing bytes. The four-byte buffer holds
// the two digits, the space and the terminator.
std::string hex(const std::string& bytes)
{
    std::string out;
    char digits[4];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", c);
        out += digits;
    }
    return out;
}

// Each case must be refused or be a no-op before anything reaches the wire; the server-list
// request sent afterwards proves none did.
TEST_F(ThreadedExports, ArgumentChecksSendNothing)
{
    addChannel(4);
    // Only one server is connected in this fixture, so this id finds none.
    const int32_t missing = m_id + 7;
    uint32_t word = 0;
    char name[32], host[64];
    UserRecord user{};
    UserRecord users[2];
    ServerDataBlock block{};
    ChannelRequest request{};
    // No channel 9 exists, so setting data with this request fails, while getting data into it
    // returns 0.
    request.commId = 9;
    int32_t count = 0, one = 1;
    // One byte more than the 1000 bytes the next test sends successfully.
    const uint8_t payload[1001] = {};
    const uint32_t ids[2] = {7, 8};
    // The 256-character name is refused as -61, while this path gets past that check and reaches
    // the server lookup and then the open, which fails because no such file is created.
    const std::string longName(256, 'f');
    const std::string justShortEnough = (std::filesystem::temp_directory_path() / std::string(200, 'n')).string();

    // Pairs a call with the return it must give; the name goes into the failure trace.
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t expected;
    };
    // The lambdas capture the locals above by reference and run in this order against the same
    // server and channel 4.
    const Case cases[] = {
        {"query: null protocol", [&] { return VRXQueryCommChannel(m_id, 4, nullptr, name, host, &word, &user); }, -62},
        {"query: null name", [&] { return VRXQueryCommChannel(m_id, 4, &word, nullptr, host, &word, &user); }, -63},
        {"query: null host", [&] { return VRXQueryCommChannel(m_id, 4, &word, name, nullptr, &word, &user); }, -64},
        {"query: null port", [&] { return VRXQueryCommChannel(m_id, 4, &word, name, host, nullptr, &user); }, -8},
        {"query: null user", [&] { return VRXQueryCommChannel(m_id, 4, &word, name, host, &word, nullptr); }, -8},
        {"query: no server", [&] { return VRXQueryCommChannel(missing, 4, &word, name, host, &word, &user); }, -6},
        {"query: no channel", [&] { return VRXQueryCommChannel(m_id, 9, &word, name, host, &word, &user); }, -7},
        {"get flags: null", [&] { return VRXGetCommChannelFlags(m_id, 4, nullptr); }, -62},
        {"get flags: no server", [&] { return VRXGetCommChannelFlags(missing, 4, &word); }, -6},
        {"get flags: no channel", [&] { return VRXGetCommChannelFlags(m_id, 9, &word); }, -7},
        {"set flags: no server", [&] { return VRXSetCommChannelFlags(missing, 4, 1); }, -6},
        {"set flags: no channel", [&] { return VRXSetCommChannelFlags(m_id, 9, 1); }, -6},
        {"get data: null", [&] { return VRXGetCommChannelData(m_id, nullptr); }, -61},
        {"get data: not filled", [&] { return VRXGetCommChannelData(m_id, &request); }, 0},
        {"set data: null", [&] { return VRXSetCommChannelData(m_id, nullptr); }, -61},
        {"set data: no channel", [&] { return VRXSetCommChannelData(m_id, &request); }, -6},
        {"set data: no server", [&] { return VRXSetCommChannelData(missing, &request); }, -6},
        {"boot from CTRL of server 0", [&] { return VRXBootUserFromChannel(0, 0, 5); }, -59},
        {"user count: no server", [&] { return VRXGetUserCount(missing); }, -6},
        {"user data: null", [&] { return VRXGetUserData(m_id, kUserId, nullptr); }, -62},
        {"user data: no server", [&] { return VRXGetUserData(missing, kUserId, &user); }, -6},
        {"user data: no user", [&] { return VRXGetUserData(m_id, 4040, &user); }, -11},
        {"users: null count", [&] { return VRXGetUsersOnServer(m_id, nullptr, users); }, -61},
        {"users: count 0", [&] { return VRXGetUsersOnServer(m_id, &count, users); }, -61},
        {"users: null array", [&] { return VRXGetUsersOnServer(m_id, &one, nullptr); }, -62},
        {"users: no server", [&] { return VRXGetUsersOnServer(missing, &one, users); }, -6},
        {"my data: null", [&] { return VRXGetMyUserData(m_id, nullptr); }, -61},
        {"my data: no server", [&] { return VRXGetMyUserData(missing, &user); }, -6},
        {"set my data: null", [&] { return VRXSetMyUserData(m_id, nullptr); }, -61},
        {"set my data: no server", [&] { return VRXSetMyUserData(missing, &user); }, -6},
        {"server data: null", [&] { return VRXGetServerData(m_id, nullptr); }, -61},
        {"server data: no server", [&] { return VRXGetServerData(missing, &block); }, -6},
        {"set server data: null", [&] { return VRXSetServerData(m_id, nullptr); }, -61},
        {"set server data: no server", [&] { return VRXSetServerData(missing, &block); }, -6},
        {"server flags: no server", [&] { return VRXSetServerFlags(missing, 0x1000); }, -6},
        {"set heartbeat: no server", [&] { return VRXSetHeartbeatTimeout(missing, 0x1000, 5); }, -6},
        {"set heartbeat: no flag", [&] { return VRXSetHeartbeatTimeout(m_id, 0x100, 5); }, -61},
        {"get heartbeat: null", [&] { return VRXGetHeartbeatTimeout(m_id, 0x2000, nullptr); }, -62},
        {"get heartbeat: no flag", [&] { return VRXGetHeartbeatTimeout(m_id, 0x100, &word); }, -61},
        {"get heartbeat: no server", [&] { return VRXGetHeartbeatTimeout(missing, 0x1000, &word); }, -6},
        {"restart: no server", [&] { return VRXRestartRoomServer(missing, 1); }, -6},
        {"statistics: no server", [&] { return VRXGetStatistics(missing); }, -6},
        {"user list: no server", [&] { return VRXGetUserList(missing, 0); }, -6},
        {"start game: no channel", [&] { return VRXStartGame(m_id, 9, 1); }, -7},
        {"start on host: null host", [&] { return VRXStartGameServerOnHost(m_id, 4, nullptr); }, -62},
        {"start on host: no channel", [&] { return VRXStartGameServerOnHost(m_id, 9, "127.0.0.2"); }, -7},
        {"message: 1001 bytes", [&] { return VRXSendMessage(m_id, 4, 0x80, nullptr, 0, payload, 1001); }, -8},
        {"message: null payload", [&] { return VRXSendMessage(m_id, 4, 0x80, nullptr, 0, nullptr, 3); }, -8},
        {"message: type without layout", [&] { return VRXSendMessage(m_id, 4, 0x88, ids, 2, payload, 3); }, -62},
        {"message: type past 16 bits", [&] { return VRXSendMessage(m_id, 4, 0x10080, ids, 2, payload, 3); }, -62},
        {"message: null list", [&] { return VRXSendMessage(m_id, 4, 0x83, nullptr, 2, payload, 3); }, -63},
        {"message: one user, null list", [&] { return VRXSendMessage(m_id, 4, 0x85, nullptr, 1, payload, 3); }, -63},
        {"message: one user, no id", [&] { return VRXSendMessage(m_id, 4, 0x85, ids, 0, payload, 3); }, -64},
        {"message: too many ids", [&] { return VRXSendLoggedMessage(m_id, 4, 0x83, ids, 14997, payload, 1); }, -64},
        {"message: no server", [&] { return VRXSendMessage(missing, 4, 0x80, nullptr, 0, payload, 3); }, -6},
        {"message: no channel", [&] { return VRXSendMessage(m_id, 9, 0x80, nullptr, 0, payload, 3); }, -7},
        {"file: null name", [&] { return VRXSendFileToPlugIn(m_id, nullptr); }, -61},
        {"file: empty name", [&] { return VRXSendFileToPlugIn(m_id, ""); }, -61},
        {"file: 256 characters", [&] { return VRXSendFileToPlugIn(m_id, longName.c_str()); }, -61},
        {"file: no server", [&] { return VRXSendFileToPlugIn(missing, justShortEnough.c_str()); }, -6},
        {"file: cannot open", [&] { return VRXSendFileToPlugIn(m_id, justShortEnough.c_str()); }, -1},
        {"read game message", [] { return VRXReadGameMessage(); }, -1},
        {"comm profile", [] { return VRXGetCommProfile(); }, -1},
        {"init comm profile", [] { return VRXInitializeCommProfile(); }, -1},
        {"last comm error", [] { return VRXGetLastCommError(); }, 0},
        {"close CTRL", [&] { return VRXCloseCommChannel(m_id, 0); }, 0},
    };
    // Baseline for the final check, which expects exactly one new message.
    const size_t before = m_peer.received(0).size();
    for (const Case& c : cases) {
        // Attaches the case name to any failure reported during this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
    }
    // Nothing above went out: the next message the server reads is this one.
    ASSERT_EQ(VRXGetServerList(m_id), 0);
    // Any message sent by a case above went out before this one on the same socket, so it has
    // arrived by the time this wait succeeds.
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x10F, 1, kBound));
    const auto received = m_peer.received(0);
    // Exactly one new message: had any case sent something, the count would be larger.
    ASSERT_EQ(received.size(), before + 1);
    EXPECT_EQ(received.back().opcode, 0x10F);
    // Nothing is waiting in the send queue either, so no case merely queued a message.
    EXPECT_EQ(Runtime::Current()->QueuedSendCount(), 0);
    EXPECT_TRUE(server());  // closing CTRL left the server connected
}

TEST_F(ThreadedExports, EachCallPutsItsCommandOnTheWire)
{
    // Channel 4 is fully granted and channel 5 only conditionally, and the cases below use each of
    // them.
    addChannel(4);
    auto conditional = addChannel(5, 0);
    // The sender id that leads every game-message body below.
    const uint32_t own = server()->ownUser.userId;
    using W = wire::Writer;

    ChannelRequest request{};
    request.commId = 4;
    std::strcpy(request.channelName, "Hairpin");
    std::strcpy(request.channelTag, "ab");
    // These values reappear in the expected 0x113 body as the u32 7 and 9 after the tag.
    request.channelWord = 7;
    request.rate = 9;
    std::memset(request.channelData, 0x5A, sizeof request.channelData);
    // The expected body carries 256 bytes of 0x5A for the channel data.
    std::string channelData(256, '\x5A');

    // 2,500 bytes: two full chunks and one of 500.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("vrxdll_plugin_" + std::to_string(::getpid()) + ".bin");
    std::string content;
    // A repeating alphabet, so each chunk starts with a different letter: offset 1000 gives 1000 %
    // 26 = 12, which is 'm'.
    for (int i = 0; i < 2500; ++i)
        content.push_back(static_cast<char>('a' + i % 26));
    std::ofstream(file, std::ios::binary) << content;
    const std::string fileName = file.string();
    // Each 0x115 body is the chunk number, 1000 data bytes padded with zeros and then the real
    // count; chunk(2, 2000, 500) is 500 letters, 500 zeros and the count 500.
    auto chunk = [&](uint32_t number, size_t from, size_t count) {
        std::string data = content.substr(from, count);
        data.resize(1000, '\0');
        return Expected{0x115, W().u32(number).bytes(data).u32(static_cast<uint32_t>(count)).body()};
    };
    // The start message carries the file name and the total size of 2500; the closing 0x116
    // repeats the same body.
    const Expected fileStart{0x114, W().text(fileName).u32(2500).body()};

    // Only the first three bytes are nonzero; 1000 bytes is accepted, where 1001 was refused
    // above.
    const uint8_t thousand[1000] = {1, 2, 3};
    const uint32_t ids[2] = {7, 8};
    const uint32_t target = 9;
    const std::string longHost = "123.123.123.123.4567";

    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t result;
        std::vector<Expected> messages;
    };
    // The cases run in sequence on one connection, and the checks after the loop read what earlier
    // cases left behind, so reordering them changes those results.
    const std::vector<Case> cases = {
        {"user list", [&] { return VRXGetUserList(m_id, 4); }, 0, {{0x101, W().u32(4).body()}}},
        {"server info", [&] { return VRXGetServerInfo(m_id, 9); }, 0, {{0x10C, W().u32(9).body()}}},
        {"server list", [&] { return VRXGetServerList(m_id); }, 0, {{0x10F, ""}}},
        {"channel list", [&] { return VRXGetRIFFList(m_id); }, 0, {{0x302, ""}}},
        {"ready list", [&] { return VRXGetReadyList(m_id, 4); }, 0, {{0x10E, W().u32(4).body()}}},
        {"slot list", [&] { return VRXGetSlotList(m_id, 4); }, 0, {{0x123, W().u32(4).body()}}},
        {"take a slot", [&] { return VRXRequestSlotPosition(m_id, 4, 2, 6); }, 0,
         {{0x122, W().u32(4).u32(2).u32(6).u16(1).body()}}},
        {"free the slot", [&] { return VRXFreeSlotPosition(m_id, 4); }, 0,
         {{0x122, W().u32(4).u32(0).u32(0).u16(0).body()}}},
        {"start game", [&] { return VRXStartGame(m_id, 4, 5); }, 0, {{0x108, W().u32(4).u16(1).body()}}},
        {"game servers", [&] { return VRXGetGameServersList(m_id); }, 0, {{0x309, ""}}},
        {"start on a 20-character host", [&] { return VRXStartGameServerOnHost(m_id, 4, longHost.c_str()); }, 0,
         {{0x10A, W().u32(4).text("123.123.123.123").body()}}},
        {"terminate", [&] { return VRXTerminateGameServer(m_id, 3); }, 0, {{0x11D, W().u32(3).body()}}},
        {"restart", [&] { return VRXRestartRoomServer(m_id, 2); }, 0, {{0x30A, W().u32(2).body()}}},
        {"statistics", [&] { return VRXGetStatistics(m_id); }, 0, {{0x30B, ""}}},
        {"locate", [&] { return VRXLocatePlayer(m_id, 55); }, 0, {{0x118, W().u32(55).body()}}},
        {"client count", [&] { return VRXGetCommChannelCount(m_id, 4, 99); }, 0, {{0x107, W().u32(4).body()}}},
        {"boot", [&] { return VRXBootUserFromChannel(m_id, 4, 8); }, 0, {{0x117, W().u32(4).u32(8).body()}}},
        {"sleep", [&] { return VRXSetServerFlags(m_id, 0x1000); }, 0, {{0x11B, ""}}},
        {"filter flags send nothing", [&] { return VRXSetServerFlags(m_id, 0x100 | 0x200); }, 0, {}},
        {"filter and wake", [&] { return VRXSetServerFlags(m_id, 0x400 | 0x2000); }, 0, {{0x119, ""}, {0x11C, ""}}},
        {"count asked of the server", [&] { return VRXGetUserCount(m_id); }, 0, {{0x107, W().u32(0).body()}}},
        {"filter off", [&] { return VRXSetServerFlags(m_id, 0x800); }, 0, {{0x11A, ""}}},
        {"server heartbeat", [&] { return VRXSetHeartbeatTimeout(m_id, 0x1000, 45); }, 0, {{0x111, W().u32(45).body()}}},
        {"library heartbeat", [&] { return VRXSetHeartbeatTimeout(m_id, 0x2000, 30); }, 0, {}},
        {"ask heartbeat",
         [&] {
             // Only the outgoing 0x112 request is checked; the value written to seconds is not.
             uint32_t seconds = 0;
             return VRXGetHeartbeatTimeout(m_id, 0x1000, &seconds);
         },
         0,
         {{0x112, ""}}},
        {"timeout rate", [&] { return VRXSetTimeoutRate(0, 0); }, 0, {{0x217, ""}}},
        {"channel data", [&] { return VRXSetCommChannelData(m_id, &request); }, 0,
         {{0x113, W().u32(4).text("Hairpin").u32(0).u32(0).u32(0).u32(33).u32(0)
                      .u16(0).u16(0).u16(0).u16(0).u16(0).u16(2).text("ab").u16(0).u8(0).u16(0).u16(0)
                      .u32(7).u32(9).bytes(channelData).u32(0).body()}}},
        {"mode and drop", [&] { return VRXSetCommChannelFlags(m_id, 4, 0x4000 | 0x4 | 0x1); }, 0,
         {{0x10D, W().u32(4).u32(0x4005).body()}}},
        {"0x20 on a conditional grant", [&] { return VRXSetCommChannelFlags(m_id, 5, 0x20 | 0x2); }, -23,
         {{0x10D, W().u32(5).u32(0x22).body()}}},
        {"rate through the server", [&] { return VRXSetCommChannelFlags(m_id, 5, 0x2000 | 0x1000); }, 0,
         {{0x110, W().u32(5).u32(250).u32(0x3000).body()}, {0x10D, W().u32(5).u32(0x3000).body()}}},
        {"to the channel", [&] { return VRXSendMessage(m_id, 5, 0x80, nullptr, 0, "hi!", 3); }, 0,
         {{0x89, W().u32(own).u32(5).bytes("hi!").body()}}},
        {"to the channel, 1000 bytes", [&] { return VRXSendMessage(m_id, 5, 0x82, nullptr, 0, thousand, 1000); }, 0,
         {{0x8D, W().u32(own).u32(5).bytes(std::string(reinterpret_cast<const char*>(thousand), 1000)).body()}}},
        {"to a list, logged", [&] { return VRXSendLoggedMessage(m_id, 5, 0x83, ids, 2, "x", 1); }, 0,
         {{0x90, W().u32(own).u32(5).u32(2).u32(7).u32(8).bytes("x").body()}}},
        {"to one user", [&] { return VRXSendMessage(m_id, 5, 0x85, &target, 1, "abc", 3); }, 0,
         {{0x93, W().u32(own).u32(5).u32(9).bytes("abc").body()}}},
        {"to one user of a list, logged", [&] { return VRXSendLoggedMessage(m_id, 5, 0x86, ids, 2, "", 0); }, 0,
         {{0x96, W().u32(own).u32(5).u32(7).body()}}},
        {"file", [&] { return VRXSendFileToPlugIn(m_id, fileName.c_str()); }, 0,
         {fileStart, chunk(0, 0, 1000), chunk(1, 1000, 1000), chunk(2, 2000, 500), {0x116, fileStart.body}}},
        {"game server host choice asked", [&] { return VRXStartGameServer(m_id, 4); }, 0, {{0x309, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at 1, which no case expects, so a call that never runs cannot pass.
        int32_t result = 1;
        const auto sent = sentBy([&] { result = c.call(); }, c.messages);
        EXPECT_EQ(result, c.result);
        // ASSERT, because the loop below indexes both lists by the size of sent.
        ASSERT_EQ(sent.size(), c.messages.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].opcode, c.messages[i].opcode) << i;
            EXPECT_EQ(hex(sent[i].body), hex(c.messages[i].body)) << i;
            // The length field counts 4 bytes more than the body.
            EXPECT_EQ(sent[i].length, sent[i].body.size() + 4);
        }
    }
    // Removed only after the loop, since the "file" case reads it.
    std::filesystem::remove(file);

    // What the flags left behind.
    auto channel = server()->FindChannel(4);
    // What the 0x4005 flags call left on channel 4.
    EXPECT_EQ(channel->record.channelMode, 4);
    EXPECT_EQ(channel->record.drop, 1);
    uint32_t flags = 0;
    // The last flags call on channel 5 wins: 0x3000, with nothing left of the earlier 0x22.
    EXPECT_EQ(VRXGetCommChannelFlags(m_id, 5, &flags), 0);
    EXPECT_EQ(flags, 0x3000u);
    // The library heartbeat set with 0x2000 sent nothing on the wire and shows up only here.
    EXPECT_EQ(Runtime::Current()->heartbeatTimeout.load(), 30u);
    // The channel changes only when the server's update comes back.
    EXPECT_STREQ(channel->record.channelName, "Pit Lane");
}

// Round trips through the server block, the query call and the user records, followed by what
// setting the caller's own record sends.
TEST_F(ThreadedExports, UserAndServerRecordsGoInAndOut)
{
    addChannel(4);
    ServerDataBlock block{};
    ASSERT_EQ(VRXGetServerData(m_id, &block), 0);
    EXPECT_EQ(block.serverId, m_id);
    // No callback is set until VRXSetServerData below.
    EXPECT_EQ(block.commandCallback, nullptr);
    int context = 0;
    block.commandContext = &context;
    // A lambda without captures converts to a plain function pointer, and that pointer is what the
    // read-back is compared against.
    block.commandCallback = [](uint32_t, uint32_t, void*, uint32_t, void*) {};
    ASSERT_EQ(VRXSetServerData(m_id, &block), 0);
    ServerDataBlock back{};
    ASSERT_EQ(VRXGetServerData(m_id, &back), 0);
    EXPECT_EQ(back.commandContext, &context);
    EXPECT_EQ(back.commandCallback, block.commandCallback);

    // Query: the channel, the server's host and the own record, all within their fields.
    uint32_t protocol = 0, port = 0;
    char name[32], host[64];
    UserRecord user{};
    ASSERT_EQ(VRXQueryCommChannel(m_id, 4, &protocol, name, host, &port, &user), 0);
    // The channel made by addChannel reports 33, the same value that appears in the channel-data
    // body in the previous test.
    EXPECT_EQ(protocol, 33u);
    EXPECT_STREQ(name, "Pit Lane");
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_EQ(port, m_peer.port());
    EXPECT_EQ(user.userId, kUserId);
    EXPECT_STREQ(user.userName, "racer");

    // The own record, and reported users.
    UserRecord mine{};
    ASSERT_EQ(VRXGetUserData(m_id, kUserId, &mine), 0);
    EXPECT_STREQ(mine.userName, "racer");
    wire::Writer list;
    // Two records, for users 5 "ann" and 6 "bob", sent from the peer's side as a raw 0x211
    // message.
    list.u32(0).u32(2).bytes(wire::userRecord(5, "ann")).bytes(wire::userRecord(6, "bob"));
    ASSERT_TRUE(m_peer.sendRaw(0, wire::message(0x211, list.body())));
    // The peer's message is handled on a library thread, so the count is polled every millisecond
    // until it reads 2 or kBound runs out.
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (VRXGetUserCount(m_id) != 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(VRXGetUserCount(m_id), 2);
    UserRecord bob{};
    ASSERT_EQ(VRXGetUserData(m_id, 6, &bob), 0);
    EXPECT_STREQ(bob.userName, "bob");
    UserRecord users[3] = {};
    // The count goes in as the capacity and comes back as the number filled: capacity 1 gives just
    // "ann", and capacity 3 gives the 2 that exist.
    int32_t count = 1;
    ASSERT_EQ(VRXGetUsersOnServer(m_id, &count, users), 0);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(users[0].userName, "ann");
    count = 3;
    ASSERT_EQ(VRXGetUsersOnServer(m_id, &count, users), 0);
    EXPECT_EQ(count, 2);

    // Only the user data of the caller's record is taken over; the rest comes back.
    UserRecord changed{};
    // The wrong id and name, together with unchanged user data, send nothing.
    changed.userId = 999;
    std::strcpy(changed.userName, "impostor");
    std::memcpy(changed.userData, mine.userData, sizeof changed.userData);
    EXPECT_EQ(sentBy([&] { EXPECT_EQ(VRXSetMyUserData(m_id, &changed), 0); }, {}).size(), 0u);
    // Changing one bit of the user data is enough to make the call send 0x103.
    changed.userData[63] ^= 1;
    const auto sent = sentBy([&] { EXPECT_EQ(VRXSetMyUserData(m_id, &changed), 0); }, {{0x103, ""}});
    ASSERT_EQ(sent.size(), 1u);
    // The caller's id and name were overwritten with the own record's values.
    EXPECT_EQ(changed.userId, kUserId);
    EXPECT_STREQ(changed.userName, "racer");
    wire::Reader reader(sent[0].body);
    EXPECT_EQ(reader.u32(), kUserId);
    EXPECT_EQ(reader.text(), "racer");
    // The second text field is read past without being checked.
    reader.text();
    EXPECT_EQ(reader.bytes(64), std::string(reinterpret_cast<const char*>(changed.userData), 64));
    // The reader did not run past the end of the body while reading the fields above.
    EXPECT_FALSE(reader.failed());
}

// A channel the server granted only conditionally, opened at any slot: 0x20 is refused,
// kept out of the flags word and still sent as asked.
TEST_F(ThreadedExports, ConditionallyGrantedChannelRefusesFlag20)
{
    // The peer answers the next channel open with a conditional grant.
    m_peer.setChannelAnswer(LobbyPeer::ChannelAnswer::ConditionalGrant);
    ChannelRequest request{};
    std::strcpy(request.channelName, "Chicane");
    // The return is the comm id that was asked for, 5.
    ASSERT_EQ(VRXAddCommChannel(m_id, 33, 5, &request, 0), 5);
    const auto open = m_peer.received(0);
    // The open went out exactly once.
    ASSERT_EQ(m_peer.countOf(0, 0x106), 1u);
    for (const auto& m : open) {
        if (m.opcode != 0x106)
            continue;
        wire::Reader reader(m.body);
        EXPECT_EQ(reader.u32(), 5u);
        EXPECT_EQ(reader.text(), "Chicane");
        EXPECT_EQ(reader.u32(), 0xFFFFFFFFu);  // any slot
        EXPECT_EQ(reader.u32(), 1u);           // join word
    }
    // The call returns -23 but still sends 0x20 along with the other bits.
    const auto sent = sentBy([&] { EXPECT_EQ(VRXSetCommChannelFlags(m_id, 5, 0x20 | 0x4), -23); }, {{0x10D, ""}});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(hex(sent[0].body), hex(wire::Writer().u32(5).u32(0x24).body()));
    uint32_t flags = 0;
    ASSERT_EQ(VRXGetCommChannelFlags(m_id, 5, &flags), 0);
    // 0x20 was kept out of the stored flags, leaving only 0x4.
    EXPECT_EQ(flags, 0x4u);
}

// A file that opens but cannot be read was not sent whole: -1, and no FILE_COMPLETED
// claims otherwise.
TEST_F(ThreadedExports, UnreadableFileIsNotReportedComplete)
{
    // A folder path, used here as a name that opens but cannot be read as a file.
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(VRXSendFileToPlugIn(m_id, folder.c_str()), -1);
    // This request serves as a marker: once it arrives, anything the file call sent earlier has
    // arrived too.
    ASSERT_EQ(VRXGetServerList(m_id), 0);
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x10F, 1, kBound));
    EXPECT_EQ(m_peer.countOf(0, 0x115), 0u);
    EXPECT_EQ(m_peer.countOf(0, 0x116), 0u);
}

// With drop on, a backlog held back from the wire keeps only its newest message.
TEST_F(ThreadedExports, DropKeepsOnlyTheNewestOfAHeldBacklog)
{
    // Only channel 4 gets drop switched on; channel 6 keeps its default.
    addChannel(4);
    addChannel(6);
    ASSERT_EQ(VRXSetCommChannelFlags(m_id, 4, 0x4000), 0);
    // The flags message has to be out before the sender is held, so that the queue holds only the
    // game messages.
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x10D, 1, kBound));
    // While held, queued messages stay off the wire, so drop can act on the backlog.
    Runtime::Current()->HoldSender(true);
    for (const char* payload : {"1", "2", "3"})
        ASSERT_EQ(VRXSendMessage(m_id, 4, 0x80, nullptr, 0, payload, 1), 0);
    ASSERT_EQ(VRXSendMessage(m_id, 6, 0x80, nullptr, 0, "kept", 4), 0);  // no drop there
    // Drop left only the newest of "1", "2" and "3", beside the message on channel 6.
    EXPECT_EQ(Runtime::Current()->QueuedSendCount(), 2);  // "3" and "kept"
    Runtime::Current()->HoldSender(false);
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x89, 2, kBound));
    std::vector<std::string> payloads;
    for (const auto& m : m_peer.received(0))
        if (m.opcode == 0x89)
            payloads.push_back(m.body.substr(8));
    EXPECT_EQ(payloads, (std::vector<std::string>{"3", "kept"}));
}

// A logged message's data goes to the log exactly as long as it is, zeros and all.
class ThreadedLoggedMessage : public ThreadedExports {
protected:
    // A non-null name makes SetUp open this log before the library attaches.
    const char* logName() const override { return m_logName.c_str(); }
    const std::string m_logName = testsupport::ownName("vrxdll_logged_message_test");
};

TEST_F(ThreadedLoggedMessage, IsLoggedWithExactlyItsLength)
{
    addChannel(4);
    // The zero in the middle means only the explicit length of 4 gets all of it logged; a strlen
    // would stop after 'a'.
    const char payload[] = {'a', '\0', 'b', 'c'};
    // The bytes behind the payload must not reach the log.
    const char guard[] = {'a', '\0', 'b', 'c', 'X', 'Y', 'Z', '\0'};
    // The guard begins with the payload bytes, so passing the guard with the payload's size sends
    // those same 4 bytes while "XYZ" lies just behind them.
    ASSERT_EQ(std::memcmp(guard, payload, sizeof payload), 0);
    ASSERT_EQ(VRXSendLoggedMessage(m_id, 4, 0x80, nullptr, 0, guard, sizeof payload), 0);
    // The message is on the wire before the log is read.
    ASSERT_TRUE(m_peer.waitForMessages(0, 0x8A, 1, kBound));
    // Each line is flushed as it is written.
    std::ifstream in(logName(), std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 128 is 0x80 written in decimal.
    EXPECT_NE(log.find("Sending a Logged Message, Type: 128\n"), std::string::npos);
    EXPECT_NE(log.find("Sending Game msg from: 77 Len: 4\n  Msg: " + std::string(payload, 4) + "\n"),
              std::string::npos);
    // Nothing past the given length reached the log.
    EXPECT_EQ(log.find("XYZ"), std::string::npos);
    // Removed here, so the file does not stay behind after the test.
    std::filesystem::remove(logName());
}

}  // namespace
