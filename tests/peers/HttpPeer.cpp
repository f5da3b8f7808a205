/*
 * Runs a small HTTP/1.x server on a loopback port with one background thread for tests. start
 * binds a port chosen by the kernel and launches run, which accepts connections and serves each
 * one fully before accepting the next. serve reads and records each request, then answers it from
 * the served folder (shaped by any fault set for the path) or from a reply set for the path.
 * m_lock guards the replies, faults, folder and recorded requests shared with the test thread;
 * stop writes to a wake pipe that every wait on the peer thread also polls.
 */
#include "tests/peers/HttpPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace peers {

namespace {

// The head is read until it reaches 64 KiB, and may pass that by up to one read buffer; at most 1
// MiB of a request body is read and thrown away.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
// Longest wait for one poll while reading or writing a connection, in milliseconds.
constexpr int kReadTimeoutMs = 5000;

std::string lowerText(std::string text) {
    // tolower is given an unsigned char value, because passing a negative char is undefined.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips only spaces and tabs; an all-blank text becomes empty.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE; partial sends are looped until every byte is out or a send fails.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Returns -1 for any character that is not a hexadecimal digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

HttpReply HttpReply::text(std::string body, std::string contentType) {
    HttpReply reply;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

HttpReply HttpReply::error(int status, std::string reason, std::string body) {
    HttpReply reply;
    reply.status = status;
    reply.reason = std::move(reason);
    reply.body = std::move(body);
    return reply;
}

// A silent reply sends nothing and leaves the connection open until the peer stops.
HttpReply HttpReply::silent() {
    HttpReply reply;
    reply.kind = Kind::Silent;
    return reply;
}

HttpPeer::HttpPeer() = default;

HttpPeer::~HttpPeer() {
    stop();
}

bool HttpPeer::start() {
    // A running peer is left as it is, so calling start twice is harmless.
    if (m_thread.joinable())
        return true;
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        return false;
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) {
        // stop closes whatever has been opened so far, including the wake pipe.
        stop();
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free port, which getsockname then reads back. The peer listens
    // on loopback only.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        stop();
        return false;
    }
    m_port = ntohs(address.sin_port);
    // The thread starts last, after m_port is known, so baseUrl is valid as soon as start returns
    // true.
    m_thread = std::thread([this] { run(); });
    return true;
}

void HttpPeer::stop() {
    if (m_thread.joinable()) {
        const char wake = 'x';
        // A byte on the wake pipe makes the thread's poll return, so it leaves run even while
        // blocked in a connection. The thread is joined before the descriptors close, so it never
        // uses a closed one.
        [[maybe_unused]] auto written = ::write(m_wake[1], &wake, 1);
        m_thread.join();
    }
    // Each descriptor is set to -1, so a second stop, such as the one in the destructor, closes
    // nothing twice.
    for (int* fd : {&m_listen, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

std::string HttpPeer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void HttpPeer::setReply(const std::string& path, HttpReply reply) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Keyed by the exact path without its query; a second reply for the same path replaces the
    // first.
    m_replies[path] = std::move(reply);
}

// The served folder and its prefix are kept.
void HttpPeer::reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies.clear();
    m_faults.clear();
    m_requests.clear();
}

std::vector<HttpRequest> HttpPeer::requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

bool HttpPeer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(m_lock);
    // Counts every request recorded since the last reset; serve notifies after each one, and false
    // means the timeout passed first.
    return m_changed.wait_for(guard, timeout, [&] { return m_requests.size() >= count; });
}

HttpReply HttpPeer::replyFor(const std::string& path) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_replies.find(path);
    if (found != m_replies.end())
        return found->second;
    // A path without a reply gets 404 with the body "not found".
    return HttpReply::error(404, "Not Found", "not found");
}

void HttpPeer::run() {
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (::poll(fds, 2, -1) < 0)
            continue;
        // The wake pipe is checked before the listening socket, so stop wins even when a
        // connection is waiting.
        if (fds[1].revents != 0)
            break;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                serve(client);
        }
    }
    // Connections kept open by silent replies or stalls are closed only here, once the peer stops.
    // m_heldOpen is used only on this thread, so it needs no lock.
    for (int fd : m_heldOpen)
        ::close(fd);
    m_heldOpen.clear();
}

