// Where the text of a received chat line or system message begins: the system library
// hands the body as it came, so one-user and list messages carry their ids in front of the
// text, and a system message (MONITOR_MESSAGE) a 16-bit word.
#pragma once

#include <cstdint>
#include <string>

// How many bytes of ids stand in front of the text of a chat line of this wire opcode:
// one target id for the one-user types, a count and that many ids for the list types.
// -1 when the ids do not fit in the length.
int32_t ChatIdBytesBefore(uint16_t type, const uint8_t* data, uint16_t length);

// The text of a MONITOR_MESSAGE record (a 16-bit word, then the text), read within the
// length; empty when the record holds no text.
std::string MonitorMessageText(const uint8_t* data, uint32_t length);
