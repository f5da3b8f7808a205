// The results history on generated logs: the mode marks, every filter, both sort
// orders, the stop at an empty track, records of failed races, the 10,001-record cap,
// and the parts inventory from the catalogue. The logs are written here byte by byte.
#include <gtest/gtest.h>

#include "lounge/race/ResultsHistory.h"
#include "lounge/race/Replay.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace lounge;

namespace {

// One record's 768 bytes from the fields the history reads, at the log's own offsets.
struct Entry {
    // Each text field is written through the length-prefixed encoding in recordBytes, so a value
    // longer than its field's capacity is cut.
    std::string track, carCode, mode, laps, car, time, carType;
    std::vector<std::string> parts;
    // Stored little-endian in the first four bytes of the record, so -1 becomes FF FF FF FF.
    int32_t rideHeight = 0;
};

std::string recordBytes(const Entry& e)
{
    // The record starts zeroed, so every field left unset reads as length 0. This includes the
    // unused slot from 395 to 445.
    std::string bytes(768, '\0');
    // Writes a length byte at the offset and up to capacity characters after it. Clamping n keeps
    // a long value inside its 1 + capacity bytes, so it cannot run into the next field.
    const auto text = [&bytes](std::size_t at, std::size_t capacity, const std::string& value) {
        const std::size_t n = std::min(value.size(), capacity);
        bytes[at] = static_cast<char>(n);
        std::memcpy(bytes.data() + at + 1, value.data(), n);
    };
    // The cast to unsigned keeps the shifts well defined for negative heights: -3 becomes
    // 0xFFFFFFFD, and the loop stores FD FF FF FF.
    const uint32_t ride = static_cast<uint32_t>(e.rideHeight);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((ride >> (8 * i)) & 0xFF);
    text(52, 10, "+0.05");  // first gear
    // The text fields are 51 bytes apart (one length byte plus 50 characters): track at 140, car
    // code at 191, mode at 242, and so on.
    text(140, 50, e.track);
    text(191, 50, e.carCode);
    text(242, 50, e.mode);
    text(293, 50, e.laps);
    text(344, 50, e.car);
    text(446, 50, e.time);
    text(497, 50, e.carType);
    // Up to 20 part ids of 11 bytes each, starting at 548. They end exactly at the record's end,
    // since 548 + 20 * 11 = 768. Any part past the twentieth is dropped.
    for (std::size_t i = 0; i < e.parts.size() && i < 20; ++i)
        text(548 + 11 * i, 10, e.parts[i]);
    return bytes;
}

std::vector<ResultRecord> records(const std::vector<Entry>& entries)
{
    std::string log;
    for (const Entry& e : entries)
        log += recordBytes(e);
    // Parses with kHistoryMaxRecords as the cap; the few records these tests build stay far below
    // it.
    return parseResultsLog(log, kHistoryMaxRecords);
}

// Pulls one string member out of every row through a pointer to member, so a whole sorted order
// can be compared in one EXPECT_EQ.
std::vector<std::string> column(const std::vector<HistoryRow>& rows, std::string HistoryRow::*field)
{
    std::vector<std::string> out;
    for (const HistoryRow& row : rows)
        out.push_back(row.*field);
    return out;
}

struct TempFolder {
    // Named by process id, so test runs in separate processes get separate folders. The destructor
    // removes the folder with everything written inside it.
    TempFolder() : path(std::filesystem::temp_directory_path() / ("history_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

}  // namespace

TEST(ResultsHistory, ModeMarksTable)
{
    // Single digits 1 to 4 match the named modes. In two-digit codes, the second digit sets
    // direction and mirror the same way, and a first digit of 2, 3 or 4 sets the third mark, the
    // fourth, or both. The codes 11 and 45, the empty string and lowercase text give no marks.
    const std::pair<const char*, std::optional<ModeMarks>> cases[] = {
        {"Fwd", ModeMarks{"F", "", "", ""}},       {"1", ModeMarks{"F", "", "", ""}},
        {"Bwd", ModeMarks{"B", "", "", ""}},       {"2", ModeMarks{"B", "", "", ""}},
        {"Fwd / M", ModeMarks{"F", "*", "", ""}},  {"3", ModeMarks{"F", "*", "", ""}},
        {"Bwd / M", ModeMarks{"B", "*", "", ""}},  {"4", ModeMarks{"B", "*", "", ""}},
        {"21", ModeMarks{"F", "", "*", ""}},       {"24", ModeMarks{"B", "*", "*", ""}},
        {"32", ModeMarks{"B", "", "", "*"}},       {"33", ModeMarks{"F", "*", "", "*"}},
        {"41", ModeMarks{"F", "", "*", "*"}},      {"44", ModeMarks{"B", "*", "*", "*"}},
        {"11", std::nullopt},                      {"45", std::nullopt},
        {"", std::nullopt},                        {"fwd", std::nullopt},
    };
    // Streaming the mode string names the failing case in the test output.
    for (const auto& [mode, marks] : cases)
        EXPECT_EQ(modeMarks(mode), marks) << mode;
}

TEST(ResultsHistory, FiltersAndSortOrders)
{
    const auto log = records({
        {"Dune Sprint", "12", "1", "", "Rover", "1:02.50", "Stock", {}},
        {"Meadow Ring", "12", "44", "5", "Rover *", "2:10.00", "Mod", {}},
        {"Dune Sprint", "7", "33", "", "Hawk", "1:01.00", "Stock", {}},
        {"Marsh Circuit", "7", "22", "3", "Hawk", "3:00.00", "Stock", {}},
    });
    ASSERT_EQ(log.size(), 4u);

    HistoryFilter filter;
    // A default filter keeps every record and lists them newest first, so the last record written
    // leads.
    auto rows = historyRows(log, filter);
    EXPECT_EQ(column(rows, &HistoryRow::time),
              (std::vector<std::string>{"3:00.00", "1:01.00", "2:10.00", "1:02.50"}));
    // record holds the row's index in the log: the newest of four records is index 3.
    EXPECT_EQ(rows[0].record, 3u);
    EXPECT_EQ(rows[0].lap, "3");  // circuit tracks keep their laps
    // The Dune Sprint record shown here was logged with empty laps and is expected to show 0.
    EXPECT_EQ(rows[1].lap, "0");
    // Row 2 comes from mode 44, which sets all four marks.
    EXPECT_EQ(rows[2].dir, "B");
    EXPECT_EQ(rows[2].mirror, "*");
    EXPECT_EQ(rows[2].damage, "*");
    EXPECT_EQ(rows[2].collision, "*");

    filter.sort = kSortOldest;
    EXPECT_EQ(column(historyRows(log, filter), &HistoryRow::time),
              (std::vector<std::string>{"1:02.50", "2:10.00", "1:01.00", "3:00.00"}));
    // A sort name that matches neither order yields no rows at all, not a default order.
    filter.sort = "Sideways";
    EXPECT_TRUE(historyRows(log, filter).empty());

    // Each filter field narrows the list on its own and the fields combine; the results stay
    // newest first. Following the mode table, modes 22 and 44 count as collision on and modes 33
    // and 44 as damage on.
    const struct {
        HistoryFilter filter;
        std::vector<std::string> times;
    } cases[] = {
        {{.track = "Dune Sprint"}, {"1:01.00", "1:02.50"}},
        {{.car = "Rover"}, {"2:10.00", "1:02.50"}},  // "N" lists "N *" as well
        {{.car = "Rover *"}, {"2:10.00"}},
        {{.direction = kForward}, {"1:01.00", "1:02.50"}},
        {{.direction = kBackward}, {"3:00.00", "2:10.00"}},
        {{.mirror = kOn}, {"1:01.00", "2:10.00"}},
        {{.mirror = kOff}, {"3:00.00", "1:02.50"}},
        {{.damage = kOn}, {"1:01.00", "2:10.00"}},
        {{.collision = kOn}, {"3:00.00", "2:10.00"}},
        {{.collision = kOff}, {"1:01.00", "1:02.50"}},
        {{.track = "Dune Sprint", .car = "Hawk", .damage = kOn}, {"1:01.00"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(column(historyRows(log, c.filter), &HistoryRow::time), c.times);
}

TEST(ResultsHistory, EmptyTrackStopsAndUnknownModeKeepsMarks)
{
    const auto log = records({
        {"Dune Sprint", "12", "1", "", "Rover", "old", "Stock", {}},
        {"", "", "", "", "", "", "", {}},
        {"Pine Ridge", "12", "44", "", "Rover", "mid", "Stock", {}},
        // Logged after a failed check: the track code, no car; its mode is no mode.
        {"04", "", "odd", "", "", "", "", {}},
        {"Old Town", "12", "3", "", "Rover", "new", "Stock", {}},
    });
    HistoryFilter filter;
    // Newest first reads back from the last record and stops at the empty track, so Dune Sprint
    // before it is never listed.
    auto rows = historyRows(log, filter);
    EXPECT_EQ(column(rows, &HistoryRow::track), (std::vector<std::string>{"Old Town", "04", "Pine Ridge"}));
    // "odd" is no mode: the row takes the marks of the record examined before it.
    EXPECT_EQ(rows[1].dir, "F");
    // The marks come from Old Town, mode 3, so row 1 shows F and the mirror mark.
    EXPECT_EQ(rows[1].mirror, "*");
    // Pine Ridge keeps its own marks from mode 44; only the unknown mode borrows marks.
    EXPECT_EQ(rows[2].damage, "*");
    // A failed race's row is kept, with its car and time left empty.
    EXPECT_EQ(rows[1].car, "");
    EXPECT_EQ(rows[1].time, "");
    // Oldest first starts at record 0 and meets the empty track next, so only the first record is
    // listed.
    filter.sort = kSortOldest;
    EXPECT_EQ(column(historyRows(log, filter), &HistoryRow::time), (std::vector<std::string>{"old"}));
}

TEST(ResultsHistory, LoadsAtMostTenThousandAndOneRecords)
{
    TempFolder folder;
    const auto file = folder.path / "results.log";
    // A missing file and a zero-length file both load as no records.
    EXPECT_TRUE(loadResultsHistory(file.string()).empty());  // no log
    // Constructing and flushing a temporary stream creates the file with zero bytes.
    std::ofstream(file, std::ios::binary).flush();
    EXPECT_TRUE(loadResultsHistory(file.string()).empty());  // empty log
    {
        std::ofstream out(file, std::ios::binary);
        // Writes 10002 full records plus seven stray bytes: one record more than the cap, and a
        // tail too short to be a record. Each time field carries the record's index.
        for (int i = 0; i < 10002; ++i)
            out << recordBytes({"Dune Sprint", "12", "1", "", "Rover", std::to_string(i), "Stock", {}});
        out << "partial";
    }
    const auto loaded = loadResultsHistory(file.string());
    ASSERT_EQ(loaded.size(), kHistoryMaxRecords);
    // The oldest records are kept: loading ends after index 10000, dropping index 10001 and the
    // partial tail.
    EXPECT_EQ(loaded.front().time, "0");
    EXPECT_EQ(loaded.back().time, "10000");
    const auto rows = historyRows(loaded, {});
    ASSERT_EQ(rows.size(), kHistoryMaxRecords);
    // Newest first over the capped list starts at the last record kept, not the one dropped.
    EXPECT_EQ(rows.front().time, "10000");
}

TEST(ResultsHistory, FilterItems)
{
    const auto tracks = trackFilterItems();
    // Expects fourteen track items, equal to numberedTrackNames, with ring1's display name at
    // index 8.
    ASSERT_EQ(tracks.size(), 14u);
    EXPECT_EQ(tracks, numberedTrackNames());
    EXPECT_EQ(gettrack("ring1").display, tracks[8]);

    // Without a parts catalogue there are no car items.
    EXPECT_TRUE(carFilterItems(std::nullopt).empty());
    const std::vector<PartRecord> parts = {
        {"0C", "Rover", "0101", "Spoiler"}, {"0C", "Rover", "0102", "Skirt"}, {"07", "Hawk", "0101", "Wing"},
        {"09", "Cop Cruiser", "0101", "Lights"}, {"0A", "", "0101", "x"}, {"0C", "Rover", "0103", "Hood"},
        {"0B", std::string(70, 'L'), "0101", "y"}};
    // The expected list drops Cop Cruiser and the empty name, and cuts the 70-character name to
    // 60. Rover appears once for its two adjacent entries, and again after other codes come
    // between.
    EXPECT_EQ(carFilterItems(parts), (std::vector<std::string>{"Rover", "Hawk", "Rover", std::string(60, 'L')}));
}

TEST(ResultsHistory, PartsInventory)
{
    const std::vector<PartRecord> parts = {{"0C", "Rover", "0101", "Spoiler"}, {"0C", "Rover", "0101", "Spoiler"},
                                           {"0C", "Rover", "0102", "Skirt"},   {"07", "Hawk", "0102", "Wing"}};
    // The car code carries a leading space. The part slots hold a known id, an empty slot, 0000,
    // another known id and one the catalogue lacks.
    ResultRecord record = records({{"Dune Sprint", " 12", "1", "", "Rover", "t", "Mod",
                                    {"0101", "", "0000", "0102", "01FD"}}})[0];
    // The leading space is tolerated and the code reads as 12, matching catalogue code 0C; Hawk's
    // Wing shares id 0102 with Rover's Skirt but is not chosen.
    EXPECT_EQ(carCodeOf(record), 12);
    // The empty slot and 0000 produce nothing, and the duplicated Spoiler entry gives one line. An
    // unknown id is shown as the id followed by Unable to ID Part.
    EXPECT_EQ(partsInventory(record, parts),
              (std::vector<std::string>{"Spoiler", "Skirt", "01FD - Unable to ID Part"}));
    // With no catalogue, the whole inventory is this single line, whatever the ids.
    EXPECT_EQ(partsInventory(record, std::nullopt), (std::vector<std::string>{"Unable to locate Parts File"}));

    // A failed race logs no car code: nothing matches, and nothing fails.
    record.carCode.clear();
    EXPECT_EQ(carCodeOf(record), std::nullopt);
    // Without a car code, even the ids the catalogue knows for Rover come out unresolved, in slot
    // order.
    EXPECT_EQ(partsInventory(record, parts),
              (std::vector<std::string>{"0101 - Unable to ID Part", "0102 - Unable to ID Part",
                                        "01FD - Unable to ID Part"}));
    record.carCode = "x1";
    // A code that does not read as a number also gives no car code.
    EXPECT_EQ(carCodeOf(record), std::nullopt);
}
