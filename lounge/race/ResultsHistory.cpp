/*
 * Reads the results log and turns its records into the history list's rows, and fills the window's
 * filter and parts lists. loadResultsHistory maps the Windows path, reads up to kHistoryMaxRecords
 * records in one read and hands the bytes to parseResultsLog. historyRows walks those records in
 * the chosen order, decoding each mode text with modeMarks and keeping only rows that every filter
 * passes. partsInventory matches a record's part ids only against catalogue entries whose car code
 * equals carCodeOf the record.
 */
#include "lounge/race/ResultsHistory.h"

#include "lounge/TextCodecs.h"
#include "lounge/race/Replay.h"
#include "platform/WindowsPath.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace lounge {

namespace {

ModeMarks marksOf(bool forward, bool mirror, bool collision, bool damage)
{
    ModeMarks marks;
    marks.dir.assign(1, forward ? 'F' : 'B');
    marks.mirror.assign(mirror ? 1 : 0, '*');
    marks.collision.assign(collision ? 1 : 0, '*');
    marks.damage.assign(damage ? 1 : 0, '*');
    return marks;
}

}  // namespace

std::optional<ModeMarks> modeMarks(std::string_view mode)
{
    // The direction texts of a race being filled in, and the direction digit alone.
    if (mode == "Fwd" || mode == "1")
        return marksOf(true, false, false, false);
    if (mode == "Bwd" || mode == "2")
        return marksOf(false, false, false, false);
    if (mode == "Fwd / M" || mode == "3")
        return marksOf(true, true, false, false);
    if (mode == "Bwd / M" || mode == "4")
        return marksOf(false, true, false, false);
    // The collision digit ("2" collisions, "3" damage, "4" both) and the direction digit.
    if (mode.size() == 2 && mode[0] >= '2' && mode[0] <= '4' && mode[1] >= '1' && mode[1] <= '4') {
        const char direction = mode[1];
        // Example: "31" has collision digit 3 and direction digit 1, so dir "F", no mirror, no
        // collision mark and damage "*"; "44" gives "B" with all three marks.
        return marksOf(direction == '1' || direction == '3', direction == '3' || direction == '4',
                       mode[0] == '2' || mode[0] == '4', mode[0] == '3' || mode[0] == '4');
    }
    return std::nullopt;
}

namespace {

bool markPasses(std::string_view filter, const std::string& mark)
{
    return filter == kAny || (filter == kOn && mark == "*") || (filter == kOff && mark.empty());
}

bool directionPasses(std::string_view filter, const std::string& dir)
{
    return filter == kAny || (filter == kForward && dir == "F") || (filter == kBackward && dir == "B");
}

}  // namespace

std::vector<HistoryRow> historyRows(const std::vector<ResultRecord>& records, const HistoryFilter& filter)
{
    std::vector<HistoryRow> rows;
    rows.reserve(records.size());
    const bool newest = filter.sort == kSortNewest;
    // A sort text that is neither Newest nor Oldest gives an empty list.
    if (!newest && filter.sort != kSortOldest)
        return rows;
    // Until a known mode is met the marks are empty, so such records pass only an Any direction
    // and Any or Off marks; in Newest order the carried marks come from the next newer record.
    ModeMarks marks;  // an unknown mode keeps the marks of the record before it
    const std::size_t count = records.size();
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t index = newest ? count - 1 - step : step;
        const ResultRecord& record = records[index];
        const bool trackPasses = filter.track == kAny || filter.track == record.track;
        const bool carPasses = filter.car == kAny || filter.car == record.carDescription ||
                               filter.car + " *" == record.carDescription;
        if (!trackPasses || !carPasses)
            continue;
        const std::string lap = record.track.starts_with('M') ? record.laps : std::string("0");
        // An empty track ends the whole walk, dropping every later record in walk order, but it is
        // only reached when the track filter is Any or empty and the car filter passes.
        if (record.track.empty())
            break;
        // Marks are updated before the mode filters, so a record those filters reject still passes
        // its marks on; records dropped by track or car do not.
        if (const std::optional<ModeMarks> known = modeMarks(record.mode))
            marks = *known;
        if (!directionPasses(filter.direction, marks.dir) || !markPasses(filter.mirror, marks.mirror) ||
            !markPasses(filter.damage, marks.damage) || !markPasses(filter.collision, marks.collision))
            continue;
        rows.push_back({record.track, marks.dir, marks.mirror, marks.damage, marks.collision, record.carDescription,
                        lap, record.time, index});
    }
    return rows;
}

std::vector<ResultRecord> loadResultsHistory(const std::string& windowsPath)
{
    const std::filesystem::path path = platform::mapPath(windowsPath);
    std::error_code error;
    // A missing path, a folder or a failed status check gives no records rather than an error.
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    // Only the first 10,001 records are read, however long the file has grown, in one
    // read into a buffer of that size.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        throw std::runtime_error("cannot read " + windowsPath);
    std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(size, kHistoryMaxRecords * kResultRecordSize)),
                      '\0');
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + windowsPath);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        throw std::runtime_error("cannot read " + windowsPath);
    bytes.resize(got);  // a file that shrank meanwhile
    return parseResultsLog(bytes, kHistoryMaxRecords);
}

std::vector<std::string> trackFilterItems()
{
    return numberedTrackNames();
}

std::vector<std::string> carFilterItems(const std::optional<std::vector<PartRecord>>& parts)
{
    std::vector<std::string> items;
    if (!parts)
        return items;
    std::string previous;
    for (const PartRecord& part : *parts) {
        // previous moves on for every entry, skipped ones included, so only runs of one name
        // collapse: names A, Cop1, A give two items A and A; names are cut to 60 characters after
        // the comparison.
        if (!part.carName.empty() && part.carName != previous && !part.carName.starts_with("Cop"))
            items.push_back(part.carName.substr(0, kCarFilterNameLength));
        previous = part.carName;
    }
    return items;
}

std::optional<int> carCodeOf(const ResultRecord& record)
{
    std::string digits;
    for (char c : record.carCode)
        if (c != ' ')
            digits.push_back(c);
    int code = 0;
    const char* end = digits.data() + digits.size();
    // from_chars reads decimal and must consume every character: "12" gives 12, "-5" gives -5,
    // while "1A" and "+5" give nothing.
    if (digits.empty() || std::from_chars(digits.data(), end, code).ptr != end)
        return std::nullopt;
    return code;
}

std::vector<std::string> partsInventory(const ResultRecord& record,
                                        const std::optional<std::vector<PartRecord>>& parts)
{
    std::vector<std::string> names;
    const std::optional<int> carCode = carCodeOf(record);
    for (const std::string& id : record.partIds) {
        if (id.empty() || id == "0000")
            continue;
        // Without a catalogue the list is the single missing-file line, and only when the record
        // has at least one real id.
        if (!parts) {
            names.emplace_back(kNoPartsFileLine);
            break;
        }
        bool found = false;
        for (const PartRecord& part : *parts) {
            // With no readable car code no entry matches, so every real id is listed as unknown.
            if (part.partId != id || !carCode || HexToDec(part.carCode) != *carCode)
                continue;
            found = true;
            // A name equal to the last one listed is not repeated, which also merges consecutive
            // ids sharing a name; repeats that are not adjacent stay.
            if (names.empty() || names.back() != part.partName)
                names.push_back(part.partName);
        }
        if (!found)
            names.push_back(id + kUnknownPartSuffix);
    }
    return names;
}

}  // namespace lounge
