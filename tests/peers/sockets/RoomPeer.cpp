/*
 * Simulates the lobby's room server on top of a LobbyPeer, which owns the sockets and the login
 * answer. Every message except heartbeats arrives in onMessage, and every close arrives in
 * onClosed. Both take m_lock, let handle or removeUser update the users, rooms, members and slots,
 * gather the frames that result as Answers, and only then write them with sendRaw. Per-opcode
 * scripts can silence, refuse or hold answers. Tests can add rooms and connectionless injected
 * players, which clients see like real ones, and m_changed is signalled after changes so waits can
 * observe them.
 */
#include "tests/peers/sockets/RoomPeer.h"

#include "tests/peers/sockets/LobbyEvents.h"

#include <algorithm>

namespace peers {
namespace {

constexpr uint32_t kStaleOffset = 5000;  // comm id of a stale answer: the real one + this
// How long a kicked client has to log off before the server closes its connection.
constexpr std::chrono::milliseconds kKickGrace{1500};

// Packs each value as a big-endian u32, in order: words({7, 2}) gives 8 bytes, 00000007 00000002.
std::string words(std::initializer_list<uint32_t> values)
{
    wire::Writer w;
    for (uint32_t value : values)
        w.u32(value);
    return w.body();
}

std::string event(uint16_t opcode, std::initializer_list<uint32_t> values)
{
    return wire::message(opcode, words(values));
}

// An error event on opcode 0xFFF naming the refused opcode; a negative code travels as its two's
// complement, so -52 becomes FF FF FF CC.
std::string systemError(uint16_t opcode, int32_t code)
{
    return event(0xFFF, {opcode, static_cast<uint32_t>(code), 0, 0});
}

// The member count is narrowed to 16 bits; value is set apart from the constructor's arguments.
lobby::Channel channelOf(const RoomPeer::Room& room)
{
    lobby::Channel channel{room.name, room.commId, room.protocol, room.password,
                           static_cast<uint16_t>(room.members.size()), room.data};
    channel.value = room.value;
    return channel;
}

}  // namespace

// Each handler takes m_lock, so at most one of them changes the state at a time.
RoomPeer::RoomPeer()
{
    m_peer.setCommandHandler([this](std::size_t connection, const LobbyPeer::Received& message) {
        return onMessage(connection, message);
    });
    m_peer.setClosedHandler([this](std::size_t connection) { onClosed(connection); });
}

RoomPeer::~RoomPeer() { stop(); }

bool RoomPeer::start() { return m_peer.start(); }

// Raising m_stopping under the lock and notifying wakes every closer thread early, so joining them
// does not wait out the grace; the LobbyPeer stops only after they have closed their connections.
void RoomPeer::stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    std::vector<std::thread> closers;
    {
        std::lock_guard guard(m_lock);
        closers.swap(m_closers);
    }
    for (std::thread& closer : closers)
        closer.join();
    m_peer.stop();
}

// Runs under m_lock.
void RoomPeer::closeLater(long connection)
{
    // One thread per kick; it holds m_lock only while waiting and releases it before closing, so
    // the close does not run under the lock that onMessage and onClosed take.
    m_closers.emplace_back([this, connection] {
        std::unique_lock guard(m_lock);
        m_changed.wait_for(guard, kKickGrace, [&] { return m_stopping; });
        guard.unlock();
        m_peer.closeConnection(static_cast<std::size_t>(connection));
    });
}

// Replaces any earlier play for that opcode; the refusal code is used only by Play::Refuse, for
// opcodes answered with a system error.
void RoomPeer::script(uint16_t opcode, Play play, int32_t refusalCode)
{
    std::lock_guard guard(m_lock);
    m_plays[opcode] = {play, refusalCode};
}

// Sends every held answer in the order it was held, under the lock, so no answer from onMessage
// can slip in between them.
void RoomPeer::releaseHeld()
{
    std::lock_guard guard(m_lock);
    std::vector<Answer> held;
    held.swap(m_held);
    send(held);
}

std::size_t RoomPeer::heldCount() const
{
    std::lock_guard guard(m_lock);
    return m_held.size();
}

