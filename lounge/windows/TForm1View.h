// The main window as the lounge session sees it: the session's requests applied to
// TForm1's controls, its lounge connection ClientSocket1 and the other windows.
#pragma once

#include "lounge/LoungeView.h"

namespace lounge {

// Declared here only; the full type is needed in the implementation alone.
class TForm1;

// Adapter from the LoungeView interface to the main window; it owns no widgets and keeps no state
// of its own.
class TForm1View : public LoungeView {
public:
    // Keeps a reference, so the form must outlive this view.
    explicit TForm1View(TForm1& form) : m_form(form) {}

    // Connection state and traffic, all routed through the form.
    bool connectionOpen() const override;
    void openConnection(const std::string& host, int port) override;
    void closeConnection() override;
    void write(const std::string& message) override;
    bool loungeVisible() const override;

    // The chat box and the chat input line.
    void clearChat() override;
    void systemLine(const std::string& text) override;
    void chatLine(const std::string& text, std::optional<Rgb> colour) override;
    void enableLinks() override;
    void emptyChatInput() override;
    void focusChatInput() override;

    // The user list, the race list and the status boxes of the main window.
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

    // The main window's buttons.
    void setButtonMode(const std::string& mode) override;
    void setLoginEnabled(bool on) override;
    void setCreateEnabled(bool on) override;
    void setJoinEnabled(bool on) override;

    // Message boxes, sounds and the Race Details window, each opened over or by the form.
    void messageBox(const std::string& text) override;
    bool confirm(const std::string& text) override;
    void playSound(const std::string& name) override;
    void showRaceDetails(const RaceDetailsSetup& setup) override;

    // File work: the crc scan result and the last-used server file.
    int crcscan(const std::string& listName) override;
    void writeLastUsedServers() override;

    // Race mode and the remaining requests, handed to the form's own routines.
    void enterRaceMode(RaceModeEntry entry, const std::string& payload) override;
    void rosterText(const std::string& text) override;
    void undoHostsRedirect() override;
    void resetRaceMonitor() override;
    void idleCheck() override;
    void infoMessage(const std::string& code) override;
    void reportException(const std::string& what) override;

private:
    // Not owned by the view.
    TForm1& m_form;
};

}  // namespace lounge
