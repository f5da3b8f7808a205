/*
 * Converts a ResultRecord to and from its fixed-size byte layout, at the offsets in result_layout.
 * Integers are stored as 4 little-endian bytes, and texts as a length byte followed by the
 * characters. parseResultsLog cuts a byte string into whole records. appendResult adds one
 * serialised record to the results file, first padding any partial trailing record with zeros so
 * the new one starts on a record boundary.
 */
#include "lounge/race/ResultRecord.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace lounge {
namespace {

using namespace result_layout;

void putText(std::array<uint8_t, kResultRecordSize>& out, std::size_t offset,
             std::size_t field, std::string_view text)
{
    // Text is cut to field - 1 bytes so the length byte and the characters fit in the field.
    // Writing "ABC" stores 3 and then 'A', 'B', 'C'; the rest of the field keeps the zeros of the
    // freshly built array.
    const std::size_t length = std::min(text.size(), field - 1);
    out[offset] = static_cast<uint8_t>(length);
    std::memcpy(out.data() + offset + 1, text.data(), length);
}

std::string getText(const std::array<uint8_t, kResultRecordSize>& in, std::size_t offset,
                    std::size_t field)
{
    // Clamping the stored length keeps a damaged length byte from reading past its field.
    const std::size_t length = std::min<std::size_t>(in[offset], field - 1);
    return std::string(reinterpret_cast<const char*>(in.data()) + offset + 1, length);
}

std::runtime_error fileError(std::string_view what, std::string_view name, int error)
{
    return std::runtime_error(std::string(what) + " " + std::string(name) + ": " + std::strerror(error));
}

// Writes all bytes at `offset`, continuing after short writes.
bool writeAll(int fd, const uint8_t* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        // pwrite writes at an explicit offset and ignores the file position. An interrupted call
        // is retried; any other error returns false, with errno left set for the caller.
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

}  // namespace

std::array<uint8_t, kResultRecordSize> serialise(const ResultRecord& record)
{
    std::array<uint8_t, kResultRecordSize> out{};
    for (std::size_t i = 0; i < record.integers.size(); ++i) {
        // The cast keeps negative values as their two's-complement bytes, and the shifts store
        // them little-endian on any host.
        const uint32_t value = static_cast<uint32_t>(record.integers[i]);
        for (std::size_t b = 0; b < 4; ++b)
            out[kIntegers + 4 * i + b] = static_cast<uint8_t>(value >> (8 * b));
    }
    for (std::size_t g = 0; g < record.gears.size(); ++g)
        putText(out, kGears + g * kGearField, kGearField, record.gears[g]);
    putText(out, kTrack, kTextField, record.track);
    putText(out, kCarCode, kTextField, record.carCode);
    putText(out, kMode, kTextField, record.mode);
    putText(out, kLaps, kTextField, record.laps);
    putText(out, kCarDescription, kTextField, record.carDescription);
    putText(out, kReserved, kTextField, record.reserved);
    putText(out, kTime, kTextField, record.time);
    putText(out, kCarType, kTextField, record.carType);
    for (std::size_t k = 0; k < record.partIds.size(); ++k)
        putText(out, kPartIds + k * kPartField, kPartField, record.partIds[k]);
    return out;
}

ResultRecord parseResultRecord(const std::array<uint8_t, kResultRecordSize>& in)
{
    ResultRecord record;
    for (std::size_t i = 0; i < record.integers.size(); ++i) {
        uint32_t value = 0;
        for (std::size_t b = 0; b < 4; ++b)
            value |= static_cast<uint32_t>(in[kIntegers + 4 * i + b]) << (8 * b);
        record.integers[i] = static_cast<int32_t>(value);
    }
    for (std::size_t g = 0; g < record.gears.size(); ++g)
        record.gears[g] = getText(in, kGears + g * kGearField, kGearField);
    record.track = getText(in, kTrack, kTextField);
    record.carCode = getText(in, kCarCode, kTextField);
    record.mode = getText(in, kMode, kTextField);
    record.laps = getText(in, kLaps, kTextField);
    record.carDescription = getText(in, kCarDescription, kTextField);
    record.reserved = getText(in, kReserved, kTextField);
    record.time = getText(in, kTime, kTextField);
    record.carType = getText(in, kCarType, kTextField);
    for (std::size_t k = 0; k < record.partIds.size(); ++k)
        record.partIds[k] = getText(in, kPartIds + k * kPartField, kPartField);
    return record;
}

std::vector<ResultRecord> parseResultsLog(std::string_view bytes, std::size_t maxRecords)
{
    std::vector<ResultRecord> records;
    // A full history is 10,001 records: growing the vector step by step moves them all
    // again and again, which costs far more than reading them.
    records.reserve(std::min(maxRecords, bytes.size() / kResultRecordSize));
    std::array<uint8_t, kResultRecordSize> one{};
    // Trailing bytes too few for a whole record are ignored, and reading stops after maxRecords
    // records.
    for (std::size_t at = 0; at + kResultRecordSize <= bytes.size() && records.size() < maxRecords;
         at += kResultRecordSize) {
        std::memcpy(one.data(), bytes.data() + at, kResultRecordSize);
        records.push_back(parseResultRecord(one));
    }
    return records;
}

void appendResult(const std::string& path, std::string_view name, const ResultRecord& record)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw fileError("cannot open", name, errno);
    struct stat info {};
    // errno is saved before close so the reported error is the fstat one.
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw fileError("cannot read", name, error);
    }
    const off_t size = info.st_size;
    // With a file of 2 records plus 10 bytes, `partial` is 10, so record size minus 10 zero bytes
    // come first and the new record lands at the start of record 3.
    const off_t partial = size % static_cast<off_t>(kResultRecordSize);
    std::vector<uint8_t> bytes(partial == 0 ? 0 : kResultRecordSize - static_cast<std::size_t>(partial), 0);
    const auto recordBytes = serialise(record);
    bytes.insert(bytes.end(), recordBytes.begin(), recordBytes.end());
    const bool written = writeAll(fd, bytes.data(), bytes.size(), size);
    // errno is captured before close can overwrite it. A failed write reports this saved error; a
    // close that fails after a good write reports close's own errno.
    const int error = errno;
    if (::close(fd) != 0 || !written)
        throw fileError("cannot write", name, written ? errno : error);
}

}  // namespace lounge
