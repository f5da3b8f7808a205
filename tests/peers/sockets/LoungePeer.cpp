/*
 * Runs a scripted lounge server on a single thread that polls the listener, a wake pipe and every
 * client. Callers on other threads either read shared state under m_lock or queue a Command and
 * write a byte to the wake pipe. With the lock held, run() drains the pipe, runs the queued
 * commands, accepts, reads, and cuts each client's buffer into messages at "~x~" markers; handle()
 * answers each message as the script says. The observer sees each pass's new messages after the
 * lock is released. stop() queues a marked Close command that makes run() return before any
 * descriptor is closed.
 */
#include "tests/peers/sockets/LoungePeer.h"
#include "tests/peers/sockets/LoopbackListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace peers {

namespace {

constexpr char kTilde = '~';
constexpr char kSeparator = '\xAC';
// The protocol has no terminator: the last message of a read is taken as complete
// once its sender has been quiet this long.
constexpr auto kQuietSpell = std::chrono::milliseconds(25);
constexpr auto kPieceGap = std::chrono::milliseconds(3);
// A client buffer that grows past this size is dropped in cutMessages(), so bytes that never form
// a message cannot pile up without limit.
constexpr std::size_t kMaxBuffer = 1 << 20;

// A marker needs three bytes, with tildes at pos and pos + 2 and any byte between. So "~1" at the
// end of the buffer is not yet a marker.
bool markerAt(const std::string& text, std::size_t pos)
{
    return pos + 2 < text.size() && text[pos] == kTilde && text[pos + 2] == kTilde;
}

}  // namespace

LoungePeer::LoungePeer() = default;

LoungePeer::~LoungePeer()
{
    stop();
}

