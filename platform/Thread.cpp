#include "platform/Thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/TimedWait.h"

namespace platform {
namespace {

std::atomic<uint32_t> g_nextId{1};
std::atomic<int> g_refusedStarts{0};

// Takes one refusal when any is left.
bool refuseThisStart() {
    int left = g_refusedStarts.load();
    while (left > 0)
        if (g_refusedStarts.compare_exchange_weak(left, left - 1)) return true;
    return false;
}
thread_local uint32_t t_id = 0;

uint32_t newId() {
    uint32_t id;
    do id = g_nextId.fetch_add(1);
    while (id == 0);  // after wrap-around
    return id;
}

void applyPriority(ThreadPriority priority) {
    if (priority == ThreadPriority::Normal) return;
    // Linux time-sharing threads have no priority levels, only nice values; lowering the
    // nice value needs privileges, so failing is expected and ignored.
    errno = 0;
    int base = getpriority(PRIO_PROCESS, 0);
    if (base == -1 && errno != 0) return;
    int nice = base - static_cast<int>(priority);
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
}

}  // namespace

struct Thread::State {
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;
    bool joined = false;
    std::thread thread;
};

std::shared_ptr<Thread> Thread::start(Routine routine, const std::string& name,
                                      ThreadPriority priority) {
    if (!routine || refuseThisStart()) return nullptr;
    std::shared_ptr<Thread> result(new Thread());
    auto state = std::make_shared<State>();
    const uint32_t id = newId();
    std::string shortName = name.substr(0, 15);  // the kernel keeps 15 bytes and a zero

    std::unique_lock guard(state->lock);  // the new thread must not end before `thread` is set
    try {
        state->thread = std::thread([state, id, shortName, priority,
                                     routine = std::move(routine)]() mutable {
            t_id = id;
            if (!shortName.empty()) (void)pthread_setname_np(pthread_self(), shortName.c_str());
            applyPriority(priority);
            routine();
            routine = nullptr;  // release what the routine holds before waking joiners
            {
                std::lock_guard done(state->lock);
                state->finished = true;
            }
            state->ended.notify_all();
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    guard.unlock();
    result->m_state = std::move(state);
    result->m_id = id;
    return result;
}

Thread::~Thread() {
    if (!m_state) return;
    std::lock_guard guard(m_state->lock);
    if (m_state->thread.joinable()) m_state->thread.detach();
}

bool Thread::join(uint32_t milliseconds) {
    if (!m_state) return true;
    std::unique_lock lock(m_state->lock);
    if (m_state->joined) return true;
    if (m_state->thread.get_id() == std::this_thread::get_id()) return false;  // own thread
    if (!timedWait(lock, m_state->ended, milliseconds, [this] { return m_state->finished; }))
        return false;
    // The routine has returned; what is left of the thread is its exit, so this is short.
    if (m_state->thread.joinable()) m_state->thread.join();
    m_state->joined = true;
    return true;
}

bool Thread::finished() const {
    if (!m_state) return true;
    std::lock_guard guard(m_state->lock);
    return m_state->finished;
}

void refuseThreadStarts(int count) { g_refusedStarts.store(count > 0 ? count : 0); }

uint32_t currentThreadId() {
    if (t_id == 0) t_id = newId();
    return t_id;
}

uint32_t currentProcessId() { return static_cast<uint32_t>(getpid()); }

}  // namespace platform