void RoomPeer::setStaleAnswers(bool on)
{
    std::lock_guard guard(m_lock);
    m_stale = on;
}

void RoomPeer::setGameServer(const std::string& address, uint32_t port)
{
    std::lock_guard guard(m_lock);
    m_gameAddress = address;
    m_gamePort = port;
}

void RoomPeer::setPlayersNeeded(int count)
{
    std::lock_guard guard(m_lock);
    m_playersNeeded = count;
}

std::vector<RoomPeer::Room> RoomPeer::rooms() const
{
    std::lock_guard guard(m_lock);
    return m_rooms;
}

bool RoomPeer::hasRoom(const std::string& name) const
{
    std::lock_guard guard(m_lock);
    return std::any_of(m_rooms.begin(), m_rooms.end(), [&](const Room& room) { return room.name == name; });
}

// Returns -1 both for an unknown id and for an injected player.
long RoomPeer::connectionOf(uint32_t userId) const
{
    std::lock_guard guard(m_lock);
    for (const User& user : m_users)
        if (user.id == userId)
            return user.connection;
    return -1;
}

// Returns false on timeout, also when the room never appears; the condition is checked again on
// every m_changed notification.
bool RoomPeer::waitForMembers(const std::string& roomName, std::size_t members, std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, bound, [&] {
        for (const Room& room : m_rooms)
            if (room.name == roomName)
                return room.members.size() >= members;
        return false;
    });
}

// An id of 0 finds no room, so a first word read as 0 from a short body never hits a room.
RoomPeer::Room* RoomPeer::roomById(uint32_t commId)
{
    for (Room& room : m_rooms)
        if (room.commId == commId && commId != 0)
            return &room;
    return nullptr;
}

RoomPeer::Room* RoomPeer::roomOf(uint32_t userId)
{
    for (Room& room : m_rooms)
        for (const Member& member : room.members)
            if (member.userId == userId)
                return &room;
    return nullptr;
}

RoomPeer::User* RoomPeer::userOn(std::size_t connection)
{
    for (User& user : m_users)
        if (user.connection == static_cast<long>(connection))
            return &user;
    return nullptr;
}

RoomPeer::User* RoomPeer::userById(uint32_t userId)
{
    for (User& user : m_users)
        if (user.id == userId)
            return &user;
    return nullptr;
}

std::string RoomPeer::userRecordOf(const User& user) const
{
    return wire::userRecord(user.id, user.name, user.machine, user.address);
}

// Writes commId and the number of ids asked for, then the record of each id found in m_users; an
// id that is not found adds no record.
std::string RoomPeer::userListBody(uint32_t commId, const std::vector<uint32_t>& ids) const
{
    wire::Writer w;
    w.u32(commId).u32(static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids)
        for (const User& user : m_users)
            if (user.id == id)
                w.bytes(userRecordOf(user));
    return w.body();
}

// Room 7 with members 3 (ready, master) and 4 gives 00000002, then 00000007 00000003 0001 0001,
// then 00000007 00000004 0000 0000.
std::string RoomPeer::readyListBody(const Room& room) const
{
    wire::Writer w;
    w.u32(static_cast<uint32_t>(room.members.size()));
    for (const Member& member : room.members)
        w.u32(room.commId).u32(member.userId).u16(member.ready ? 1 : 0).u16(member.userId == room.master ? 1 : 0);
    return w.body();
}

// Each entry carries the slot number and flag; the word stored with a slot by 0x122 is not
// written.
std::string RoomPeer::slotListBody(const Room& room) const
{
    wire::Writer w;
    w.u32(static_cast<uint32_t>(room.slots.size()));
    for (const Slot& slot : room.slots)
        w.u32(room.commId).u32(slot.userId).u32(slot.slot).u16(slot.flag);
    return w.body();
}

// Users without a connection (injected players, connection -1) and unknown ids get nothing.
void RoomPeer::toUser(uint32_t userId, const std::string& bytes, std::vector<Answer>& out)
{
    if (const User* user = userById(userId); user && user->connection >= 0)
        out.push_back({user->connection, bytes});
}

