/*
 * Builds the lobby server's event messages byte by byte with wire::Writer and wraps each body in
 * wire::message under its opcode. Two readers take apart the bodies of a client's chat message and
 * START_GAME_SERVER message with wire::Reader, and report in `ok` whether the reader failed.
 */
#include "tests/peers/sockets/LobbyEvents.h"

#include "tests/peers/sockets/PeerWire.h"

namespace peers::lobby {

std::string riffList(const std::vector<Channel>& channels)
{
    wire::Writer body;
    // The entry size 832 and the count lead the list, then one fixed-layout entry per channel in
    // the given order. An empty vector gives the header with count 0.
    body.u32(832).u32(static_cast<uint32_t>(channels.size()));
    for (const Channel& channel : channels) {
        std::string data = channel.data;
        // resize both pads with zeros and cuts longer data, so every entry carries exactly 256
        // data bytes.
        data.resize(256, '\0');
        body.text(channel.name)
            .u32(channel.protocol)
            .u32(channel.commId)
            .text(channel.tag)
            .u16(channel.tag.empty() ? 1 : 2)
            .u16(channel.userCount)
            .u16(0)
            .u16(0)
            .bytes(data)
            .u16(0)
            .u16(channel.value)
            .u32(0)
            .u8(0);
    }
    return wire::message(0x401, body.body());
}

std::string gameServersList(const std::vector<std::string>& addresses)
{
    wire::Writer body;
    body.u32(195).u32(static_cast<uint32_t>(addresses.size()));
    // Names follow the address order: the third address is sent as "pit 2", and every entry uses
    // the group "east".
    for (size_t i = 0; i < addresses.size(); ++i)
        body.text("pit " + std::to_string(i)).text("east").text(addresses[i]);
    return wire::message(0x402, body.body());
}

std::string userJoined(uint32_t userId, const std::string& name)
{
    return wire::message(0x203, wire::userRecord(userId, name));
}

std::string userLeft(uint32_t userId) { return wire::message(0x202, wire::Writer().u32(userId).body()); }

std::string channelCreated(const Channel& channel)
{
    std::string data = channel.data;
    data.resize(256, '\0');
    wire::Writer body;
    body.u32(channel.commId).text(channel.name).u32(channel.protocol).bytes(data).u16(channel.tag.empty() ? 1 : 2).u16(
        channel.value);
    return wire::message(0x20E, body.body());
}

std::string channelDeleted(uint32_t commId) { return wire::message(0x20F, wire::Writer().u32(commId).body()); }

std::string channelChat(uint32_t senderUserId, uint32_t commId, const std::string& text)
{
    wire::Writer body;
    // The text goes as raw bytes ending in one zero, not as a length-prefixed text; readChat reads
    // it back the same way.
    body.u32(senderUserId).u32(commId).bytes(text).u8(0);
    return wire::message(0x89, body.body());
}

std::string oneUserChat(uint32_t senderUserId, uint32_t commId, uint32_t targetUserId, const std::string& text)
{
    wire::Writer body;
    body.u32(senderUserId).u32(commId).u32(targetUserId).bytes(text).u8(0);
    return wire::message(0x93, body.body());
}

ChatSent readChat(uint16_t opcode, const std::string& body)
{
    wire::Reader reader(body);
    ChatSent chat;
    chat.senderUserId = reader.u32();
    chat.commId = reader.u32();
    // Only the one-user chat opcodes 0x93 to 0x98 carry a target id between the comm id and the
    // text; for other opcodes targetUserId stays 0.
    if (opcode >= 0x93 && opcode <= 0x98)
        chat.targetUserId = reader.u32();
    std::string rest = reader.bytes(reader.left());
    // Everything left is read, and the text ends at the first zero. Without a zero, find gives
    // npos and the whole rest is kept.
    chat.text = rest.substr(0, rest.find('\0'));
    // ok is true only if no read above failed, so a body too short for the ids gives ok false.
    chat.ok = !reader.failed();
    return chat;
}

GameServerAsked readGameServerAsked(const std::string& body)
{
    wire::Reader reader(body);
    GameServerAsked asked;
    asked.commId = reader.u32();
    asked.host = reader.text();
    asked.ok = !reader.failed();
    return asked;
}

}  // namespace peers::lobby
