// Race mode and the steps around it: the server messages that start a race ("~D~",
// "~K~", "~9~" "Suspend"), the manual start ("GO"), the hosts redirect and its
// restore, the game launch, the keep-alive while the lounge is hidden, and the
// game-data watchers that withdraw the scan-ok flag. The main window forwards its
// handlers here and shows what RaceModeView asks for.
#pragma once

#include "lounge/GameLauncher.h"
#include "lounge/KeepAlive.h"

#include <functional>
#include <string>
#include <string_view>

namespace lounge {

struct MainState;
class RaceWindow;

inline constexpr const char* kBadHostAddressLine = "Race host address refused (not an IPv4 address): ";
inline constexpr const char* kBadCarSetLine = "Car set refused: only letters, digits, \".\", \"_\" and \"-\" may be used";
inline constexpr const char* kRedirectFailedLine = "Unable to point raceden at the race host: ";
inline constexpr const char* kRestoreFailedLine = "Unable to restore the hosts file: ";
inline constexpr const char* kStartFailedLine = "Unable to start the game: ";
inline constexpr const char* kGameStillRunningLine =
    "The game started for the last race is still running: the race goes on in it";
inline constexpr const char* kFEDataArea = "FEData";
inline constexpr const char* kGameDataArea = "GameData";

// Where one lounge client's race mode differs from raceden's (the defaults).
struct RaceModeProfile {
    int backInLoungeMessages = 1;         // "~X~" sent when the race window closes
    bool redirectEntersRaceMode = true;   // "~K~": race mode; else the game starts with
                                          // the car set after the payload's last 0xAC
    std::function<std::string()> gameExe; // set: the launch starts this executable
};

// What race mode needs of the main window.
class RaceModeView {
public:
    virtual ~RaceModeView() = default;
    virtual void write(const std::string& message) = 0;  // on the lounge connection; nothing while closed
    virtual void systemLine(const std::string& text) = 0;
    virtual void messageBox(const std::string& text) = 0;
    virtual void hideLounge() = 0;
    virtual void showLounge() = 0;
    virtual void setCreateAndJoinEnabled(bool on) = 0;
};

class RaceMode {
public:
    RaceMode(MainState& state, RaceModeView& view, RaceWindow& raceWindow, GameLauncher launcher = GameLauncher(),
             RaceModeProfile profile = {});

    // "~D~": this client hosts the race.
    void hostRace() { racehostmode(); }
    // "~K~": redirect to the address before the payload's last 0xAC (the whole payload
    // when it has none), then race mode. An address that is not a dotted IPv4 address
    // changes nothing and enters no race mode. A hosts file that cannot be read or
    // written shows a system line with the reason and enters no race mode.
    void ipsetup(std::string_view payload);
    // "~9~" with "Suspend".
    void suspend() { racehostmode(); }

    // Hides the lounge while the race window runs, with the keep-alive; afterwards the
    // lounge comes back and the server hears "~X~".
    void racehostmode();
    bool racing() const { return m_racing; }

    // "GO" with the manual host box's text: redirect, "~9~", then the game. The lounge
    // stays visible; the server's answer decides whether race mode follows.
    void goClicked(std::string_view manualHost);

    // The game launch with its messages; the race window calls it as it opens.
    GameLauncher::Result axstart(std::string_view carSet);

    // Timer2Timer: the window calls this regularly while racing (the keep-alive
    // decides by the platform clock when "~O~" is due).
    void Timer2Timer() { m_keepAlive.poll(); }
    const KeepAlive& keepAlive() const { return m_keepAlive; }

    // A change under the watched game-data folders ("FEData" or "GameData").
    void gameDataChanged(std::string_view area);

    // "Logout", "Exit" and closing the window: the hosts file as before the first
    // redirect, when a backup exists. A restore that fails shows a system line with the
    // reason and never stops the caller (Exit always exits).
    void restoreHosts();

private:
    // The hosts redirect after the address check; false when the address was refused.
    bool redirectTo(std::string_view address);

    MainState& m_state;
    RaceModeView& m_view;
    RaceWindow& m_raceWindow;
    GameLauncher m_launcher;
    RaceModeProfile m_profile;
    KeepAlive m_keepAlive;
    bool m_racing = false;
};

}  // namespace lounge
