// The worker on its own: operations reach their client in order, and destroying a busy
// worker waits a bounded time (on the replaceable clock) before it says so and stops.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VRXPush/AsyncOps.h"
#include "platform/Clock.h"
#include "platform/Debug.h"

namespace {

class HoldingClient final : public AsyncClient {
public:
    void Release()
    {
        std::lock_guard guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    bool WaitEntered()
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    std::vector<uint32_t> Codes()
    {
        std::lock_guard guard(m_lock);
        return m_codes;
    }
    bool hold = false;

protected:
    void HandleOperation(const PushOperation& operation) override
    {
        std::unique_lock lock(m_lock);
        m_codes.push_back(operation.code);
        m_entered = true;
        m_changed.notify_all();
        if (hold)
            m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_released = false;
    std::vector<uint32_t> m_codes;
};

TEST(AsyncOps, RunsEveryOperationOnceInOrder)
{
    HoldingClient client;
    {
        AsyncOps worker;
        ASSERT_TRUE(worker.Started());
        for (uint32_t code = 1; code <= 20; ++code) {
            PushOperation operation;
            operation.code = code;
            client.Post(worker, operation);
        }
        ASSERT_TRUE(worker.WaitIdle(10000));
        EXPECT_EQ(client.Pending(), 0);
    }
    std::vector<uint32_t> expected;
    for (uint32_t code = 1; code <= 20; ++code)
        expected.push_back(code);
    EXPECT_EQ(client.Codes(), expected);
}

TEST(AsyncOps, WaitIdleReturnsOnlyOnceThePostedOperationHasRun)
{
    // Each round posts to a worker that is asleep or just going back to sleep, so the
    // waiter's look at the worker meets it waking up; the waiter must not take a worker
    // that has emptied its queue but not yet handled what it took for an idle one.
    HoldingClient client;
    AsyncOps worker;
    ASSERT_TRUE(worker.Started());
    for (uint32_t round = 1; round <= 3000; ++round) {
        PushOperation operation;
        operation.code = round;
        client.Post(worker, operation);
        ASSERT_TRUE(worker.WaitIdle(10000));
        ASSERT_EQ(client.Pending(), 0) << "round " << round;
    }
    EXPECT_EQ(client.Codes().size(), 3000u);
}

TEST(AsyncOps, DestroyingABusyWorkerWaitsBoundedThenStops)
{
    platform::FakeClock clock;
    clock.setWaitsAdvance(true);
    platform::setClock(&clock);
    HoldingClient client;
    client.hold = true;
    std::mutex lock;
    std::vector<std::string> texts;
    platform::setDebugOutputHook([&](std::string_view text) {
        {
            std::lock_guard guard(lock);
            texts.emplace_back(text);
        }
        if (text.find("Warning: Destorying AsyncOps thread while it is in use") != std::string_view::npos)
            client.Release();
    });
    auto worker = std::make_unique<AsyncOps>();
    PushOperation operation;
    operation.code = 2;
    client.Post(*worker, operation);
    ASSERT_TRUE(client.WaitEntered());
    worker.reset();  // returns once the held operation is let go
    platform::setDebugOutputHook(nullptr);
    platform::setClock(nullptr);

    std::vector<std::string> expected(50, "Sleeping while AsyncOps Complete\n");
    expected.push_back("Warning: Destorying AsyncOps thread while it is in use\n");
    EXPECT_EQ(texts, expected);
}

}  // namespace
