/*
 * Turns a finished game-2 race into a logged result and, when allowed, a race-result report to the
 * lounge server. run looks at the replay only when it is newer than the last one handled and the
 * poll has stored a finish time. It then checks the replay, copies it, fills MainState's current
 * result from it, and builds the report through modeDigits, directionText, lapsField and
 * tryResultReportMessage. It shares finishTime and currentResult with the poll and resets both at
 * the end. It keeps replayAge so that each replay is handled once.
 */
#include "lounge/race/PostRace.h"

#include "lounge/MainState.h"
#include "lounge/ProtocolCodes.h"
#include "lounge/TextCodecs.h"
#include "lounge/race/Catalogues.h"
#include "lounge/race/RacePoller.h"
#include "lounge/race/ReplayListing.h"
#include "lounge/race/ResultRecord.h"
#include "lounge/race/SetupCheck.h"
#include "platform/WindowsPath.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace lounge {

int64_t fileAge(const std::string& windowsPath)
{
    std::error_code error;
    const auto path = platform::mapPath(windowsPath);
    // Any lookup failure gives -1 instead of throwing.
    if (!std::filesystem::is_regular_file(path, error))
        return -1;
    const auto changed = std::filesystem::last_write_time(path, error);
    if (error)
        return -1;
    // file_clock is converted to system time so that the value is whole seconds since the Unix
    // epoch, which run also uses in the copy's file name.
    const auto system = std::chrono::file_clock::to_sys(changed);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

bool copyWithoutReplacing(const std::string& sourceWindowsPath, const std::string& targetWindowsPath)
{
    const auto source = platform::mapPath(sourceWindowsPath);
    const auto target = platform::mapPath(targetWindowsPath);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_EXCL: an existing copy, or one made at the same moment, is never replaced.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    // The copy moves in 64 KiB chunks, and a read of 0 marks the end of the file.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        // A failed read or a short write ends the copy as a failure.
        if (got < 0 || ::write(out, buffer, static_cast<std::size_t>(got)) != got) {
            ok = false;
            break;
        }
    }
    ::close(in);
    // An error reported only at close also fails the copy.
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        std::filesystem::remove(target);  // our own partial copy only
    return ok;
}

std::string modeDigits(const Replay& replay)
{
    std::string digits;
    // Worked example: collisions on, damage off, backward, not mirrored gives "2" then '1'+1, so
    // "22". Both on, mirrored and forward gives "4" then '3', so "43".
    const bool collisions = !replay.collisionsOff();
    const bool damage = replay.damageOn();
    if (collisions && damage)
        digits = "4";
    else if (damage)
        digits = "3";
    else if (collisions)
        digits = "2";
    // The direction digit is '1', plus 1 for backward, plus 2 for mirrored, so it runs from '1' to
    // '4'.
    digits += static_cast<char>('1' + (replay.backward() ? 1 : 0) + (replay.mirrored() ? 2 : 0));
    return digits;
}

std::string directionText(const Replay& replay)
{
    return std::string(replay.backward() ? "Bwd" : "Fwd") + (replay.mirrored() ? " / M" : "");
}

std::string lapsField(std::string_view laps)
{
    const std::string text = spacestrip(laps);
    // At most nine digits are accepted, so the value fits in an int (999999999 < 2^31). Empty
    // text, longer text or any non-digit gives "0".
    if (text.empty() || text.size() > 9)
        return "0";
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return "0";
        value = value * 10 + (c - '0');
    }
    // For example, "3" gives "2", "1" gives "0", and "0" stays "0".
    return std::to_string(value > 0 ? value - 1 : value);
}

std::optional<std::string> tryResultReportMessage(const ResultReport& report, std::string* refused)
{
    // Values are held by reference; the "0" of field i is a static so that its reference stays
    // valid.
    struct Field {
        const char* name;
        const std::string& value;
        bool mayCut;
    };
    static const std::string zero = "0";
    const Field fields[] = {
        {"a", report.loginName, false}, {"b", report.finishTime, false}, {"c", report.track, false},
        {"d", report.mode, false},      {"e", report.carCode, false},    {"f", report.modded, false},
        {"g", report.raceHost, true},   {"h", report.laps, false},       {"i", zero, false},
        {"j", report.callerWord, false},
    };
    // aa carries the caller word only space-stripped; the same word is sent again, coded, as field
    // j.
    std::string message = std::string(protocol::out::kRaceResult) + "aa=" + spacestrip(report.callerWord);
    for (const Field& field : fields) {
        std::string plain = spacestrip(field.value);
        // Lengths are checked after stripping. Only field g, the race host, may be cut; any other
        // field that is too long refuses the whole report and puts its own name in *refused.
        if (plain.size() > kDigitCodecMaxLength) {
            if (!field.mayCut) {
                if (refused)
                    *refused = field.name;
                return std::nullopt;
            }
            plain.resize(kDigitCodecMaxLength);
        }
        message += '&';
        message += field.name;
        message += '=';
        // Each field is coded on its own, in the fixed order a through j.
        message += passenc(plain);
    }
    return message;
}

std::string resultReportMessage(const ResultReport& report)
{
    std::string refused;
    std::optional<std::string> message = tryResultReportMessage(report, &refused);
    if (!message)
        throw CodecError("result report: field " + refused + " is longer than the digit codec carries");
    return std::move(*message);
}

