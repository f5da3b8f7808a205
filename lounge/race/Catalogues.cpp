/*
 * Reads the car and parts catalogues from an install folder and splits each file into fixed-size
 * records whose text fields are a length byte followed by characters. load maps the Windows-style
 * path to a local one, treats a missing or non-regular file as an absent catalogue, and parses
 * whatever it read, so a catalogue that is present but holds no whole record loads as an empty
 * vector.
 */
#include "lounge/race/Catalogues.h"

#include "lounge/TextFile.h"
#include "platform/WindowsPath.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace lounge {
namespace {

// A length byte and up to `capacity` characters; a length byte above the capacity
// reads as the capacity.
std::string field(std::string_view record, std::size_t offset, std::size_t capacity)
{
    // The cast reads the length byte as 0 to 255 whatever the sign of char; a byte of 12 with
    // capacity 10 gives the ten characters from offset + 1.
    std::size_t length = static_cast<uint8_t>(record[offset]);
    if (length > capacity)
        length = capacity;
    return std::string(record.substr(offset + 1, length));
}

std::optional<std::string> readFile(const std::string& windowsPath)
{
    const std::filesystem::path path = platform::mapPath(windowsPath);
    std::error_code error;
    // The error_code overload keeps this from throwing, so a missing path, a folder or an
    // unreachable path all read as an absent file.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return lounge::readWholeFile(path, windowsPath);
}

}  // namespace

std::vector<CarSpecRecord> parseCarSpecs(std::string_view bytes)
{
    std::vector<CarSpecRecord> records;
    // With 120 bytes, records start at 0 and 55 only; the last 10 bytes make no record.
    for (std::size_t at = 0; at + kCarSpecRecordSize <= bytes.size(); at += kCarSpecRecordSize) {
        const std::string_view record = bytes.substr(at, kCarSpecRecordSize);
        records.push_back({field(record, 0, 10), field(record, 11, 10), field(record, 22, 10),
                           field(record, 33, 10), field(record, 44, 10)});
    }
    return records;
}

std::vector<PartRecord> parsePartRecords(std::string_view bytes)
{
    std::vector<PartRecord> records;
    for (std::size_t at = 0; at + kPartRecordSize <= bytes.size(); at += kPartRecordSize) {
        const std::string_view record = bytes.substr(at, kPartRecordSize);
        // Each field takes its length byte plus its capacity, so offsets go 0, 3, 64, 69 and the
        // last ends at 132; the car fields likewise step by 11 up to 55.
        records.push_back({field(record, 0, 2), field(record, 3, 60), field(record, 64, 4), field(record, 69, 62)});
    }
    return records;
}

Catalogues Catalogues::load(std::string_view installFolder)
{
    Catalogues catalogues;
    const std::string folder(installFolder);
    // The folder is joined as text, so it must end in a backslash or be empty.
    if (auto bytes = readFile(folder + kCarSpecFile))
        catalogues.carSpecs = parseCarSpecs(*bytes);
    if (auto bytes = readFile(folder + kPartsFile))
        catalogues.parts = parsePartRecords(*bytes);
    return catalogues;
}

}  // namespace lounge
