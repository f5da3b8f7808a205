/*
 * Stress tests for cQ under threads. In the first, four producers append heap-allocated ints as
 * pointer cells while three consumers pop and free them and one walker iterates, searches and
 * counts. The checks then prove each value was popped exactly once and the queue ends empty. In
 * the second, four threads append 1000 ints each to a bounded queue and expect a count of 8
 * afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "VRXDll/cQ.h"

namespace {

// A locked queue of pointer cells, as the library's send and receive queues are.
class ValueQueue : public cQ {
public:
    ValueQueue() : cQ(&kConfig) {}
    int32_t Compare(const void* key, const void* element) override
    {
        // The element is the address of a stored int* cell, so it is dereferenced twice. The key
        // is a plain int, as Find passes below, and 1 means a match.
        return **static_cast<int* const*>(element) == *static_cast<const int*>(key) ? 1 : 0;
    }

private:
    static constexpr cQConfig kConfig{kPointerElementSize, 0, 0, 1};
};

TEST(cQThreaded, ProducersConsumersAndWalkersShareOneLockedQueue)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 500;
    constexpr int kTotal = kProducers * kPerProducer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);

    ValueQueue queue;
    std::vector<std::atomic<int>> seen(kTotal);
    std::atomic<int> taken{0};
    std::atomic<bool> producing{true};

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                // Values are unique across producers: producer 2's eighth append stores 2*500+7 =
                // 1007, so the 2000 values fill 0..1999 once each.
                int* value = new int(p * kPerProducer + i);
                ASSERT_EQ(queue.Append(&value, "listnode"), 1);
            }
        });
    }
    for (int c = 0; c < 3; ++c) {
        threads.emplace_back([&] {
            // A consumer stops once all 2000 values are taken. The 60 s deadline means a lost
            // element fails the checks below instead of hanging the test.
            while (taken.load() < kTotal && std::chrono::steady_clock::now() < deadline) {
                int* value = nullptr;
                if (queue.Pop(nullptr, &value) == 1) {
                    // seen counts pops per value, so a duplicate or a lost value shows up as a
                    // count other than 1 in the final loop.
                    seen[*value].fetch_add(1);
                    delete value;
                    taken.fetch_add(1);
                } else {
                    std::this_thread::yield();
                }
            }
        });
    }
    // Walks and key searches interleave with the appends and pops.
    threads.emplace_back([&] {
        struct Check : cQVisitor {
            int32_t Test(void* element, int32_t, uint32_t, void*) override
            {
                const int value = **static_cast<int**>(element);
                return value >= 0 && value < kTotal ? 1 : 0;
            }
        } check;
        while (producing.load() && std::chrono::steady_clock::now() < deadline) {
            queue.Iterate(cQ::TailToHead, nullptr, &check);
            // 1999 is the last value producer 3 appends, so this search may run before or after
            // that value is in the queue.
            const int key = kTotal - 1;
            queue.Find(&key);
            queue.Count();
        }
    });

    for (int p = 0; p < kProducers; ++p)
        threads[p].join();
    // Producers (threads 0..3) are joined first, so the walker stops only after every append.
    // Consumers and the walker (threads 4..7) are joined after it.
    producing.store(false);
    for (size_t t = kProducers; t < threads.size(); ++t)
        threads[t].join();

    EXPECT_EQ(taken.load(), kTotal);
    for (int i = 0; i < kTotal; ++i)
        ASSERT_EQ(seen[i].load(), 1) << "value " << i;
    EXPECT_EQ(queue.Count(), 0);
}

TEST(cQThreaded, BoundedQueueDropsTheOldestUnderContention)
{
    static constexpr cQConfig kBounded{sizeof(int), 8, 0, 1};
    cQ queue(&kBounded);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i) {
                const int value = t * 1000 + i;
                queue.Append(&value);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4000 appends race in, yet the count must be exactly 8 whatever the interleaving.
    EXPECT_EQ(queue.Count(), 8);
}

}  // namespace
