// raceden2's main window as the lounge session sees it: the session's requests applied
// to TForm1's controls, its lounge connection and its dialogs.
#pragma once

#include "lounge/LoungeView.h"

namespace lounge::earlier {

class TForm1;

class EarlierView : public LoungeView {
public:
    explicit EarlierView(TForm1& form) : m_form(form) {}

    bool connectionOpen() const override;
    void openConnection(const std::string& host, int port) override;
    void closeConnection() override;
    void write(const std::string& message) override;
    bool loungeVisible() const override;

    void clearChat() override;
    void systemLine(const std::string& text) override;
    void chatLine(const std::string& text, std::optional<Rgb> colour) override;
    void enableLinks() override;
    void emptyChatInput() override;
    void focusChatInput() override;

    void clearUsers() override;
    void addUser(const std::string& name) override;
    void clearRaces() override;
    void addRace(const RaceRow& row) override;
    void setRaceDetailsLine(const std::string& text) override;
    void showRaceDetailsLine() override;
    void setTracksets(const std::vector<std::string>& items) override;
    void setServerClock(const std::string& text) override;
    void setLocalClock(const std::string& text) override;
    void setLocalAddress(const std::string& text) override;
    void setConnected(bool connected) override;

    void setButtonMode(const std::string& mode) override;
    void setLoginEnabled(bool on) override;
    void setCreateEnabled(bool on) override;
    void setJoinEnabled(bool on) override;

    void messageBox(const std::string& text) override;
    bool confirm(const std::string& text) override;
    // Whispers play startFolder + "\rdn.wav" (there is no sound setting).
    void playSound(const std::string& name) override;
    void showRaceDetails(const RaceDetailsSetup& setup) override;

    int crcscan(const std::string& listName) override;
    // This build keeps no last-used server file; the login never asks for it.
    void writeLastUsedServers() override {}

    void enterRaceMode(RaceModeEntry entry, const std::string& payload) override;
    void rosterText(const std::string& text) override;
    void undoHostsRedirect() override;
    // The capture race state starts afresh with every login.
    void resetRaceMonitor() override;
    void idleCheck() override;
    void infoMessage(const std::string& code) override;
    void reportException(const std::string& what) override;

private:
    TForm1& m_form;
};

}  // namespace lounge::earlier
