// What the lounge session needs of the main window and its lounge connection. The
// window implements it over its controls and socket; tests implement it with a
// recorder. The session decides, the view only shows and carries.
#pragma once

#include "lounge/RaceList.h"
#include "lounge/TextCodecs.h"

#include <optional>
#include <string>
#include <vector>

namespace lounge {

// How race mode was entered from the lounge.
enum class RaceModeEntry {
    Host,      // "~D~": this client hosts the race
    Redirect,  // "~K~": the host name goes to the address in the payload first
    Suspend,   // "~9~Suspend"
};

// What the Race Details window starts with.
struct RaceDetailsSetup {
    std::string host;
    std::string description;
    std::string raceType;
    std::vector<std::string> raceTypes;
    std::vector<std::string> tracksets;  // the latest "~C~" items
    bool tracksetEnabled = false;        // the car-set mixer is present
};

class LoungeView {
public:
    virtual ~LoungeView() = default;

    // The connection. write() hands one whole message to the open connection and
    // sends nothing while none is open; closeConnection() does not report back as a
    // disconnect.
    virtual bool connectionOpen() const = 0;
    virtual void openConnection(const std::string& host, int port) = 0;  // throws when it cannot start
    virtual void closeConnection() = 0;
    virtual void write(const std::string& message) = 0;

    // Whether the lounge window is shown (hidden in race mode).
    virtual bool loungeVisible() const = 0;

    // Chat box and input.
    virtual void clearChat() = 0;
    virtual void systemLine(const std::string& text) = 0;  // black
    virtual void chatLine(const std::string& text, std::optional<Rgb> colour) = 0;  // no colour: current one
    virtual void enableLinks() = 0;
    virtual void emptyChatInput() = 0;
    virtual void focusChatInput() = 0;

    // Lists and boxes.
    virtual void clearUsers() = 0;
    virtual void addUser(const std::string& name) = 0;
    virtual void clearRaces() = 0;
    virtual void addRace(const RaceRow& row) = 0;
    virtual void setRaceDetailsLine(const std::string& text) = 0;  // Edit6
    virtual void showRaceDetailsLine() = 0;
    virtual void setTracksets(const std::vector<std::string>& items) = 0;
    virtual void setServerClock(const std::string& text) = 0;  // Edit8
    virtual void setLocalClock(const std::string& text) = 0;   // Edit9
    virtual void setLocalAddress(const std::string& text) = 0; // Edit4
    virtual void setConnected(bool connected) = 0;             // "Connected" tick; server choice off while ticked

    // Buttons.
    virtual void setButtonMode(const std::string& mode) = 0;  // "login" or "logout"
    virtual void setLoginEnabled(bool on) = 0;
    virtual void setCreateEnabled(bool on) = 0;
    virtual void setJoinEnabled(bool on) = 0;

    // Boxes and sounds.
    virtual void messageBox(const std::string& text) = 0;
    // The confirmation box with OK; only OK goes ahead.
    virtual bool confirm(const std::string& text) = 0;
    virtual void playSound(const std::string& name) = 0;

    // Race Details, shown modally; returns when it has closed ("Add Race" reaches the
    // session through LoungeSession::addRace while it is open).
    virtual void showRaceDetails(const RaceDetailsSetup& setup) = 0;

    // The game-file scan of a CRC list: sends its detail lines through crcmess, sets the
    // scan-ok flag when clean, returns the error count.
    virtual int crcscan(const std::string& listName) = 0;
    // Writes the server table to the last-used server file and refreshes the combos.
    virtual void writeLastUsedServers() = 0;

    // Race mode and the parts around it.
    virtual void enterRaceMode(RaceModeEntry entry, const std::string& payload) = 0;
    virtual void rosterText(const std::string& text) = 0;  // a "~P~" read while hidden
    virtual void undoHostsRedirect() = 0;
    virtual void resetRaceMonitor() = 0;  // race monitor fields at login
    virtual void idleCheck() = 0;         // "~H~"
    virtual void infoMessage(const std::string& code) = 0;  // "~I~"

    // An error inside the handling of one received message; the others go on.
    virtual void reportException(const std::string& what) = 0;
};

}  // namespace lounge
