// The fixture of the tests on the fake system library: a fresh communicate object bound
// to the fake (real login library and analyzer), a fake clock, and a game with all four
// blocks registered whose idle slot lets the fake's queued deliveries through first.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "ClintTestSupport.h"
#include "VRXClient2/CommunicateHolder.h"
#include "VRXClient2/VRXCommunicate.h"
#include "VRXClient2/tests/fakes/FakeSystemLibrary.h"
#include "platform/Clock.h"

namespace clinttest {

inline constexpr uint16_t kGetRiffList = 0x401;

class ClintFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeSys_Reset();
        configureLibraries(FAKE_VRXDLL_PATH);
        platform::setClock(&clock);
        ASSERT_EQ(InitCommunicate(), 0);
        game.registerAll();
        game.onIdle = [](int) {
            FakeSys_WaitDelivered(5000);
            return 0;
        };
    }
    void TearDown() override
    {
        ExitCommunicate();
        FakeSys_WaitDelivered(5000);
        platform::setClock(nullptr);
        FakeSys_Reset();
    }

    // Connects as "ann" (id 7) with the server answering the channel-list request with
    // these channels; the connect's own result.
    int32_t connect(const std::vector<RiffRecord>& channels = {riff("CTRL", 0), riff("LOBBY", 1), riff("Alpha", 2),
                                                               riff("Beta", 3)})
    {
        const std::string list = riffList(channels);
        FakeSys_OnCall("VRXGetRIFFList", kGetRiffList, list.data(), static_cast<uint32_t>(list.size()),
                       kFakeSysFromThread);
        return ConnectToLobbyServer("ann", 7, nullptr, 0, nullptr, 0);
    }
    // The server information of the room server (and of a game server): 127.0.0.1, port 7777.
    static ServerInfoRecord serverInfo()
    {
        ServerInfoRecord info{};
        std::strcpy(info.address, "127.0.0.1");
        info.words[0] = 7777;
        return info;
    }
    // Connects to the room server of "Alpha" (serverInfo), which lists these rooms; the
    // connect's own result.
    int32_t connectRoomServer(const std::vector<RiffRecord>& rooms)
    {
        const ServerInfoRecord info = serverInfo();
        FakeSys_OnCall("VRXGetServerInfo", 0x20D, &info, sizeof info, kFakeSysFromThread);
        FakeSys_ClearReactions("VRXGetRIFFList");
        const std::string list = riffList(rooms);
        FakeSys_OnCall("VRXGetRIFFList", kGetRiffList, list.data(), static_cast<uint32_t>(list.size()),
                       kFakeSysFromThread);
        return ConnectToRoomServer("Alpha", "");
    }
    std::shared_ptr<VRXCommunicate> object() const { return AcquireCommunicate(); }
    // An event of the lobby server (id 1), delivered and done.
    void deliver(uint32_t opcode, const std::string& record)
    {
        FakeSys_Deliver(1, opcode, record.empty() ? nullptr : record.data(), static_cast<uint32_t>(record.size()));
        ASSERT_EQ(FakeSys_WaitDelivered(5000), 1);
    }
    void deliverChat(uint32_t sender, uint32_t commId, uint16_t opcode, const std::string& data)
    {
        FakeSys_DeliverChat(1, sender, commId, opcode, data.data(), static_cast<uint16_t>(data.size()));
        ASSERT_EQ(FakeSys_WaitDelivered(5000), 1);
    }
    std::string lastCall(const char* name)
    {
        char text[512] = {};
        FakeSys_LastCall(name, text, sizeof text);
        return text;
    }

    platform::FakeClock clock;
    Game game;
};

}  // namespace clinttest
