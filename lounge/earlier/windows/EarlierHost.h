// What raceden2's dialogs (Race Details, Registration, Change Password, Options, Race
// Host) need of its main window, over what the shared windows (idle check, chat menu)
// need. The main window implements it; tests stand in for it.
#pragma once

#include "lounge/sharedwindows/LoungeHost.h"

#include <string>

namespace lounge {
struct MainState;
class LoungeSession;
}  // namespace lounge

namespace lounge::earlier {

class CaptureAdapterList;
class EarlierSettingsFile;

class EarlierHost : public LoungeHost {
public:
    // The shared main-window state (login name, race and path fields, server table,
    // chat colour, start folder).
    virtual MainState& state() = 0;
    // Settings lines 0..20, decoded.
    virtual EarlierSettingsFile& settings() = 0;
    // The lounge conversation: "Add Race" and the account requests go through it.
    virtual LoungeSession& session() = 0;
    // The server combo's text, which names the server slot of a connection.
    virtual std::string serverChoice() const = 0;
    // Registration empties the main window's password box.
    virtual void emptyPasswordBox() = 0;
    // After "Save Defaults" wrote the file and set chatColour: the chat input takes the
    // colour, and setgamepath runs with the current game selector.
    virtual void optionsSaved() = 0;
    // The race host window's activation starts the game: axstart with raceTrackset.
    virtual void startGame() = 0;
    // The capture adapters the Options window offers.
    virtual const CaptureAdapterList& captureAdapters() const = 0;
};

}  // namespace lounge::earlier
