// A scripted TCP server on 127.0.0.1 (port chosen by the system) for tests of socket
// code: for every connection it accepts it plays the same script (send, trickle byte by
// byte, wait for bytes, close in order or by reset, stay silent), records every byte it
// receives, and afterwards keeps reading until the client closes or the peer stops.
//
// Plain POSIX sockets and std::thread only (no Qt, no code under test), so threaded
// tests can use it under ThreadSanitizer. Every wait it offers has a bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/sockets/LoopbackListener.h"

namespace peers {

struct TcpStep {
    enum class Kind {
        Send,     // write the bytes at once
        Trickle,  // write the bytes in chunks with a short real pause between them
        Expect,   // wait (bounded) until this connection has received `count` bytes in all
        Pause,    // wait `pauseMs` real milliseconds
        Close,    // orderly close (FIN), ends the script
        Reset,    // abortive close (RST), ends the script
        Silent,   // hold the connection open without a word (still reading) until the peer stops
        Hold,     // hold the connection open neither reading nor writing until the peer stops
    };
    Kind kind = Kind::Send;
    std::string bytes;
    std::size_t count = 0;
    std::size_t chunk = 1;
    int pauseMs = 0;

    static TcpStep send(std::string bytes);
    static TcpStep trickle(std::string bytes, std::size_t chunk = 1, int pauseMs = 2);
    static TcpStep expect(std::size_t totalBytes);
    static TcpStep pause(int milliseconds);
    static TcpStep close();
    static TcpStep reset();
    static TcpStep silent();
    static TcpStep hold();
};

class TcpPeer {
public:
    TcpPeer();
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    // Binds 127.0.0.1:0 and starts accepting; false when it cannot listen.
    bool start();
    // Closes every connection and joins every thread.
    void stop();
    uint16_t port() const { return m_listener.port(); }

    // The script every later connection plays (empty: read and record only).
    void setScript(std::vector<TcpStep> script);

    std::size_t acceptedCount() const;
    bool waitForAccepted(std::size_t count, std::chrono::milliseconds bound) const;
    // The bytes received on connection `index` (in accept order); empty when none.
    std::string received(std::size_t index = 0) const;
    // Waits until connection `index` has received at least `count` bytes.
    bool waitForReceived(std::size_t index, std::size_t count, std::chrono::milliseconds bound) const;
    // True once connection `index` has seen the client close (or reset) its side.
    bool clientClosed(std::size_t index) const;
    bool waitForClientClosed(std::size_t index, std::chrono::milliseconds bound) const;
    // True once connection `index` has finished its script (its close included).
    bool waitForScriptDone(std::size_t index, std::chrono::milliseconds bound) const;

private:
    struct Connection;
    void accepted(int client);  // on the listener's thread
    void serve(std::shared_ptr<Connection> connection, std::vector<TcpStep> script);
    // Reads what is there into the record; false when the client closed or failed.
    bool readAvailable(Connection& connection, int waitMs);

    LoopbackListener m_listener;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;                                // guarded by m_lock
    std::vector<TcpStep> m_script;                          // guarded by m_lock
    std::vector<std::shared_ptr<Connection>> m_connections; // guarded by m_lock
    std::vector<std::thread> m_threads;                     // accept thread only, joined in stop()
};

}  // namespace peers
