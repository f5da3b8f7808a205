/*
 * Builds and parses big-endian message bodies for the test peers. Writer appends to one growing
 * string and returns itself, so calls chain; userRecord, serverInfoRecord and channelRecord are
 * fixed chains of those calls, and message puts a 4-byte header in front of a body. Reader walks a
 * borrowed body with a cursor. The first read that runs short sets a failure that sticks, after
 * which every read yields 0 or empty, so readLogin and readChannelOpen read every field in turn
 * and check for failure once at the end.
 */
#include "tests/peers/sockets/PeerWire.h"

namespace peers::wire {

// Emits the most significant byte first: 0x01020304 gives the bytes 01 02 03 04.
Writer& Writer::u32(uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        m_body.push_back(static_cast<char>((value >> shift) & 0xFF));
    return *this;
}

Writer& Writer::u16(uint16_t value)
{
    m_body.push_back(static_cast<char>(value >> 8));
    m_body.push_back(static_cast<char>(value & 0xFF));
    return *this;
}

Writer& Writer::u8(uint8_t value)
{
    m_body.push_back(static_cast<char>(value));
    return *this;
}

// The length counts the terminating zero: "ab" becomes 00 00 00 03 'a' 'b' 00, seven bytes in all.
Writer& Writer::text(const std::string& value)
{
    u32(static_cast<uint32_t>(value.size() + 1));
    m_body += value;
    m_body.push_back('\0');
    return *this;
}

Writer& Writer::bytes(const std::string& value)
{
    m_body += value;
    return *this;
}

Writer& Writer::zeros(std::size_t count)
{
    m_body.append(count, '\0');
    return *this;
}

// Writes whatever length it is given, so a test can announce a length that does not match the
// bytes that follow; header(0x106, 10) gives 01 06 00 0A.
std::string header(uint16_t opcode, uint16_t totalLength)
{
    std::string bytes;
    bytes.push_back(static_cast<char>(opcode >> 8));
    bytes.push_back(static_cast<char>(opcode & 0xFF));
    bytes.push_back(static_cast<char>(totalLength >> 8));
    bytes.push_back(static_cast<char>(totalLength & 0xFF));
    return bytes;
}

// The total counts the 4 header bytes and is cut to 16 bits, so only bodies up to 65531 bytes get
// their true length.
std::string message(uint16_t opcode, const std::string& body)
{
    return header(opcode, static_cast<uint16_t>(body.size() + 4)) + body;
}

std::string userRecord(uint32_t userId, const std::string& name, const std::string& machine, const std::string& address)
{
    Writer w;
    // The 64 bytes of user data are written as zeros.
    w.u32(userId).text(name).text(machine).zeros(64).text(address);
    return w.body();
}

std::string serverInfoRecord(const std::string& name, uint32_t firstWord, const std::string& address, uint32_t port,
                             uint32_t secondWord, uint32_t thirdWord)
{
    Writer w;
    w.text(name).u32(firstWord).text(address).u32(port).u32(secondWord).u32(thirdWord);
    return w.body();
}

// Writes the fields in the order readChannelOpen reads them, so a record that is read and written
// again comes out the same when its data is 256 bytes.
std::string channelRecord(const ChannelOpen& c)
{
    // The data is cut or zero-padded to exactly 256 bytes, the fixed size readChannelOpen expects.
    std::string data = c.data.substr(0, 256);
    data.resize(256, '\0');
    Writer w;
    w.u32(c.commId).text(c.name).u32(static_cast<uint32_t>(c.slot)).u32(c.joinWord).u32(c.port).u32(c.protocol);
    w.u32(c.userId);
    // The six signed shorts go out as their two's-complement 16-bit patterns; -1 becomes FF FF.
    for (int16_t value : {c.firstShort, c.secondShort, c.granted, c.flag20, c.reserved, c.mode})
        w.u16(static_cast<uint16_t>(value));
    w.text(c.tag).u16(static_cast<uint16_t>(c.drop)).u8(c.channelByte).u16(static_cast<uint16_t>(c.flag800));
    w.u16(c.value).u32(c.channelWord).u32(c.rate).bytes(data).u32(c.flags);
    return w.body();
}

uint32_t Reader::u32()
{
    // m_at never passes the body's size, since it only moves after this check, so the subtraction
    // cannot wrap; once failed, the reader stays failed.
    if (m_failed || m_body.size() - m_at < 4) {
        m_failed = true;
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint8_t>(m_body[m_at++]);
    return value;
}

uint16_t Reader::u16()
{
    if (m_failed || m_body.size() - m_at < 2) {
        m_failed = true;
        return 0;
    }
    const uint16_t value = static_cast<uint16_t>((static_cast<uint8_t>(m_body[m_at]) << 8) |
                                                 static_cast<uint8_t>(m_body[m_at + 1]));
    m_at += 2;
    return value;
}

uint8_t Reader::u8()
{
    if (m_failed || m_body.size() - m_at < 1) {
        m_failed = true;
        return 0;
    }
    return static_cast<uint8_t>(m_body[m_at++]);
}

std::string Reader::bytes(std::size_t count)
{
    if (m_failed || m_body.size() - m_at < count) {
        m_failed = true;
        return {};
    }
    std::string value = m_body.substr(m_at, count);
    m_at += count;
    return value;
}

std::string Reader::text()
{
    // A length past the end fails through bytes() and yields an empty text; a length of 0 yields
    // an empty text without failing.
    const uint32_t length = u32();
    std::string raw = bytes(length);
    const auto zero = raw.find('\0');
    // Bytes after the first zero within the length are dropped; without a zero the whole span is
    // kept.
    return zero == std::string::npos ? raw : raw.substr(0, zero);
}

Login readLogin(const std::string& body)
{
    Reader r(body);
    Login login;
    login.userId = r.u32();
    login.userName = r.text();
    login.machineName = r.text();
    login.userData = r.bytes(64);
    login.address = r.text();
    login.loginFlags = r.u32();
    login.version = r.text();
    // Trailing bytes after the version are accepted; only a read past the end makes the login bad.
    login.ok = !r.failed();
    return login;
}

ChannelOpen readChannelOpen(const std::string& body)
{
    Reader r(body);
    ChannelOpen c;
    // Reads a 16-bit field and reinterprets it as signed, the inverse of the cast channelRecord
    // writes with.
    auto s16 = [&r] { return static_cast<int16_t>(r.u16()); };
    c.commId = r.u32();
    c.name = r.text();
    c.slot = static_cast<int32_t>(r.u32());
    c.joinWord = r.u32();
    c.port = r.u32();
    c.protocol = r.u32();
    c.userId = r.u32();
    c.firstShort = s16();
    c.secondShort = s16();
    c.granted = s16();
    c.flag20 = s16();
    c.reserved = s16();
    c.mode = s16();
    c.tag = r.text();
    c.drop = s16();
    c.channelByte = r.u8();
    c.flag800 = s16();
    c.value = r.u16();
    c.channelWord = r.u32();
    c.rate = r.u32();
    c.data = r.bytes(256);
    c.flags = r.u32();
    // Unlike readLogin, the record must use up the body exactly: one extra byte makes it bad.
    c.ok = !r.failed() && r.left() == 0;
    return c;
}

}  // namespace peers::wire
