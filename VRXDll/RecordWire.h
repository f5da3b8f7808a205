// Wire forms of the shared records, field by field through MsgPack (big-endian).
//
//   UserRecord          "lppbp"                    reader capacities 32, 64, 64, 16
//   LoginRecord         "lppbp" + "lp"             flags, version text
//   CommChannelRecord   "lplllllsssssspscssllbl"   name 32, tag 8, data 256
//   RiffRecord          "pllpssssbsslc"            name 32, tag 8, data 256
//   ServerInfoRecord    "plplll"                   name 32, address 16
//   ReadyRecord         "llss"
//   GameServerRecord    "ppp"                      65 each
//   SlotRecord          "llls"
//
// Writers send a text field as its characters within the field (at most capacity - 1;
// a field without a zero inside it is never read past its end) and one zero byte. Each
// Pack returns the bytes written or -1 (destination too small); each Unpack the bytes
// consumed or -1 (body too short, or a text length that runs past the body).
#pragma once

#include <cstddef>
#include <cstdint>

#include "SharedRecords.h"

namespace RecordWire {

// Smallest and largest wire sizes, used to size buffers and to cap counts by the bytes
// present before anything is allocated.
inline constexpr size_t kUserRecordMin = 4 + 4 + 4 + 64 + 4;
inline constexpr size_t kUserRecordMax = 4 + (4 + 32) + (4 + 64) + 64 + (4 + 16);
inline constexpr size_t kLoginRecordMax = kUserRecordMax + 4 + (4 + 32);
inline constexpr size_t kCommChannelRecordMax = 359;
inline constexpr size_t kRiffRecordMin = 4 + 4 + 4 + 4 + 4 * 2 + 256 + 2 * 2 + 4 + 1;
inline constexpr size_t kServerInfoRecordMin = 4 + 4 + 4 + 3 * 4;
inline constexpr size_t kReadyRecordSize = 12;
inline constexpr size_t kGameServerRecordMin = 3 * 4;
inline constexpr size_t kSlotRecordSize = 14;

// A text field as a "p" field: the characters before the first zero, at most maxChars
// of them, then a zero; the length written counts the zero.
int32_t PackText(uint8_t* out, size_t capacity, const char* text, size_t maxChars);

int32_t PackUserRecord(const UserRecord& record, uint8_t* out, size_t capacity);
int32_t UnpackUserRecord(UserRecord& record, const uint8_t* in, size_t available);

int32_t PackLoginRecord(const LoginRecord& record, uint8_t* out, size_t capacity);
int32_t UnpackLoginRecord(LoginRecord& record, const uint8_t* in, size_t available);

int32_t PackCommChannelRecord(const CommChannelRecord& record, uint8_t* out, size_t capacity);
int32_t UnpackCommChannelRecord(CommChannelRecord& record, const uint8_t* in, size_t available);

int32_t PackRiffRecord(const RiffRecord& record, uint8_t* out, size_t capacity);
int32_t UnpackRiffRecord(RiffRecord& record, const uint8_t* in, size_t available);

int32_t PackServerInfoRecord(const ServerInfoRecord& record, uint8_t* out, size_t capacity);
int32_t UnpackServerInfoRecord(ServerInfoRecord& record, const uint8_t* in, size_t available);

int32_t PackReadyRecord(const ReadyRecord& record, uint8_t* out, size_t capacity);
int32_t UnpackReadyRecord(ReadyRecord& record, const uint8_t* in, size_t available);

int32_t PackGameServerRecord(const GameServerRecord& record, uint8_t* out, size_t capacity);
int32_t UnpackGameServerRecord(GameServerRecord& record, const uint8_t* in, size_t available);

int32_t PackSlotRecord(const SlotRecord& record, uint8_t* out, size_t capacity);
int32_t UnpackSlotRecord(SlotRecord& record, const uint8_t* in, size_t available);

}  // namespace RecordWire
