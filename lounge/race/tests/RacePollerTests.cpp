// The race window's poll over game memory given as a table: status and track reports,
// the own result, and what a read that fails skips.
#include "lounge/MainState.h"
#include "lounge/race/RacePoller.h"
#include "lounge/race/tests/RaceMonitorFakes.h"

#include <gtest/gtest.h>

using namespace lounge;
using racetest::RecordingMonitorView;
using racetest::RecordingTimer;
using racetest::TableMemory;

namespace {

// Addresses as the game lays them out, written here apart from the poll's own table.
constexpr uint64_t kState = 0x5DFA1A;
constexpr uint64_t kLocal = 0x60C890;
constexpr uint64_t kTrack = 0x699F30;
constexpr uint64_t kMode = 0x699E44;
// Each slot's name lies 600 bytes past the previous one, so slot 2's name is at 0x5E7644 + 1200.
uint64_t slotName(int n) { return 0x5E7644 + 600u * static_cast<uint64_t>(n); }

class Poll : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.scanGame = "AX";
        state.gameFolder = "C:\\Games\\Apexline\\";
        // The state byte starts at 0x80, which these tests expect to be reported as Lobby, so the
        // first tick of each test already finds the lobby.
        memory.put(kState, uint8_t{0x80});
    }
    void tick() { poller.Timer1Timer(); }
    // Lays out one slot's result around its name. The time goes as two little-endian bytes 84
    // bytes before the name, followed by eight 4-byte lap words. Each lap word first gets 7 in its
    // third byte, meaning no lap, and then the first laps words get 1 in their low byte. For time
    // 5000 (0x1388) the two time bytes are 0x88 and then 0x13.
    void finishIn(int slot, const std::string& name, int time, int laps = 0)
    {
        memory.put(slotName(slot), name);
        memory.put(slotName(slot) - 84, static_cast<uint8_t>(time & 0xFF));
        memory.put(slotName(slot) - 83, static_cast<uint8_t>(time >> 8));
        for (int k = 1; k <= 8; ++k)
            memory.put(slotName(slot) - 84 + 4 * k + 2, uint8_t{7});  // high half: no lap
        for (int k = 1; k <= laps; ++k)
            memory.put(slotName(slot) - 84 + 4 * k, uint8_t{1});
    }

    MainState state;
    TableMemory memory;
    RecordingTimer timer;
    RecordingMonitorView view;
    int postRaceRuns = 0;
    // Declared after state, memory, timer and view, which it takes by reference, so they are built
    // before it. The callback counts how often the post-race step runs.
    RacePoller poller{state, memory, timer, view, [this] { ++postRaceRuns; }};
};

}  // namespace

TEST(ResultTime, Table)
{
    // The expected texts fit a time counted in 1/64 s and cut, not rounded, to hundredths. 5000/64
    // = 78.125 s gives 1:18.12, and 65000/64 = 1015.625 s gives 16:55.62. Values above 65000, and
    // those at 1000 or below, give DNF.
    const std::pair<int, const char*> cases[] = {
        {5000, "1:18.12"}, {3840, "1:00.00"}, {1001, "0:15.64"}, {65000, "16:55.62"},
        {65001, "DNF"},    {1000, "DNF"},     {0, "DNF"},       {-5, "DNF"},        {64 * 61 + 63, "1:01.98"},
    };
    for (const auto& [time, text] : cases)
        EXPECT_EQ(resultcon(time), text) << time;
}

TEST(Roster, LineSplitsAtTheFirstMark)
{
    // Only the first mark splits the line. The address takes what precedes it and the name keeps
    // the rest, later marks included. Text without any mark gives no value.
    const auto line = joiner("10.0.0.7\xAC" "Racer\xAC" "X");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->address, "10.0.0.7");
    EXPECT_EQ(line->name, "Racer\xAC" "X");
    EXPECT_FALSE(joiner("no mark").has_value());
}

