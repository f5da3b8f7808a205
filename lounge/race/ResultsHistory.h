// The results history: the user's own race results from results.log, filtered by track,
// car, direction, mirror, damage and collision, newest or oldest first, and a race's
// parts from the parts catalogue. The history window (TForm8) shows what this decides.
#pragma once

#include "lounge/race/Catalogues.h"
#include "lounge/race/ReplayListing.h"
#include "lounge/race/ResultRecord.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

inline constexpr std::size_t kHistoryMaxRecords = 10001;
inline constexpr const char* kAny = "Any";
inline constexpr const char* kSortNewest = "Newest";
inline constexpr const char* kSortOldest = "Oldest";
inline constexpr const char* kForward = "Forward";
inline constexpr const char* kBackward = "Backward";
inline constexpr const char* kOn = "On";
inline constexpr const char* kOff = "Off";
inline constexpr const char* kResetHistoryConfirm = "You are about to DELETE history - Do you wish to continue?";
inline constexpr std::size_t kCarFilterNameLength = 60;

// The seven filter boxes as they read.
struct HistoryFilter {
    std::string track = kAny;
    std::string car = kAny;
    std::string sort = kSortNewest;
    std::string direction = kAny;
    std::string mirror = kAny;
    std::string damage = kAny;
    std::string collision = kAny;
};

// Direction ("F" or "B") and the marks ("*" or empty) of a record's mode text.
struct ModeMarks {
    std::string dir;
    std::string mirror;
    std::string collision;
    std::string damage;
    bool operator==(const ModeMarks&) const = default;
};
// Nothing for a mode text the table does not know.
std::optional<ModeMarks> modeMarks(std::string_view mode);

struct HistoryRow {
    std::string track, dir, mirror, damage, collision, car, lap, time;
    std::size_t record = 0;  // index in the loaded records
    bool operator==(const HistoryRow&) const = default;
};

// The rows the list shows for the records (oldest first) and the filters.
std::vector<HistoryRow> historyRows(const std::vector<ResultRecord>& records, const HistoryFilter& filter);

// The results log's records, oldest first, at most 10,001; none when the file is
// missing or empty. Throws std::runtime_error when it exists and cannot be read.
std::vector<ResultRecord> loadResultsHistory(const std::string& windowsPath);

// The items of the filter boxes after "Any".
std::vector<std::string> trackFilterItems();
std::vector<std::string> carFilterItems(const std::optional<std::vector<PartRecord>>& parts);

// "Parts Inventory" of a record: the catalogue's part names for its part ids and car
// code. An empty or unreadable car code matches no catalogue entry.
std::vector<std::string> partsInventory(const ResultRecord& record,
                                        const std::optional<std::vector<PartRecord>>& parts);

// The record's car code field without blanks as a number; nothing when it is empty or
// not a number (a race that failed its check logs no car).
std::optional<int> carCodeOf(const ResultRecord& record);

}  // namespace lounge