// An except of 0 leaves out nobody unless a user has id 0; a sender is skipped by passing its id.
void RoomPeer::toRoom(const Room& room, const std::string& bytes, uint32_t except, std::vector<Answer>& out)
{
    for (const Member& member : room.members)
        if (member.userId != except)
            toUser(member.userId, bytes, out);
}

void RoomPeer::toAll(const std::string& bytes, uint32_t except, std::vector<Answer>& out)
{
    for (const User& user : m_users)
        if (user.id != except && user.connection >= 0)
            out.push_back({user.connection, bytes});
}

// Empties out after writing, so a vector handed in again does not resend.
void RoomPeer::send(std::vector<Answer>& out)
{
    for (const Answer& answer : out)
        m_peer.sendRaw(static_cast<std::size_t>(answer.connection), answer.bytes);
    out.clear();
}

// Returns false only for heartbeats, which leaves them to the LobbyPeer; true marks the message as
// taken here.
bool RoomPeer::onMessage(std::size_t connection, const LobbyPeer::Received& message)
{
    // Heartbeats stay the connection peer's.
    if (message.opcode == 0x217)
        return false;
    std::lock_guard guard(m_lock);
    const auto play = m_plays.find(message.opcode);
    // Opcodes without a script are answered normally.
    const Play how = play == m_plays.end() ? Play::Answer : play->second.first;
    // Game messages below 0x9B are handled whatever the script says.
    const bool gameMessage = message.opcode < 0x9B;
    if (how == Play::Silent && !gameMessage)
        return true;
    std::vector<Answer> out;
    // A refused login (0x100) is still handled; a refused channel open (0x106) gets the bare 0x213
    // failure, any other opcode a system error with the scripted code.
    if (how == Play::Refuse && !gameMessage && message.opcode != 0x100) {
        out.push_back({static_cast<long>(connection), message.opcode == 0x106 ? wire::message(0x213)
                                                                                : systemError(message.opcode, play->second.second)});
    } else {
        handle(connection, message, out);
    }
    if (how == Play::Hold && !gameMessage) {
        // The asker's answers wait; what goes to the others goes at once.
        for (Answer& answer : out) {
            // Only the asker's copies wait in m_held until releaseHeld: a held channel open keeps
            // back its 0x214 and its own 0x206, while other users get the 0x206 count update at
            // once.
            if (answer.connection == static_cast<long>(connection))
                m_held.push_back(std::move(answer));
            else
                m_peer.sendRaw(static_cast<std::size_t>(answer.connection), answer.bytes);
        }
        out.clear();
    }
    send(out);
    m_changed.notify_all();
    return true;
}

// A closed connection of a logged-in user counts as leaving, so its room and the other users are
// told; a connection that never logged in changes nothing.
void RoomPeer::onClosed(std::size_t connection)
{
    std::lock_guard guard(m_lock);
    std::vector<Answer> out;
    if (User* user = userOn(connection))
        removeUser(user->id, out);
    send(out);
    m_changed.notify_all();
}

// Leaves the room first, while the user reference is still valid, because erasing the user from
// m_users invalidates it; the leaver gets no confirmation.
void RoomPeer::removeUser(uint32_t userId, std::vector<Answer>& out)
{
    User* user = userById(userId);
    if (!user)
        return;
    if (Room* room = roomOf(userId))
        leaveRoom(*user, room->commId, false, out);
    m_users.erase(std::find_if(m_users.begin(), m_users.end(), [&](const User& u) { return u.id == userId; }));
    toAll(lobby::userLeft(userId), userId, out);
}

// The confirmation goes out even when the room is unknown or the user is not a member of it.
void RoomPeer::leaveRoom(User& user, uint32_t commId, bool confirm, std::vector<Answer>& out)
{
    if (confirm && user.connection >= 0)
        out.push_back({user.connection, event(0x209, {commId, 0})});
    Room* room = roomById(commId);
    if (!room)
        return;
    auto& members = room->members;
    const auto found =
        std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.userId == user.id; });
    if (found == members.end())
        return;
    // The room stays in m_rooms even after its last member leaves; only the member and its slots
    // go.
    members.erase(found);
    auto& slots = room->slots;
    slots.erase(std::remove_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.userId == user.id; }),
                slots.end());
    // Remaining members hear 0x208 with user and room; every connected user gets the new member
    // count in 0x206.
    toRoom(*room, event(0x208, {user.id, commId}), user.id, out);
    toAll(event(0x206, {commId, static_cast<uint32_t>(members.size())}), 0, out);
}

