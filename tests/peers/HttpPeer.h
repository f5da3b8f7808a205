// A small HTTP/1.0 and 1.1 server on 127.0.0.1 (port chosen by the system) that stands
// in for the lounge's web scripts and patch servers in tests. It runs on its own thread
// with plain sockets and its own request parsing, serves a canned reply per path, and
// records every request it received. One request per connection; the connection is
// closed after the reply.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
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

// A fault the server plays on one path it serves from a folder.
struct HttpFault {
    enum class Kind {
        None,
        OtherBytes,    // the file's length, but its first byte changed
        CloseAfter,    // the headers, `bytes` bytes of the body, then close
        LongerLength,  // Content-Length `bytes` above the file's size, then close after the file
        Stall,         // the headers, `bytes` bytes, then nothing more (held open until stop())
        NotFound,      // 404
        ServerError,   // 500
    };
    Kind kind = Kind::None;
    uint64_t bytes = 0;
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
    // Paths below `prefix` (e.g. "/Game/") are files below `folder`, streamed in pieces
    // (never read whole); canned replies take precedence. A request in absolute form
    // ("GET http://host/path", as sent to a proxy) is served by its path.
    void serveFolder(const std::string& prefix, std::filesystem::path folder);
    void setFault(const std::string& path, HttpFault fault);
    void clearFaults();
    // Forgets every canned reply, fault and recorded request (a peer that serves many
    // runs in turn, as a fuzz target's does).
    void reset();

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
    // True when the path is one of the served folder's files (the reply was sent).
    bool serveFile(int client, const std::string& path, const std::string& version, bool head);
    bool sendBody(int client, const char* bytes, std::size_t size);

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
    std::vector<int> m_heldOpen;  // server thread only

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::map<std::string, HttpReply> m_replies;  // guarded by m_lock
    std::vector<HttpRequest> m_requests;         // guarded by m_lock
    std::string m_folderPrefix;                  // guarded by m_lock
    std::filesystem::path m_folder;              // guarded by m_lock
    std::map<std::string, HttpFault> m_faults;   // guarded by m_lock
};

}  // namespace peers