std::string reportRefusedLine(std::string_view field)
{
    // Only fields a and j get their own wording; every other field name reads as a race value.
    const std::string_view what = field == "a"   ? "the login name"
                                  : field == "j" ? "the report caller word"
                                                 : "a race value";
    return "The race result was not reported: " + std::string(what) + " is too long to send.";
}

PostRace::PostRace(MainState& state, RaceMonitorView& view) : m_state(state), m_view(view) {}

void PostRace::run()
{
    const std::string replayPath = m_state.gameFolder + kReplayFile;
    const int64_t age = fileAge(replayPath);
    // A replay no newer than the last one handled, or a missing finish time from the poll, ends
    // the step with nothing changed.
    if (age <= m_state.replayAge || m_state.finishTime <= 0)
        return;

    // A replay the game is still writing is shorter than a whole one: it is examined on
    // a later tick, once complete, rather than judged from its first bytes.
    Replay replay;
    const ReplayLoad load = replay.checkreplay(replayPath);
    if (!load.found || !load.complete)
        return;

    // The age is stored only once the replay is complete, so an incomplete replay is examined
    // again on a later tick.
    m_state.replayAge = age;
    // The copy is named by the replay's age in seconds, so each replay gets its own name, and a
    // second run for the same replay cannot overwrite the copy.
    const std::string copyName = m_state.gameFolder + kReplayCopyFolder + std::to_string(age);
    if (m_state.saveReplays)
        copyWithoutReplacing(replayPath, copyName + ".rpl");

    const Catalogues catalogues = Catalogues::load(m_state.installFolder);
    // The check gets the in-game name and whether the user created the race; the car index it
    // finds is kept in MainState for the reads below.
    const CheckReport check =
        cheatcheck(replay, catalogues, {m_state.inGameName, m_state.createdRace}, m_state.currentResult);
    m_state.ownCarIndex = check.ownCarIndex;

    // A failed check, or a scan that is not ok, skips filling and reporting. The replay is then
    // kept as ".err" whether or not saveReplays is on.
    if (check.result != 0 || !m_state.scanOk) {
        m_view.makesound("fail");
        copyWithoutReplacing(replayPath, copyName + ".err");
    } else {
        ResultRecord& result = m_state.currentResult;
        const int own = m_state.ownCarIndex;
        m_state.racerCount = replay.noracers();
        // More than one racer plays "pass"; a lone racer plays "rdn".
        m_view.makesound(m_state.racerCount > 1 ? "pass" : "rdn");

        // Setup values are read only for a car found as the user's; & 0xFF keeps the low byte of
        // each downforce and tyre-pressure value.
        if (own >= 0) {
            result.integers[0] = replay.getrideheight(own);
            result.integers[1] = replay.getstiffness(own);
            result.integers[2] = replay.gettravel(own);
            result.integers[3] = replay.gettoein(own);
            result.integers[4] = replay.getbrakebal(own);
            result.integers[6] = replay.frontDownforce(own) & 0xFF;
            result.integers[7] = replay.rearDownforce(own) & 0xFF;
            result.integers[8] = replay.frontTyrePressure(own) & 0xFF;
            result.integers[9] = replay.rearTyrePressure(own) & 0xFF;
        }
        // resultcon turns the 1/64 s finish time into text, or into kDnf when it is outside its
        // range.
        result.time = resultcon(m_state.finishTime);
        const TrackName track = gettrack(replay);
        result.track = track.display;

        ResultReport report;
        report.loginName = m_state.loginName;
        report.finishTime = std::to_string(m_state.finishTime);
        report.track = track.number;
        const int code = replay.getcarcode(own);
        result.carCode = std::to_string(code);
        report.carCode = carCodeHex(code);
        result.carDescription = replay.getcardesc(own);
        result.mode = directionText(replay);
        loadparts(replay, own, catalogues, own, &result);
        loadgears(replay, own, own, &result);
        result.carType = replay.getcartype(own);
        report.modded = result.carType == "Mod" ? "1" : "0";
        report.raceHost = m_state.createdRace ? m_state.loginName : m_state.selectedRaceHost;
        // The lap count stored by the poll is sent reduced by one; for example, "5" goes out as
        // "4".
        report.laps = lapsField(result.laps);
        report.mode = modeDigits(replay);
        result.mode = report.mode;
        report.callerWord = m_state.loungeSettings.reportCallerName;

        // A race in which no car is the user's is not the user's result.
        // A report that cannot be built is left out; the race is still logged below.
        if (result.time != kDnf && m_state.scanOk && m_state.racerCount > 1 && own >= 0) {
            // refused receives the name of the field that stopped the report, and that name picks
            // the system line's wording.
            std::string refused;
            if (const std::optional<std::string> message = tryResultReportMessage(report, &refused))
                m_view.write(*message);
            else
                m_view.systemLine(reportRefusedLine(refused));
        }
    }

    // With scan-ok, the record is logged whether the check passed or failed; after a failed check
    // it holds only what the poll had already stored.
    if (m_state.scanOk)
        appendResult(platform::mapPath(m_state.installFolder + kResultsLogFile).string(), kResultsLogFile,
                     m_state.currentResult);

    // Clearing the finish time makes later ticks return at once until the poll takes a new one;
    // replayAge is kept.
    m_state.finishTime = 0;
    m_state.currentResult = ResultRecord{};
    m_state.racerCount = 0;
}

}  // namespace lounge
