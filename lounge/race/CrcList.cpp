/*
 * Decodes a CRC list made of fixed-size records, each with two length-prefixed text fields for the
 * folder and the file name, decoded by passdec2, and a 32-bit CRC stored low byte first.
 * readCrcList walks the whole records and marks leftover bytes as truncated.
 */
#include "lounge/race/CrcList.h"

#include "lounge/TextCodecs.h"

#include <algorithm>

namespace lounge {
namespace {

std::string_view shortText(std::string_view field)
{
    // The length byte is capped at the field size minus one, so substr never reaches past the
    // field.
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(field[0]), field.size() - 1);
    return field.substr(1, length);
}

bool wholeDigitGroups(std::string_view digits)
{
    // digitsOk is judged on the still-encoded text, which must be whole three-character groups
    // that numbercheck accepts.
    return digits.size() % 3 == 0 && numbercheck(digits) == 0;
}

}  // namespace

CrcListEntry readCrcListEntry(std::string_view record)
{
    CrcListEntry entry;
    // A short record yields a default-constructed entry.
    if (record.size() < kCrcListEntrySize)
        return entry;
    const std::string_view folder = shortText(record.substr(0, kCrcListTextField));
    const std::string_view fileName = shortText(record.substr(kCrcListTextField, kCrcListTextField));
    entry.folder = passdec2(folder);
    entry.fileName = passdec2(fileName);
    entry.digitsOk = wholeDigitGroups(folder) && wholeDigitGroups(fileName);
    // Bytes are taken from the highest index down, so 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i)
        entry.crc = (entry.crc << 8) | static_cast<unsigned char>(record[kCrcListCrcOffset + static_cast<std::size_t>(i)]);
    return entry;
}

CrcList readCrcList(std::string_view bytes)
{
    CrcList list;
    list.entries.reserve(bytes.size() / kCrcListEntrySize);
    while (bytes.size() >= kCrcListEntrySize) {
        list.entries.push_back(readCrcListEntry(bytes.substr(0, kCrcListEntrySize)));
        bytes.remove_prefix(kCrcListEntrySize);
    }
    list.truncated = !bytes.empty();
    return list;
}

}  // namespace lounge
