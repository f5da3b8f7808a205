// The lobby server's events and chat as they travel, written byte by byte for the test
// peers (big-endian, texts as length + 1, bytes, zero).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peers::lobby {

struct Channel {
    std::string name;
    uint32_t commId = 0;
    uint32_t protocol = 33;
    std::string tag;
    uint16_t userCount = 0;
    std::string data;  // up to 256 bytes
    uint16_t value = 0;  // the channel value
};

// RIFF_LIST (0x401): entry size 832, count, the entries.
std::string riffList(const std::vector<Channel>& channels);
// GAME_SERVERS_LIST (0x402): entry size 195, count, then each host's name ("pit 0",
// "pit 1", ...), group ("east") and address.
std::string gameServersList(const std::vector<std::string>& addresses);
// USER_JOINED (0x203) with the user's record; USER_LEFT (0x202) with the id.
std::string userJoined(uint32_t userId, const std::string& name);
std::string userLeft(uint32_t userId);
// CHANNEL_CREATED (0x20E), CHANNEL_DELETED (0x20F).
std::string channelCreated(const Channel& channel);
std::string channelDeleted(uint32_t commId);
// A chat line of another user: to the channel (0x89) or to one user (0x93).
std::string channelChat(uint32_t senderUserId, uint32_t commId, const std::string& text);
std::string oneUserChat(uint32_t senderUserId, uint32_t commId, uint32_t targetUserId, const std::string& text);

// What a client's chat message carries: its wire opcode's class read back.
struct ChatSent {
    uint32_t senderUserId = 0, commId = 0, targetUserId = 0;
    std::string text;  // up to the first zero
    bool ok = false;
};
ChatSent readChat(uint16_t opcode, const std::string& body);

// What a client's START_GAME_SERVER (0x10A) asks for: the room's comm id and the host.
struct GameServerAsked {
    uint32_t commId = 0;
    std::string host;
    bool ok = false;
};
GameServerAsked readGameServerAsked(const std::string& body);

}  // namespace peers::lobby
