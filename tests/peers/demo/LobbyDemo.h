// The demo lobby's answers, free of sockets: the channel list, chat relayed to the other
// users, one-user chat to its target, the users present told to a newcomer and the
// newcomer to them, and scripted users who come, chat and go. lobby-demo-server serves it
// over a LobbyPeer; every call returns what to send, and the server sends it after the
// demo's lock is released. A message it cannot read (a header shorter than itself, a
// login or chat body too short for its layout) is logged ("cannot read ...") and dropped:
// the lobby answers it with nothing and goes on serving.
#pragma once

#include "tests/peers/demo/DemoLog.h"
#include "tests/peers/sockets/LobbyPeer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace peers {

class LobbyDemo {
public:
    struct Send {
        std::size_t connection;
        std::string bytes;
        bool operator==(const Send&) const = default;
    };

    // quiet: no line on standard output for logins, chat and leaving users.
    explicit LobbyDemo(bool quiet, DemoComplaint complain = {});

    // Whether the demo can read a message (no log); the lobby peer answers only those.
    static bool readable(const LobbyPeer::Received& message);
    // A message a client sent, as the peer framed it. Never throws: one it cannot read is
    // logged and answered with nothing.
    std::vector<Send> received(std::size_t connection, const LobbyPeer::Received& message);
    // One step of the script: a scripted user comes, says a line, or goes; clients whose
    // connection closed (as `closed` tells) are announced as gone.
    std::vector<Send> step(std::size_t tick, const std::function<bool(std::size_t connection)>& closed);

private:
    struct Client {
        uint32_t id = 0;
        std::string name;
        bool gone = false;
    };

    std::vector<Send> answer(std::size_t connection, const LobbyPeer::Received& message);
    void toAll(const std::string& bytes, std::size_t except, std::vector<Send>& out) const;  // m_lock held

    const bool m_quiet;
    const DemoComplaint m_complain;
    std::mutex m_lock;
    std::map<std::size_t, Client> m_clients;    // logged-in connections, guarded by m_lock
    std::map<uint32_t, std::string> m_present;  // scripted users present, guarded by m_lock
};

}  // namespace peers