void HttpPeer::serve(int client) {
    // Read the head (request line and headers), bounded in size and time.
    std::string data;
    std::size_t headEnd = std::string::npos;
    char buffer[4096];
    while (headEnd == std::string::npos && data.size() < kMaxHeaderBytes) {
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Reading stops on timeout, on a stop request, on end of stream or at the size limit.
        if (::poll(fds, 2, kReadTimeoutMs) <= 0 || fds[1].revents != 0)
            break;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
        headEnd = data.find("\r\n\r\n");
    }
    // A head that never completes is dropped without being recorded.
    if (headEnd == std::string::npos) {
        ::close(client);
        return;
    }

    HttpRequest request;
    const std::string head = data.substr(0, headEnd);
    // The request line ends at the first CRLF; every later line with a colon becomes a trimmed
    // header pair, so "Host:  x " gives ("Host", "x"), and lines without a colon are skipped.
    std::size_t lineEnd = head.find("\r\n");
    request.requestLine = head.substr(0, lineEnd);
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        std::size_t end = head.find("\r\n", pos);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(pos, end - pos);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        pos = end + 2;
    }
    // The line is split at its first and last spaces, so "GET /a b HTTP/1.1" gives the target "/a
    // b"; with fewer than two spaces, method and target stay empty and the version stays HTTP/1.1.
    const std::size_t sp1 = request.requestLine.find(' ');
    const std::size_t sp2 = request.requestLine.rfind(' ');
    std::string version = "HTTP/1.1";
    if (sp1 != std::string::npos && sp2 > sp1) {
        request.method = request.requestLine.substr(0, sp1);
        request.target = request.requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        version = request.requestLine.substr(sp2 + 1);
    }
    // Absolute form (as a client speaks to a proxy): the path starts after the authority.
    std::string origin = request.target;
    if (origin.compare(0, 7, "http://") == 0) {
        const std::size_t slash = origin.find('/', 7);
        origin = slash == std::string::npos ? "/" : origin.substr(slash);
    }
    const std::size_t question = origin.find('?');
    request.path = origin.substr(0, question);
    if (question != std::string::npos)
        request.query = origin.substr(question + 1);

    // Swallow a request body so that closing does not reset the connection.
    std::size_t bodyLength = 0;
    // The last Content-Length header wins; strtoul reads a non-numeric value as 0, and the result
    // is capped at kMaxBodyBytes.
    for (const auto& [name, value] : request.headers) {
        if (lowerText(name) == "content-length")
            bodyLength = std::min<std::size_t>(std::strtoul(value.c_str(), nullptr, 10), kMaxBodyBytes);
    }
    // Body bytes that arrived along with the head count toward the length already read.
    std::size_t have = data.size() - (headEnd + 4);
    while (have < bodyLength) {
        pollfd fds[1] = {{client, POLLIN, 0}};
        if (::poll(fds, 1, kReadTimeoutMs) <= 0)
            break;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        have += static_cast<std::size_t>(n);
    }

    {
        // The request is recorded before any answer is sent, so a waiter may see it while the
        // reply is still going out.
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(request);
    }
    m_changed.notify_all();
    // Every version other than HTTP/1.0, including a missing one, is answered as HTTP/1.1.
    if (version != "HTTP/1.0")
        version = "HTTP/1.1";
    // serveFile closes the connection itself when it answers; when it declines, the reply set for
    // the path is used.
    if (serveFile(client, request.path, version, request.method == "HEAD"))
        return;
    const HttpReply reply = replyFor(request.path);

    switch (reply.kind) {
    case HttpReply::Kind::Silent:
        m_heldOpen.push_back(client);
        return;
    case HttpReply::Kind::Close:
        ::close(client);
        return;
    case HttpReply::Kind::Normal:
        break;
    }
    // Every reply closes the connection; a HEAD request gets the same headers, with the full
    // Content-Length, but no body.
    std::string out = version + " " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (request.method != "HEAD")
        out += reply.body;
    sendAll(client, out);
    ::shutdown(client, SHUT_WR);
    ::close(client);
}

// For example, prefix "/files/" with a request for "/files/a%20b.bin" serves the file "a b.bin" in
// the folder.
void HttpPeer::serveFolder(const std::string& prefix, std::filesystem::path folder) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_folderPrefix = prefix;
    m_folder = std::move(folder);
}

void HttpPeer::setFault(const std::string& path, HttpFault fault) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Keyed by the full request path; faults apply only to files served from the folder.
    m_faults[path] = fault;
}

void HttpPeer::clearFaults() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_faults.clear();
}

