// The post-race step over a synthetic replay in a temporary game folder: what it logs,
// what it reports (decoded back with the digit codec) and which copies it keeps.
#include "lounge/MainState.h"
#include "lounge/TextCodecs.h"
#include "lounge/race/PostRace.h"
#include "lounge/race/ResultRecord.h"
#include "lounge/race/tests/CatalogueBytes.h"
#include "lounge/race/tests/RaceMonitorFakes.h"
#include "lounge/race/tests/SyntheticReplay.h"
#include "lounge/tests/TestTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace lounge;
using racetest::RecordingMonitorView;
using racetest::SyntheticReplay;

namespace {

// Tests of the post-race step: the fixture builds an install folder with a spec and part catalogue
// and a game folder holding a synthetic replay, then runs PostRace. It reads back what the step
// logged in results.log and the "~G~" reports sent through the recording view. raceEnded plays the
// poll's part: it sets the finish time and current result, rewrites the replay and moves its
// modification time forward, so the next run finds a newer replay. A run that follows no raceEnded
// finds nothing newer and adds nothing. Free tests check the report values and the codec's length
// limit without a replay.
std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The report's fields by name, each value but "aa" decoded.
std::map<std::string, std::string> reportFields(const std::string& message)
{
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value; the std::min keeps substr from throwing on a message shorter than the prefix, so a
    // malformed message fails here instead of aborting the test.
    EXPECT_EQ(message.substr(0, 3), "~G~");
    return loungetest::reportFields(std::string_view(message).substr(std::min<std::size_t>(3, message.size())));
}

class PostRaceStep : public ::testing::Test {
public:
    void SetUp() override
    {
        // The process id and the test name keep each test, and each parallel run, in a folder of
        // its own.
        m_root = fs::temp_directory_path() / ("post_race_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_root / "install");
        fs::create_directories(m_root / "game" / "Savedata" / "Replays");
        // The catalogue entries use the same code (0xA0) and file names as the cars built by
        // roadster, so the logged car can be found in them.
        std::ofstream(m_root / "install" / "specfile.rdn", std::ios::binary)
            << racetest::specRecord("0xA0", "roadmdl", "roadphys", "roadsnd", "roadspec");
        std::ofstream(m_root / "install" / "parts.log", std::ios::binary)
            << racetest::partRecord("A0", "Roadster", "0101", "Sport exhaust");
        state.installFolder = (m_root / "install").string() + "/";
        state.gameFolder = (m_root / "game").string() + "/";
        state.scanOk = true;
        state.loginName = "me_login";
        state.selectedRaceHost = "Host";
        state.inGameName = "Me";
        // Starts at -1 so the first replay written counts as newer; AReplayStillBeingWrittenWaits
        // checks that it stays -1 while the replay is unfinished.
        state.replayAge = -1;

        // Backward, mirrored, with damage and collisions left on: by the ModeDigitsAndLaps table
        // this gives mode digits "44", which the clean-race test expects in both the report and
        // the log.
        replay.track("ring1").direction(1).mirror(1).damage(1);
        roadster(0, "Other");
        // Car 1 is the user's, since its driver matches inGameName; its ride height and brake
        // balance come back as integers[0] and integers[4] of the logged record.
        roadster(1, "Me", true).rideHeight(-3).brakeBalance(55);
        raceEnded(5000, "5");
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Returns the car handle, so callers can chain more settings onto it, as SetUp does for car 1.
    SyntheticReplay::Car roadster(int n, const std::string& driver, bool mod = false)
    {
        auto car = replay.car(n);
        // Both racers drive the same catalogued car; the mod flag only changes the description to
        // end in " *", which the log then records with car type "Mod".
        car.driver(driver).description(mod ? "Roadster *" : "Roadster").code(0xA0).model("roadmdl")
            .physics("roadphys").spec("roadspec").sound("roadsnd").standard().part(0, 0x0101);
        return car;
    }

    // The poll took a finish time and the game wrote a newer replay.
    void raceEnded(int finishTime, const std::string& laps = {})
    {
        state.finishTime = finishTime;
        state.currentResult.track = "38";
        state.currentResult.mode = "1";
        state.currentResult.laps = laps;
        replay.write(replayPath());
        // Each call sets the time ten seconds further ahead than the call before, e.g. +10s, then
        // +20s, so two calls in the same wall-clock second still give strictly newer replays.
        ++m_age;
        fs::last_write_time(replayPath(), fs::file_time_type::clock::now() + std::chrono::seconds(m_age * 10));
    }

    fs::path replayPath() const { return m_root / "game" / "Savedata" / "replay.rpl"; }
    fs::path logPath() const { return m_root / "install" / "results.log"; }
    // A limit of 100 is far above the few records any test writes.
    std::vector<ResultRecord> logged() const { return parseResultsLog(fileBytes(logPath()), 100); }
    // The view also receives sounds and other sent messages; only report messages count here.
    std::vector<std::string> reports() const
    {
        std::vector<std::string> out;
        for (const auto& m : view.sent)
            if (m.rfind("~G~", 0) == 0)
                out.push_back(m);
        return out;
    }

    fs::path m_root;
    int m_age = 0;
    SyntheticReplay replay;
    MainState state;
    RecordingMonitorView view;
    // Declared after state and view, so both exist when the step takes its references to them.
    PostRace step{state, view};
};

}  // namespace

TEST(ResultReportValues, ModeDigitsAndLaps)
{
    struct Case {
        bool collisionsOff, damage, backward, mirror;
        const char* digits;
        const char* direction;
    };
    const Case cases[] = {
        {true, false, false, false, "1", "Fwd"},
        {false, true, true, true, "44", "Bwd / M"},
        {true, true, false, true, "33", "Fwd / M"},
        {false, false, true, false, "22", "Bwd"},
    };
    for (const Case& c : cases) {
        SyntheticReplay s;
        s.collisionsOff(c.collisionsOff).damage(c.damage).direction(c.backward).mirror(c.mirror);
        Replay r;
        r.load(s.bytes());
        EXPECT_EQ(modeDigits(r), c.digits);
        EXPECT_EQ(directionText(r), c.direction);
    }
    // Worked values: "5" laps gives "4"; an empty, blank, "0", "1" or non-numeric field gives "0".
    const std::pair<const char*, const char*> laps[] = {{"5", "4"}, {"", "0"}, {"0", "0"}, {" ", "0"}, {"1", "0"}, {"x", "0"}};
    for (const auto& [field, h] : laps)
        EXPECT_EQ(lapsField(field), h) << field;
}

TEST(ResultReportValues, AValueLongerThanTheCodecCarries)
{
    ResultReport report;
    report.loginName = "ann";
    report.finishTime = "4500";
    report.track = "3";
    report.mode = "41";
    report.carCode = "41";
    report.modded = "0";
    report.laps = "0";
    report.callerWord = "Quiver";
    const std::string tooLong(kDigitCodecMaxLength + 1, 'h');

    // The race host only names the race: cut to what the codec carries (blanks first
    // taken out); one that fits stays whole.
    for (const auto& [host, sent] : std::vector<std::pair<std::string, std::string>>{
             {tooLong, tooLong.substr(1)},
             {" h" + tooLong, tooLong.substr(1)},
             {tooLong.substr(1), tooLong.substr(1)}}) {
        // Example: " h" followed by the too-long value loses its blank, leaving
        // kDigitCodecMaxLength + 2 'h' characters, which are cut to kDigitCodecMaxLength.
        report.raceHost = host;
        const std::optional<std::string> message = tryResultReportMessage(report);
        ASSERT_TRUE(message);
        auto fields = reportFields(*message);
        EXPECT_EQ(fields["g"], sent);
        EXPECT_EQ(fields["a"], "ann");
        EXPECT_EQ(fields["b"], "4500");
        EXPECT_EQ(fields["j"], "Quiver");
        // When the value fits or can be cut, the throwing variant builds a message of the same
        // size as the non-throwing one.
        EXPECT_EQ(resultReportMessage(report).size(), message->size());
    }

    // Any other value, cut, would name another user, caller word or result.
    report.raceHost = "Host";
    for (const auto& [field, change] : std::vector<std::pair<std::string, std::function<void(ResultReport&)>>>{
             {"a", [&](ResultReport& r) { r.loginName = tooLong; }},
             {"j", [&](ResultReport& r) { r.callerWord = tooLong; }},
             {"b", [&](ResultReport& r) { r.finishTime = tooLong; }}}) {
        ResultReport changed = report;
        change(changed);
        std::string refused;
        // On refusal, the out-parameter names the report key of the value that was too long, and
        // the throwing variant raises CodecError instead.
        EXPECT_FALSE(tryResultReportMessage(changed, &refused)) << field;
        EXPECT_EQ(refused, field);
        EXPECT_THROW(resultReportMessage(changed), CodecError) << field;
    }
}

TEST_F(PostRaceStep, AnOverLongValueNeverCostsTheRace)
{
    // A race host as the lounge server listed it, longer than the codec carries: the
    // report goes out with it cut, and the race is logged.
    state.selectedRaceHost = std::string(kDigitCodecMaxLength + 1, 'h');
    EXPECT_NO_THROW(step.run());
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reportFields(reports()[0])["g"], std::string(kDigitCodecMaxLength, 'h'));
    EXPECT_EQ(logged().size(), 1u);
    EXPECT_TRUE(view.lines.empty());