// A commId of 0 creates a room and any other id joins one; every failure answers the bare 0x213.
void RoomPeer::openChannel(long connection, User& user, const std::string& body, std::vector<Answer>& out)
{
    const wire::ChannelOpen open = wire::readChannelOpen(body);
    if (!open.ok) {
        out.push_back({connection, wire::message(0x213)});
        return;
    }
    if (open.commId == 0) {
        const bool taken =
            std::any_of(m_rooms.begin(), m_rooms.end(), [&](const Room& room) { return room.name == open.name; });
        // Names must be unique and non-empty; a taken name is refused, not joined.
        if (taken || open.name.empty()) {
            out.push_back({connection, wire::message(0x213)});
            return;
        }
        if (Room* old = roomOf(user.id))
            leaveRoom(user, old->commId, false, out);
        Room room;
        room.commId = m_nextCommId++;
        room.name = open.name;
        room.password = open.tag;
        room.data = open.data;
        room.value = open.value;
        // A protocol of 0 falls back to 33; the creator becomes master and sole member, not ready.
        room.protocol = open.protocol ? open.protocol : 33;
        room.master = user.id;
        room.members.push_back({user.id, false, user.connection < 0});
        m_rooms.push_back(room);
        // The port from the request is echoed back with the new id; the creator also receives the
        // channelCreated broadcast.
        out.push_back({connection, event(0x214, {room.commId, open.port})});
        toAll(lobby::channelCreated(channelOf(room)), 0, out);
        return;
    }
    Room* room = roomById(open.commId);
    // A room with an empty password admits any tag; otherwise the tag must equal it.
    if (!room || (!room->password.empty() && room->password != open.tag)) {
        out.push_back({connection, wire::message(0x213)});
        return;
    }
    if (Room* old = roomOf(user.id); old && old != room)
        leaveRoom(user, old->commId, false, out);
    room = roomById(open.commId);
    out.push_back({connection, event(0x214, {room->commId, open.port})});
    // Rejoining a room the user is already in answers 0x214 and the count again but sends no
    // 0x20C.
    const bool already = std::any_of(room->members.begin(), room->members.end(),
                                     [&](const Member& m) { return m.userId == user.id; });
    if (!already) {
        room->members.push_back({user.id, false, user.connection < 0});
        toRoom(*room, event(0x20C, {user.id, room->commId}), user.id, out);
    }
    toAll(event(0x206, {room->commId, static_cast<uint32_t>(room->members.size())}), 0, out);
}

// A game body starts with a sender word, skipped here, and a commId; a body too short for both is
// dropped.
void RoomPeer::relayGameMessage(const User& sender, const LobbyPeer::Received& message, std::vector<Answer>& out)
{
    wire::Reader r(message.body);
    r.u32();  // sender, as the client's library wrote it
    const uint32_t commId = r.u32();
    if (r.failed())
        return;
    // The header repeats the length the sender declared, not one worked out from the body.
    const std::string bytes = wire::header(message.opcode, message.length) + message.body;
    switch (message.opcode) {
    case 0x89:
    case 0x8A:
    case 0x8B:
    case 0x8C:
    case 0x8D:
    case 0x8E:
        // commId 0 broadcasts to every connected user but the sender; an unknown room reaches
        // nobody.
        if (commId == 0) {
            toAll(bytes, sender.id, out);
        } else if (const Room* room = roomById(commId)) {
            toRoom(*room, bytes, sender.id, out);
        }
        return;
    case 0x8F:
    case 0x90:
    case 0x91:
    case 0x92: {
        // A target count, then that many user ids; relaying stops at the first word the body
        // lacks, and a sender that names itself gets its own message.
        const uint32_t count = r.u32();
        for (uint32_t i = 0; i < count && !r.failed(); ++i) {
            const uint32_t target = r.u32();
            if (!r.failed())
                toUser(target, bytes, out);
        }
        return;
    }
    default: {
        // Any other game opcode names one target after the commId.
        const uint32_t target = r.u32();
        if (!r.failed())
            toUser(target, bytes, out);
        return;
    }
    }
}

