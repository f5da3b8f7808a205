// A LoungeView that records what the session asks of the window: every message
// written to the connection, and every other call as one line of text.
#pragma once

#include "lounge/LoungeView.h"

#include <functional>
#include <string>
#include <vector>

namespace loungetest {

class RecordingLoungeView : public lounge::LoungeView {
public:
    bool connectionOpen() const override { return open; }
    // Only records the address and counts the call; it leaves open as it was, so a test that wants
    // writes kept must set open itself.
    void openConnection(const std::string& host, int port) override
    {
        note("open " + host + ":" + std::to_string(port));
        ++opens;
    }
    // Clears open, so any write after a close is dropped until a test sets open again.
    void closeConnection() override
    {
        note("close");
        open = false;
    }
    // Messages written while open is false are dropped, so written holds only what was sent over a
    // connection the test declared open.
    void write(const std::string& message) override
    {
        if (open)
            written.push_back(message);
    }
    bool loungeVisible() const override { return visible; }

    void clearChat() override { note("clearChat"); chat.clear(); }
    void systemLine(const std::string& text) override { chat.push_back(text); }
    // Only chat lines add to colours, so once a system line is in chat, the two vectors no longer
    // match index for index. A line with no colour is logged as "current".
    void chatLine(const std::string& text, std::optional<lounge::Rgb> colour) override
    {
        chat.push_back(text);
        colours.push_back(colour ? lounge::ColorToHex(*colour) : "current");
    }
    void enableLinks() override { note("links"); }
    void emptyChatInput() override { note("emptyInput"); }
    void focusChatInput() override { ++focusCount; }

    void clearUsers() override { users.clear(); }
    void addUser(const std::string& name) override { users.push_back(name); }
    void clearRaces() override { races.clear(); }
    void addRace(const lounge::RaceRow& row) override { races.push_back(row); }
    void setRaceDetailsLine(const std::string& text) override { detailsLine = text; }
    void showRaceDetailsLine() override { note("showDetails"); }
    void setTracksets(const std::vector<std::string>& items) override { tracksets = items; }
    void setServerClock(const std::string& text) override { serverClock = text; }
    void setLocalClock(const std::string& text) override { localClock = text; }
    void setLocalAddress(const std::string& text) override { localAddress = text; }
    void setConnected(bool on) override { connected = on; }

    // Logged as an event and also kept, so a test can check either the order of mode changes or
    // just the latest mode.
    void setButtonMode(const std::string& mode) override { note("mode " + mode); buttonMode = mode; }
    void setLoginEnabled(bool on) override { note(std::string("login ") + (on ? "on" : "off")); }
    void setCreateEnabled(bool on) override { note(std::string("create ") + (on ? "on" : "off")); }
    void setJoinEnabled(bool on) override { note(std::string("join ") + (on ? "on" : "off")); }

    // Records the text first and then runs duringBox, so the hook can act while the box is up and
    // can already see this text in boxes.
    void messageBox(const std::string& text) override
    {
        boxes.push_back(text);
        if (duringBox)
            duringBox();
    }
    // Every confirmation is answered yes, so code under test always takes the accepting branch.
    bool confirm(const std::string& text) override
    {
        boxes.push_back(text);
        return true;
    }
    void playSound(const std::string& name) override { note("sound " + name); }
    void showRaceDetails(const lounge::RaceDetailsSetup& setup) override
    {
        raceDetails.push_back(setup);
        if (onRaceDetails)
            onRaceDetails();
    }
    // Returns scanErrors as the error count. Only a zero count sets the flag, and only when a test
    // has supplied scanOk.
    int crcscan(const std::string& listName) override
    {
        note("scan " + listName);
        if (scanErrors == 0 && scanOk)
            *scanOk = true;
        return scanErrors;
    }
    void writeLastUsedServers() override { note("lastUsed"); }
    void enterRaceMode(lounge::RaceModeEntry entry, const std::string& payload) override
    {
        // The entry's integer value picks the word by position. For example, the second enumerator
        // with payload "x" is logged as "raceMode redirect x".
        static const char* names[] = {"host", "redirect", "suspend"};
        note(std::string("raceMode ") + names[static_cast<int>(entry)] + " " + payload);
    }
    void rosterText(const std::string& text) override { roster.push_back(text); }
    void undoHostsRedirect() override { note("undoRedirect"); }
    void resetRaceMonitor() override { note("resetMonitor"); }
    void idleCheck() override { note("idleCheck"); }
    // Like messageBox, this runs duringBox after logging, so a test can act while an info message
    // is showing.
    void infoMessage(const std::string& code) override
    {
        note("info " + code);
        if (duringBox)
            duringBox();
    }
    void reportException(const std::string& what) override { note("exception " + what); }

    void note(const std::string& line) { events.push_back(line); }
    // Looks for an exact, whole-line match against every logged event. It ignores order and how
    // many times the line was logged.
    bool has(const std::string& line) const
    {
        for (const std::string& event : events)
            if (event == line)
                return true;
        return false;
    }

    // All state is public so tests can preset answers (open, visible, scanErrors, scanOk, the
    // hooks) and read back what was recorded.
    bool open = false;
    bool visible = true;
    int opens = 0;
    int focusCount = 0;
    int scanErrors = 0;
    bool* scanOk = nullptr;  // set on a clean scan
    std::vector<std::string> written;
    std::vector<std::string> events;
    std::vector<std::string> chat;
    std::vector<std::string> colours;
    std::vector<std::string> users;
    std::vector<lounge::RaceRow> races;
    std::vector<std::string> tracksets;
    std::vector<std::string> boxes;
    std::vector<std::string> roster;
    std::vector<lounge::RaceDetailsSetup> raceDetails;
    std::string detailsLine, serverClock, localClock, localAddress, buttonMode;
    bool connected = false;
    // Runs inside a message box or info message, as a nested event loop would.
    std::function<void()> duringBox;
    std::function<void()> onRaceDetails;
};

}  // namespace loungetest
