// Where the text of a received chat line begins: the system library hands the game
// message's body as it came, so one-user and list messages carry their ids in front of it.
#pragma once

#include <cstdint>

// How many bytes of ids stand in front of the text of a chat line of this wire opcode:
// one target id for the one-user types, a count and that many ids for the list types.
// -1 when the ids do not fit in the length.
int32_t ChatIdBytesBefore(uint16_t type, const uint8_t* data, uint16_t length);