// Every message but a login needs a user logged in on this connection and is otherwise dropped
// unanswered.
void RoomPeer::handle(std::size_t connection, const LobbyPeer::Received& message, std::vector<Answer>& out)
{
    const long asker = static_cast<long>(connection);
    if (message.opcode == 0x100 || message.opcode == 0x301) {
        // The LobbyPeer's own login answer goes first; a malformed login or an id already known
        // ends there and adds no user.
        m_peer.answerLogin(connection, message);
        const wire::Login login = wire::readLogin(message.body);
        if (!login.ok || userById(login.userId))
            return;
        User user{login.userId, login.userName, login.machineName, login.address, asker};
        m_users.push_back(user);
        std::vector<uint32_t> everyone;
        for (const User& known : m_users)
            everyone.push_back(known.id);
        // The newcomer's list (commId 0) includes itself; everyone else learns of it through
        // 0x203.
        out.push_back({asker, wire::message(0x211, userListBody(0, everyone))});
        toAll(wire::message(0x203, userRecordOf(user)), user.id, out);
        return;
    }
    User* user = userOn(connection);
    if (!user)
        return;
    wire::Reader r(message.body);
    // Usually the commId (the target user for 0x201); a body shorter than 4 bytes reads as 0.
    const uint32_t first = r.u32();
    switch (message.opcode) {
    case 0x106:
        openChannel(asker, *user, message.body, out);
        return;
    case 0x105:
        leaveRoom(*user, first, true, out);
        return;
    case 0x104:
        // Logging off removes the user but leaves the connection open.
        removeUser(user->id, out);
        return;
    case 0x302: {
        // The list always starts with a channel 0 named CTRL on protocol 33, then every room in
        // creation order.
        std::vector<lobby::Channel> channels{{"CTRL", 0, 33, "", 0, ""}};
        for (const Room& room : m_rooms)
            channels.push_back(channelOf(room));
        out.push_back({asker, lobby::riffList(channels)});
        return;
    }
    case 0x101:
    case 0x10E:
    case 0x123: {
        // An unknown id is answered as an empty room with that id, so a list is still sent, with
        // no entries.
        const Room* room = roomById(first);
        Room empty;
        empty.commId = first;
        if (!room)
            room = &empty;
        if (m_stale) {
            // An answer for another room, with other content, before the real one.
            Room other = *room;
            // For first = 7, the stale answer describes room 5007, with an extra ready, injected
            // member and a slot 9, both with id 5007.
            other.commId = first + kStaleOffset;
            other.members.push_back({first + kStaleOffset, true, true});
            other.slots.push_back({first + kStaleOffset, 9, 9, 1});
            if (message.opcode == 0x101)
                out.push_back({asker, wire::message(0x211, userListBody(other.commId, {user->id}))});
            else if (message.opcode == 0x10E)
                out.push_back({asker, wire::message(0x210, readyListBody(other))});
            else
                out.push_back({asker, wire::message(0x226, slotListBody(other))});
        }
        if (message.opcode == 0x101) {
            std::vector<uint32_t> ids;
            // commId 0 asks for every logged-in and injected user rather than a room's members.
            if (first == 0) {
                for (const User& known : m_users)
                    ids.push_back(known.id);
            } else {
                for (const Member& member : room->members)
                    ids.push_back(member.userId);
            }
            out.push_back({asker, wire::message(0x211, userListBody(first, ids))});
        } else if (message.opcode == 0x10E) {
            out.push_back({asker, wire::message(0x210, readyListBody(*room))});
        } else {
            out.push_back({asker, wire::message(0x226, slotListBody(*room))});
        }
        return;
    }
    case 0x122: {
        // Body: commId, slot, word, 16-bit flag. The user's earlier slot is replaced and a flag of
        // 0 only removes it; every member, the sender included, hears 0x225.
        const uint32_t slot = r.u32();
        const uint32_t word = r.u32();
        const uint16_t flag = r.u16();
        Room* room = roomById(first);
        if (r.failed() || !room)
            return;
        auto& slots = room->slots;
        slots.erase(std::remove_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.userId == user->id; }),
                    slots.end());
        if (flag)
            slots.push_back({user->id, slot, word, flag});
        wire::Writer w;
        w.u32(room->commId).u32(user->id).u32(slot).u16(flag);
        toRoom(*room, wire::message(0x225, w.body()), 0, out);
        return;
    }
    case 0x10D: {
        const uint32_t flags = r.u32();
        Room* room = roomById(first);
        // Bit 32 marks ready and bit 64 unready; a request with neither bit is ignored, and one
        // with both makes the user ready. Flags 64 sets ready false and announces 0x109 to the
        // whole room; a sender that is not a member changes nothing.
        if (r.failed() || !room || !(flags & (32 | 64)))
            return;
        for (Member& member : room->members) {
            if (member.userId != user->id)
                continue;
            member.ready = (flags & 32) != 0;
            wire::Writer w;
            w.u32(room->commId).u32(user->id).u16(member.ready ? 1 : 0).u16(user->id == room->master ? 1 : 0);
            toRoom(*room, wire::message(0x109, w.body()), 0, out);
        }
        return;
    }
    case 0x309: {
        wire::Writer w;
        // The answer carries the address set by setGameServer.
        w.u32(195).u32(1).text("Game Host").text("Test").text(m_gameAddress);
        out.push_back({asker, wire::message(0x402, w.body())});
        return;
    }
    case 0x10A: {
        const Room* room = roomById(first);
        const int ready = room ? static_cast<int>(std::count_if(room->members.begin(), room->members.end(),
                                                                [](const Member& m) { return m.ready; }))
                               : 0;
        // With m_playersNeeded 2 and one ready member, the start is refused with -52; an unknown
        // room counts 0 ready.
        if (ready < m_playersNeeded) {
            out.push_back({asker, systemError(0x10A, -52)});
            return;
        }
        out.push_back({asker, wire::message(0x20D, wire::serverInfoRecord("Game Server", 1, m_gameAddress, m_gamePort))});
        return;
    }
    // Gets the same server info without the ready check.
    case 0x10C:
        out.push_back({asker, wire::message(0x20D, wire::serverInfoRecord("Game Server", 1, m_gameAddress, m_gamePort))});
        return;
    case 0x108: {
        // A body without the flag reads it as 0 and is still relayed; the echo goes to every
        // member, the sender included.
        const uint16_t flag = r.u16();
        if (const Room* room = roomById(first)) {
            wire::Writer w;
            w.u32(first).u16(flag);
            toRoom(*room, wire::message(0x108, w.body()), 0, out);
        }
        return;
    }
    case 0x201: {
        // No check is made on who kicks whom; an unknown target is ignored.
        User* target = userById(first);
        if (!target)
            return;
        const long targetConnection = target->connection;
        // Written at once rather than gathered into out, so the target reads it before the answers
        // built below; removeUser then drops the target, which gets no user-left event about
        // itself.
        if (targetConnection >= 0)
            m_peer.sendRaw(static_cast<std::size_t>(targetConnection), event(0x201, {first}));
        removeUser(first, out);
        // The kicked client logs off by itself; a close at once could overtake the
        // FORCE_LOGOFF it has still to read. Closed when it logs off, or after a grace.
        if (targetConnection >= 0)
            closeLater(targetConnection);
        return;
    }
    case 0x117: {
        // Body: commId, then the user to boot. The booted user gets 0x21A with the booter's id and
        // then leaves without confirmation, so the rest of the room hears 0x208.
        const uint32_t target = r.u32();
        User* booted = userById(target);
        // The last test covers a target in no room while the room is also unknown, where the
        // comparison before it is between two nulls.
        if (r.failed() || !booted || roomOf(target) != roomById(first) || !roomById(first))
            return;
        toUser(target, event(0x21A, {first, user->id}), out);
        leaveRoom(*booted, first, false, out);
        return;
    }
    case 0x113: {
        wire::ChannelOpen update = wire::readChannelOpen(message.body);
        Room* room = roomById(update.commId);
        if (!update.ok || !room)
            return;
        // Only the data is stored; the other fields are echoed as sent, with the name taken from
        // the room, in a 0x219 to every user.
        room->data = update.data;
        update.name = room->name;
        toAll(wire::message(0x219, wire::channelRecord(update)), 0, out);
        return;
    }
    case 0x305:
        // Relayed unchanged to the sender's room-mates; a sender in no room is ignored.
        if (const Room* room = roomOf(user->id))
            toRoom(*room, wire::header(message.opcode, message.length) + message.body, user->id, out);
        return;
    default:
        // Lobby opcodes without a case get no answer.
        if (message.opcode < 0x9B)
            relayGameMessage(*user, message, out);
        return;
    }
}

