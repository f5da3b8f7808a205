// One race result as the lounge keeps it while a race is examined (currentResult) and
// as the results log holds it: the own car's setup integers, gear texts and part ids,
// and the race's texts. On disk a record is 768 bytes: thirteen little-endian 32-bit
// integers, then texts of a length byte and up to their capacity in characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

struct ResultRecord {
    // 0 ride height, 1 stiffness, 2 travel, 3 toe-in, 4 brake balance, 5 reserved,
    // 6 front downforce, 7 rear downforce, 8 front tyre pressure, 9 rear tyre pressure,
    // 10 to 12 reserved.
    std::array<int32_t, 13> integers{};
    std::array<std::string, 8> gears;  // 1st to 6th, final drive, reverse
    std::string track;
    std::string carCode;
    std::string mode;
    std::string laps;
    std::string carDescription;
    std::string reserved;
    std::string time;
    std::string carType;
    std::array<std::string, 20> partIds;

    bool operator==(const ResultRecord&) const = default;
};

inline constexpr std::size_t kResultRecordSize = 768;
inline constexpr const char* kResultsLogFile = "results.log";

// Where each field lies in the 768-byte record, and how many characters a text holds.
namespace result_layout {
inline constexpr std::size_t kIntegers = 0;
inline constexpr std::size_t kGears = 52;
inline constexpr std::size_t kGearField = 11;  // a length byte and 10 characters
inline constexpr std::size_t kTrack = 140;
inline constexpr std::size_t kCarCode = 191;
inline constexpr std::size_t kMode = 242;
inline constexpr std::size_t kLaps = 293;
inline constexpr std::size_t kCarDescription = 344;
inline constexpr std::size_t kReserved = 395;
inline constexpr std::size_t kTime = 446;
inline constexpr std::size_t kCarType = 497;
inline constexpr std::size_t kTextField = 51;  // a length byte and 50 characters
inline constexpr std::size_t kPartIds = 548;
inline constexpr std::size_t kPartField = 11;
static_assert(kGears == kIntegers + 13 * 4);
static_assert(kTrack == kGears + 8 * kGearField);
static_assert(kCarType + kTextField == kPartIds);
static_assert(kPartIds + 20 * kPartField == kResultRecordSize);
}  // namespace result_layout

// The record's 768 bytes. A text longer than its field keeps the characters that fit;
// unused bytes are 0.
std::array<uint8_t, kResultRecordSize> serialise(const ResultRecord& record);

// A record from its 768 bytes; a length byte above its field's capacity reads as the
// capacity.
ResultRecord parseResultRecord(const std::array<uint8_t, kResultRecordSize>& bytes);

// The whole records of a results log's bytes, oldest first, at most `maxRecords`; a
// partial record at the end is left out.
std::vector<ResultRecord> parseResultsLog(std::string_view bytes, std::size_t maxRecords);

// Appends one record to the results log (a Linux path; created empty when missing).
// The record starts at a record boundary: a partial record left at the end by an earlier
// failure is completed with zero bytes first, so no byte already in the file changes.
// Throws std::runtime_error naming `name` when the file cannot be opened or written.
void appendResult(const std::string& path, std::string_view name, const ResultRecord& record);

}  // namespace lounge
