// A lounge server on 127.0.0.1 for tests and the demo: it speaks the lounge protocol
// ("~" + code + "~" + payload, fields separated by the byte 0xAC) with its own byte
// handling, independent of the client's splitter and codecs. It answers a login with
// the user list, the race list and the time, relays chat and whispers, keeps the race
// list (create, details, join; statuses and ends as its hosts tell them, when asked to),
// and records every message it receives. Tests script it
// further: merged or split writes, silence, refused joins, any raw text, closing in the
// middle of a message. Runs on its own thread; every public call is thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

inline const std::string kLoungeSeparator{"\xAC", 1};

// The peer's answers and behaviour; changeable while it runs.
struct LoungeScript {
    std::vector<std::string> users;                // listed before the logged-in clients
    std::vector<std::vector<std::string>> races;   // rows of fields, sent as "~6~" rows
    std::string timeText = "12:34:56";
    std::vector<std::string> tracksets;            // sent as "~C~" after a login when not empty
    bool answerLogin = true;   // else a login gets no answer
    bool silent = false;       // record everything, answer nothing
    bool relayChat = true;     // "~2~" lines go back to every logged-in client
    bool refuseJoins = false;  // a join gets "~F~"
    bool raceMode = false;     // Create answers "~D~", a join "~K~" + host address + sep + "0"
    // The race list follows its hosts: a host's "~A~" status becomes its race's status,
    // and its race leaves the list when the host is back in the lounge ("~X~"), logs in
    // anew or its connection closes; each change goes out as the new race list.
    bool followRaces = false;
    // How answers are written: 0 sends each answer as one write (several messages
    // merged); n > 0 cuts every write into pieces of n bytes, sent one by one.
    std::size_t pieceSize = 0;
};

class LoungePeer {
public:
    struct Message {
        int client = 0;       // connection number, from 1
        std::string code;     // the marker, e.g. "~1~"
        std::string payload;
        bool operator==(const Message&) const = default;
    };
    // Called on the peer's thread for every received message after the peer's own
    // handling (the demo's scripted users answer through it).
    using Observer = std::function<void(LoungePeer&, const Message&, const std::string& senderName)>;

    LoungePeer();
    ~LoungePeer();
    LoungePeer(const LoungePeer&) = delete;
    LoungePeer& operator=(const LoungePeer&) = delete;

    // Listens on 127.0.0.1:port (0: the system's choice) and starts the thread.
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return m_port; }

    // A new script; its races replace the race list.
    void setScript(const LoungeScript& script);
    // The time text of later login answers.
    void setTimeText(const std::string& text);
    LoungeScript script() const;
    void setObserver(Observer observer);

    // Raw text to every connected client (one write, or pieces as the script says).
    void sendToAll(const std::string& bytes);
    // Raw text to the clients logged in with a name.
    void sendTo(const std::string& name, const std::string& bytes);
    // Each piece as a write of its own, in order, with a short gap between them.
    void sendPieces(const std::vector<std::string>& pieces);
    // Raw text to every client, then closes every connection.
    void sendThenClose(const std::string& bytes);
    void closeAll();

    std::vector<Message> received() const;
    std::vector<Message> receivedWithCode(const std::string& code) const;
    // Every byte received from any client, in arrival order, text outside messages too.
    std::string receivedBytes() const;
    // Waits until a message with that code was received (at least `count` of them).
    bool waitForCode(const std::string& code, std::size_t count, std::chrono::milliseconds timeout) const;
    int connections() const;  // open now
    std::vector<std::string> loggedInNames() const;

    // Race list as the peer keeps it (script races and created ones).
    std::vector<std::vector<std::string>> races() const;
    // The "~5~"/"~6~" text of the race list, for announcing changes.
    std::string raceListText() const;
    std::string userListText() const;

    static std::vector<std::string> fields(const std::string& payload);
    // The local time now in a strftime format ("%H:%M" for a created race's start).
    static std::string localTimeText(const char* format);

private:
    struct Client {
        int fd = -1;
        int id = 0;
        std::string address;
        std::string name;      // after "~1~"
        std::string buffer;    // received text not yet cut into messages
        std::chrono::steady_clock::time_point lastRead;
    };
    struct Command {
        enum Kind { All, ToName, Pieces, Close } kind;
        std::vector<std::string> pieces;
        std::string name;
    };

    void run();
    void readFrom(Client& client);
    void cutMessages(Client& client, bool atEnd);
    void handle(Client& client, const Message& message);
    void write(Client& client, const std::string& bytes);
    void writePieces(Client& client, const std::vector<std::string>& pieces);
    void closeClient(Client& client);
    void runCommands();
    void queue(Command command);
    std::string userListLocked() const;
    std::string raceListLocked() const;
    void announceLocked(const std::string& bytes);
    // Follows a host's race (followRaces): a new status, or the race removed.
    void setRaceStatusLocked(const std::string& host, const std::string& status);
    void dropRacesLocked(const std::string& host);

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
    int m_nextId = 1;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    LoungeScript m_script;                          // guarded by m_lock
    std::vector<std::vector<std::string>> m_races;  // guarded by m_lock
    std::vector<Message> m_received;                // guarded by m_lock
    std::string m_bytes;                            // guarded by m_lock
    std::vector<Command> m_commands;                // guarded by m_lock
    std::map<int, Client> m_clients;                // guarded by m_lock (sockets: peer thread only)
    Observer m_observer;                            // guarded by m_lock
};

}  // namespace peers
