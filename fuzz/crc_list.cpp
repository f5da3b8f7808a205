// The game-file CRC lists (axcrc.rdn, tzcrc.rdn): every whole 208-byte record is read,
// a trailing part is reported, and no text field yields more than its 100 digits can
// hold (32 characters after the two prefix groups).
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "lounge/race/CrcList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::string_view bytes = input.rest();
    const lounge::CrcList list = lounge::readCrcList(bytes);
    if (list.entries.size() != bytes.size() / lounge::kCrcListEntrySize)
        std::abort();
    if (list.truncated != (bytes.size() % lounge::kCrcListEntrySize != 0))
        std::abort();
    for (const lounge::CrcListEntry& entry : list.entries)
        if (entry.folder.size() > 32 || entry.fileName.size() > 32)
            std::abort();
    return 0;
}