// A room added by the test has no members and no master; returns false for an empty or taken name.
bool RoomPeer::addRoom(const std::string& name, const std::string& data)
{
    std::lock_guard guard(m_lock);
    if (name.empty() || std::any_of(m_rooms.begin(), m_rooms.end(), [&](const Room& room) { return room.name == name; }))
        return false;
    Room room;
    room.commId = m_nextCommId++;
    room.name = name;
    room.data = data;
    m_rooms.push_back(room);
    std::vector<Answer> out;
    toAll(lobby::channelCreated(channelOf(room)), 0, out);
    send(out);
    return true;
}

// Returns 0 when no room has that name, otherwise the new id from m_nextInjectedId. The player has
// connection -1, so it receives nothing and stays until removeInjected.
uint32_t RoomPeer::injectPlayer(const std::string& name, const std::string& roomName)
{
    std::lock_guard guard(m_lock);
    auto room = std::find_if(m_rooms.begin(), m_rooms.end(), [&](const Room& r) { return r.name == roomName; });
    if (room == m_rooms.end())
        return 0;
    User user{m_nextInjectedId++, name, "injected", "127.0.0.1", -1};
    m_users.push_back(user);
    std::vector<Answer> out;
    // Clients first learn of the user, then that it joined the room, then the new member count.
    toAll(lobby::userJoined(user.id, user.name), user.id, out);
    room->members.push_back({user.id, false, true});
    toRoom(*room, event(0x20C, {user.id, room->commId}), user.id, out);
    toAll(event(0x206, {room->commId, static_cast<uint32_t>(room->members.size())}), 0, out);
    send(out);
    m_changed.notify_all();
    return user.id;
}

