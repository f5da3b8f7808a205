#include "lounge/RaceMode.h"

#include "lounge/HostsFile.h"
#include "lounge/MainState.h"
#include "lounge/ProtocolCodes.h"
#include "lounge/RaceWindow.h"

#include <stdexcept>

namespace lounge {

RaceMode::RaceMode(MainState& state, RaceModeView& view, RaceWindow& raceWindow, GameLauncher launcher,
                   RaceModeProfile profile)
    : m_state(state),
      m_view(view),
      m_raceWindow(raceWindow),
      m_launcher(std::move(launcher)),
      m_profile(std::move(profile)),
      m_keepAlive([this] { m_view.write(std::string(protocol::out::kKeepAlive) + m_state.loginName); })
{
}

bool RaceMode::redirectTo(std::string_view address)
{
    // The address goes into a system file: anything but a plain address could add
    // entries of its own (a line break starts a new one).
    if (!isDottedIPv4(address)) {
        m_view.systemLine(kBadHostAddressLine + std::string(address));
        return false;
    }
    try {
        HostsFile(m_state.hostsPath).redirect(address);
    } catch (const std::runtime_error& error) {
        m_view.systemLine(kRedirectFailedLine + std::string(error.what()));
        return false;
    }
    return true;
}

void RaceMode::ipsetup(std::string_view payload)
{
    const std::size_t last = payload.rfind(protocol::kFieldSeparator);
    const std::string_view address = last == std::string_view::npos ? payload : payload.substr(0, last);
    if (!redirectTo(address))
        return;
    if (m_profile.redirectEntersRaceMode) {
        racehostmode();
        return;
    }
    // The joining side of the earlier build: the game starts from the lounge, which
    // stays visible.
    axstart(last == std::string_view::npos ? std::string_view() : payload.substr(last + 1));
}

void RaceMode::racehostmode()
{
    if (m_racing)
        return;  // one race window at a time
    m_keepAlive.start();
    m_view.hideLounge();
    m_racing = true;
    // The lounge comes back however the race window ends, so that a failure inside it
    // cannot leave the program hidden.
    struct Return {
        RaceMode& mode;
        ~Return()
        {
            mode.m_racing = false;
            mode.m_view.showLounge();
            mode.m_keepAlive.stop();
            mode.m_view.write(std::string(protocol::out::kBackInLounge));
            mode.m_state.raceStarted = false;
            for (int extra = 1; extra < mode.m_profile.backInLoungeMessages; ++extra)
                mode.m_view.write(std::string(protocol::out::kBackInLounge));
        }
    } back{*this};
    m_raceWindow.runModal();
}

void RaceMode::goClicked(std::string_view manualHost)
{
    if (manualHost.empty())
        return;
    if (!redirectTo(manualHost))
        return;
    m_view.write(std::string(protocol::out::kGo));
    axstart(kDefaultCarSet);
}

GameLauncher::Result RaceMode::axstart(std::string_view carSet)
{
    const GameLauncher::Result result =
        m_profile.gameExe ? m_launcher.axstartExe(m_state, m_profile.gameExe(), carSet) : m_launcher.axstart(m_state, carSet);
    switch (result.outcome) {
    case GameLauncher::Outcome::OtherCopyRunning:
        m_view.messageBox(kOtherCopyMessage);
        m_raceWindow.stopPolling();
        break;
    case GameLauncher::Outcome::BadCarSet:
        m_view.systemLine(kBadCarSetLine);
        break;
    case GameLauncher::Outcome::StartFailed:
        m_view.systemLine(kStartFailedLine + result.error);
        break;
    case GameLauncher::Outcome::AlreadyRunning:
        // Nothing new starts: the player finds the race in the game that is still open.
        m_view.systemLine(kGameStillRunningLine);
        break;
    case GameLauncher::Outcome::Started:
    case GameLauncher::Outcome::NoGame:
        break;
    }
    return result;
}

void RaceMode::gameDataChanged(std::string_view area)
{
    m_state.changedArea = std::string(area);
    m_state.scanOk = false;
    m_view.setCreateAndJoinEnabled(false);
}

void RaceMode::restoreHosts()
{
    try {
        HostsFile(m_state.hostsPath).restore();
    } catch (const std::runtime_error& error) {
        m_view.systemLine(kRestoreFailedLine + std::string(error.what()));
    }
}

}  // namespace lounge
