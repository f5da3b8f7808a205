/*
 * Serializes RAR 4 archives from a list of entries. The output is the 7-byte marker, an archive
 * header with zeroed reserved fields, one file header per entry followed by its stored data, and
 * an end block. block() frames each header and computes its 16-bit CRC. The file, folder and
 * unixSymlink builders fill an Entry and pass it to add, which keeps insertion order. bytes()
 * rebuilds everything from the entries on each call.
 */
#include "tests/peers/RarWriter.h"

#include <zlib.h>

#include <fstream>

namespace peers {
namespace {

// Little-endian: put32(0x12345678) appends 78 56 34 12.
void put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

uint32_t crc32Of(const std::string& bytes, size_t from = 0)
{
    // zlib CRC-32 of the bytes from `from` to the end; an empty range gives 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    return static_cast<uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + from), static_cast<uInt>(bytes.size() - from)));
}

// A block: HEAD_CRC (low 16 bits of the CRC-32 of everything after it), HEAD_TYPE,
// HEAD_FLAGS, HEAD_SIZE, then the type's own fields.
std::string block(uint8_t type, uint16_t flags, const std::string& fields)
{
    std::string body;
    body += static_cast<char>(type);
    put16(body, flags);
    // HEAD_SIZE counts the 2 CRC, 1 type, 2 flags and 2 size bytes plus the fields. The archive
    // header's 6 reserved bytes give 13.
    put16(body, static_cast<uint32_t>(7 + fields.size()));
    body += fields;
    std::string out;
    put16(out, crc32Of(body) & 0xFFFF);
    return out + body;
}

constexpr uint8_t kArchiveHeader = 0x73;
constexpr uint8_t kFileHeader = 0x74;
constexpr uint8_t kEndOfArchive = 0x7B;
constexpr uint16_t kLongBlock = 0x8000;      // ADD_SIZE (packed size) follows the header
constexpr uint16_t kFileEncrypted = 0x0004;
constexpr uint16_t kFileDirectory = 0x00E0;  // all dictionary bits set
constexpr uint8_t kMethodStored = 0x30;

std::string fileHeader(const RarWriter::Entry& e)
{
    // Directories store no data even when e.data is set.
    const std::string data = e.directory ? std::string() : e.data;
    std::string fields;
    put32(fields, static_cast<uint32_t>(data.size()));  // PACK_SIZE
    put32(fields, static_cast<uint32_t>(data.size()));  // UNP_SIZE
    fields += static_cast<char>(e.host);
    put32(fields, crc32Of(data));                        // FILE_CRC
    put32(fields, e.dosTime);                            // FTIME
    fields += static_cast<char>(29);                     // UNP_VER
    fields += static_cast<char>(kMethodStored);
    put16(fields, static_cast<uint32_t>(e.name.size()));
    put32(fields, e.attributes);
    fields += e.name;
    // With the long-block flag the first field is read as ADD_SIZE. The data goes after the block,
    // outside HEAD_SIZE.
    uint16_t flags = kLongBlock;
    if (e.directory) flags |= kFileDirectory;
    if (e.encrypted) flags |= kFileEncrypted;
    return block(kFileHeader, flags, fields) + data;
}

}  // namespace

RarWriter& RarWriter::file(std::string name, std::string data, Host host)
{
    Entry e;
    e.name = std::move(name);
    e.data = std::move(data);
    e.host = host;
    // Only Unix hosts get a file mode; other hosts keep the default attributes.
    if (host == Host::Unix) e.attributes = 0100644;
    return add(std::move(e));
}

RarWriter& RarWriter::folder(std::string name, Host host)
{
    Entry e;
    e.name = std::move(name);
    e.host = host;
    e.directory = true;
    e.attributes = host == Host::Unix ? 040755 : 0x10;
    return add(std::move(e));
}

RarWriter& RarWriter::unixSymlink(std::string name, std::string target)
{
    Entry e;
    e.name = std::move(name);
    // A symlink stores its target as the entry's data, with the symlink file type in the mode.
    e.data = std::move(target);
    e.host = Host::Unix;
    e.attributes = 0120777;
    return add(std::move(e));
}

RarWriter& RarWriter::add(Entry entry)
{
    m_entries.push_back(std::move(entry));
    return *this;
}

std::string RarWriter::bytes() const
{
    // Marker block: a fixed block of type 0x72 whose CRC field reads "Ra".
    std::string out("Rar!\x1A\x07\x00", 7);
    std::string reserved;
    put16(reserved, 0);
    put32(reserved, 0);
    out += block(kArchiveHeader, 0, reserved);
    for (const Entry& e : m_entries) out += fileHeader(e);
    out += block(kEndOfArchive, 0x4000, std::string());
    return out;
}

std::string RarWriter::bytesWithBrokenHeaderCrc(size_t index) const
{
    std::string out = bytes();
    // Skips the marker and the 13-byte archive header, then each earlier entry's header plus data.
    // For example, entry 1 after a first entry named "a" with data "xy" starts at 20 + 33 + 2 =
    // 55. index must be below the entry count.
    size_t pos = 7 + 13;
    for (size_t i = 0; i < index; ++i) pos += fileHeader(m_entries[i]).size();
    // Changes the low byte of that entry's header CRC field.
    out[pos] = static_cast<char>(out[pos] ^ 0x5A);
    return out;
}

bool RarWriter::save(const std::filesystem::path& file) const
{
    return write(file, bytes());
}

bool RarWriter::write(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // False when the file could not be opened or written.
    return static_cast<bool>(out.flush());
}

}  // namespace peers