// Works for any user in a room, injected or not; the chat goes to the other members.
bool RoomPeer::injectChat(uint32_t userId, const std::string& text)
{
    std::lock_guard guard(m_lock);
    const Room* room = roomOf(userId);
    if (!room)
        return false;
    std::vector<Answer> out;
    toRoom(*room, lobby::channelChat(userId, room->commId, text), userId, out);
    send(out);
    return true;
}

// Sets the ready state without the flag rules of 0x10D and announces it to the whole room.
bool RoomPeer::injectReady(uint32_t userId, bool ready)
{
    std::lock_guard guard(m_lock);
    Room* room = roomOf(userId);
    if (!room)
        return false;
    for (Member& member : room->members)
        if (member.userId == userId)
            member.ready = ready;
    wire::Writer w;
    w.u32(room->commId).u32(userId).u16(ready ? 1 : 0).u16(userId == room->master ? 1 : 0);
    std::vector<Answer> out;
    toRoom(*room, wire::message(0x109, w.body()), 0, out);
    send(out);
    m_changed.notify_all();
    return true;
}

// Refuses users with a connection, so a logged-in client cannot be removed this way.
bool RoomPeer::removeInjected(uint32_t userId)
{
    std::lock_guard guard(m_lock);
    const User* user = userById(userId);
    if (!user || user->connection >= 0)
        return false;
    std::vector<Answer> out;
    removeUser(userId, out);
    send(out);
    m_changed.notify_all();
    return true;
}

}  // namespace peers