    // A login name that long cannot be cut: the report alone is left out, said so in a
    // system line.
    state.loginName = std::string(kDigitCodecMaxLength + 1, 'n');
    raceEnded(5000);
    EXPECT_NO_THROW(step.run());
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(view.lines, std::vector<std::string>{reportRefusedLine("a")});
    EXPECT_EQ(logged().size(), 2u);
    // The per-race values are cleared even when the report is left out, so this race is not taken
    // again.
    EXPECT_EQ(state.finishTime, 0);
    EXPECT_EQ(state.currentResult, ResultRecord{});
}

TEST_F(PostRaceStep, ACleanRaceIsLoggedAndReported)
{
    step.run();
    ASSERT_EQ(reports().size(), 1u);
    auto fields = reportFields(reports()[0]);
    EXPECT_EQ(fields["aa"], "Quiver");
    EXPECT_EQ(fields["a"], "me_login");
    EXPECT_EQ(fields["b"], "5000");
    EXPECT_EQ(fields["c"], "8");
    EXPECT_EQ(fields["d"], "44");
    EXPECT_EQ(fields["e"], "A0");
    EXPECT_EQ(fields["f"], "1");
    EXPECT_EQ(fields["g"], "Host");
    EXPECT_EQ(fields["h"], "4");
    EXPECT_EQ(fields["i"], "0");
    EXPECT_EQ(fields["j"], "Quiver");
    EXPECT_EQ(view.sounds, (std::vector<std::string>{"pass"}));

    const auto records = logged();
    ASSERT_EQ(records.size(), 1u);
    const ResultRecord& r = records[0];
    EXPECT_EQ(r.time, "1:18.12");
    EXPECT_EQ(r.track, "Meadow Ring");
    // The log keeps the car code in decimal (0xA0 is 160), while the report's "e" field carries it
    // as hex "A0".
    EXPECT_EQ(r.carCode, "160");
    EXPECT_EQ(r.mode, "44");
    EXPECT_EQ(r.laps, "5");
    EXPECT_EQ(r.carDescription, "Roadster *");
    EXPECT_EQ(r.carType, "Mod");
    EXPECT_EQ(r.partIds[0], "0101");
    EXPECT_EQ(r.integers[0], -3);
    EXPECT_EQ(r.integers[4], 55);
    EXPECT_EQ(r.integers[1], 72089);
    EXPECT_EQ(r.gears[6], " 0.00");

    // Emptied for the next race; nothing more until a newer replay and a new time.
    EXPECT_EQ(state.finishTime, 0);
    EXPECT_EQ(state.currentResult, ResultRecord{});
    step.run();
    EXPECT_EQ(logged().size(), 1u);

    // The race's creator reports its own name as host; every coded value is fresh.
    state.createdRace = true;
    replay.car(0).driver("Me");
    replay.car(1).driver("Else");
    // No laps are given this time, so lapsField("") yields the "h" value "0" checked below.
    raceEnded(6000);
    step.run();
    ASSERT_EQ(reports().size(), 2u);
    fields = reportFields(reports()[1]);
    EXPECT_EQ(fields["g"], "me_login");
    EXPECT_EQ(fields["h"], "0");
    // Same plain values, coded afresh: the random prefixes differ somewhere. Each value's
    // two prefix characters are its first six digits.
    auto coded = [](const std::string& message) {
        std::string prefixes;
        for (const char* key : {"&c=", "&d=", "&e=", "&f=", "&i=", "&j="})
            prefixes += message.substr(message.find(key) + 3, 6);
        return prefixes;
    };
    EXPECT_NE(coded(reports()[0]), coded(reports()[1]));
    EXPECT_EQ(logged().size(), 2u);
}

TEST_F(PostRaceStep, TheCallerWordIsASetting)
{
    state.loungeSettings.reportCallerName = "Other Word";
    step.run();
    ASSERT_EQ(reports().size(), 1u);
    auto fields = reportFields(reports()[0]);
    EXPECT_EQ(fields["aa"], "OtherWord");
    EXPECT_EQ(fields["j"], "OtherWord");
}

TEST_F(PostRaceStep, LoggedButNotReported)
{
    struct Case {
        const char* what;
        std::function<void(PostRaceStep&)> change;
    };
    const Case cases[] = {
        {"one racer", [](PostRaceStep& t) { t.replay.car(0).description("").driver(""); t.raceEnded(5000); }},
        {"DNF", [](PostRaceStep& t) { t.raceEnded(900); }},
        {"no car is the user's", [](PostRaceStep& t) { t.state.inGameName = "Nobody"; t.raceEnded(5000); }},
        {"empty in-game name", [](PostRaceStep& t) { t.state.inGameName = ""; t.raceEnded(5000); }},
    };
    std::size_t records = 0;
    for (const Case& c : cases) {
        // Each change ends a new race, so every case adds exactly one logged record while no
        // report is sent.
        c.change(*this);
        step.run();
        EXPECT_TRUE(reports().empty()) << c.what;
        EXPECT_EQ(logged().size(), ++records) << c.what;
        EXPECT_EQ(state.finishTime, 0) << c.what;
    }
}

TEST_F(PostRaceStep, AFailedCheckKeepsAnErrorCopy)
{
    // Marks the replay as failing the check; raceEnded rewrites it with the mark and a newer time.
    replay.firstCheat(1);
    raceEnded(5000, "5");
    step.run();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(view.sounds, (std::vector<std::string>{"fail"}));
    // The error copy is named after the replay's age and holds the replay byte for byte.
    const fs::path err = m_root / "game" / "Savedata" / "Replays" / (std::to_string(state.replayAge) + ".err");
    EXPECT_EQ(fileBytes(err), replay.bytes());
    // What the poll and the check wrote, nothing more.
    const auto records = logged();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].track, "38");
    EXPECT_EQ(records[0].mode, "1");
    EXPECT_EQ(records[0].laps, "5");
    EXPECT_EQ(records[0].integers[0], -3);
    // The time stays empty because a failed race logs only what the poll and the check supplied.
    EXPECT_EQ(records[0].time, "");

    // Without the scan-ok flag a race fails and nothing is logged.
    state.scanOk = false;
    replay.firstCheat(0);
    raceEnded(5000);
    step.run();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(logged().size(), 1u);
}