bool HttpPeer::sendBody(int client, const char* bytes, std::size_t size) {
    // Waits for room in pieces, so that stop() is heard while a slow client reads.
    std::size_t sent = 0;
    while (sent < size) {
        // The write waits are bounded by kReadTimeoutMs, and the wake pipe is watched throughout,
        // so a stop request or an error ends the body early with false.
        pollfd fds[2] = {{client, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, kReadTimeoutMs) <= 0 || fds[1].revents != 0)
            return false;
        if (fds[0].revents & (POLLERR | POLLHUP))
            return false;
        // The send does not block, so a send that would block after poll reported room is retried
        // instead of stalling the thread.
        const ssize_t n = ::send(client, bytes + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool HttpPeer::serveFile(int client, const std::string& path, const std::string& version, bool head) {
    std::filesystem::path file;
    HttpFault fault;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A reply set for the exact path takes precedence over the folder, and paths outside the
        // prefix are left to the canned replies.
        if (m_folderPrefix.empty() || path.compare(0, m_folderPrefix.size(), m_folderPrefix) != 0 ||
            m_replies.count(path))
            return false;
        const std::string relative = percentDecode(path.substr(m_folderPrefix.size()));
        // Any ".." in the decoded remainder makes the folder decline the request.
        if (relative.find("..") != std::string::npos)
            return false;
        file = m_folder / relative;
        auto found = m_faults.find(path);
        if (found != m_faults.end())
            fault = found->second;
    }
    auto status = [&](int code, const char* reason) {
        std::string out = version + " " + std::to_string(code) + " " + reason + "\r\n";
        out += "Content-Length: 0\r\nConnection: close\r\n\r\n";
        sendAll(client, out);
        ::shutdown(client, SHUT_WR);
        ::close(client);
        return true;
    };
    // NotFound and ServerError answer with an empty body and never open the file.
    if (fault.kind == HttpFault::Kind::NotFound)
        return status(404, "Not Found");
    if (fault.kind == HttpFault::Kind::ServerError)
        return status(500, "Internal Server Error");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return status(404, "Not Found");
    // The file size is read by seeking to the end, then the offset is rewound for reading.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    uint64_t announced = static_cast<uint64_t>(size);
    if (fault.kind == HttpFault::Kind::LongerLength)
        announced += fault.bytes;
    uint64_t limit = static_cast<uint64_t>(size);
    if (fault.kind == HttpFault::Kind::CloseAfter || fault.kind == HttpFault::Kind::Stall)
        limit = std::min<uint64_t>(limit, fault.bytes);
    std::string header = version + " 200 OK\r\nContent-Type: application/octet-stream\r\n";
    header += "Content-Length: " + std::to_string(announced) + "\r\nConnection: close\r\n\r\n";
    bool going = sendAll(client, header);
    uint64_t sent = 0;
    std::vector<char> buffer(64 * 1024);
    // HEAD sends the header alone; reading also stops at end of file or on a read error, and the
    // header has already been sent by then.
    while (going && !head && sent < limit) {
        const ssize_t got = ::read(fd, buffer.data(), std::min<uint64_t>(buffer.size(), limit - sent));
        if (got <= 0)
            break;
        if (sent == 0 && fault.kind == HttpFault::Kind::OtherBytes)
            buffer[0] = static_cast<char>(buffer[0] ^ 0x5A);
        going = sendBody(client, buffer.data(), static_cast<std::size_t>(got));
        sent += static_cast<uint64_t>(got);
    }
    ::close(fd);
    if (fault.kind == HttpFault::Kind::Stall) {
        m_heldOpen.push_back(client);
        return true;
    }
    ::shutdown(client, SHUT_WR);
    ::close(client);
    return true;
}

// "%41" becomes 'A'; a '%' not followed by two hexadecimal digits is kept as it is, as in "a%4",
// and '+' is not turned into a space.
std::string HttpPeer::percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Pairs are split at '&', and the name must match the whole text before '='. The first match wins,
// and a pair without '=' gives an empty value, so a missing name and an empty value look the same:
// "a=1&b=x%20y" with name "b" gives "x y".
std::string HttpPeer::queryValue(const std::string& query, const std::string& name) {
    std::size_t pos = 0;
    while (pos <= query.size()) {
        std::size_t end = query.find('&', pos);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(pos, end - pos);
        const std::size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name)
            return equals == std::string::npos ? std::string() : percentDecode(pair.substr(equals + 1));
        pos = end + 1;
    }
    return {};
}

}  // namespace peers
