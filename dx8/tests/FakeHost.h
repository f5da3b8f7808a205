// An in-process game host for the mode-set tests: a window owned by a thread of its own
// that pumps posted messages into the handlers the driver registered, or a window whose
// messages wait until the test pumps them itself (a host that is busy or hung).
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "dx8/Quarve.h"

namespace quarve_test {

class FakeHost final : public platform::Window {
public:
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };

    // With `pumping`, a thread owns the window and serves its messages; without, the
    // messages queue up until pumpOne() is called.
    explicit FakeHost(bool pumping) {
        current() = this;
        if (pumping) m_thread = std::thread([this] { run(); });
    }
    ~FakeHost() override {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
        current() = nullptr;
    }

    bool ownedByCallingThread() const override { return m_thread.joinable() && std::this_thread::get_id() == m_thread.get_id(); }
    bool post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        std::lock_guard lock(m_mutex);
        if (m_refusePosts) return false;
        m_queue.push_back({message, wParam, lParam});
        m_changed.notify_all();
        return true;
    }
    void bringToFront() override {
        std::lock_guard lock(m_mutex);
        ++m_frontRequests;
    }

    void refusePosts() {
        std::lock_guard lock(m_mutex);
        m_refusePosts = true;
    }
    int frontRequests() {
        std::lock_guard lock(m_mutex);
        return m_frontRequests;
    }
    std::size_t queued() {
        std::lock_guard lock(m_mutex);
        return m_queue.size();
    }
    // Serves one queued message on the calling thread; returns the handler's `done`.
    int pumpOne() {
        Message m;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) return -1;
            m = m_queue.front();
            m_queue.pop_front();
        }
        return dispatch(m);
    }

    // The HostCallbacks record of this host.
    HostCallbacks callbacks() const {
        HostCallbacks host{};
        host.getHostWindow = [] { return static_cast<platform::HWND>(current()); };
        host.registerMessageHandler = [](uint32_t message, QuarveMessageHandler handler) { handlers()[message] = handler; };
        return host;
    }
    static std::map<uint32_t, QuarveMessageHandler>& handlers() {
        static std::map<uint32_t, QuarveMessageHandler> h;
        return h;
    }

private:
    static FakeHost*& current() {
        static FakeHost* host = nullptr;
        return host;
    }
    int dispatch(const Message& m) {
        int done = -1;
        auto it = handlers().find(m.message);
        if (it != handlers().end()) it->second(0, this, m.message, m.wParam, m.lParam, &done);
        return done;
    }
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_stop) return;
            Message m = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            dispatch(m);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Message> m_queue;
    bool m_stop = false;
    bool m_refusePosts = false;
    int m_frontRequests = 0;
    std::thread m_thread;
};

}  // namespace quarve_test
