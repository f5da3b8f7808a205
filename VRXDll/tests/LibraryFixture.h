// The running library against the scripted lobby server, for the threaded tests: what the
// command callback saw, and a fixture that attaches the library, starts the server and
// checks on the way out that every thread stopped.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/VRXLib/Src/Threads.h"
#include "VRXDll/Runtime.h"
#include "VRXDll/Timing.h"
#include "VRXDll/VRXDllExports.h"
#include "tests/peers/sockets/LobbyPeer.h"
#include "tests/support/Eventually.h"

namespace librarytest {

using namespace std::chrono_literals;
using peers::LobbyPeer;

constexpr auto kBound = 10s;

// What the command callback saw.
struct Events {
    struct Event {
        uint32_t serverId;
        uint32_t opcode;
        std::string record;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Event> events;

    static void Callback(uint32_t serverId, uint32_t opcode, void* record, uint32_t length, void* context)
    {
        auto* self = static_cast<Events*>(context);
        // A server loss says length 4 but carries two words: error and location.
        if (opcode == 0x2A0)
            length = 8;
        {
            std::lock_guard guard(self->lock);
            self->events.push_back({serverId, opcode, std::string(static_cast<const char*>(record), length)});
        }
        self->changed.notify_all();
    }
    bool waitFor(uint32_t opcode, size_t count, std::chrono::milliseconds bound = kBound)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, bound, [&] { return countLocked(opcode) >= count; });
    }
    size_t count(uint32_t opcode)
    {
        std::lock_guard guard(lock);
        return countLocked(opcode);
    }
    std::vector<Event> of(uint32_t opcode)
    {
        std::lock_guard guard(lock);
        std::vector<Event> found;
        for (const auto& e : events)
            if (e.opcode == opcode)
                found.push_back(e);
        return found;
    }

private:
    size_t countLocked(uint32_t opcode) const
    {
        size_t n = 0;
        for (const auto& e : events)
            n += e.opcode == opcode;
        return n;
    }
};

// Polls until the condition holds; false after `bound`.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds bound = kBound)
{
    return testsupport::eventually(condition, bound);
}

inline uint32_t wordAt(const std::string& record, size_t index)
{
    uint32_t value = 0;
    std::memcpy(&value, record.data() + index * 4, 4);
    return value;
}

class Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTiming();
        Timing().connectReply = 10000;
        Timing().threadStop = 5000;
        VRXDllProcessAttach();
        ASSERT_TRUE(m_peer.start());
        m_block = {};
        std::strcpy(m_block.userName, "racer");
        m_block.userId = 77;
        m_callbacks.commandCallback = &Events::Callback;
        m_callbacks.commandContext = &m_events;
    }
    void TearDown() override
    {
        VRXInitIdleCallback(nullptr, nullptr);
        VRXDllProcessDetach();
        EXPECT_EQ(Runtime::Current(), nullptr);
        EXPECT_EQ(ThreadListCount(), 0);  // every thread stopped and was waited for
        m_peer.stop();
        ResetTiming();
    }
    int32_t connect(uint32_t userId = 77)
    {
        m_block.userId = userId;
        return VRXConnectToServer("127.0.0.1", m_peer.port(), &m_block, &m_callbacks, 10);
    }
    std::shared_ptr<cServerData> server(int32_t id) { return Runtime::Current()->Registry().FindServer(id); }
    bool waitForRegistryCount(int count)
    {
        return eventually([count] { return Runtime::Current()->Registry().Count() == count; });
    }

    LobbyPeer m_peer;
    ConnectBlock m_block{};
    ServerDataBlock m_callbacks{};
    Events m_events;
};

}  // namespace librarytest
