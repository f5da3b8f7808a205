// The setup legality check on synthetic replays, with catalogues written byte by byte
// into a temporary install folder.
#include "lounge/race/Catalogues.h"
#include "lounge/race/Replay.h"
#include "lounge/race/ReplayListing.h"
#include "lounge/race/SetupCheck.h"
#include "lounge/race/tests/CatalogueBytes.h"
#include "lounge/race/tests/SyntheticReplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace lounge;
using racetest::SyntheticReplay;
using racetest::partRecord;
using racetest::specRecord;

namespace {

bool has(const std::vector<std::string>& lines, const std::string& line)
{
    // A linear search, for cases where only one line's presence matters and other findings may
    // also appear.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class SetupCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Named by process id and test name, so each test writes its own catalogues and a test
        // that deletes or rewrites one leaves the others alone.
        m_folder = fs::temp_directory_path() / ("setup_check_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
        // Three spec entries, coded 0xA0, 0xA9 and 0xC8; as decimal car codes these are 160, 169
        // and 200. Each entry holds the model, physics, sound and spec names that car files are
        // compared against.
        writeFile("specfile.rdn", specRecord("0xA0", "roadmdl", "RoadPhys", "roadsnd", "RoadSpec") +
                                      specRecord("0xA9", "gtmdl", "gtphys", "gtsnd", "gtspec") +
                                      specRecord("0xC8", "kitmdl", "kitphys", "kitsnd", "kitspec"));
        // Roadster has ids 0101 and 0102, GT has 0101 and Kit Car has 0200. A test that needs
        // other rows rewrites this file.
        writeFile("parts.log", partRecord("A0", "Roadster", "0101", "Sport exhaust") +
                                   partRecord("A0", "Roadster", "0102", "Light wheels") +
                                   partRecord("A9", "GT", "0101", "Sport exhaust") +
                                   partRecord("C8", "Kit Car", "0200", "Wing"));
    }
    // Removing the folder after each test keeps later SetUp calls from finding old files.
    void TearDown() override { fs::remove_all(m_folder); }

    void writeFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(m_folder / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // A legal car: standard settings, catalogue files and one known part.
    static SyntheticReplay::Car roadster(SyntheticReplay& s, int n, const std::string& driver, bool mod = false)
    {
        // car() returns a view onto the replay's bytes, so the returned Car and any later s.car(n)
        // edit the same record.
        auto car = s.car(n);
        // Physics and spec differ from the catalogue's RoadPhys and RoadSpec in case and past the
        // first three letters, which the check allows. Model and sound match exactly, and part
        // 0101 goes in slot 0.
        car.driver(driver).description(mod ? "Roadster *" : "Roadster").code(0xA0).model("roadmdl")
            .physics("roaXXX").spec("ROAdspec").sound("roadsnd").standard().part(0, 0x0101);
        return car;
    }

    CheckReport check(const SyntheticReplay& s, CheckContext context = {})
    {
        Replay replay;
        replay.load(s.bytes());
        // Catalogues are read afresh on every check, so a file removed or rewritten during a test
        // counts from the next check on.
        const Catalogues catalogues = Catalogues::load(m_folder.string() + "/");
        // Reset first, so any field the check does not write reads as empty or zero afterwards.
        m_current = ResultRecord{};
        return cheatcheck(replay, catalogues, context, m_current);
    }

    fs::path m_folder;
    ResultRecord m_current;
};

TEST_F(SetupCheck, ALegalReplayPasses)
{
    SyntheticReplay s;
    s.track("ring1");
    roadster(s, 0, "Ann");
    roadster(s, 1, "Bob", true);
    const CheckReport report = check(s);
    EXPECT_TRUE(report.passed()) << ::testing::PrintToString(report.lines);
    EXPECT_TRUE(report.lines.empty());
    // Cars 0 and 1 pass; slot 2 holds no car, so its lamp stays off.
    EXPECT_EQ(report.lamps[0], Lamp::Lime);
    EXPECT_EQ(report.lamps[1], Lamp::Lime);
    EXPECT_EQ(report.lamps[2], Lamp::Off);
}

TEST_F(SetupCheck, LegalBoundaries)
{
    using Set = std::function<void(SyntheticReplay::Car&, int)>;
    struct Row {
        const char* name;
        Set set;
        int value;
        const char* finding;  // nullptr: legal
    };
    // Each setter stores the field as the game does; negative ride height, travel and toe go
    // through the helpers' 255 + v encoding.
    const Set ride = [](auto& c, int v) { c.rideHeight(v); };
    const Set stiff = [](auto& c, int v) { c.stiffnessRaw(static_cast<uint32_t>(v)); };
    const Set travel = [](auto& c, int v) { c.travel(v); };
    const Set toe = [](auto& c, int v) { c.toeIn(v); };
    const Set brake = [](auto& c, int v) { c.brakeBalance(static_cast<unsigned>(v)); };
    const Set front = [](auto& c, int v) { c.frontDownforce(static_cast<unsigned>(v)); };
    const Set rear = [](auto& c, int v) { c.rearDownforce(static_cast<unsigned>(v)); };
    const Set frontTp = [](auto& c, int v) { c.frontTyrePressure(static_cast<uint8_t>(v)); };
    const Set rearTp = [](auto& c, int v) { c.rearTyrePressure(static_cast<uint8_t>(v)); };
    // Each setting is tried at both legal limits and one step past each; downforce is tried only
    // at 0, 100 and 101. The standard stiffness of 65536 lies inside 45875 to 98304.
    const Row rows[] = {
        {"ride", ride, -20, nullptr},  {"ride", ride, 20, nullptr},
        {"ride", ride, -21, "Illegal Rideheight"}, {"ride", ride, 21, "Illegal Rideheight"},
        {"stiff", stiff, 45875, nullptr}, {"stiff", stiff, 98304, nullptr},
        {"stiff", stiff, 45874, "Illegal Stiffness"}, {"stiff", stiff, 98305, "Illegal Stiffness"},
        {"travel", travel, -30, nullptr}, {"travel", travel, 30, nullptr},
        {"travel", travel, -31, "Illegal Travel"}, {"travel", travel, 31, "Illegal Travel"},
        {"toe", toe, -5, nullptr}, {"toe", toe, 5, nullptr},
        {"toe", toe, -6, "Illegal Toe In"}, {"toe", toe, 6, "Illegal Toe In"},
        {"brake", brake, 30, nullptr}, {"brake", brake, 70, nullptr},
        {"brake", brake, 29, "Illegal Brake Balance"}, {"brake", brake, 71, "Illegal Brake Balance"},
        {"front", front, 0, nullptr}, {"front", front, 100, nullptr}, {"front", front, 101, "Illegal Front DF"},
        {"rear", rear, 0, nullptr}, {"rear", rear, 100, nullptr}, {"rear", rear, 101, "Illegal Rear DF"},
        {"frontTp", frontTp, 25, nullptr}, {"frontTp", frontTp, 45, nullptr},
        {"frontTp", frontTp, 24, "Illegal Front TP"}, {"frontTp", frontTp, 46, "Illegal Front TP"},
        {"rearTp", rearTp, 25, nullptr}, {"rearTp", rearTp, 45, nullptr},
        {"rearTp", rearTp, 24, "Illegal Rear TP"}, {"rearTp", rearTp, 46, "Illegal Rear TP"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.value));
        SyntheticReplay s;
        // A fresh replay per row, so only this row's setting differs from the standard car.
        auto car = roadster(s, 2, "Cy", true);  // a modded car may be set up
        row.set(car, row.value);
        const CheckReport report = check(s, {"Cy", false});
        if (row.finding) {
            EXPECT_FALSE(report.passed());
            // Exactly one line, prefixed by the driver's name, so a value at a limit must not trip
            // any other check.
            EXPECT_EQ(report.lines, std::vector<std::string>{std::string("Cy - ") + row.finding});
            EXPECT_EQ(report.lamps[2], Lamp::Red);
        } else {
            EXPECT_TRUE(report.passed()) << ::testing::PrintToString(report.lines);
            EXPECT_EQ(report.lamps[2], Lamp::Lime);
        }
    }
}

TEST_F(SetupCheck, AStockCarMustNotBeSetUp)
{
    SyntheticReplay s;
    // Brake balance 55 lies inside 30 to 70, so Ann fails only for a changed stock car. Bob's
    // modded car passes with the same change.
    roadster(s, 0, "Ann").brakeBalance(55);      // legal, but set up
    roadster(s, 1, "Bob", true).brakeBalance(55);  // modded: fine
    roadster(s, 2, "Cy").gear(0, 6553);           // a gear offset sets a car up too
    const CheckReport report = check(s);
    // Cy gets two lines, the gear line before the stock-car line, which fixes their order within
    // one car.
    EXPECT_EQ(report.lines, (std::vector<std::string>{"Ann - Illegal Stock Car", "Cy - Illegal Gear Setting",
                                                      "Cy - Illegal Stock Car"}));
    EXPECT_EQ(report.lamps[0], Lamp::Red);
    EXPECT_EQ(report.lamps[1], Lamp::Lime);
    EXPECT_EQ(report.lamps[2], Lamp::Red);
}

TEST_F(SetupCheck, GearOffsetsOnlyForTheirCars)
{
    struct Row {
        uint8_t code;
        unsigned value;
        bool legal;
    };
    // Codes 169 and 200 carry the same offset 6553, but only 169 passes. Code 169 fails at 32769,
    // while 170 passes at 32768 and 168 passes at 62260. Code 200 passes only with no offset.
    const Row rows[] = {{200, 6553, false}, {169, 6553, true}, {168, 62260, true}, {170, 32768, true},
                        {169, 32769, false}, {200, 0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + " " + std::to_string(row.value));
        SyntheticReplay s;
        // Gear index 3 is the fourth gear. Only the gear line is looked for, because codes other
        // than 169 may raise other lines against the GT files.
        s.car(0).driver("Dee").description("GT *").code(row.code).model("gtmdl").physics("gtphys").spec("gtspec")
            .sound("gtsnd").standard().gear(3, row.value);
        const CheckReport report = check(s);
        EXPECT_EQ(has(report.lines, "Dee - Illegal Gear Setting"), !row.legal);
    }
}

TEST_F(SetupCheck, PartsAgainstTheCatalogue)
{
    SyntheticReplay s;
    roadster(s, 0, "Ann").part(1, 0x0102).part(2, 0x01FD);     // known, and the id every car may carry
    roadster(s, 1, "Bob").part(1, 0x0200).part(2, 0x0300);     // two unknown ids: one line
    s.car(2).driver("Cy").description("Roadster").code(0xA0).model("roadmdl").physics("roa").spec("roa")
        .sound("roadsnd").standard();                           // no parts at all
    roadster(s, 3, "Dee").part(1, 0x0101);                      // the same id twice
    s.car(4).driver("Eve").description("Phantom").code(0xA0).model("roadmdl").physics("roa").spec("roa")
        .sound("roadsnd").standard().part(0, 0x0300);           // a car name the catalogue does not hold
    const CheckReport report = check(s);
    EXPECT_EQ(report.lines, (std::vector<std::string>{"Bob - Illegal Part ID", "Cy - Illegal Car Name",
                                                      "Dee - Duplicate Parts", "Eve - Illegal Part ID",
                                                      "Eve - Illegal Car Name"}));
    EXPECT_EQ(report.lamps[0], Lamp::Lime);
    EXPECT_EQ(report.lamps[1], Lamp::Red);
    EXPECT_EQ(report.lamps[2], Lamp::Red);
    EXPECT_EQ(report.lamps[3], Lamp::Lime);  // a duplicate is listed, yet the car passes
    EXPECT_EQ(report.lamps[4], Lamp::Red);

    Replay replay;
    replay.load(s.bytes());
    const Catalogues catalogues = Catalogues::load(m_folder.string() + "/");
    // checkparts gives a number per car: 0 for Ann's clean parts, 2 for Bob's unknown ids, 1 for
    // Cy's car-name finding and 3 for Eve, who has both.
    EXPECT_EQ(checkparts(replay, 0, catalogues).result, 0);
    EXPECT_EQ(checkparts(replay, 1, catalogues).result, 2);
    EXPECT_EQ(checkparts(replay, 2, catalogues).result, 1);
    EXPECT_EQ(checkparts(replay, 4, catalogues).result, 3);
}

TEST_F(SetupCheck, MissingCatalogues)
{
    SyntheticReplay s;
    roadster(s, 0, "Ann");
    roadster(s, 1, "Bob");
    // Without parts.log, each car gets a missing-file line and also an illegal car name, and its
    // lamp turns red.
    fs::remove(m_folder / "parts.log");
    CheckReport report = check(s);
    EXPECT_EQ(report.lines, (std::vector<std::string>{"Ann - RDN Missing File", "Ann - Illegal Car Name",
                                                      "Bob - RDN Missing File", "Bob - Illegal Car Name"}));
    EXPECT_EQ(report.lamps[0], Lamp::Red);

    // With the spec catalogue gone as well, exactly two bare Missing File lines appear and the
    // lamps turn yellow instead of red.
    fs::remove(m_folder / "specfile.rdn");
    report = check(s);
    EXPECT_FALSE(report.passed());
    EXPECT_EQ(std::count(report.lines.begin(), report.lines.end(), "Missing File"), 2);
    EXPECT_EQ(report.lamps[0], Lamp::Yellow);
    EXPECT_EQ(report.lamps[1], Lamp::Yellow);
}

TEST_F(SetupCheck, CarFilesMatchTheSpecification)
{
    SyntheticReplay s;
    // Model and sound are compared exactly, so ROADMDL fails. Physics and spec need only their
    // first three letters, in any case, so rOaother passes and xyz fails.
    roadster(s, 0, "Ann").model("ROADMDL");     // exact: fails
    roadster(s, 1, "Bob").physics("rOaother");  // first three letters, any case: fine
    roadster(s, 2, "Cy").spec("xyz");
    roadster(s, 3, "Dee").sound("RoadSnd");
    const CheckReport report = check(s);
    EXPECT_EQ(report.lines, (std::vector<std::string>{"Ann - Illegal 3D Model", "Cy - Illegal Spec",
                                                      "Dee - Illegal Sound"}));
    EXPECT_EQ(report.lamps[1], Lamp::Lime);
}

TEST_F(SetupCheck, RaceFlagsAndRepeatedLines)
{
    SyntheticReplay s;
    // A race-wide flag: its line has no driver prefix, and every car's lamp turns red.
    s.firstCheat(1);
    roadster(s, 0, "Ann");
    roadster(s, 1, "Bob");
    roadster(s, 2, "Cy").oversize(true);
    roadster(s, 3, "Dee");
    // Each of the four cars raises the Dakar line. Repeats in a row collapse, and the Gulliver
    // line in between makes the Dakar line appear a second time.
    const CheckReport report = check(s);
    // The same line in a row is listed once; after another line it comes again.
    EXPECT_EQ(report.lines, (std::vector<std::string>{"Dakar Cheat in use", "Cy - Gulliver Cheat",
                                                      "Dakar Cheat in use"}));
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(report.lamps[n], Lamp::Red) << n;

    SyntheticReplay smash;
    // Track xkrun with the second flag gives a per-driver line followed by a race-wide line.
    smash.track("xkrun").secondCheat(1);
    roadster(smash, 0, "Ann");
    EXPECT_EQ(check(smash).lines, (std::vector<std::string>{"Ann - Smash Up Cheat", "Fetherw8 Cheat in use"}));
}

TEST_F(SetupCheck, TheOwnCarIsDecidedByEveryCheck)
{
    SyntheticReplay s;
    roadster(s, 0, "Host", true);
    // Every setting is legal but non-standard, on a modded car, so the check passes and copies the
    // values into m_current.
    roadster(s, 2, "Me", true).rideHeight(-7).stiffnessRaw(50000).travel(12).toeIn(-2).brakeBalance(40)
        .frontDownforce(60).rearDownforce(70).frontTyrePressure(33).rearTyrePressure(28).gear(6, 6553);
    // Code 169 allows the final-drive offset 6553, which is expected to show as +0.10. The GT file
    // names pass by the three-letter rule.
    s.car(2).code(169);
    s.car(2).model("gtmdl").physics("gtp").spec("gts").sound("gtsnd").description("GT *").part(0, 0x0101);

    CheckReport report = check(s, {"Me", false});
    EXPECT_TRUE(report.passed()) << ::testing::PrintToString(report.lines);
    EXPECT_EQ(report.ownCarIndex, 2);
    // integers holds the own car's ride height, stiffness, travel, toe and brake balance. Index 5
    // stays 0, then come front and rear downforce and front and rear tyre pressure.
    EXPECT_EQ(m_current.integers[0], -7);
    EXPECT_EQ(m_current.integers[1], 50000);
    EXPECT_EQ(m_current.integers[2], 12);
    EXPECT_EQ(m_current.integers[3], -2);
    EXPECT_EQ(m_current.integers[4], 40);
    EXPECT_EQ(m_current.integers[5], 0);
    EXPECT_EQ(m_current.integers[6], 60);
    EXPECT_EQ(m_current.integers[7], 70);
    EXPECT_EQ(m_current.integers[8], 33);
    EXPECT_EQ(m_current.integers[9], 28);
    EXPECT_EQ(m_current.gears[6], "+0.10");
    // A gear left at zero shows as 0.00 with a leading space.
    EXPECT_EQ(m_current.gears[0], " 0.00");

    // The race's creator is car 0, while the setup still comes from the user's own car.
    report = check(s, {"Me", true});
    EXPECT_EQ(report.ownCarIndex, 0);
    EXPECT_EQ(m_current.integers[0], -7);

    // No car carries the name: no own car, nothing written.
    report = check(s, {"Stranger", false});
    EXPECT_EQ(report.ownCarIndex, -1);
    // check resets m_current, so 0 here shows that nothing was written, not a leftover from the
    // earlier check.
    EXPECT_EQ(m_current.integers[1], 0);

    // An empty in-game name matches no car, not even one without a driver name.
    SyntheticReplay unnamed;
    roadster(unnamed, 1, "");
    report = check(unnamed, {"", false});
    EXPECT_EQ(report.ownCarIndex, -1);
    EXPECT_EQ(m_current.integers[1], 0);
}

TEST(Catalogues, LengthBytesAreClampedToTheirFields)
{
    // The code field is the text $00A0, and the parser keeps it as written.
    std::string spec = specRecord("$00A0", "model", "phys", "snd", "spec");
    // Overwrites the model's length byte; the parse still yields ten characters, the five letters
    // and the five zero bytes after them.
    spec[11] = static_cast<char>(200);  // model length far past its field
    // Names of 60 and 62 characters fill their fields. The bytes overwritten at 0, 64 and 69 point
    // past their fields, yet every field still parses as written.
    std::string parts = partRecord("A0", std::string(60, 'N'), "0101", std::string(62, 'P'));
    parts[0] = static_cast<char>(255);
    parts[64] = static_cast<char>(9);
    parts[69] = static_cast<char>(255);

    // The 54 stray bytes after the one record form an incomplete record and are dropped.
    const auto specs = parseCarSpecs(spec + std::string(54, 'x'));  // the partial record is left out
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].codeField, "$00A0");
    EXPECT_EQ(specs[0].model, std::string("model") + std::string(5, '\0'));
    EXPECT_EQ(specs[0].physics, "phys");

    // The first 131 bytes of a record follow it; being short of a full record, they are not
    // parsed.
    const auto records = parsePartRecords(parts + parts.substr(0, 131));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].carCode, "A0");
    EXPECT_EQ(records[0].carName, std::string(60, 'N'));
    EXPECT_EQ(records[0].partId, "0101");
    EXPECT_EQ(records[0].partName, std::string(62, 'P'));
    EXPECT_TRUE(parseCarSpecs("").empty());
    // An empty catalogue parses to nothing, and so does a 131-byte run of 0xFF, again short of one
    // record.
    EXPECT_TRUE(parsePartRecords(std::string(131, '\xFF')).empty());
}

}  // namespace