TEST_F(PostRaceStep, ReplayCopiesNeverReplaceAFile)
{
    state.saveReplays = true;
    // The copy is named after the replay's age, so a file already at that name must be left as it
    // is.
    const int64_t age = fileAge(replayPath().string());
    const fs::path copy = m_root / "game" / "Savedata" / "Replays" / (std::to_string(age) + ".rpl");
    std::ofstream(copy, std::ios::binary) << "kept";
    step.run();
    EXPECT_EQ(fileBytes(copy), "kept");
    EXPECT_EQ(reports().size(), 1u);

    // A new age gets its copy; without the folder the copy is silently left out.
    raceEnded(5000);
    step.run();
    // The second replay has a new age, so its copy holds the new replay's bytes.
    EXPECT_EQ(fileBytes(m_root / "game" / "Savedata" / "Replays" / (std::to_string(state.replayAge) + ".rpl")),
              replay.bytes());
    fs::remove_all(m_root / "game" / "Savedata" / "Replays");
    raceEnded(6000);
    step.run();
    EXPECT_EQ(logged().size(), 3u);
}

TEST_F(PostRaceStep, AReplayStillBeingWrittenWaits)
{
    // The replay is written so that it is still incomplete, and the step takes nothing from it
    // until the full write below.
    replay.write(replayPath(), 5000);
    fs::last_write_time(replayPath(), fs::file_time_type::clock::now() + std::chrono::seconds(100));
    step.run();
    EXPECT_EQ(state.replayAge, -1);
    EXPECT_FALSE(fs::exists(logPath()));
    replay.write(replayPath());
    fs::last_write_time(replayPath(), fs::file_time_type::clock::now() + std::chrono::seconds(101));
    step.run();
    EXPECT_EQ(logged().size(), 1u);
}

TEST_F(PostRaceStep, AnUnwritableLogIsAnError)
{
    // With a folder at the log's path, the write fails and the step throws.
    fs::create_directories(logPath());  // a folder where the log should be
    EXPECT_THROW(step.run(), std::runtime_error);
    // The finish time is kept because the throw happens before the per-race values are cleared.
    EXPECT_EQ(state.finishTime, 5000);
    EXPECT_NO_THROW(step.run());  // the replay's age has moved on
}
