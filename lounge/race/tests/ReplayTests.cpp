// The replay parser and its readers, on replay files built by SyntheticReplay.
#include "lounge/race/Replay.h"
#include "lounge/race/tests/SyntheticReplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace lounge;
using racetest::SyntheticReplay;

namespace {

// Writes each replay into a folder named by process id and test name, so separate runs and tests
// never share files, and removes the folder afterwards.
class ReplayFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("replay_tests_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Writes the first size bytes of the synthetic file, parses them, and keeps the load report in
    // m_load for the test to check. A smaller size gives a cut-off file.
    Replay loaded(const SyntheticReplay& synthetic, std::size_t size = SyntheticReplay::kFileSize)
    {
        const fs::path path = m_folder / "replay.rpl";
        synthetic.write(path, size);
        Replay replay;
        m_load = replay.checkreplay(path.string());
        return replay;
    }

    fs::path m_folder;
    ReplayLoad m_load;
};

TEST_F(ReplayFile, RaceSettingsComeFromTheHeader)
{
    // A replay with only its track set reads as the header's zero settings: offline single player,
    // forward, no mirror, collisions on, damage off.
    SyntheticReplay off;
    off.track("ring2");
    Replay replay = loaded(off);
    EXPECT_TRUE(m_load.found);
    EXPECT_TRUE(m_load.complete);
    EXPECT_EQ(m_load.carsRead, 8);
    EXPECT_EQ(replay.trackFolder(), "ring2");
    EXPECT_EQ(replay.getmode(), "SinglePlayer");
    EXPECT_EQ(replay.getlantype(), "Offline");
    EXPECT_EQ(replay.getdirection(), "Forward");
    EXPECT_EQ(replay.getmirror(), "No");
    EXPECT_EQ(replay.getcollision(), "On");
    EXPECT_EQ(replay.getdamage(), "Off");
    EXPECT_FALSE(replay.firstCheatFlag());
    EXPECT_FALSE(replay.secondCheatFlag());

    SyntheticReplay on;
    // A nonzero flag reads as set, as direction 7 and second cheat 9 show. collisionsOff 1 turns
    // the collision setting Off.
    on.track("ABCDEFGHIJKLMN").mode(2).connection(1).direction(7).mirror(1).collisionsOff(1).damage(1)
        .firstCheat(1).secondCheat(9);
    replay = loaded(on);
    EXPECT_EQ(replay.trackFolder(), "ABCDEFGHIJ");  // ten characters at most
    EXPECT_EQ(replay.getmode(), "MultiPlayer");
    EXPECT_EQ(replay.getlantype(), "Online");
    EXPECT_EQ(replay.getdirection(), "Backward");
    EXPECT_EQ(replay.getmirror(), "Yes");
    EXPECT_EQ(replay.getcollision(), "Off");
    EXPECT_EQ(replay.getdamage(), "On");
    EXPECT_TRUE(replay.firstCheatFlag());
    EXPECT_TRUE(replay.secondCheatFlag());
}

TEST_F(ReplayFile, SetupValuesDecodeAsTheGameStoresThem)
{
    struct Row {
        uint8_t amount, sign;
        int expected;
    };
    // With sign 1 the height is amount − 255, so 250 gives −5 and 255 gives 0. With sign 0 the
    // amount stands as it is.
    const Row rideHeights[] = {{255, 1, 0}, {250, 1, -5}, {235, 1, -20}, {234, 1, -21}, {20, 0, 20}, {0, 0, 0}, {21, 0, 21}};
    for (const Row& row : rideHeights) {
        SyntheticReplay s;
        s.car(3).rideHeightBytes(row.amount, row.sign);
        EXPECT_EQ(loaded(s).getrideheight(3), row.expected) << int(row.amount) << "/" << int(row.sign);
    }

    struct Byte {
        uint8_t raw;
        int expected;
    };
    // One byte feeds both fields. Up to 100 it stands as it is, and above 100 it reads as raw −
    // 255, so 101 gives −154 and 255 gives 0.
    const Byte travels[] = {{100, 100}, {101, -154}, {225, -30}, {224, -31}, {30, 30}, {0, 0}, {255, 0}};
    for (const Byte& row : travels) {
        SyntheticReplay s;
        s.car(7).travelByte(row.raw).toeInByte(row.raw);
        const Replay replay = loaded(s);
        EXPECT_EQ(replay.gettravel(7), row.expected) << int(row.raw);
        EXPECT_EQ(replay.gettoein(7), row.expected) << int(row.raw);
    }

    struct Stiffness {
        uint32_t raw;
        int expected;
    };
    // Raw 0x010000 reads as 72089 (0x011999), the same as 0x011999 itself. Every other value, up
    // to 0xFFFFFF, passes through unchanged.
    const Stiffness stiffnesses[] = {{0x010000, 72089}, {0x011999, 72089}, {45875, 45875}, {98304, 98304}, {0, 0}, {0xFFFFFF, 0xFFFFFF}};
    for (const Stiffness& row : stiffnesses) {
        SyntheticReplay s;
        s.car(0).stiffnessRaw(row.raw);
        EXPECT_EQ(loaded(s).getstiffness(0), row.expected) << row.raw;
    }

    SyntheticReplay s;
    s.car(5).brakeBalance(0x0132).frontDownforce(100).rearDownforce(0x0201).frontTyrePressure(45).rearTyrePressure(25)
        .code(169).automatic(true).oversize(true);
    const Replay replay = loaded(s);
    EXPECT_EQ(replay.getbrakebal(5), 0x0132);
    EXPECT_EQ(replay.frontDownforce(5), 100);
    EXPECT_EQ(replay.rearDownforce(5), 0x0201);
    EXPECT_EQ(replay.frontTyrePressure(5), 45);
    EXPECT_EQ(replay.rearTyrePressure(5), 25);
    EXPECT_EQ(replay.getcarcode(5), 169);
    // Only car 5 was set automatic and oversize, so the untouched car 4 reads manual and not
    // oversize.
    EXPECT_EQ(replay.gettrans(5), "Auto");
    EXPECT_EQ(replay.gettrans(4), "Man");
    EXPECT_TRUE(replay.oversize(5));
    EXPECT_FALSE(replay.oversize(4));
}

TEST(Gearcheck, EveryStepAndItsNeighbours)
{
    struct Row {
        unsigned value;
        uint8_t sign;
        const char* text;
    };
    const Row rows[] = {
        {0, 0, " 0.00"},      {3276, 0, "+0.05"},  {6553, 0, "+0.10"},  {9830, 0, "+0.15"},  {13107, 0, "+0.20"},
        {16384, 0, "+0.25"},  {19660, 0, "+0.30"}, {22937, 0, "+0.35"}, {26214, 0, "+0.40"}, {29491, 0, "+0.45"},
        {62260, 0, "-0.05"},  {58983, 0, "-0.10"}, {55706, 0, "-0.15"}, {52429, 0, "-0.20"}, {49152, 0, "-0.25"},
        {49153, 0, "-0.25"},  {45876, 0, "-0.30"}, {42599, 0, "-0.35"}, {39322, 0, "-0.40"}, {36045, 0, "-0.45"},
        {32768, 1, "-0.50"},  {32768, 0, "+0.50"}, {32769, 0, " ?.??"}, {3277, 0, " ?.??"},  {1, 0, " ?.??"},
        {65535, 1, " ?.??"},  {3276, 1, "+0.05"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(gearcheck(row.value, row.sign), row.text) << row.value << "/" << int(row.sign);
}

TEST_F(ReplayFile, GearsAndPartIdsOfACar)
{
    SyntheticReplay s;
    s.car(2).gear(0, 3276).gear(1, 62260).gear(2, 0).gear(3, 32768, 1).gear(4, 32768, 0).gear(5, 6553)
        .gear(6, 32769).gear(7, 36045);
    s.car(2).part(0, 0x01FD).part(1, 0xABCD).part(19, 0x0010);
    const Replay replay = loaded(s);
    const char* gears[] = {"+0.05", "-0.05", " 0.00", "-0.50", "+0.50", "+0.10", " ?.??", "-0.45"};
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ(replay.gear(2, g), gears[g]) << g;
    // Part ids print as four uppercase hex digits. Unset parts, and the parts of a car never set
    // up, read 0000.
    EXPECT_EQ(replay.partId(2, 0), "01FD");
    EXPECT_EQ(replay.partId(2, 1), "ABCD");
    EXPECT_EQ(replay.partId(2, 2), "0000");
    EXPECT_EQ(replay.partId(2, 19), "0010");
    EXPECT_EQ(replay.partId(3, 0), "0000");
    EXPECT_EQ(replay.gear(3, 0), " 0.00");
}

TEST_F(ReplayFile, NamesStayInsideTheirFields)
{
    SyntheticReplay s;
    // Each text fills its field exactly: ten characters, or fifty for the description. An X placed
    // right after a field would show up if a reader ran one byte too far.
    s.car(1).driver("Driver1234").model("Model12345").physics("Physics123").spec("Spec123456").sound("Sound12345")
        .description(std::string(50, 'D'));
    // The bytes right after each field are not part of it.
    s.car(1).byte(390, 'X').byte(562, 'X').byte(626, 'X').byte(690, 'X').byte(754, 'X').byte(1382, 'X');
    // A description containing * makes the car Mod. Every other car is Stock, including an empty
    // one.
    s.car(4).driver("Al").description("Roadster *");
    const Replay replay = loaded(s);
    EXPECT_EQ(replay.getdriver(1), "Driver1234");
    EXPECT_EQ(replay.getcarmodel(1), "Model12345");
    EXPECT_EQ(replay.getcarphysics(1), "Physics123");
    EXPECT_EQ(replay.getcarspec(1), "Spec123456");
    EXPECT_EQ(replay.getcarsound(1), "Sound12345");
    EXPECT_EQ(replay.getcardesc(1), std::string(50, 'D'));
    EXPECT_EQ(replay.getcartype(1), "Stock");
    EXPECT_EQ(replay.getdriver(4), "Al");
    EXPECT_EQ(replay.getcartype(4), "Mod");
    EXPECT_EQ(replay.getcartype(0), "Stock");
    // Out-of-range car indices read as empty cars.
    EXPECT_EQ(replay.getdriver(8), "");
    EXPECT_EQ(replay.getdriver(-1), "");
    EXPECT_EQ(replay.getcarcode(9), 0);
}

TEST_F(ReplayFile, RacersNeedADriverAndADescription)
{
    SyntheticReplay s;
    // noracers counts only cars with both a driver and a description (cars 0 and 7). present looks
    // at the description alone.
    s.car(0).driver("A").description("Car A");
    s.car(3).driver("B");              // no description: absent
    s.car(5).description("Car C");     // no driver: not a racer
    s.car(7).driver("D").description("Car D*");
    const Replay replay = loaded(s);
    EXPECT_EQ(replay.noracers(), 2);
    EXPECT_TRUE(replay.present(5));
    EXPECT_FALSE(replay.present(3));
}

TEST_F(ReplayFile, ShortFilesKeepWhatTheyHaveAndSayTheyAreShort)
{
    SyntheticReplay s;
    s.track("ring1").damage(1).direction(1);
    for (int n = 0; n < 8; ++n)
        s.car(n).driver("Racer").description("Car").code(static_cast<uint8_t>(10 + n));

    struct Row {
        std::size_t size;
        bool damage;
        int racers;
        int carsRead;
    };
    // The byte just past car 0's 1396-byte span is its car code. At size car0End the car counts as
    // a racer but not yet as read.
    const std::size_t car0End = SyntheticReplay::kCarStart + 1396;
    // Each row cuts the same file. Damage appears only from size 1605, since its byte is at 1604.
    // The direction reads backward once byte 72 is in. The track folder starts at byte 92 and
    // gains a character per byte, so ring1 is whole at 97.
    const Row rows[] = {
        {0, false, 0, 0},
        {100, false, 0, 0},
        {1604, false, 0, 0},
        {1605, true, 0, 0},
        {3236, true, 0, 0},
        {car0End, true, 1, 0},      // the car code byte is still missing
        {car0End + 1, true, 1, 1},
        {SyntheticReplay::kFileSize - 1, true, 8, 8},
    };
    for (const Row& row : rows) {
        const Replay replay = loaded(s, row.size);
        SCOPED_TRACE(row.size);
        EXPECT_TRUE(m_load.found);
        // bytes never exceeds 14489, the buffer's size, and complete holds exactly when all eight
        // cars were read.
        EXPECT_EQ(m_load.bytes, std::min<std::size_t>(row.size, 14489));
        EXPECT_EQ(m_load.complete, row.carsRead == 8);
        EXPECT_EQ(m_load.carsRead, row.carsRead);
        EXPECT_EQ(replay.damageOn(), row.damage);
        EXPECT_EQ(replay.backward(), row.size > 72);
        EXPECT_EQ(replay.trackFolder(), row.size >= 97 ? "ring1" : std::string("ring1").substr(0, row.size > 92 ? row.size - 92 : 0));
        EXPECT_EQ(replay.noracers(), row.racers);
    }
}

TEST_F(ReplayFile, AMissingFileLeavesTheBufferAsItWas)
{
    SyntheticReplay s;
    s.car(0).driver("Keep").description("Kept car");
    Replay replay = loaded(s);
    // A missing file reports not found and keeps the earlier replay. The 10-byte file below clears
    // even the bytes it does not cover.
    const ReplayLoad load = replay.checkreplay((m_folder / "nothing.rpl").string());
    EXPECT_FALSE(load.found);
    EXPECT_EQ(replay.getdriver(0), "Keep");
    // A new file replaces every byte: nothing of the earlier replay remains.
    SyntheticReplay other;
    replay = loaded(other, 10);
    EXPECT_EQ(replay.getdriver(0), "");
}

TEST_F(ReplayFile, HostileBytesStayBounded)
{
    SyntheticReplay s;
    // With every byte 0xFF, texts stop at their field widths, ride height and travel read 0, and
    // stiffness stays 0xFFFFFF.
    for (std::size_t i = 0; i < SyntheticReplay::kFileSize; ++i)
        s.set(i, 0xFF);
    const Replay replay = loaded(s);
    EXPECT_EQ(replay.noracers(), 8);
    EXPECT_EQ(replay.getcardesc(7).size(), 50u);
    EXPECT_EQ(replay.getdriver(7).size(), 10u);
    EXPECT_EQ(replay.trackFolder().size(), 10u);
    EXPECT_EQ(replay.getrideheight(0), 0);
    EXPECT_EQ(replay.gettravel(0), 0);
    EXPECT_EQ(replay.getstiffness(0), 0xFFFFFF);
    EXPECT_EQ(replay.partId(0, 0), "FFFF");
    EXPECT_EQ(replay.gear(0, 0), " ?.??");

    // Far longer than a replay: the bytes past the last car are not read.
    Replay big;
    const std::string bytes(1 << 20, '\x41');
    // Loading a 1 MiB string takes only the buffer's share and reports complete.
    const ReplayLoad load = big.load(bytes);
    EXPECT_TRUE(load.complete);
    EXPECT_EQ(big.getdriver(0), "AAAAAAAAAA");
    // From a file, only the bytes the buffer uses are read.
    {
        std::ofstream out(m_folder / "big.rpl", std::ios::binary);
        out << bytes;
    }
    // checkreplay reads no more than 14489 bytes of the 1 MiB file.
    EXPECT_EQ(big.checkreplay((m_folder / "big.rpl").string()).bytes, 14489u);
}

TEST_F(ReplayFile, TrackNamesAndNumbers)
{
    // Known folders give a display name and a number. An unknown folder gives number 99 and its
    // folder as the display. A name differing only in case gives an empty display.
    EXPECT_EQ(gettrack("dunes1").display, "Dune Sprint");
    EXPECT_EQ(gettrack("dunes1").number, "0");
    EXPECT_EQ(gettrack("canyon").number, "13");
    for (const char* circuit : {"ring1", "ring2", "ring3", "ring4", "ring5"}) {
        const TrackName track = gettrack(circuit);
        ASSERT_FALSE(track.display.empty()) << circuit;
        EXPECT_EQ(track.display[0], 'M') << circuit;
        const int number = std::stoi(track.number);
        EXPECT_TRUE(number >= 8 && number <= 12) << circuit;
    }
    EXPECT_EQ(gettrack("testtrack").display, "testtrack");
    EXPECT_EQ(gettrack("testtrack").number, "99");
    EXPECT_EQ(gettrack("Ring1").display, "");  // folder names compare with case
    EXPECT_EQ(gettrack("Ring1").number, "99");

    SyntheticReplay s;
    s.track("coast2");
    const Replay replay = loaded(s);
    // Given a replay, gettrack uses the track folder in its header, and a code passed along takes
    // that folder's place.
    EXPECT_EQ(gettrack(replay).display, "Cliff Road");
    EXPECT_EQ(gettrack(replay).number, "5");
    EXPECT_EQ(gettrack(replay, "town1").display, "Old Town");  // a code ignores the header
}

}  // namespace
