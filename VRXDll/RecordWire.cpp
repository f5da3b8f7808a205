/*
 * Converts the shared records to and from their wire forms. Records made only of numbers go
 * through a single MsgPack::Pack or Unpack with one format string. Records holding text are
 * written through FieldWriter, one piece at a time, and read back through FieldReader, whose
 * single format must equal the writer's pieces joined in order. A LoginRecord puts a whole
 * UserRecord at the cursor first, then its flags and version. Every Unpack zeroes the record
 * first, so any field a read does not reach stays zero.
 */
#include "RecordWire.h"

#include <cstring>

#include "FieldStream.h"

namespace RecordWire {

int32_t PackText(uint8_t* out, size_t capacity, const char* text, size_t maxChars)
{
    // strnlen stops at maxChars, so a field with no zero is never read past that. For "abc" the
    // output is the long 4, the bytes "abc" and a zero: 8 bytes. A null text writes the long 1 and
    // a lone zero: 5 bytes.
    const size_t length = text ? strnlen(text, maxChars) : 0;
    // The same bytes as a "p" field of length + 1 whose last byte is the zero; written
    // as its parts so that the zero need not be inside the caller's field.
    return MsgPack::Pack(out, capacity, "lbc",
                         {static_cast<uint32_t>(length + 1), text, length, 0});
}

int32_t PackUserRecord(const UserRecord& r, uint8_t* out, size_t capacity)
{
    FieldWriter w(out, capacity);
    w.fields("l", {r.userId});
    w.text(r.userName, sizeof r.userName);
    w.text(r.machineName, sizeof r.machineName);
    // userData goes as its raw bytes at full size with no length, so the reader's "b" takes
    // exactly sizeof r.userData.
    w.fields("b", {r.userData, sizeof r.userData});
    w.text(r.address, sizeof r.address);
    return w.result();
}

int32_t UnpackUserRecord(UserRecord& r, const uint8_t* in, size_t available)
{
    std::memset(&r, 0, sizeof r);
    FieldReader rd(in, available);
    // Each "p" takes its destination and then its capacity, and each "b" its buffer and its size.
    // The argument list must follow the letters one by one.
    rd.fields("lppbp", {&r.userId, r.userName, sizeof r.userName, r.machineName,
                        sizeof r.machineName, r.userData, sizeof r.userData, r.address,
                        sizeof r.address});
    return rd.result();
}

int32_t PackLoginRecord(const LoginRecord& r, uint8_t* out, size_t capacity)
{
    FieldWriter w(out, capacity);
    // The nested user record is written at the writer's cursor and limited to the room left.
    // nested receives the byte count PackUserRecord returns.
    w.nested(PackUserRecord(r.user, w.cursor(), w.room()));
    w.fields("l", {r.loginFlags});
    w.text(r.version, sizeof r.version);
    return w.result();
}

int32_t UnpackLoginRecord(LoginRecord& r, const uint8_t* in, size_t available)
{
    std::memset(&r, 0, sizeof r);
    FieldReader rd(in, available);
    // The user record is read from the reader's cursor over the bytes left, mirroring
    // PackLoginRecord.
    rd.nested(UnpackUserRecord(r.user, rd.cursor(), rd.left()));
    rd.fields("lp", {&r.loginFlags, r.version, sizeof r.version});
    return rd.result();
}

int32_t PackCommChannelRecord(const CommChannelRecord& r, uint8_t* out, size_t capacity)
{
    FieldWriter w(out, capacity);
    w.fields("l", {r.commId});
    w.text(r.channelName, sizeof r.channelName);
    // Eleven letters for eleven values: five longs, then six shorts. Changing a width here needs
    // the same letter changed in UnpackCommChannelRecord.
    w.fields("lllllssssss", {r.slot, r.joinWord, r.port, r.protocol, r.userId, r.firstShort,
                             r.secondShort, r.granted, r.flag20, r.reserved100, r.channelMode});
    w.text(r.channelTag, sizeof r.channelTag);
    w.fields("scssllbl", {r.drop, r.channelByte, r.flag800, r.channelValue, r.channelWord, r.rate,
                          r.channelData, sizeof r.channelData, r.channelFlags});
    return w.result();
}

int32_t UnpackCommChannelRecord(CommChannelRecord& r, const uint8_t* in, size_t available)
{
    std::memset(&r, 0, sizeof r);
    FieldReader rd(in, available);
    // "l" + "p" + "lllllssssss" + "p" + "scssllbl" joined together: each text the writer sends is
    // read back as a "p".
    rd.fields("lplllllsssssspscssllbl",
              {&r.commId, r.channelName, sizeof r.channelName, &r.slot, &r.joinWord, &r.port,
               &r.protocol, &r.userId, &r.firstShort, &r.secondShort, &r.granted, &r.flag20,
               &r.reserved100, &r.channelMode, r.channelTag, sizeof r.channelTag, &r.drop,
               &r.channelByte, &r.flag800, &r.channelValue, &r.channelWord, &r.rate,
               r.channelData, sizeof r.channelData, &r.channelFlags});
    return rd.result();
}

int32_t PackRiffRecord(const RiffRecord& r, uint8_t* out, size_t capacity)
{
    FieldWriter w(out, capacity);
    w.text(r.channelName, sizeof r.channelName);
    w.fields("ll", {r.protocol, r.commId});
    w.text(r.channelTag, sizeof r.channelTag);
    w.fields("ssssbsslc", {r.access, r.firstShort, r.secondShort, r.openHere, r.channelData,
                           sizeof r.channelData, r.entryShort, r.channelValue, r.lastEntryWord,
                           r.channelByte});
    return w.result();
}

int32_t UnpackRiffRecord(RiffRecord& r, const uint8_t* in, size_t available)
{
    std::memset(&r, 0, sizeof r);
    FieldReader rd(in, available);
    // The writer's pieces "p", "ll", "p" and "ssssbsslc" joined together.
    rd.fields("pllpssssbsslc",
              {r.channelName, sizeof r.channelName, &r.protocol, &r.commId, r.channelTag,
               sizeof r.channelTag, &r.access, &r.firstShort, &r.secondShort, &r.openHere,
               r.channelData, sizeof r.channelData, &r.entryShort, &r.channelValue,
               &r.lastEntryWord, &r.channelByte});
    return rd.result();
}

int32_t PackServerInfoRecord(const ServerInfoRecord& r, uint8_t* out, size_t capacity)
{
    FieldWriter w(out, capacity);
    w.text(r.serverName, sizeof r.serverName);
    w.fields("l", {r.firstWord});
    w.text(r.address, sizeof r.address);
    w.fields("lll", {r.words[0], r.words[1], r.words[2]});
    return w.result();
}

int32_t UnpackServerInfoRecord(ServerInfoRecord& r, const uint8_t* in, size_t available)
{
    std::memset(&r, 0, sizeof r);
    FieldReader rd(in, available);
    // The writer's pieces "p", "l", "p" and "lll" joined together.
    rd.fields("plplll", {r.serverName, sizeof r.serverName, &r.firstWord, r.address,
                         sizeof r.address, &r.words[0], &r.words[1], &r.words[2]});
    return rd.result();
}

int32_t PackReadyRecord(const ReadyRecord& r, uint8_t* out, size_t capacity)
{
    // No text, so one call: 4 + 4 + 2 + 2 = 12 bytes, the same as kReadyRecordSize.
    return MsgPack::Pack(out, capacity, "llss", {r.commId, r.userId, r.ready, r.master});
}

int32_t UnpackReadyRecord(ReadyRecord& r, const uint8_t* in, size_t available)
{
    std::memset(&r, 0, sizeof r);
    return MsgPack::Unpack(in, available, "llss", {&r.commId, &r.userId, &r.ready, &r.master});
}

int32_t PackGameServerRecord(const GameServerRecord& r, uint8_t* out, size_t capacity)
{
    FieldWriter w(out, capacity);
    w.text(r.name, sizeof r.name);
    w.text(r.group, sizeof r.group);
    w.text(r.address, sizeof r.address);
    return w.result();
}

int32_t UnpackGameServerRecord(GameServerRecord& r, const uint8_t* in, size_t available)
{
    std::memset(&r, 0, sizeof r);
    // A plain "ppp" Unpack reads what PackGameServerRecord wrote with three text calls, because
    // each text goes out as a "p" field.
    return MsgPack::Unpack(in, available, "ppp", {r.name, sizeof r.name, r.group, sizeof r.group,
                                                  r.address, sizeof r.address});
}

int32_t PackSlotRecord(const SlotRecord& r, uint8_t* out, size_t capacity)
{
    // 3 × 4 + 2 = 14 bytes, the same as kSlotRecordSize.
    return MsgPack::Pack(out, capacity, "llls", {r.words[0], r.words[1], r.words[2], r.value});
}

int32_t UnpackSlotRecord(SlotRecord& r, const uint8_t* in, size_t available)
{
    std::memset(&r, 0, sizeof r);
    return MsgPack::Unpack(in, available, "llls", {&r.words[0], &r.words[1], &r.words[2], &r.value});
}

}  // namespace RecordWire
