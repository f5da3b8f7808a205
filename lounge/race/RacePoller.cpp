/*
 * Polls game 2's memory on each timer tick to follow the race state, the local player's name, the
 * track and mode, and the player's finish time, then hands over to the post-race callback. Every
 * read goes through GameMemory with the executable path of the current edition, and a failed read
 * leaves the related state as it was. raceStatus drives the lobby and racing transitions, and
 * finishTime, lastFinishText and currentResult are what the poll leaves in MainState for the
 * post-race step. FormActivate starts the timer; FormClose stops it and clears the race state.
 */
#include "lounge/race/RacePoller.h"

#include "lounge/MainState.h"
#include "lounge/ProtocolCodes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace lounge {
namespace {

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string hexByte(uint8_t value)
{
    char text[3];
    // Gives two upper-case hex digits; for example, 0x3A gives "3A", the form isCircuitTrack
    // compares.
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string modeOf(uint8_t value)
{
    // Bytes 0x9A to 0x9D map to "1" to "4"; for example, 0x9C gives "3". Any other byte gives an
    // empty mode.
    if (value >= 0x9A && value <= 0x9D)
        return std::string(1, static_cast<char>('1' + (value - 0x9A)));
    return {};
}

}  // namespace

std::string resultcon(int time)
{
    // Times are in 1/64 s; a time above 65000, or of 1000 or less, counts as not finished.
    if (time > 65000 || time <= 1000)
        return kDnf;
    int seconds = time / 64;
    // Worked example: 6400 gives 100 s and 0 hundredths, so "1:40.00". 1001 gives 15 s, and
    // 41*100/64 = 64 hundredths, so "0:15.64".
    const int hundredths = (time % 64) * 100 / 64;
    const int minutes = seconds / 60;
    seconds %= 60;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%02d", minutes, seconds, hundredths);
    return text;
}

bool isCircuitTrack(std::string_view trackCode)
{
    return trackCode == "34" || trackCode == "38" || trackCode == "39" || trackCode == "3A" || trackCode == "3B";
}

std::optional<RosterLine> joiner(std::string_view payload)
{
    // Splits at the first separator byte; a payload without one gives no roster line.
    const std::size_t mark = payload.find('\xAC');
    if (mark == std::string_view::npos)
        return std::nullopt;
    return RosterLine{std::string(payload.substr(0, mark)), std::string(payload.substr(mark + 1))};
}

RacePoller::RacePoller(MainState& state, GameMemory& memory, PollTimer& timer, RaceMonitorView& view,
                       std::function<void()> postRace)
    : m_state(state), m_memory(memory), m_timer(timer), m_view(view), m_postRace(std::move(postRace))
{
}

void RacePoller::FormActivate()
{
    m_timer.start(kFirstPollMs);
    if (m_state.createdRace)
        phstatus(kStatusOpening);
}

void RacePoller::FormClose()
{
    m_state.createdRace = false;
    m_state.raceStatus.clear();
    m_timer.stop();
}

void RacePoller::phstatus(const std::string& status)
{
    // The status is sent only when it changes, so repeated calls with the same status write
    // nothing.
    if (m_state.raceStatus == status)
        return;
    m_view.write(std::string(protocol::out::kRaceStatus) + status);
    m_state.raceStatus = status;
}

std::string RacePoller::executablePath() const
{
    return upper(m_state.gameFolder + (m_state.cdEdition ? kGame2CdExecutable : kGame2Executable));
}

bool RacePoller::read(const std::string& exe, uint64_t address, uint8_t* buffer)
{
    return m_memory.ReadProcessMem(exe, address, game_memory::kReadSize, buffer) == kMemoryRead;
}

std::string RacePoller::readText(const std::string& exe, uint64_t address, bool& ok)
{
    uint8_t bytes[game_memory::kReadSize] = {};
    ok = read(exe, address, bytes);
    if (!ok)
        return {};
    const auto* begin = reinterpret_cast<const char*>(bytes);
    // The text stops at the first NUL; a buffer without one is kept whole.
    return std::string(begin, std::find(begin, begin + sizeof bytes, '\0'));
}

void RacePoller::Timer1Timer()
{
    // Only game 2 is polled.
    if (m_state.scanGame != "AX")
        return;
    const std::string exe = executablePath();
    uint8_t bytes[game_memory::kReadSize] = {};

    if (read(exe, game_memory::kStateByte, bytes)) {
        if (bytes[0] == game_memory::kLobbyState) {
            m_timer.setInterval(kLobbyPollMs);
            // Entering the lobby from racing takes the player's result before the status changes.
            if (m_state.raceStatus != kStatusLobby) {
                if (m_state.createdRace)
                    m_view.write(std::string(protocol::out::kRaceStatus) + kStatusLobby);
                if (m_state.raceStatus == kStatusRacing)
                    takeOwnResult(exe);
                m_state.raceStatus = kStatusLobby;
            }
        } else if (m_state.raceStatus == kStatusLobby) {
            // From "Opening" or no status, racing is reported only after the lobby.
            if (m_state.createdRace)
                m_view.write(std::string(protocol::out::kRaceStatus) + kStatusRacing);
            m_state.raceStatus = kStatusRacing;
            m_timer.setInterval(kRacingPollMs);
        }
    }

    bool ok = false;
    // A failed read keeps the previous in-game name.
    std::string name = readText(exe, game_memory::kLocalName, ok);
    if (ok)
        m_state.inGameName = std::move(name);

    if (read(exe, game_memory::kTrackByte, bytes))
        m_state.currentResult.track = hexByte(bytes[0]);

    // The mode is judged with the track code read just above, or with the previous one if that
    // read failed.
    if (read(exe, game_memory::kModeByte, bytes)) {
        const std::string mode = modeOf(bytes[0]);
        const std::string& trackCode = m_state.currentResult.track;
        m_state.currentResult.mode = mode;
        const bool reportable = mode == "1" || mode == "2" || mode == "3" || (mode == "4" && trackCode != "00");
        // A track detail goes out once per new track code. Mode "4" on track "00" and an empty
        // mode are not reported.
        if (reportable && !trackCode.empty() && trackCode != m_state.lastTrackCode) {
            if (m_state.createdRace)
                m_view.write(std::string(protocol::out::kRaceStatusDetail) + trackCode + " " + mode);
            m_state.lastTrackCode = trackCode;
        }
    }

    // The post-race step runs on every tick, whatever the reads gave.
    if (m_postRace)
        m_postRace();
}

void RacePoller::takeOwnResult(const std::string& exe)
{
    using namespace game_memory;
    // An empty in-game name would match an empty slot: it matches none.
    if (m_state.inGameName.empty())
        return;
    uint64_t slot = 0;
    bool found = false;
    // Slots lie kSlotStride apart from kFirstSlotName; the first slot that was read and whose name
    // matches is the player's.
    for (int n = 0; n < kSlots && !found; ++n) {
        bool ok = false;
        const uint64_t address = kFirstSlotName + kSlotStride * static_cast<uint64_t>(n);
        if (readText(exe, address, ok) == m_state.inGameName && ok) {
            slot = address;
            found = true;
        }
    }
    if (!found)
        return;

    uint8_t bytes[kReadSize] = {};
    if (!read(exe, slot - kTimeBeforeName, bytes))
        return;
    // The time is a little-endian 16-bit value, at most 65535, and resultcon rejects anything
    // above 65000.
    const int time = bytes[0] + 256 * bytes[1];
    const std::string text = resultcon(time);
    // The same finish seen again on a later lobby entry is not taken twice.
    if (text == kDnf || text == m_state.lastFinishText)
        return;
    m_state.lastFinishText = text;
    m_state.finishTime = time;
    m_view.makesound("rdn");

    if (!isCircuitTrack(m_state.currentResult.track))
        return;
    int laps = 0;
    // Each 4-byte word after the time whose first two bytes are not both zero counts as a lap, and
    // a failed read ends the count.
    for (int k = 1; k <= kLapWords; ++k) {
        if (!read(exe, slot - kTimeBeforeName + 4 * static_cast<uint64_t>(k), bytes))
            break;
        if (bytes[0] != 0 || bytes[1] != 0)
            ++laps;
    }
    if (laps > 0)
        m_state.currentResult.laps = std::to_string(laps);
}

}  // namespace lounge
