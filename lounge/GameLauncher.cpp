#include "lounge/GameLauncher.h"

#include "lounge/MainState.h"
#include "platform/WindowsPath.h"
#include "platform/qt/ChildCollector.h"

namespace lounge {

bool isSafeCarSet(std::string_view carSet)
{
    if (carSet.empty())
        return false;
    for (unsigned char c : carSet) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

std::vector<std::string> mixerArguments(std::string_view carSet)
{
    return {"load:" + std::string(carSet), std::string("cars:") + (carSet == kDefaultCarSet ? "original" : "ep"),
            "start"};
}

GameLauncher::GameLauncher(ProcessFinder finder, ChildHandover handover)
    : m_finder(std::move(finder)), m_handover(std::move(handover))
{
}

void GameLauncher::handToApplication(platform::ProcessId pid)
{
    if (platform::ChildCollector* collector = platform::ChildCollector::ofApplication())
        collector->collect(pid);
}

GameLauncher::Result GameLauncher::start(MainState& state, const std::string& program,
                                         const std::vector<std::string>& arguments) const
{
    // The game this lounge started is still running: the race goes on with it.
    if (state.gamePid > 0 && platform::isRunning(state.gamePid)) {
        state.raceStarted = true;
        return {Outcome::AlreadyRunning, {}};
    }
    state.raceStarted = true;
    std::string error;
    const std::optional<platform::ProcessId> pid =
        platform::startProgram(platform::mapPath(program), arguments,
                               platform::mapPath(state.gameFolder), &error);
    if (!pid)
        return {Outcome::StartFailed, error};
    state.gamePid = *pid;
    // The CD edition's own game process is looked for afresh among the processes
    // started from now on. Read while the game is certainly not collected yet: a game
    // that ended at once is collected as it is handed over below.
    state.cdGamePid = 0;
    state.gameStartTime = platform::processStartTime(*pid).value_or(0);
    // Waited for as it ends, on the application's event loop: an ended game must not stay
    // behind as an unreaped process until the next start. Its end stays known by its id,
    // so the checks above still tell the game this lounge started.
    if (m_handover)
        m_handover(*pid);
    return {Outcome::Started, {}};
}

GameLauncher::Result GameLauncher::axstart(MainState& state, std::string_view carSet) const
{
    if (state.gameSelector == "AX") {
        const bool ours = state.gamePid > 0 && platform::isRunning(state.gamePid);
        for (const platform::ProcessEntry& entry : m_finder(kGame2Exe)) {
            if (ours && entry.pid == state.gamePid)
                continue;
            state.createdRace = false;
            state.raceStatus.clear();
            return {Outcome::OtherCopyRunning, {}};
        }
        return start(state, state.gameFolder + kGame2Exe, {});
    }
    if (state.gameSelector == "TZ") {
        if (!state.mixerPresent)
            return start(state, state.gameFolder + kGame1Exe, {});
        if (!isSafeCarSet(carSet))
            return {Outcome::BadCarSet, {}};
        return start(state, state.gameFolder + kMixerExe, mixerArguments(carSet));
    }
    return {Outcome::NoGame, {}};
}

GameLauncher::Result GameLauncher::axstartExe(MainState& state, const std::string& gameExe,
                                              std::string_view carSet) const
{
    // The earlier build counts every start attempt, also one that starts nothing: a
    // suspended lounge then logs in again afterwards.
    state.raceStarted = true;
    if (!state.mixerPresent) {
        if (gameExe.empty())
            return {Outcome::NoGame, {}};
        return start(state, gameExe, {});
    }
    if (!isSafeCarSet(carSet))
        return {Outcome::BadCarSet, {}};
    std::string folder = state.gameFolder;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return start(state, folder + kMixerExe, mixerArguments(carSet));
}

}  // namespace lounge
