/*
 * Finds where the text starts inside raw chat bodies and monitor message bodies.
 */
#include "VRXClient2/ChatText.h"

#include <cstring>

#include "VRXClient2/ClientServices.h"

int32_t ChatIdBytesBefore(uint16_t type, const uint8_t* data, uint16_t length)
{
    switch (type) {
    case 0x85: case 0x86: case 0x87:
    case 0x93: case 0x94: case 0x95: case 0x96: case 0x97: case 0x98:
        return length >= 4 ? 4 : -1;
    case 0x83: case 0x84:
    case 0x8F: case 0x90: case 0x91: case 0x92: {
        if (!data || length < 4)
            return -1;
        uint32_t count;
        std::memcpy(&count, data, sizeof count);
        // Computed in 64 bits so that a huge count cannot wrap: a count of 3 needs 16 bytes, so a
        // 10-byte body gives -1.
        const uint64_t bytes = 4 + 4ull * count;
        return bytes <= length ? static_cast<int32_t>(bytes) : -1;
    }
    default:
        return 0;
    }
}

std::string MonitorMessageText(const uint8_t* data, uint32_t length)
{
    return data && length > 2 ? TextWithin(data + 2, length - 2) : std::string();
}
