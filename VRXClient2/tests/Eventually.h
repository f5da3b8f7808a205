// Waiting for a condition in the lobby client's tests and their probe programs.
#pragma once

#include <chrono>
#include <thread>

namespace clinttest {

// Polls until the condition holds; false after `bound` of real time.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace clinttest