// If the result does not fit the 32-byte buffer, strftime writes nothing and the zeroed buffer
// yields an empty string.
std::string LoungePeer::localTimeText(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Always returns at least one field, so part[0] may be read unchecked. An empty payload gives one
// empty field, and a trailing separator gives an empty last field.
std::vector<std::string> LoungePeer::fields(const std::string& payload)
{
    std::vector<std::string> out(1);
    for (char c : payload) {
        if (c == kSeparator)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

bool LoungePeer::start(uint16_t port)
{
    if (m_thread.joinable())
        return true;
    // The pipe is non-blocking so that run() can drain every wake byte in a loop that ends once
    // the pipe is empty.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // A fixed port (the demo server's) may be taken again right after an earlier run.
    m_listen = listenOnLoopback(port, 16, &m_port, true);
    if (m_listen < 0) {
        // With no thread started, stop() only closes what start() has opened so far.
        stop();
        return false;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

void LoungePeer::stop()
{
    if (m_thread.joinable()) {
        // The name marks this Close as the stop request. run() leaves its loop on seeing it,
        // without running the queued commands, so the join returns. Client sockets are closed only
        // after the thread has ended.
        queue({Command::Close, {}, "\x01stop"});
        m_thread.join();
    }
    for (auto& [id, client] : m_clients)
        if (client.fd >= 0)
            ::close(client.fd);
    m_clients.clear();
    for (int* fd : {&m_listen, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void LoungePeer::setScript(const LoungeScript& script)
{
    std::lock_guard guard(m_lock);
    m_script = script;
    // m_races is the live race list that logins and race messages change. A later setScript()
    // resets it to the script's rows, while setTimeText() leaves it alone.
    m_races = script.races;
}

void LoungePeer::setTimeText(const std::string& text)
{
    std::lock_guard guard(m_lock);
    m_script.timeText = text;
}

LoungeScript LoungePeer::script() const
{
    std::lock_guard guard(m_lock);
    return m_script;
}

void LoungePeer::setObserver(Observer observer)
{
    std::lock_guard guard(m_lock);
    m_observer = std::move(observer);
}

void LoungePeer::queue(Command command)
{
    {
        std::lock_guard guard(m_lock);
        m_commands.push_back(std::move(command));
    }
    // The byte wakes run() from poll. It is written after the lock has been released.
    const char wake = 'w';
    [[maybe_unused]] const auto written = ::write(m_wake[1], &wake, 1);
}

void LoungePeer::sendToAll(const std::string& bytes)
{
    queue({Command::All, {bytes}, {}});
}

void LoungePeer::sendTo(const std::string& name, const std::string& bytes)
{
    queue({Command::ToName, {bytes}, name});
}

void LoungePeer::sendPieces(const std::vector<std::string>& pieces)
{
    queue({Command::Pieces, pieces, {}});
}

void LoungePeer::sendThenClose(const std::string& bytes)
{
    // run() executes commands in the order they were queued, so every client gets the bytes before
    // its connection is closed.
    queue({Command::All, {bytes}, {}});
    queue({Command::Close, {}, {}});
}

void LoungePeer::closeAll()
{
    queue({Command::Close, {}, {}});
}

std::string LoungePeer::receivedBytes() const
{
    std::lock_guard guard(m_lock);
    return m_bytes;
}

std::vector<LoungePeer::Message> LoungePeer::received() const
{
    std::lock_guard guard(m_lock);
    return m_received;
}

std::vector<LoungePeer::Message> LoungePeer::receivedWithCode(const std::string& code) const
{
    std::vector<Message> out;
    for (const Message& message : received())
        if (message.code == code)
            out.push_back(message);
    return out;
}

bool LoungePeer::waitForCode(const std::string& code, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(m_lock);
    // cutMessages() notifies m_changed for each message it records, and each notification
    // re-checks this count.
    return m_changed.wait_for(guard, timeout, [&] {
        return static_cast<std::size_t>(std::count_if(m_received.begin(), m_received.end(),
                                                      [&](const Message& m) { return m.code == code; })) >= count;
    });
}

int LoungePeer::connections() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_clients.size());
}

std::vector<std::string> LoungePeer::loggedInNames() const
{
    std::lock_guard guard(m_lock);
    std::vector<std::string> names;
    for (const auto& [id, client] : m_clients)
        if (!client.name.empty())
            names.push_back(client.name);
    return names;
}

std::vector<std::vector<std::string>> LoungePeer::races() const
{
    std::lock_guard guard(m_lock);
    return m_races;
}

std::string LoungePeer::raceListText() const
{
    std::lock_guard guard(m_lock);
    return raceListLocked();
}

std::string LoungePeer::userListText() const
{
    std::lock_guard guard(m_lock);
    return userListLocked();
}

// Callers hold m_lock. Script users come first, then each logged-in name not already listed. For
// example, users {"ann"} with clients "bob" and "ann" give "~4~~3~ann~3~bob".
std::string LoungePeer::userListLocked() const
{
    std::string text = "~4~";
    std::vector<std::string> names = m_script.users;
    for (const auto& [id, client] : m_clients)
        if (!client.name.empty() && std::find(names.begin(), names.end(), client.name) == names.end())
            names.push_back(client.name);
    for (const std::string& name : names)
        text += "~3~" + name;
    return text;
}

// Callers hold m_lock. Each row becomes "~6~" followed by its fields joined with the lounge
// separator.
std::string LoungePeer::raceListLocked() const
{
    std::string text = "~5~";
    for (const auto& row : m_races) {
        text += "~6~";
        for (std::size_t i = 0; i < row.size(); ++i)
            text += (i ? kLoungeSeparator : std::string()) + row[i];
    }
    return text;
}

// When a piece size is set, longer output is cut into pieces of that size. For example, 10 bytes
// with pieceSize 4 go out as 4, 4 and 2 bytes.
void LoungePeer::write(Client& client, const std::string& bytes)
{
    if (m_script.pieceSize == 0 || bytes.size() <= m_script.pieceSize) {
        writePieces(client, {bytes});
        return;
    }
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += m_script.pieceSize)
        pieces.push_back(bytes.substr(at, m_script.pieceSize));
    writePieces(client, pieces);
}

void LoungePeer::writePieces(Client& client, const std::vector<std::string>& pieces)
{
    // Once the client has been closed, the remaining pieces are dropped.
    for (std::size_t i = 0; i < pieces.size() && client.fd >= 0; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(kPieceGap);  // lets the client read each piece on its own
        std::size_t sent = 0;
        const std::string& piece = pieces[i];
        while (sent < piece.size()) {
            // MSG_NOSIGNAL keeps a send to a closed connection from raising SIGPIPE. The client is
            // closed instead, and run() erases it at the end of the pass.
            const ssize_t n = ::send(client.fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                closeClient(client);
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
}

// Only clients that have logged in with ~1~ hear announcements.
void LoungePeer::announceLocked(const std::string& bytes)
{
    for (auto& [id, client] : m_clients)
        if (!client.name.empty())
            write(client, bytes);
}

void LoungePeer::setRaceStatusLocked(const std::string& host, const std::string& status)
{
    bool changed = false;
    for (auto& row : m_races) {
        // Column 1 holds the host's name and column 5 the status. The list is announced only when
        // some status actually changed.
        if (row.size() > 5 && row[1] == host && row[5] != status) {
            row[5] = status;
            changed = true;
        }
    }
    if (changed)
        announceLocked(raceListLocked());
}

void LoungePeer::dropRacesLocked(const std::string& host)
{
    // Clients that never logged in have an empty name. Returning here keeps them from removing
    // rows whose host column is empty.
    if (host.empty())
        return;
    const std::size_t before = m_races.size();
    std::erase_if(m_races, [&host](const std::vector<std::string>& row) { return row.size() > 1 && row[1] == host; });
    if (m_races.size() != before)
        announceLocked(raceListLocked());
}

void LoungePeer::closeClient(Client& client)
{
    if (client.fd >= 0)
        ::close(client.fd);
    client.fd = -1;
}

void LoungePeer::runCommands()
{
    std::vector<Command> commands;
    // Taking the whole queue runs this batch in order and leaves m_commands empty for commands
    // queued later.
    commands.swap(m_commands);
    for (Command& command : commands) {
        // Each command applies to every current client. All and ToName send only the first string;
        // Pieces sends each string as its own piece.
        for (auto& [id, client] : m_clients) {
            switch (command.kind) {
            case Command::All:
                write(client, command.pieces.front());
                break;
            case Command::ToName:
                if (client.name == command.name)
                    write(client, command.pieces.front());
                break;
            case Command::Pieces:
                writePieces(client, command.pieces);
                break;
            case Command::Close:
                closeClient(client);
                break;
            }
        }
    }
}

// A message runs from its marker to the next "~", or to the buffer's end when atEnd is set; bytes
// outside a marker are skipped. For example, when not at the end, "~1~bob~2~hi" yields "~1~" with
// payload "bob", then stops at "~2~hi", which waits for more bytes, the quiet spell or the close.
void LoungePeer::cutMessages(Client& client, bool atEnd)
{
    std::string& text = client.buffer;
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && !markerAt(text, pos)) {
            // A "~" near the end may be the start of a marker still on its way.
            if (!atEnd && text[pos] == kTilde && text.size() - pos < 3)
                break;
            ++pos;
        }
        if (pos >= text.size() || !markerAt(text, pos))
            break;
        const std::size_t next = text.find(kTilde, pos + 3);
        if (next == std::string::npos && !atEnd)
            break;
        const std::size_t end = next == std::string::npos ? text.size() : next;
        Message message{client.id, text.substr(pos, 3), text.substr(pos + 3, end - pos - 3)};
        m_received.push_back(message);
        m_changed.notify_all();
        // Each message is handled at once with the lock held, so its replies go out before the
        // next message of the same read is handled.
        handle(client, message);
        // Scanning resumes at the "~" that ended this payload, so a payload never contains "~".
        pos = end;
    }
    // Consumed bytes, including skipped ones, leave the buffer. An unfinished tail stays for the
    // next read.
    text.erase(0, std::min(pos, text.size()));
    // At a close or after a quiet spell nothing is kept. A buffer larger than kMaxBuffer is
    // dropped whole.
    if (atEnd || text.size() > kMaxBuffer)
        text.clear();
}

void LoungePeer::handle(Client& client, const Message& message)
{
    const LoungeScript& script = m_script;
    // A silent script still records every message and only holds back the answers.
    if (script.silent)
        return;
    const std::vector<std::string> part = fields(message.payload);
    const std::string& code = message.code;
    if (code == "~M~") {
        write(client, "~M~" + client.address);
    } else if (code == "~1~") {
        client.name = part[0];
        if (script.followRaces)
            dropRacesLocked(client.name);  // a new login is in the lounge, racing nowhere
        if (!script.answerLogin)
            return;
        // The answer is the user list, which now includes this client, then the race list, the
        // time text and, when tracksets are set, each trackset followed by the separator.
        std::string answer = userListLocked() + raceListLocked() + "~T~" + script.timeText;
        if (!script.tracksets.empty()) {
            answer += "~C~";
            for (const std::string& item : script.tracksets)
                answer += item + kLoungeSeparator;
        }
        write(client, answer);
        // Every other logged-in client gets the updated user list.
        for (auto& [id, other] : m_clients)
            if (id != client.id && !other.name.empty())
                write(other, userListLocked());
    } else if (code == "~U~" || code == "~Y~") {
        closeClient(client);  // an account connection carries one message
    } else if (code == "~2~") {
        if (script.relayChat)
            announceLocked("~2~" + message.payload);
    } else if (code == "~W~" && part.size() >= 2) {
        // Field 0 names the recipient and field 1 carries the text. The recipient sees the
        // sender's name in front of it.
        for (auto& [id, other] : m_clients)
            if (other.name == part[0])
                write(other, "~W~" + client.name + kLoungeSeparator + part[1]);
    } else if (code == "~J~" && part.size() >= 2) {
        std::size_t row = 0;
        try {
            // Field 0 is a row index into m_races, not a pit number. Text that is not a number is
            // ignored, and "-1" wraps to a huge index that the range check below rejects.
            row = std::stoul(part[0]);
        } catch (...) {
            return;
        }
        if (row >= m_races.size())
            return;
        const std::string host = m_races[row].size() > 1 ? m_races[row][1] : std::string();
        if (part[1] != "0" && part[1] != "1") {
            // A whisper to the players of the race: its host here.
            for (auto& [id, other] : m_clients)
                if (other.name == host)
                    write(other, "~W~" + client.name + kLoungeSeparator + part[1]);
            return;
        }
        if (script.refuseJoins) {
            write(client, "~F~");
        } else if (script.raceMode) {
            std::string address = "127.0.0.1";
            for (auto& [id, other] : m_clients)
                if (other.name == host)
                    address = other.address;
            write(client, "~K~" + address + kLoungeSeparator + "0");
        } else {
            announceLocked("~2~" + client.name + " joined the race of " + host + kLoungeSeparator + "000080");
        }
    } else if (code == "~A~" && script.followRaces) {
        // The whole payload becomes the status of every race whose host is this client's name.
        setRaceStatusLocked(client.name, message.payload);
    } else if (code == "~X~" && script.followRaces) {
        dropRacesLocked(client.name);
    } else if (code == "~5~") {
        // trackset, description, race type, maximum racers, "", "0", ""
        // The pit number is one above every pit number listed, so that none is given twice.
        std::size_t pit = m_races.size() + 1;
        for (const auto& listed : m_races) {
            if (listed.empty())
                continue;
            char* end = nullptr;
            // Only a pit field that is all decimal digits and below 100000 counts. For example,
            // with pits "3" and "7" in two rows, the new pit is the largest of 3, 4 and 8, which
            // is 8.
            const unsigned long number = std::strtoul(listed[0].c_str(), &end, 10);
            if (end != listed[0].c_str() && *end == '\0' && number < 100000)
                pit = std::max<std::size_t>(pit, number + 1);
        }
        // Columns: pit, host name, up to three fields from the request, status "Waiting", two
        // fixed values, and the creation time as hours:minutes.
        std::vector<std::string> row{std::to_string(pit), client.name, part[0],
                                     part.size() > 1 ? part[1] : "", part.size() > 2 ? part[2] : "",
                                     "Waiting", "-", "0", localTimeText("%H:%M")};
        m_races.push_back(row);
        announceLocked(raceListLocked());
        // In race mode the creator also receives ~D~, after the list has been announced.
        if (script.raceMode)
            write(client, "~D~");
    } else if (code == "~R~") {
        // Starting at the list size means a payload that is not a number leaves the index out of
        // range, so nothing is sent.
        std::size_t row = m_races.size();
        try {
            row = std::stoul(message.payload);
        } catch (...) {
        }
        if (row < m_races.size()) {
            // The race as its row names it: by its pit number.
            const auto& race = m_races[row];
            std::string line = "Pit " + race[0];
            // A row of five fields or fewer gives only "Pit <n>"; longer rows add columns 3 and 4
            // and the host.
            if (race.size() > 4)
                line += ": " + race[3] + " (" + race[4] + ") hosted by " + race[1];
            write(client, "~R~" + line);
        }
    }
}

void LoungePeer::readFrom(Client& client)
{
    char buffer[4096];
    const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
    // On end of stream or an error, the buffered tail is taken as complete before the socket is
    // closed. run() erases the client later in the same pass.
    if (n <= 0) {
        cutMessages(client, true);
        closeClient(client);
        return;
    }
    client.buffer.append(buffer, static_cast<std::size_t>(n));
    // m_bytes keeps every byte from every client in arrival order; receivedBytes() returns it.
    m_bytes.append(buffer, static_cast<std::size_t>(n));
    m_changed.notify_all();
    // lastRead starts the quiet spell that run() uses to complete a last message that has no
    // following "~".
    client.lastRead = std::chrono::steady_clock::now();
    cutMessages(client, false);
}

void LoungePeer::run()
{
    struct Seen {
        Message message;
        std::string sender;
    };
    for (;;) {
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // poll waits without limit unless some client holds buffered bytes. In that case it wakes
        // after kQuietSpell so those bytes can be completed.
        int timeout = -1;
        {
            std::lock_guard guard(m_lock);
            for (const auto& [id, client] : m_clients) {
                fds.push_back({client.fd, POLLIN, 0});
                if (!client.buffer.empty())
                    timeout = static_cast<int>(kQuietSpell.count());
            }
        }
        ::poll(fds.data(), fds.size(), timeout);

        std::vector<Seen> seen;
        Observer observer;
        bool stopping = false;
        {
            std::lock_guard guard(m_lock);
            // Messages from index before onward are the ones this pass adds. They go to the
            // observer once the lock has been released.
            const std::size_t before = m_received.size();
            if (fds[1].revents != 0) {
                char drain[64];
                while (::read(m_wake[0], drain, sizeof drain) > 0) {
                }
                // A stop request ends the loop before any queued command runs, and leaving the
                // block releases the lock.
                for (const Command& command : m_commands)
                    stopping = stopping || command.name == "\x01stop";
                if (stopping)
                    break;
                runCommands();
            }
            if (fds[0].revents & POLLIN) {
                sockaddr_in address{};
                socklen_t length = sizeof address;
                const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
                if (fd >= 0) {
                    // TCP_NODELAY makes each write, including each separate piece, go out at once
                    // instead of being held back to merge with the next.
                    const int on = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    char text[INET_ADDRSTRLEN] = {};
                    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
                    // Ids only grow, so a client that reconnects gets a new id, and the map keeps
                    // clients in accept order.
                    const int id = m_nextId++;
                    m_clients[id] = Client{fd, id, text, {}, {}, std::chrono::steady_clock::now()};
                }
            }
            // Entries from index 2 onward are the clients. A hangup or error also sets revents,
            // and readFrom() then handles it like any other read.
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (fds[i].revents == 0)
                    continue;
                for (auto& [id, client] : m_clients)
                    if (client.fd == fds[i].fd)
                        readFrom(client);
            }
            const auto now = std::chrono::steady_clock::now();
            // For example, a client sends "~2~hi" and nothing more. The first pass at least 25 ms
            // later records "~2~" with payload "hi".
            for (auto& [id, client] : m_clients)
                if (client.fd >= 0 && !client.buffer.empty() && now - client.lastRead >= kQuietSpell)
                    cutMessages(client, true);
            // Connections closed on either side leave the list, and the others hear of it.
            bool someoneLeft = false;
            std::vector<std::string> leftNames;
            for (auto it = m_clients.begin(); it != m_clients.end();) {
                if (it->second.fd < 0) {
                    // Only a named client's departure changes the user list. Unnamed clients are
                    // still added to leftNames, where dropRacesLocked() ignores the empty name.
                    someoneLeft = someoneLeft || !it->second.name.empty();
                    leftNames.push_back(it->second.name);
                    it = m_clients.erase(it);
                } else {
                    ++it;
                }
            }
            // A race whose host has gone ends with it, unless the host is here again.
            if (m_script.followRaces) {
                for (const std::string& name : leftNames) {
                    // A host who is logged in again on another connection keeps their races.
                    const bool stillHere = std::any_of(m_clients.begin(), m_clients.end(),
                                                       [&name](const auto& entry) { return entry.second.name == name; });
                    if (!stillHere)
                        dropRacesLocked(name);
                }
            }
            if (someoneLeft && !m_script.silent)
                announceLocked(userListLocked());
            for (std::size_t i = before; i < m_received.size(); ++i) {
                std::string sender;
                // The sender's name is looked up now. A connection closed in this pass has already
                // been erased, so its messages carry an empty sender.
                if (auto found = m_clients.find(m_received[i].client); found != m_clients.end())
                    sender = found->second.name;
                seen.push_back({m_received[i], sender});
            }
            observer = m_observer;
        }
        // The observer is called from a copy after the lock is released, so it may call locking
        // methods such as sendTo() without blocking on the non-recursive mutex.
        if (observer)
            for (const Seen& item : seen)
                observer(*this, item.message, item.sender);
    }
}

}  // namespace peers
