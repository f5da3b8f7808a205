/*
 * Calls ProcessCommands directly with records already decoded (32-bit words in host order, structs
 * as raw bytes) against a cServerData whose command callback copies each event it receives into
 * m_seen. Each test checks both what the server keeps (users, channels, a waiting reply) and which
 * events reach the callback, with what length and content. SetUp must install the callback before
 * any process call, or no event would be recorded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VRXDll/Runtime.h"
#include "VRXDll/VRXOpcodes.h"

namespace {

// One event as the callback received it: its opcode, the length it was given, and a copy of the
// record bytes.
struct Seen {
    uint32_t opcode;
    uint32_t length;
    std::vector<uint8_t> record;
};

class CommandProcessor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda captures nothing, so it can stand in for the plain function pointer; it finds
        // the list through the context.
        m_server.commandCallback = [](uint32_t, uint32_t opcode, void* record, uint32_t length, void* context) {
            const auto* bytes = static_cast<const uint8_t*>(record);
            // The record bytes are copied at once, so later checks read the test's own copy.
            static_cast<std::vector<Seen>*>(context)->push_back({opcode, length, std::vector<uint8_t>(bytes, bytes + length)});
        };
        m_server.commandContext = &m_seen;
    }
    // The decoded form: 32-bit words in host order, records as they sit in memory.
    static std::vector<uint8_t> words(std::initializer_list<uint32_t> values)
    {
        // memcpy keeps native byte order, matching the decoded form ProcessCommands takes, not the
        // big-endian wire form.
        std::vector<uint8_t> bytes(values.size() * 4);
        size_t at = 0;
        for (uint32_t v : values) {
            std::memcpy(bytes.data() + at, &v, 4);
            at += 4;
        }
        return bytes;
    }
    static void append(std::vector<uint8_t>& bytes, const void* record, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(record);
        bytes.insert(bytes.end(), p, p + size);
    }
    static UserRecord user(uint32_t id)
    {
        UserRecord u{};
        u.userId = id;
        // snprintf cuts the name to the field's size and always ends it with a terminator.
        std::snprintf(u.userName, sizeof u.userName, "user%u", id);
        return u;
    }
    void process(uint16_t opcode, std::vector<uint8_t>& record)
    {
        // The length passed is in bytes, the size of the whole record vector.
        ProcessCommands(opcode, record.data(), static_cast<uint32_t>(record.size()), &m_server);
    }

    cServerData m_server{3, 1};
    std::vector<Seen> m_seen;
};

TEST_F(CommandProcessor, UserListForTheWholeServerReplacesTheUsers)
{
    const UserRecord old = user(1);
    m_server.AddUser(&old);
    // A first word of 0 marks the whole server's list, and the second word is the number of user
    // records that follow (here 3).
    auto whole = words({0, 3});
    for (uint32_t id : {7u, 8u, 9u}) {
        const UserRecord u = user(id);
        append(whole, &u, sizeof u);
    }
    process(VRX_USER_LIST, whole);
    UserRecord users[4];
    // The earlier user 1 is gone, and the three listed users are kept in list order.
    ASSERT_EQ(m_server.CopyUsers(4, users), 3);
    EXPECT_EQ(users[0].userId, 7u);
    EXPECT_EQ(users[2].userId, 9u);

    // A first word of 4 names a channel, so the server's own user list is left alone.
    auto channel = words({4, 1});
    const UserRecord other = user(20);
    append(channel, &other, sizeof other);
    process(VRX_USER_LIST, channel);
    EXPECT_EQ(m_server.UserCount(), 3);  // a channel's list is only passed on
    ASSERT_EQ(m_seen.size(), 2u);
    // Each delivered length is the 8-byte prefix plus the records: 8 + 3 records for the first
    // list, 8 + 1 for the second.
    EXPECT_EQ(m_seen[0].length, 8u + 3 * sizeof(UserRecord));
    EXPECT_EQ(m_seen[1].length, 8u + sizeof(UserRecord));
}

TEST_F(CommandProcessor, UserEventsKeepTheListAndReachTheCallback)
{
    UserRecord u = user(5);
    std::vector<uint8_t> joined;
    append(joined, &u, sizeof u);
    // A join adds the user; the info that follows replaces it by id, so only one user remains and
    // it has the new name.
    process(VRX_USER_JOINED, joined);
    std::strcpy(u.userName, "renamed");
    std::vector<uint8_t> info;
    append(info, &u, sizeof u);
    process(VRX_USER_INFO, info);
    UserRecord users[2];
    ASSERT_EQ(m_server.CopyUsers(2, users), 1);
    EXPECT_STREQ(users[0].userName, "renamed");
    auto left = words({5});
    process(VRX_USER_LEFT, left);
    EXPECT_EQ(m_server.UserCount(), 0);
    // The join, the info and the leave each reach the callback once.
    EXPECT_EQ(m_seen.size(), 3u);
}

TEST_F(CommandProcessor, GrantsGoToTheWaitingOpenerOnly)
{
    auto grant = words({12, 7000});
    // The 12 and 7000 sent here reappear in the reply checked below.
    process(VRX_CHANNEL_GRANTED, grant);  // nobody waits: logged, still passed on
    ASSERT_EQ(m_seen.size(), 1u);
    m_server.BeginWaitingForReply();
    // Once an opener waits, the grant is handed to it as a reply, and the callback still sees it.
    process(kOpConditionalGrant, grant);
    MessageBuffer reply;
    // A zero timeout succeeds because the reply was delivered before the wait began.
    ASSERT_EQ(m_server.WaitForReply(0, &reply, nullptr, nullptr), 0);
    // The reply is encoded again in wire form: opcode bytes 02 15, length 12, then the words 12
    // and 7000 (0x1B58), big-endian.
    const uint8_t expected[] = {0x02, 0x15, 0x00, 0x0C, 0, 0, 0, 12, 0, 0, 0x1B, 0x58};
    EXPECT_EQ(std::memcmp(reply.get(), expected, sizeof expected), 0);
    m_server.EndWaitingForReply();
    EXPECT_EQ(m_seen.size(), 2u);
}

TEST_F(CommandProcessor, ChannelListMarksTheChannelsOpenHere)
{
    auto five = std::make_shared<cCommChannel>();
    five->record.commId = 5;
    m_server.AddChannel(five);
    // The prefix gives the size of each entry and then the number of entries (2).
    auto list = words({sizeof(RiffRecord), 2});
    RiffRecord entries[2]{};
    entries[0].commId = 5;
    entries[1].commId = 6;
    entries[1].openHere = 1;
    append(list, entries, sizeof entries);
    // openHere is set from the channels this server holds, overwriting what came in: entry 5
    // becomes 1 and entry 6 becomes 0.
    process(VRX_RIFF_LIST, list);
    ASSERT_EQ(m_seen.size(), 1u);
    RiffRecord seen[2];
    // The entries start after the 8-byte prefix of the delivered copy.
    std::memcpy(seen, m_seen[0].record.data() + 8, sizeof seen);
    EXPECT_EQ(seen[0].openHere, 1);
    EXPECT_EQ(seen[1].openHere, 0);
}

TEST_F(CommandProcessor, ChannelUpdateChangesTheChannelAndDeliversARequest)
{
    auto five = std::make_shared<cCommChannel>();
    five->record.commId = 5;
    m_server.AddChannel(five);
    ChannelUpdateRecord update{};
    update.channel.commId = 5;
    std::strcpy(update.channel.channelName, "Pit lane");
    update.channel.rate = 99;
    update.channel.channelMode = 4;
    std::vector<uint8_t> record;
    append(record, &update, sizeof update);
    // The update changes the record of the matching channel, and the callback receives a
    // ChannelRequest built from it rather than the raw update.
    process(VRX_CHANNEL_UPDATE, record);
    EXPECT_STREQ(five->record.channelName, "Pit lane");
    EXPECT_EQ(five->record.rate, 99u);
    ASSERT_EQ(m_seen.size(), 1u);
    ASSERT_EQ(m_seen[0].length, sizeof(ChannelRequest));
    ChannelRequest request;
    std::memcpy(&request, m_seen[0].record.data(), sizeof request);
    EXPECT_EQ(request.openHere, 1);
    EXPECT_STREQ(request.channelName, "Pit lane");
    EXPECT_EQ(request.channelMode, 4);

    // No channel 6 is held, so the request goes out with openHere 0.
    update.channel.commId = 6;  // not open here
    record.clear();
    append(record, &update, sizeof update);
    process(VRX_CHANNEL_UPDATE, record);
    std::memcpy(&request, m_seen[1].record.data(), sizeof request);
    EXPECT_EQ(request.openHere, 0);
}

TEST_F(CommandProcessor, AcksAndHeartbeatsStayInsideUnknownOnesGoOut)
{
    std::vector<uint8_t> none;
    // Empty records are enough for these two opcodes; neither is passed to the callback.
    process(VRX_ACK, none);
    process(VRX_HEARTBEAT, none);
    EXPECT_TRUE(m_seen.empty());
    std::vector<uint8_t> key(256, 'k');
    // An opcode without its own handling reaches the callback with its full record unchanged.
    process(VRX_GAME_SKU_REGISTRY_KEY, key);
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].opcode, 0x220u);
    EXPECT_EQ(m_seen[0].length, 256u);
    ProcessCommands(VRX_USER_LEFT, nullptr, 0, nullptr);  // a null server is only logged
}

}  // namespace
