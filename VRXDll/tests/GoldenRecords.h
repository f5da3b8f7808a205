// Sample records of the lobby/room protocol: each as its in-memory image and as its wire
// bytes, both written by hand from the record tables (field by field, big-endian, texts
// as length + characters + zero).
#pragma once

#include "VRXDll/SharedRecords.h"
#include "WireBytes.h"

namespace golden {

using wire::Bytes;
using wire::Put;

// A 32-bit word / 16-bit value as it sits in memory (host order): callers' records.
inline Bytes Word(uint32_t value)
{
    // These are the host-order bytes, unlike wire::B32 and B16, which the records' wire forms use
    // for big-endian fields.
    return wire::Image<uint32_t>([&](uint32_t& w) { w = value; });
}
inline Bytes Half(uint16_t value)
{
    return wire::Image<uint16_t>([&](uint16_t& w) { w = value; });
}

// --- UserRecord ---------------------------------------------------------------------------

inline Bytes UserAImage()
{
    return wire::Image<UserRecord>([](UserRecord& r) {
        r.userId = 0x01020304;
        Put(r.userName, "bob");
        Put(r.userData, wire::Pattern(64, 0x10));
        // machineName is left unset, which is why UserAWire carries an empty text in its place.
        Put(r.address, "10.0.0.1");
    });
}
// A three-letter name, an empty machine name, 64 data bytes and an eight-character
// address: 94 bytes.
inline Bytes UserAWire()
{
    using namespace wire;
    // The 94 bytes add up as 4 for the id, 4+3+1 for "bob", 4+0+1 for the empty name, 64 for the
    // data, and 4+8+1 for the address.
    return Cat({B32(0x01020304), Text("bob"), Text(""), Pattern(64, 0x10), Text("10.0.0.1")});
}

inline Bytes UserBImage()
{
    return wire::Image<UserRecord>([](UserRecord& r) {
        r.userId = 9;
        Put(r.userName, "carol");
        Put(r.machineName, "rig-2");
        Put(r.userData, wire::Fill(64, 0xAB));
        Put(r.address, "192.168.0.20");
    });
}
inline Bytes UserBWire()
{
    using namespace wire;
    // By the same count this is 4 + 10 + 10 + 64 + 17 = 105 bytes.
    return Cat({B32(9), Text("carol"), Text("rig-2"), Fill(64, 0xAB), Text("192.168.0.20")});
}

// --- LoginRecord --------------------------------------------------------------------------

inline Bytes LoginImage()
{
    return wire::Image<LoginRecord>([](LoginRecord& r) {
        // The login record starts with user A's full image, and its wire form likewise starts with
        // UserAWire. The nested record keeps its own layout.
        std::memcpy(&r.user, UserAImage().data(), sizeof r.user);
        r.loginFlags = 10;
        Put(r.version, "4.1.0.0");
    });
}
inline Bytes LoginWire()
{
    using namespace wire;
    return Cat({UserAWire(), B32(10), Text("4.1.0.0")});
}

// --- CommChannelRecord ------------------------------------------------------------------

inline void FillChannel(CommChannelRecord& r)
{
    r.commId = 5;
    Put(r.channelName, "Race");
    // A slot of -1 travels as the 32-bit word 0xFFFFFFFF in ChannelWire.
    r.slot = -1;
    r.joinWord = 1;
    r.port = 7000;
    r.protocol = 33;
    r.userId = 9;
    r.firstShort = 1;
    r.secondShort = 2;
    r.granted = 1;
    r.flag20 = 0;
    r.reserved100 = 0;
    r.channelMode = 2;
    Put(r.channelTag, "pw");
    r.drop = 0;
    r.channelByte = 1;
    r.flag800 = 0;
    r.channelValue = 7;
    r.channelWord = 0x0A0B0C0D;
    r.rate = 250;
    // The 256 data bytes travel unchanged, between rate and channelFlags.
    Put(r.channelData, wire::Pattern(256, 0x80));
    r.channelFlags = 0x4001;
}
inline Bytes ChannelImage()
{
    return wire::Image<CommChannelRecord>(FillChannel);
}
inline Bytes ChannelUpdateImage()
{
    // The update record carries the same channel filled by FillChannel, so its channel part
    // matches ChannelImage.
    return wire::Image<ChannelUpdateRecord>([](ChannelUpdateRecord& r) { FillChannel(r.channel); });
}
// The local areas of a record a caller hands in hold whatever the channel object keeps
// there; none of it travels.
inline Bytes ChannelImageWithLocalState()
{
    return wire::Image<CommChannelRecord>([](CommChannelRecord& r) {
        FillChannel(r);
        // The 0x44, 0x04 and 0x40 fills make any leak of the local areas visible. The expected
        // wire form for this image is still the plain ChannelWire.
        Put(r.local44, wire::Fill(36, 0x44));
        Put(r.local104, wire::Fill(12, 0x04));
        Put(r.local140, wire::Fill(8, 0x40));
    });
}
inline Bytes ChannelWire()
{
    using namespace wire;
    // Fields follow FillChannel's order. They are 32-bit up to userId, then 16-bit from firstShort
    // to channelMode, the tag text, drop as 16-bit, channelByte as one byte, then 16-bit flag800
    // and channelValue.
    return Cat({B32(5), Text("Race"), B32(0xFFFFFFFF), B32(1), B32(7000), B32(33), B32(9),
                B16(1), B16(2), B16(1), B16(0), B16(0), B16(2), Text("pw"), B16(0), B8(1),
                B16(0), B16(7), B32(0x0A0B0C0D), B32(250), Pattern(256, 0x80), B32(0x4001)});
}

// --- RiffRecord ---------------------------------------------------------------------------

inline Bytes RiffAImage()
{
    return wire::Image<RiffRecord>([](RiffRecord& r) {
        Put(r.channelName, "Lobby");
        r.protocol = 33;
        r.commId = 12;
        r.access = 1;
        r.firstShort = 3;
        r.secondShort = 4;
        r.openHere = 0;
        // channelTag is left unset here, so RiffAWire carries an empty text after commId.
        Put(r.channelData, wire::Pattern(256, 0));
        r.entryShort = 5;
        r.channelValue = 6;
        r.lastEntryWord = 7;
        r.channelByte = 8;
    });
}
inline Bytes RiffAWire()
{
    using namespace wire;
    // On the wire the tag sits between commId and access, and it is the only text after the name.
    return Cat({Text("Lobby"), B32(33), B32(12), Text(""), B16(1), B16(3), B16(4), B16(0),
                Pattern(256, 0), B16(5), B16(6), B32(7), B8(8)});
}

inline Bytes RiffBImage()
{
    return wire::Image<RiffRecord>([](RiffRecord& r) {
        Put(r.channelName, "Speedway");
        r.protocol = 44;
        r.commId = 13;
        Put(r.channelTag, "key");
        r.access = 2;
        // The extreme values (-1, 0xFFFF, the top bit of lastEntryWord, 0xFF) check each field's
        // width and sign on the wire. For example, -1 travels as B16(0xFFFF).
        r.firstShort = -1;
        r.secondShort = 2;
        r.openHere = 1;
        Put(r.channelData, wire::Fill(256, 0x33));
        r.entryShort = 0;
        r.channelValue = 0xFFFF;
        r.lastEntryWord = 0x80000000u;
        r.channelByte = 0xFF;
    });
}
inline Bytes RiffBWire()
{
    using namespace wire;
    return Cat({Text("Speedway"), B32(44), B32(13), Text("key"), B16(2), B16(0xFFFF), B16(2),
                B16(1), Fill(256, 0x33), B16(0), B16(0xFFFF), B32(0x80000000u), B8(0xFF)});
}

// --- ServerInfoRecord, ReadyRecord, GameServerRecord, SlotRecord ----------------------------

inline Bytes ServerInfoImage()
{
    return wire::Image<ServerInfoRecord>([](ServerInfoRecord& r) {
        Put(r.serverName, "Main");
        r.firstWord = 1;
        Put(r.address, "192.168.1.2");
        // The three words travel as 32-bit values after the address text.
        r.words[0] = 7000;
        r.words[1] = 2;
        r.words[2] = 3;
    });
}
inline Bytes ServerInfoWire()
{
    using namespace wire;
    return Cat({Text("Main"), B32(1), Text("192.168.1.2"), B32(7000), B32(2), B32(3)});
}

inline Bytes ReadyImage(uint32_t comm, uint32_t user, uint16_t ready, uint16_t master)
{
    return wire::Image<ReadyRecord>([&](ReadyRecord& r) {
        r.commId = comm;
        r.userId = user;
        r.ready = ready;
        r.master = master;
    });
}
inline Bytes ReadyWire(uint32_t comm, uint32_t user, uint16_t ready, uint16_t master)
{
    using namespace wire;
    // Same arguments give a matching pair: 12 bytes on the wire, 4+4+2+2.
    return Cat({B32(comm), B32(user), B16(ready), B16(master)});
}

inline Bytes GameServerImage(const char* name, const char* group, const char* address)
{
    return wire::Image<GameServerRecord>([&](GameServerRecord& r) {
        Put(r.name, name);
        Put(r.group, group);
        Put(r.address, address);
    });
}
inline Bytes GameServerWire(const char* name, const char* group, const char* address)
{
    using namespace wire;
    // On the wire each field is a counted text, not a fixed-width area as in the image.
    return Cat({Text(name), Text(group), Text(address)});
}

inline Bytes SlotImage(uint32_t a, uint32_t b, uint32_t c, uint16_t value)
{
    return wire::Image<SlotRecord>([&](SlotRecord& r) {
        r.words[0] = a;
        r.words[1] = b;
        r.words[2] = c;
        r.value = value;
    });
}
inline Bytes SlotWire(uint32_t a, uint32_t b, uint32_t c, uint16_t value)
{
    using namespace wire;
    // 14 bytes on the wire: three 32-bit words, then the 16-bit value.
    return Cat({B32(a), B32(b), B32(c), B16(value)});
}

}  // namespace golden
