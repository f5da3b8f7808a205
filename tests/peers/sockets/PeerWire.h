// Byte-level writing and reading of lobby/room protocol messages for the test peers,
// written on its own from the protocol's layouts (big-endian; texts as a 4-byte length
// that counts the terminating zero, then the bytes), so that a mistake in the library's
// codec cannot hide behind the same mistake here.
#pragma once

#include <cstdint>
#include <string>

namespace peers::wire {

// Appends big-endian values and texts to a body.
class Writer {
public:
    Writer& u32(uint32_t value);
    Writer& u16(uint16_t value);
    Writer& u8(uint8_t value);
    Writer& text(const std::string& value);         // length + 1, bytes, zero
    Writer& bytes(const std::string& value);        // raw
    Writer& zeros(std::size_t count);
    const std::string& body() const { return m_body; }

private:
    std::string m_body;
};

// A whole message: opcode, total length (body + 4), body.
std::string message(uint16_t opcode, const std::string& body = {});
// A header that announces `totalLength` whatever follows.
std::string header(uint16_t opcode, uint16_t totalLength);

// A user record as it travels: id, name, machine name, 64 bytes of user data, address.
std::string userRecord(uint32_t userId, const std::string& name, const std::string& machine = "host",
                       const std::string& address = "127.0.0.1");

// A server entry (SERVER_INFO 0x20D, SERVER_LIST 0x212): name, first word, address, then
// the port and two more words.
std::string serverInfoRecord(const std::string& name, uint32_t firstWord, const std::string& address, uint32_t port,
                             uint32_t secondWord = 0, uint32_t thirdWord = 0);

// Reads big-endian values and texts; any read past the end sets failed().
class Reader {
public:
    explicit Reader(const std::string& body) : m_body(body) {}
    uint32_t u32();
    uint16_t u16();
    uint8_t u8();
    std::string text();  // the bytes up to the first zero within the length
    std::string bytes(std::size_t count);
    bool failed() const { return m_failed; }
    std::size_t left() const { return m_failed ? 0 : m_body.size() - m_at; }

private:
    const std::string& m_body;
    std::size_t m_at = 0;
    bool m_failed = false;
};

// A LOGIN / ATTACH body as the server reads it.
struct Login {
    uint32_t userId = 0;
    std::string userName, machineName, userData, address;
    uint32_t loginFlags = 0;
    std::string version;
    bool ok = false;
};
Login readLogin(const std::string& body);

// An OPEN_COMM_CHANNEL (0x106) body as the server reads it: the comm channel record's
// wire fields in order.
struct ChannelOpen {
    uint32_t commId = 0;
    std::string name;
    int32_t slot = 0;
    uint32_t joinWord = 0, port = 0, protocol = 0, userId = 0;
    int16_t firstShort = 0, secondShort = 0, granted = 0, flag20 = 0, reserved = 0, mode = 0;
    std::string tag;
    int16_t drop = 0;
    uint8_t channelByte = 0;
    int16_t flag800 = 0;
    uint16_t value = 0;
    uint32_t channelWord = 0, rate = 0;
    std::string data;  // 256 bytes
    uint32_t flags = 0;
    bool ok = false;
};
ChannelOpen readChannelOpen(const std::string& body);
// The same record as the client sends it (OPEN_COMM_CHANNEL, SET_CHANNEL_DATA) and the
// server sends it back in CHANNEL_UPDATE (0x219).
std::string channelRecord(const ChannelOpen& channel);

}  // namespace peers::wire
