/*
 * Tests the cTime calendar type under a fixed local zone, and the VRXLog facility: level and
 * facility names, threshold filtering, entry prefixes, hex dumps, and file, console and event-log
 * output, plus the shared facility from GetLogFacility. The LocalZone fixture pins TZ and can
 * install a fake clock, so SetToday and SetNow read a chosen UTC instant. The EventCapture fixture
 * routes event-log writes into m_entries, so each test can check the exact type and text of every
 * entry. Both fixtures undo their global changes in TearDown.
 */
#include "Common/VRXLib/Src/VRXLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/VRXLib/Src/cTime.h"
#include "platform/Clock.h"
#include "platform/EventLog.h"
#include "platform/Thread.h"

namespace {

// Central European time with its daylight-saving rule, written out so that no zone
// database is needed.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// Each test in this fixture runs with TZ set to kZone, and the previous value (or its absence) is
// restored afterwards. tzset is called both times because the C library reads TZ only then.
class LocalZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        // m_hadZone separates an unset TZ from one set to any text, so TearDown can unset TZ
        // rather than set it.
        if (const char* old = std::getenv("TZ")) {
            m_hadZone = true;
            m_oldZone = old;
        }
        setenv("TZ", kZone, 1);
        tzset();
    }
    void TearDown() override
    {
        // Clears the global clock first, since m_clock is destroyed with the fixture and must not
        // stay installed.
        platform::setClock(nullptr);
        if (m_hadZone)
            setenv("TZ", m_oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Installs a fake clock fixed at the given UTC time. Calling it again replaces the previous
    // fake clock and deletes it.
    void useClock(platform::SystemTime utc)
    {
        m_clock = std::make_unique<platform::FakeClock>(utc);
        platform::setClock(m_clock.get());
    }
    std::unique_ptr<platform::FakeClock> m_clock;
    bool m_hadZone = false;
    std::string m_oldZone;
};

// Only the six date and time fields are set here.
platform::SystemTime utc(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                         uint16_t second)
{
    platform::SystemTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// One row of the round-trip table: a local time, its UTC second count and its day of week, counted
// with Sunday as 1 (the 1970 Thursday is 5).
struct PartsCase {
    int year, month, day, hour, minute, second;
    int32_t expectedValue;  // UTC seconds
    int dayOfWeek;
};

TEST_F(LocalZone, PartsRoundTripThroughLocalTime)
{
    // Under CET, 12:00 local on 10 January is 11:00 UTC, 1704884400. Under CEST, 00:30 local on 16
    // July is 22:30 UTC on 15 July. 01:00 local on 1 January 1970 is the epoch itself. 04:14:07
    // local on 19 January 2038 is 2147483647, the largest int32_t.
    const PartsCase cases[] = {
        {2024, 1, 10, 12, 0, 0, 1704884400, 4},   // winter: UTC+1, a Wednesday
        {2024, 7, 16, 0, 30, 0, 1721082600, 3},   // summer: UTC+2, a Tuesday
        {1970, 1, 1, 1, 0, 0, 0, 5},              // the epoch, a Thursday
        {2038, 1, 19, 4, 14, 7, 2147483647, 3},   // the last representable second
    };
    for (const auto& c : cases) {
        cTime t;
        ASSERT_EQ(t.SetParts(c.year, c.month, c.day, c.hour, c.minute, c.second), 1) << c.year;
        EXPECT_EQ(t.Value(), c.expectedValue);
        EXPECT_EQ(t.Year(), c.year);
        EXPECT_EQ(t.Month(), c.month);
        EXPECT_EQ(t.Day(), c.day);
        EXPECT_EQ(t.Hour(), c.hour);
        EXPECT_EQ(t.Minute(), c.minute);
        EXPECT_EQ(t.Second(), c.second);
        EXPECT_EQ(t.DayOfWeek(), c.dayOfWeek);

        // Reading the packed bytes back must give an equal value, so each case also checks that
        // GetPacked and SetPacked are inverses.
        uint8_t packed[7];
        t.GetPacked(packed);
        cTime back;
        ASSERT_EQ(back.SetPacked(packed), 1);
        EXPECT_EQ(back, t);
    }
}

// Each refused call returns 0 and leaves the value untouched. The refused inputs are one second
// past 2147483647, a local time before the epoch, 31 April, month 13, hour 24, and 2024 plus 20
// years, which lands past 2038.
TEST_F(LocalZone, UnrepresentableTimesAreRefusedAndLeaveTheValue)
{
    cTime t(1704884400);
    EXPECT_EQ(t.SetParts(2038, 1, 19, 4, 14, 8), 0);
    EXPECT_EQ(t.SetParts(1969, 12, 31, 12, 0, 0), 0);
    EXPECT_EQ(t.SetParts(2024, 4, 31, 0, 0, 0), 0);
    EXPECT_EQ(t.SetParts(2024, 13, 1, 0, 0, 0), 0);
    EXPECT_EQ(t.SetHour(24), 0);
    EXPECT_EQ(t.AddYears(20), 0);
    EXPECT_EQ(t.Value(), 1704884400);
    const uint8_t bad[7] = {120, 124, 1, 1, 0, 1, 1};  // hour + 1 cannot be 0
    // Packed input goes through the same checks and also keeps 1704884400 when refused.
    EXPECT_EQ(t.SetPacked(bad), 0);
    EXPECT_EQ(t.Value(), 1704884400);
}

// Dates print month first as MM/DD/YYYY with zero padding and times as HH:MM:SS. The combined text
// joins them with " - ".
TEST_F(LocalZone, TextsPartsAndComparisons)
{
    cTime t;
    ASSERT_EQ(t.SetParts(2024, 3, 5, 7, 8, 9), 1);
    EXPECT_EQ(t.DateText(), "03/05/2024");
    EXPECT_EQ(t.TimeText(), "07:08:09");
    EXPECT_EQ(t.DateTimeText(), "03/05/2024 - 07:08:09");
    EXPECT_EQ(t.YearText(), "2024");
    uint8_t packed[7];
    t.GetPacked(packed);
    // The exact packed bytes for 2024-03-05 07:08:09 are pinned, so any change to the layout fails
    // here.
    const uint8_t expected[7] = {120, 124, 3, 5, 8, 9, 10};
    EXPECT_EQ(std::vector<uint8_t>(packed, packed + 7), std::vector<uint8_t>(expected, expected + 7));

    // Each setter changes one field and keeps the others; the hour is never set, so it stays 07.
    cTime later = t;
    ASSERT_EQ(later.AddYears(1), 1);
    EXPECT_EQ(later.Year(), 2025);
    ASSERT_EQ(later.SetMonth(12), 1);
    ASSERT_EQ(later.SetDay(31), 1);
    ASSERT_EQ(later.SetMinute(59), 1);
    ASSERT_EQ(later.SetSecond(58), 1);
    EXPECT_EQ(later.DateTimeText(), "12/31/2025 - 07:59:58");
    EXPECT_TRUE(t < later && later > t && t <= t && t >= t && t != later && !(t == later));
    // A cTime also compares directly with its raw second count.
    EXPECT_TRUE(t == t.Value());
    t.SetZero();
    EXPECT_EQ(t.Value(), 0);
}

TEST_F(LocalZone, TodayIsLocalMidnightInSummerAndWinter)
{
    // 22:30 UTC on 15 July is 00:30 on 16 July in summer time: today began at 22:00 UTC.
    useClock(utc(2024, 7, 15, 22, 30, 0));
    cTime today;
    ASSERT_EQ(today.SetToday(), 1);
    EXPECT_EQ(today.Value(), 1721080800);
    EXPECT_EQ(today.TimeText(), "00:00:00");
    EXPECT_EQ(today.Day(), 16);

    // In winter, 12:00 UTC on 11 January is 13:00 local, so today began at 23:00 UTC on 10
    // January, 1704927600. SetNow lies 13 hours after it.
    useClock(utc(2024, 1, 11, 12, 0, 0));
    ASSERT_EQ(today.SetToday(), 1);
    EXPECT_EQ(today.Value(), 1704927600);
    cTime now;
    now.SetNow();
    EXPECT_EQ(now.Value(), 1704927600 + 13 * 3600);
}

// ---- the facility

TEST(VRXLogNames, LevelsFacilitiesAndFlags)
{
    // LevelName maps each severity and the numbered debug levels to a name; a value with no name,
    // such as 3, gives "Unknown level". The reverse lookups map several alias names onto one value
    // and return -1 for an unknown name. Syslog and the event log share facility 0.
    EXPECT_STREQ(VRXLog::LevelName(1), "LOG_EMERG");
    EXPECT_STREQ(VRXLog::LevelName(2), "LOG_WARNING");
    EXPECT_STREQ(VRXLog::LevelName(4), "LOG_NOTICE");
    EXPECT_STREQ(VRXLog::LevelName(8), "LOG_DEBUG");
    EXPECT_STREQ(VRXLog::LevelName(16), "EVENTLOG_AUDIT_FAILURE");
    EXPECT_STREQ(VRXLog::LevelName(249), "VRXLOG_DEBUG3");
    EXPECT_STREQ(VRXLog::LevelName(3), "Unknown level");
    EXPECT_EQ(VRXLog::LevelValue("LOG_CRIT"), 1);
    EXPECT_EQ(VRXLog::LevelValue("EVENTLOG_INFORMATION_TYPE"), 4);
    EXPECT_EQ(VRXLog::LevelValue("VRXLOG_DEBUG9"), 255);
    EXPECT_EQ(VRXLog::LevelValue("LOG_LOUD"), -1);
    EXPECT_EQ(VRXLog::FacilityValue("VRXLOG_SYSLOG"), 0);
    EXPECT_EQ(VRXLog::FacilityValue("VRXLOG_EVENTLOG"), 0);
    EXPECT_EQ(VRXLog::FacilityValue("VRXLOG_FILE"), 1);
    EXPECT_EQ(VRXLog::FacilityValue("VRXLOG_CONSOLE"), 2);
    EXPECT_EQ(VRXLog::FacilityValue("VRXLOG_DATABASE"), 3);
    EXPECT_EQ(VRXLog::FacilityValue("VRXLOG_PRINTER"), 4);
    EXPECT_EQ(VRXLog::CreationFlagValue("OPEN_APPEND"), 0);
    EXPECT_EQ(VRXLog::CreationFlagValue("OPEN_CREATE"), 1);
}

TEST(VRXLogLevels, DefaultLevelAcceptsOnlyNamedSeverities)
{
    VRXLog log;
    for (int level : {1, 2, 4, 8, 16, 247, 255}) {
        EXPECT_EQ(log.SetDefaultLevel(static_cast<uint8_t>(level)), 0) << level;
        EXPECT_EQ(log.DefaultLevel(), level);
    }
    // SetDefaultLevel returns -1 for any unnamed value and keeps the last accepted level, so the
    // level ends at 255.
    for (int level : {0, 3, 5, 17, 246}) {
        EXPECT_EQ(log.SetDefaultLevel(static_cast<uint8_t>(level)), -1) << level;
    }
    EXPECT_EQ(log.DefaultLevel(), 255);
}

// Replaces the platform event-log writer with a lambda that records each entry's type and text,
// ignoring the first argument. TearDown removes the hook and the clock.
class EventCapture : public ::testing::Test {
protected:
    struct Entry {
        uint16_t type;
        std::string text;
    };
    void SetUp() override
    {
        platform::setEventLogCaptureForTests(
            [this](const std::string&, uint16_t type, const std::string& text) { m_entries.push_back({type, text}); });
    }
    void TearDown() override
    {
        platform::setEventLogCaptureForTests({});
        platform::setClock(nullptr);
    }
    std::vector<Entry> m_entries;
};

// At the default threshold DEBUG is dropped, yet Log still returns 0. Raising the threshold to 255
// lets level 250 through, and a debug level reaches the event log as type 8. LogRaw writes its
// text unformatted, so the percent signs survive.
TEST_F(EventCapture, ThresholdDropsAndDebugLevelsBecomeType8)
{
    VRXLog log;
    ASSERT_EQ(log.SetLogFacility(VRXLOG_EVENTLOG, nullptr, 0), 0);
    EXPECT_EQ(log.Log(VRXLOG_LEVEL_ERROR, "lost %d of %s", 3, "seven"), 0);
    EXPECT_EQ(log.Log(VRXLOG_LEVEL_DEBUG, "dropped"), 0);  // above the threshold 4
    log.SetThresholdLevel(255);
    EXPECT_EQ(log.Log(250, "deep"), 0);
    EXPECT_EQ(log.LogRaw(VRXLOG_LEVEL_WARNING, "100% raw %s"), 0);
    ASSERT_EQ(m_entries.size(), 3u);
    EXPECT_EQ(m_entries[0].type, 1);
    EXPECT_EQ(m_entries[0].text, "lost 3 of seven");
    EXPECT_EQ(m_entries[1].type, 8);
    EXPECT_EQ(m_entries[2].type, 2);
    EXPECT_EQ(m_entries[2].text, "100% raw %s");
}

TEST_F(EventCapture, PrefixJoinsTheChosenItems)
{
    platform::FakeClock clock(utc(2024, 3, 5, 7, 8, 9));
    platform::setClock(&clock);
    // UTC0 makes local time equal the fake clock's UTC time, so the expected prefixes need no zone
    // arithmetic.
    setenv("TZ", "UTC0", 1);
    tzset();
    VRXLog log;
    ASSERT_EQ(log.SetLogFacility(VRXLOG_SYSLOG, nullptr, 0), 0);
    const std::string pid = std::to_string(platform::currentProcessId());
    struct Case {
        uint32_t options;
        std::string prefix;
    };
    // Prefix items come in date, time, empty, pid order, joined by ", " and closed by ": ".
    // VRXLOG_PREFIX_EMPTY adds an item with no text, which gives the double comma. No options
    // gives no prefix at all.
    const Case cases[] = {
        {0, ""},
        {VRXLOG_PREFIX_DATE, "03/05/2024: "},
        {VRXLOG_PREFIX_TIME, "07:08:09: "},
        {VRXLOG_PREFIX_DATE | VRXLOG_PREFIX_TIME, "03/05/2024, 07:08:09: "},
        {VRXLOG_PREFIX_PID, pid + ": "},
        {VRXLOG_PREFIX_DATE | VRXLOG_PREFIX_EMPTY | VRXLOG_PREFIX_PID, "03/05/2024, , " + pid + ": "},
    };
    for (const auto& c : cases) {
        log.SetPrefixOptions(c.options);
        m_entries.clear();
        ASSERT_EQ(log.Log(VRXLOG_LEVEL_INFO, "entry"), 0);
        ASSERT_EQ(m_entries.size(), 1u);
        EXPECT_EQ(m_entries[0].text, c.prefix + "entry") << c.options;
    }
    unsetenv("TZ");
    tzset();
}

TEST_F(EventCapture, HexDumpShowsBytesAndText)
{
    VRXLog log;
    ASSERT_EQ(log.SetLogFacility(VRXLOG_EVENTLOG, nullptr, 0), 0);
    // The first part is given an explicit length of 16 so its embedded bytes are kept. The dump
    // then needs one full line and one short one.
    const std::string bytes = std::string("Hello, lobby!\x01\x02\xff", 16) + "AB";
    ASSERT_EQ(log.LogHexDump(VRXLOG_LEVEL_INFO, bytes.data(), bytes.size()), 0);
    ASSERT_EQ(m_entries.size(), 2u);
    // Each byte prints as two lowercase hex digits and a space, so 16 bytes fill 48 columns. Four
    // spaces follow, then the text, with non-printing bytes shown as dots.
    EXPECT_EQ(m_entries[0].text,
              "48 65 6c 6c 6f 2c 20 6c 6f 62 62 79 21 01 02 ff     Hello, lobby!...");
    // The short line pads each missing byte with three spaces: 6 + 14 × 3 = 48 columns, written
    // here as 6 + 44 + 2. The text therefore starts at column 52 on both lines.
    EXPECT_EQ(m_entries[1].text, std::string("41 42 ") + std::string(44, ' ') + "  AB");
}

TEST(VRXLogFile, CreateTruncatesAppendKeepsAndTheNameGetsTxt)
{
    // A folder named after the process id keeps concurrent runs of this test apart.
    const auto folder = std::filesystem::temp_directory_path() / ("vrxlog-" + std::to_string(platform::currentProcessId()));
    std::filesystem::create_directories(folder);
    const std::string base = (folder / "facility").string();
    auto contents = [&] {
        std::ifstream in(base + ".txt");
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    {
        VRXLog log;
        // The file name is the given base with ".txt" added, and each entry ends with a newline by
        // default.
        ASSERT_EQ(log.SetLogFacility(VRXLOG_FILE, base.c_str(), VRXLOG_OPEN_CREATE), 0);
        EXPECT_EQ(log.FileName(), base + ".txt");
        log.Log(VRXLOG_LEVEL_ERROR, "first %d", 1);
    }
    {
        VRXLog log;
        ASSERT_EQ(log.SetLogFacility(VRXLOG_FILE, base.c_str(), VRXLOG_OPEN_APPEND), 0);
        // SetLineEnd replaces the text that ends each entry.
        log.SetLineEnd("|\n");
        log.Log(VRXLOG_LEVEL_ERROR, "second");
    }
    EXPECT_EQ(contents(), "first 1\nsecond|\n");
    {
        VRXLog log;
        ASSERT_EQ(log.SetLogFacility(VRXLOG_FILE, base.c_str(), VRXLOG_OPEN_CREATE), 0);
        log.Log(VRXLOG_LEVEL_ERROR, "again");
        // A failed SetLogFacility leaves the object unable to log, so the next Log returns -1. The
        // file, which CREATE truncated, holds only "again".
        EXPECT_EQ(log.SetLogFacility(VRXLOG_FILE, base.c_str(), 7), -1);  // invalid flag
        EXPECT_EQ(log.SetLogFacility(9, nullptr, 0), -1);                  // unknown facility
        EXPECT_EQ(log.Log(VRXLOG_LEVEL_ERROR, "nowhere"), -1);
    }
    EXPECT_EQ(contents(), "again\n");
    std::filesystem::remove_all(folder);
}

TEST(VRXLogConsole, EntriesGoToTheErrorStream)
{
    VRXLog log;  // the console is the facility a new object starts with
    EXPECT_EQ(log.Facility(), VRXLOG_CONSOLE);
    testing::internal::CaptureStderr();
    log.Log(VRXLOG_LEVEL_WARNING, "careful %s", "now");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "careful now\n");
    // The database facility is accepted, and Log reports 0 for it.
    EXPECT_EQ(log.SetLogFacility(VRXLOG_DATABASE, nullptr, 0), 0);
    EXPECT_EQ(log.Log(VRXLOG_LEVEL_WARNING, "ignored"), 0);
}

TEST_F(EventCapture, SharedFacilityLivesUntilItsLastUser)
{
    // GetLogFacility hands every caller the same object and counts its users; ReleaseLogFacility
    // drops one. ConsolePrintf writes to standard output and, while the object exists, also logs
    // the same text unchanged.
    VRXLog* first = GetLogFacility();
    VRXLog* second = GetLogFacility();
    ASSERT_EQ(first, second);
    ASSERT_EQ(first->SetLogFacility(VRXLOG_EVENTLOG, nullptr, 0), 0);
    ReleaseLogFacility();
    // One user is left: the object and the console lock still serve it.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ConsolePrintf("Waiting for a thread to finish\n"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Waiting for a thread to finish\n");
    ASSERT_EQ(m_entries.size(), 1u);
    EXPECT_EQ(m_entries[0].text, "Waiting for a thread to finish\n");
    ReleaseLogFacility();
    // Gone: printing still works, and logs nothing.
    testing::internal::CaptureStdout();
    ConsolePrintf("after %d\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after 2\n");
    EXPECT_EQ(m_entries.size(), 1u);
    ReleaseLogFacility();  // one release too many changes nothing
}

}  // namespace