TEST_F(Poll, CreatorReportsEveryStatusChange)
{
    state.createdRace = true;
    // Activating starts the timer at 10 s and sends Opening, and a second activation sends nothing
    // more.
    poller.FormActivate();
    EXPECT_TRUE(timer.active);
    EXPECT_EQ(timer.interval, 10000);
    poller.FormActivate();  // "Opening" again: nothing new

    tick();  // lobby
    // The lobby shortens the poll to 1 s, and racing lengthens it to 6 s.
    EXPECT_EQ(timer.interval, 1000);
    tick();  // lobby again: nothing
    memory.put(kState, uint8_t{0x01});
    tick();
    EXPECT_EQ(timer.interval, 6000);
    tick();
    memory.put(kState, uint8_t{0x80});
    tick();
    EXPECT_EQ(view.sent, (std::vector<std::string>{"~A~Opening", "~A~Lobby", "~A~Racing", "~A~Lobby"}));
    EXPECT_EQ(state.raceStatus, "Lobby");
    // The callback runs on every one of the five ticks, whether or not the status changed.
    EXPECT_EQ(postRaceRuns, 5);

    // Closing stops the timer and clears both createdRace and the status.
    poller.FormClose();
    EXPECT_FALSE(timer.active);
    EXPECT_FALSE(state.createdRace);
    EXPECT_EQ(state.raceStatus, "");
}

TEST_F(Poll, RacingIsReportedOnlyAfterTheLobby)
{
    state.createdRace = true;
    poller.FormActivate();
    memory.put(kState, uint8_t{0x01});
    // The racing byte straight after Opening changes nothing, because Racing is reported only
    // after Lobby.
    tick();
    EXPECT_EQ(state.raceStatus, "Opening");
    EXPECT_EQ(view.sent, (std::vector<std::string>{"~A~Opening"}));
}

TEST_F(Poll, AJoinerReportsNothingButTakesItsTime)
{
    // createdRace stays false, so no status or track goes out. The finish is still taken, with its
    // sound and the track byte as two hex digits.
    poller.FormActivate();
    memory.put(kLocal, std::string("Joiner"));
    memory.put(kTrack, uint8_t{0x2F});
    memory.put(kMode, uint8_t{0x9A});
    tick();
    memory.put(kState, uint8_t{0x01});
    tick();
    finishIn(3, "Joiner", 5000);
    memory.put(kState, uint8_t{0x80});
    tick();
    EXPECT_TRUE(view.sent.empty());
    EXPECT_EQ(state.raceStatus, "Lobby");
    EXPECT_EQ(state.finishTime, 5000);
    EXPECT_EQ(state.lastFinishText, "1:18.12");
    EXPECT_EQ(view.sounds, (std::vector<std::string>{"rdn"}));
    EXPECT_EQ(state.lastTrackCode, "2F");
}

TEST_F(Poll, TrackReportsTable)
{
    struct Case {
        uint8_t track;
        uint8_t mode;
        const char* sent;  // nullptr: nothing
    };
    const Case cases[] = {
        {0x00, 0x9D, nullptr},      // mode 4 on track 00
        {0x00, 0x9A, "~C~00 1"},
        {0x2F, 0x9B, "~C~2F 2"},
        {0x2F, 0x9C, nullptr},      // mode change alone
        {0x34, 0x9D, "~C~34 4"},
        {0x35, 0x11, nullptr},      // unknown mode
    };
    state.createdRace = true;
    for (const Case& c : cases) {
        view.sent.clear();
        memory.put(kTrack, c.track);
        memory.put(kMode, c.mode);
        tick();
        // Status messages, prefixed ~A~, are dropped so that only track reports are compared.
        view.sent.erase(std::remove_if(view.sent.begin(), view.sent.end(),
                                       [](const std::string& m) { return m.rfind("~A~", 0) == 0; }),
                        view.sent.end());
        if (c.sent)
            EXPECT_EQ(view.sent, (std::vector<std::string>{c.sent})) << int(c.track) << " " << int(c.mode);
        else
            EXPECT_TRUE(view.sent.empty()) << int(c.track) << " " << int(c.mode);
    }
    // The last case keeps its track but has an empty mode, since 0x11 matches no mode in the
    // table.
    EXPECT_EQ(state.currentResult.track, "35");
    EXPECT_EQ(state.currentResult.mode, "");
}

