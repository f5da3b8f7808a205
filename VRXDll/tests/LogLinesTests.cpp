// The log lines of a channel's and a server's end and of the events known by name,
// read back from the log file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXDll/Runtime.h"
#include "VRXDll/VRXOpcodes.h"
#include "VRXDll/cCommChannel.h"
#include "VRXDll/cServerData.h"
#include "tests/support/OwnName.h"

namespace {

// Each test logs to a file of its own: the tests run at once in one folder.
class LogLines : public ::testing::Test {
protected:
    void SetUp() override { OpenLog(m_name.c_str()); }
    void TearDown() override
    {
        CloseLog();
        std::filesystem::remove(m_name);
    }
    // What was logged after the log's own opening lines.
    std::string logged() const
    {
        std::ifstream in(m_name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t mark = text.find(kMark);
        return mark == std::string::npos ? text : text.substr(mark + std::strlen(kMark));
    }
    static void markStart() { VRXLOG(<< kMark); }

    static constexpr const char* kMark = "--- test ---\n";
    const std::string m_name = testsupport::ownName("vrxdll_log_lines_test");
};

TEST_F(LogLines, AChannelLogsItsEndAndTheSocketItCloses)
{
    markStart();
    cCommChannel::MakeControl(7000, MakeSharedSocket(platform::socket(AF_INET, SOCK_STREAM, 0)), 77).reset();
    auto shared = cCommChannel::MakeControl(7000, nullptr, 77);
    shared->record.commId = 5;
    shared.reset();
    auto udp = cCommChannel::MakeControl(0, MakeSharedSocket(platform::socket(AF_INET, SOCK_DGRAM, 0)), 77);
    udp->record.commId = 9;
    udp->ownsSocket = true;
    udp.reset();
    EXPECT_EQ(logged(),
              "Closing socket for Comm 0\nDeleted Comm 0\n"
              "Deleted Comm 5\n"
              "Closing socket for Comm 9\nDeleted Comm 9\n");
}

TEST_F(LogLines, AServerLogsEachStepOfItsEnd)
{
    auto server = std::make_unique<cServerData>(3, 1);
    auto control = cCommChannel::MakeControl(7000, nullptr, 77);
    server->AddChannel(control);
    auto shared = cCommChannel::MakeControl(7000, nullptr, 77);
    shared->record.commId = 5;
    server->AddChannel(std::move(shared));
    UserRecord user{};
    user.userId = 12;
    server->AddUser(&user);
    markStart();
    server.reset();
    // The channel that shares the control socket ends with the server; the control
    // channel, still held by its Listener here, is told to stop.
    EXPECT_EQ(logged(),
              "  ~cServerData Id:3\n"
              "\t\t~cServerData deleting CommChannels\n"
              "Deleted Comm 5\n"
              "\t\t~cServerData deleting users\n"
              "\t\t~cServerData deleting CriticalSection\n"
              "\t\t~cServerData done!\n");
    EXPECT_TRUE(control->stop.load());
}

TEST_F(LogLines, EventsWithALayoutAreLoggedByName)
{
    cServerData server(4, 1);
    markStart();
    struct Event {
        uint16_t opcode;
        std::vector<uint32_t> words;
        const char* line;
    };
    const Event events[] = {
        {VRX_GAME_SERVER_TERMINATED, {6}, "-recvCMD: VRX_GAME_SERVER_TERMINATED:4,6\n"},
        {VRX_CHANNEL_MASTER, {6, 31}, "-recvCMD: VRX_CHANNEL_MASTER:31 (4,6)\n"},
        {VRX_SYSTEM_ERROR, {0x106, 23, 1, 2}, "-recvCMD: VRX_SYSTEM_ERROR (1,2) opCode:262 Err:23\n"},
        // The server's status is a signed code.
        {VRX_SYSTEM_ERROR, {0x10A, static_cast<uint32_t>(-52), 0, 0},
         "-recvCMD: VRX_SYSTEM_ERROR (0,0) opCode:266 Err:-52\n"},
    };
    std::string expected;
    for (const Event& event : events) {
        std::vector<uint32_t> record = event.words;
        ProcessCommands(event.opcode, reinterpret_cast<uint8_t*>(record.data()),
                        static_cast<uint32_t>(record.size() * 4), &server);
        expected += event.line;
    }
    EXPECT_EQ(logged(), expected);
}

}  // namespace