namespace {

// The car list keeps the car index of every row, so a row after a skipped car shows
// that car and not the one at the row's number.
TEST_F(SetupCheck, RowsKnowTheirCars)
{
    SyntheticReplay s;
    roadster(s, 0, "Ann");
    s.car(1).driver("Ghost");        // no description: no row
    roadster(s, 2, "Bob", true).automatic(true);
    roadster(s, 3, "Bob");           // the same driver as the row before: no row
    roadster(s, 5, "Cy");
    Replay replay;
    replay.load(s.bytes());
    // replayRows skips a car without a description and a car whose driver equals the previous
    // row's.
    const std::vector<ReplayRow> rows = replayRows(replay);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].car, 0);
    EXPECT_EQ(rows[1].car, 2);
    EXPECT_EQ(rows[1].driver, "Bob");
    EXPECT_EQ(rows[1].description, "Roadster *");
    // The trailing * in the description makes the car Mod, and the automatic byte makes it Auto.
    EXPECT_EQ(rows[1].carType, "Mod");
    EXPECT_EQ(rows[1].transmission, "Auto");
    // Car 4 is never written, so it has no description and no row; the next row is car 5.
    EXPECT_EQ(rows[2].car, 5);
    EXPECT_EQ(rows[2].carType, "Stock");
    EXPECT_EQ(rows[2].transmission, "Man");
}