TEST_F(Poll, OwnResultRules)
{
    memory.put(kLocal, std::string("Me"));
    memory.put(kTrack, uint8_t{0x38});  // a circuit: laps count
    finishIn(0, "Other", 4000);
    finishIn(2, "Me", 5000, 5);
    auto race = [this] {
        memory.put(kState, uint8_t{0x01});
        tick();
        memory.put(kState, uint8_t{0x80});
        tick();
    };
    tick();
    race();
    EXPECT_EQ(state.finishTime, 5000);
    EXPECT_EQ(state.currentResult.laps, "5");

    // The same time again is not taken anew.
    state.finishTime = 0;
    race();
    EXPECT_EQ(state.finishTime, 0);

    // DNF is not taken.
    finishIn(2, "Me", 900);
    race();
    EXPECT_EQ(state.finishTime, 0);
    EXPECT_EQ(state.lastFinishText, "1:18.12");
    EXPECT_EQ(view.sounds.size(), 1u);
}

TEST_F(Poll, AnEmptyNameMatchesNoSlot)
{
    // Slot 1 is empty; the game shows no local name.
    finishIn(0, "Someone", 5000);
    // Slot 1 carries time 5000 (0x1388) but no name, and with the local name empty that slot must
    // still not match.
    memory.put(slotName(1) - 84, uint8_t{0x88});
    memory.put(slotName(1) - 83, uint8_t{0x13});
    tick();
    memory.put(kState, uint8_t{0x01});
    tick();
    memory.put(kState, uint8_t{0x80});
    tick();
    EXPECT_EQ(state.inGameName, "");
    EXPECT_EQ(state.finishTime, 0);
    EXPECT_TRUE(view.sounds.empty());
}

TEST_F(Poll, FailedReadsSkipOnlyTheirStep)
{
    state.createdRace = true;
    state.inGameName = "Kept";
    memory.put(kLocal, std::string("New"));
    memory.put(kTrack, uint8_t{0x2F});
    memory.put(kMode, uint8_t{0x9A});
    // The state and local-name reads fail at their own addresses, while the track and mode reads
    // succeed.
    memory.failAt[kState] = kMemoryReadFailed;
    memory.failAt[kLocal] = kGameNotReadable;
    tick();
    EXPECT_EQ(state.raceStatus, "");
    EXPECT_EQ(state.inGameName, "Kept");
    EXPECT_EQ(view.sent, (std::vector<std::string>{"~C~2F 1"}));
    EXPECT_EQ(postRaceRuns, 1);

    // From here every read fails. The callback still runs, but nothing new is sent.
    memory.result = kNoGameProcess;
    tick();
    EXPECT_EQ(postRaceRuns, 2);
    EXPECT_EQ(view.sent.size(), 1u);
}

TEST_F(Poll, OnlyGameTwoIsPolled)
{
    state.scanGame = "TZ";
    tick();
    EXPECT_TRUE(memory.reads.empty());
    EXPECT_EQ(postRaceRuns, 0);
}

TEST_F(Poll, TheExecutableFollowsTheEdition)
{
    // The path is the upper-cased folder plus the executable's name, and the CD edition swaps the
    // extension to ICD.
    EXPECT_EQ(poller.executablePath(), "C:\\GAMES\\APEXLINE\\APEXLINE.EXE");
    state.cdEdition = true;
    EXPECT_EQ(poller.executablePath(), "C:\\GAMES\\APEXLINE\\APEXLINE.ICD");
}
