// A room server for tests of the lobby client, on 127.0.0.1 at a port of its own: the
// connection-level business (login, heartbeats, the record of every message) is a
// LobbyPeer's, and on top of it this plays the room server's part with its own byte-level
// code (PeerWire):
//   0x106 with comm id 0 creates a room (0x214, then 0x20E to all), with a comm id joins
//   it (0x214, or 0x213 for a wrong password or an unknown room; 0x20C to its members,
//   0x206 to all); 0x105 leaves (0x209; 0x208 to the members, 0x206 to all);
//   0x302 lists the rooms (0x401); 0x101 gives a user list (0x211), 0x10E a ready list
//   (0x210), 0x123 a slot list (0x226); 0x122 takes or frees a slot (0x225 to the
//   members); 0x10D with 32 or 64 marks ready or not (0x109 to the members; the creator
//   is the master); 0x309 lists the game hosts (0x402); 0x10A answers the asker with
//   0x20D, or 0xFFF -52 with fewer players ready than needed; 0x10C answers with 0x20D;
//   0x108 goes to all members; 0x201 kicks its target (0x201, then the connection is
//   closed after a grace in which the client logs off by itself; 0x208 to the rest of its
//   room, 0x202 to all); 0x117 boots from the room
//   (0x21A to the target); 0x113 updates a room's data (0x219 to all); 0x305 and chat
//   are relayed (0x89 to the room or, on comm id 0, to the server; 0x95 and 0x8F to
//   their targets). A user who logs in gets the server's user list (0x211, comm id 0)
//   and the others hear 0x203; a user who leaves is 0x202 to the others.
// Tests script refusals, silence, held answers, stale answers for another room before
// the real one, and injected players without a connection.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/sockets/LobbyPeer.h"

namespace peers {

class RoomPeer {
public:
    enum class Play {
        Answer,  // as above
        Refuse,  // 0x213 to a channel open, 0xFFF (the opcode, the refusal code) to others
        Silent,  // no answer and no effect
        Hold,    // the answers wait until releaseHeld()
    };
    struct Member {
        uint32_t userId = 0;
        bool ready = false;
        bool injected = false;
    };
    struct Slot {
        uint32_t userId = 0, slot = 0, word = 0;
        uint16_t flag = 0;
    };
    struct Room {
        uint32_t commId = 0;
        std::string name, password, data;
        uint16_t value = 0;
        uint32_t protocol = 33, flags = 0, master = 0;
        std::vector<Member> members;
        std::vector<Slot> slots;
    };

    RoomPeer();
    ~RoomPeer();
    RoomPeer(const RoomPeer&) = delete;
    RoomPeer& operator=(const RoomPeer&) = delete;

    bool start();
    void stop();
    uint16_t port() const { return m_peer.port(); }
    // The connections, their records and the raw side (sendRaw, closeConnection).
    LobbyPeer& wire() { return m_peer; }

    // How a client command is answered from now on (by opcode; chat is always relayed).
    void script(uint16_t opcode, Play play, int32_t refusalCode = 0);
    // Sends the answers held so far, in order.
    void releaseHeld();
    std::size_t heldCount() const;
    // With stale answers on, each user, ready and slot list is preceded by one for
    // another comm id, with other content.
    void setStaleAnswers(bool on);

    // Where the game server stands (SERVER_INFO and the game-host list).
    void setGameServer(const std::string& address, uint32_t port);
    // How many ready players START_GAME_SERVER needs (2).
    void setPlayersNeeded(int count);

    // A room the server holds from the start (a demo's), without members; false when the
    // name is taken.
    bool addRoom(const std::string& name, const std::string& data = {});
    // Puts a player without a connection into a room; its id, or 0 when there is no
    // such room. The others hear 0x203, the room's members 0x20C.
    uint32_t injectPlayer(const std::string& name, const std::string& roomName);
    // The injected player chats to its room, marks itself ready, or leaves the server.
    bool injectChat(uint32_t userId, const std::string& text);
    bool injectReady(uint32_t userId, bool ready);
    bool removeInjected(uint32_t userId);

    std::vector<Room> rooms() const;
    bool hasRoom(const std::string& name) const;
    // The connection of a logged-in user, -1 when none.
    long connectionOf(uint32_t userId) const;
    // Waits until the named room holds `members` members.
    bool waitForMembers(const std::string& roomName, std::size_t members, std::chrono::milliseconds bound) const;

private:
    struct User {
        uint32_t id = 0;
        std::string name, machine, address;
        long connection = -1;  // -1: injected
    };
    struct Answer {
        long connection;
        std::string bytes;
    };

    bool onMessage(std::size_t connection, const LobbyPeer::Received& message);
    void onClosed(std::size_t connection);

    // All below run under m_lock and queue what goes out into `out`.
    void handle(std::size_t connection, const LobbyPeer::Received& message, std::vector<Answer>& out);
    void openChannel(long connection, User& user, const std::string& body, std::vector<Answer>& out);
    void leaveRoom(User& user, uint32_t commId, bool confirm, std::vector<Answer>& out);
    void removeUser(uint32_t userId, std::vector<Answer>& out);
    void relayGameMessage(const User& sender, const LobbyPeer::Received& message, std::vector<Answer>& out);
    void toRoom(const Room& room, const std::string& bytes, uint32_t except, std::vector<Answer>& out);
    void toAll(const std::string& bytes, uint32_t except, std::vector<Answer>& out);
    void toUser(uint32_t userId, const std::string& bytes, std::vector<Answer>& out);
    Room* roomById(uint32_t commId);
    Room* roomOf(uint32_t userId);
    User* userOn(std::size_t connection);
    User* userById(uint32_t userId);
    std::string userListBody(uint32_t commId, const std::vector<uint32_t>& ids) const;
    std::string readyListBody(const Room& room) const;
    std::string slotListBody(const Room& room) const;
    std::string userRecordOf(const User& user) const;
    void send(std::vector<Answer>& out);
    void closeLater(long connection);

    LobbyPeer m_peer;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::map<uint16_t, std::pair<Play, int32_t>> m_plays;  // guarded by m_lock
    std::vector<Answer> m_held;                           // guarded by m_lock
    bool m_stale = false;                                 // guarded by m_lock
    std::string m_gameAddress = "127.0.0.1";              // guarded by m_lock
    uint32_t m_gamePort = 7000;                           // guarded by m_lock
    int m_playersNeeded = 2;                              // guarded by m_lock
    std::vector<User> m_users;                            // guarded by m_lock
    std::vector<Room> m_rooms;                            // guarded by m_lock
    uint32_t m_nextCommId = 1;                            // guarded by m_lock
    uint32_t m_nextInjectedId = 900001;                   // guarded by m_lock
    bool m_stopping = false;                              // guarded by m_lock
    std::vector<std::thread> m_closers;                   // guarded by m_lock
};

}  // namespace peers
