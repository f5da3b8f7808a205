// A small HTTP/1.0 and 1.1 server on 127.0.0.1 (port chosen by the system) that stands
// in for the lounge's web scripts and patch servers in tests. It runs on its own thread
// with plain sockets and its own request parsing, serves a canned reply per path, and
// records every request it received. One request per connection; the connection is
// closed after the reply.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

struct HttpReply {
    enum class Kind {
        Normal,  // status line, headers, body
        Silent,  // read the request and never answer (held open until stop())
        Close,   // read the request and close without a byte
    };
    Kind kind = Kind::Normal;
    int status = 200;
    std::string reason = "OK";
    std::string contentType = "text/plain";
    std::string body;

    static HttpReply text(std::string body, std::string contentType = "text/plain");
    static HttpReply error(int status, std::string reason, std::string body = {});
    static HttpReply silent();
};

struct HttpRequest {
    std::string requestLine;  // e.g. "GET /server1.php?callername=x HTTP/1.1"
    std::string method;
    std::string target;       // as sent: path and query
    std::string path;         // target up to "?"
    std::string query;        // after "?", still percent-encoded
    std::vector<std::pair<std::string, std::string>> headers;
};

class HttpPeer {
public:
    HttpPeer();
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    // Binds 127.0.0.1:0 and starts the server thread; false when it cannot listen.
    bool start();
    void stop();

    uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    std::string baseUrl() const;

    // Reply for a path (without query, e.g. "/server1.php"); unknown paths get 404.
    void setReply(const std::string& path, HttpReply reply);

    std::vector<HttpRequest> requests() const;
    // Waits until at least `count` requests were received, at most `timeout`.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    // Percent-decoding of a query value ("+" stays "+"); value of a query parameter.
    static std::string percentDecode(const std::string& text);
    static std::string queryValue(const std::string& query, const std::string& name);

private:
    void run();
    void serve(int client);
    HttpReply replyFor(const std::string& path) const;

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
    std::vector<int> m_heldOpen;  // server thread only

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::map<std::string, HttpReply> m_replies;  // guarded by m_lock
    std::vector<HttpRequest> m_requests;         // guarded by m_lock
};

}  // namespace peers