TEST_F(SetupCheck, PartsInventoryAndTheOwnCarsIds)
{
    // Rewrites the catalogue with a repeated 0101 and a GT entry sharing id 0102. This shows that
    // duplicates collapse and that ids resolve only for the car's own code.
    writeFile("parts.log", partRecord("A0", "Roadster", "0101", "Sport exhaust") +
                               partRecord("A0", "Roadster", "0101", "Sport exhaust") +
                               partRecord("A0", "Roadster", "0102", "Light wheels") +
                               partRecord("A9", "GT", "0102", "GT wheels"));
    SyntheticReplay s;
    // Slots 0 to 4 hold 0101 from roadster(), 0102, nothing, 0555 and 01FD.
    roadster(s, 0, "Ann").part(1, 0x0102).part(3, 0x0555).part(4, 0x01FD);
    s.car(1).driver("Bob").description("Buggy").code(0x9D).part(0, 0x01FD);
    Replay replay;
    replay.load(s.bytes());
    Catalogues catalogues = Catalogues::load(m_folder.string() + "/");

    ResultRecord current;
    // The own index 0 equals car 0, so the ids are also copied into current; 0555 and 01FD are
    // listed as unresolved.
    EXPECT_EQ(loadparts(replay, 0, catalogues, 0, &current),
              (std::vector<std::string>{"Sport exhaust", "Light wheels", "0555 - Unable to ID Part",
                                        "01FD - Unable to ID Part"}));
    EXPECT_EQ(current.partIds[0], "0101");
    EXPECT_EQ(current.partIds[1], "0102");
    // The empty slot keeps its place in partIds as an empty string, while the inventory skips it.
    EXPECT_EQ(current.partIds[2], "");
    EXPECT_EQ(current.partIds[3], "0555");
    EXPECT_EQ(current.partIds[4], "01FD");
    // Another car's ids leave the result alone; 01FD of car 9D needs no name.
    ResultRecord untouched;
    // Car 1 is not the own car 0, so its ids are not copied; code 9D with only 01FD gives an empty
    // list.
    EXPECT_TRUE(loadparts(replay, 1, catalogues, 0, &untouched).empty());
    EXPECT_EQ(untouched.partIds[0], "");

    // Without the parts catalogue the result is the single message; nullptr is passed because no
    // record is to be filled.
    catalogues.parts.reset();
    EXPECT_EQ(loadparts(replay, 0, catalogues, 0, nullptr), std::vector<std::string>{"Unable to locate Parts File"});

    // Offset 3276 on first gear and 1 on reverse; the bytes are loaded again so the replay sees
    // them.
    s.car(0).gear(0, 3276).gear(7, 1);
    replay.load(s.bytes());
    ResultRecord gears;
    const auto texts = loadgears(replay, 0, 0, &gears);
    EXPECT_EQ(texts[0], "+0.05");
    EXPECT_EQ(texts[7], " ?.??");
    EXPECT_EQ(gears.gears, texts);
    ResultRecord notOwn;
    // Own index 3 differs from car 0, so notOwn's gears stay empty.
    loadgears(replay, 0, 3, &notOwn);
    EXPECT_EQ(notOwn.gears[0], "");
}

}  // namespace
