// A login server on 127.0.0.1 (port chosen by the system) for the login library's tests.
// Plain POSIX sockets, no Qt, one thread per connection. It reads each request with its
// own header code, records it and plays the script set for that request id. Replies are
// raw bytes that tests write themselves (loginMessage frames a body with this file's own
// header code), so a header may lie about its length.
//
// Also here: a port that refuses connections, and a listener whose queue is full so that
// a connect to it stays pending.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace peers {

using Bytes = std::vector<uint8_t>;

// A whole message: id and total length (both big-endian), then the body.
Bytes loginMessage(uint16_t id, const Bytes& body = {});
// A message whose header claims `claimedLength` bytes in all although only the body
// given follows: a reply that over-states its length.
Bytes loginMessageClaiming(uint16_t id, const Bytes& body, uint16_t claimedLength);
// Concatenation, for several replies in one write.
Bytes joined(const std::vector<Bytes>& parts);
// Big-endian fields for golden bodies.
void appendU16(Bytes& out, uint16_t value);
void appendU32(Bytes& out, uint32_t value);
void appendText(Bytes& out, const std::string& text, size_t fieldSize);  // zero-filled
void appendZeros(Bytes& out, size_t count);

struct LoginAction {
    enum class Kind {
        Reply,       // write the chunks in order, pausing between them, then wait for more
        Silent,      // never answer; hold the connection open until the peer stops
        Close,       // close the connection at once
        CloseAfter,  // write the first closeAfterBytes bytes of the chunks, then close
        Held,        // as Reply, once the test has released held replies
    };
    Kind kind = Kind::Reply;
    std::vector<Bytes> chunks;
    std::chrono::milliseconds pause{0};
    size_t closeAfterBytes = 0;

    static LoginAction reply(Bytes bytes);
    static LoginAction split(std::vector<Bytes> chunks, std::chrono::milliseconds pause);
    static LoginAction silent();
    static LoginAction close();
    static LoginAction closeAfter(Bytes bytes, size_t count);
    static LoginAction held(Bytes bytes);
};

struct LoginRequest {
    int connection = 0;  // 1 for the first accepted connection, and so on
    uint16_t id = 0;
    uint16_t length = 0;  // total, as the header said
    Bytes body;
};

class LoginPeer {
public:
    // Listens on the given loopback port (0: one the system chooses). port() is 0 when
    // it cannot listen there.
    explicit LoginPeer(uint16_t port = 0);
    ~LoginPeer();
    LoginPeer(const LoginPeer&) = delete;
    LoginPeer& operator=(const LoginPeer&) = delete;

    uint16_t port() const { return m_port; }

    // The script for a request id; requests without one are recorded and left unanswered
    // until the connection closes from the other side.
    void on(uint16_t requestId, LoginAction action);
    // Decides each request's action in place of the script (a server built on this one);
    // no action: the request is left unanswered. Called on the connection's thread.
    using Responder = std::function<std::optional<LoginAction>(const LoginRequest& request)>;
    void respondWith(Responder responder);
    // Close every accepted connection before reading anything from it.
    void closeUnread(bool on);

    std::vector<LoginRequest> requests() const;
    int connections() const;
    // Waits until n requests were recorded (true) or the bound passes (false).
    bool waitForRequests(size_t count, std::chrono::milliseconds bound) const;
    // Held replies: how many wait now, a bounded wait until n of them do, and letting
    // every one go (those held later too).
    int heldReplies() const;
    bool waitForHeld(int count, std::chrono::milliseconds bound) const;
    void release();
    // Waits until every accepted connection has ended.
    bool waitForIdle(std::chrono::milliseconds bound) const;

    // Ends every connection and the listener; called by the destructor.
    void stop();

private:
    void acceptLoop();
    void serve(int socket, int connection);
    bool readExactly(int socket, uint8_t* out, size_t size);
    bool pauseFor(std::chrono::milliseconds pause);

    int m_listener = -1;
    uint16_t m_port = 0;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_closeUnread = false;
    int m_accepted = 0;
    int m_active = 0;
    int m_held = 0;
    bool m_released = false;
    std::map<uint16_t, LoginAction> m_script;
    Responder m_responder;
    std::vector<LoginRequest> m_requests;
    std::vector<std::thread> m_threads;
    std::thread m_acceptThread;
};

// A loopback port with a bound socket that does not listen: connects are refused.
class RefusedPort {
public:
    RefusedPort();
    ~RefusedPort();
    uint16_t port() const { return m_port; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

// A loopback listener with a backlog of 0 that never accepts, its queue already filled,
// so a further connect stays pending until it is given up.
class PendingListener {
public:
    PendingListener();
    ~PendingListener();
    uint16_t port() const { return m_port; }
    bool ready() const { return m_ready; }  // a filler connect is pending, so the queue is full

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    bool m_ready = false;
    std::vector<int> m_fillers;
};

}  // namespace peers
