// Threads with names (shown by debuggers and in /proc), started at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

enum class ThreadPriority { Normal = 0, AboveNormal = 1, Highest = 2 };

class Thread {
public:
    using Routine = std::function<void()>;

    // Starts the routine on a new thread. Returns nullptr when the thread cannot be
    // created. The name is truncated to what the system keeps (15 characters).
    static std::shared_ptr<Thread> start(Routine routine, const std::string& name = {},
                                         ThreadPriority priority = ThreadPriority::Normal);
    ~Thread();  // detaches a thread that was never joined

    uint32_t id() const { return m_id; }  // small process-unique number, never 0
    bool join(uint32_t milliseconds = 0xFFFFFFFFu);  // true when the thread has ended
    bool finished() const;

private:
    struct State;
    Thread() = default;
    std::shared_ptr<State> m_state;
    uint32_t m_id = 0;
};

// For tests of what callers do when the system refuses a thread: the next `count` starts
// (of any thread of the process) fail as if it had.
void refuseThreadStarts(int count);

uint32_t currentThreadId();
uint32_t currentProcessId();

}  // namespace platform
