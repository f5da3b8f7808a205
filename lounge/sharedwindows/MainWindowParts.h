// Pieces both lounge clients' main windows are built from: the race list control, the
// button modes applied to named controls, the chat input's keys, link clicks in the
// chat box, the selected user and race row, the statistics button, and the start-up
// steps that report their failures and go on.
#pragma once

#include "lounge/MainState.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPoint;
class QTextEdit;
class QTreeWidget;
class QWidget;

namespace lounge {

class LoungeSession;
struct RaceRow;

// The race list: the seven columns "Pit", "Host", "Description", "Status", "Track",
// "Start", "Ping", the description taking the room (never less than its heading).
QTreeWidget* makeRaceList(QWidget* parent);
// One race row appended with its columns.
void addRaceRow(QTreeWidget& list, const RaceRow& row);

// The controls of `form` named in the mode are switched; the manual host box is emptied
// when the mode says so.
void applyButtonMode(QWidget& form, const ButtonMode& mode, QLineEdit& manualHost);

// A key typed into the chat input: Enter sends the line through the session; other
// keys pass the session's filter. True when the key is consumed.
bool chatInputKey(LoungeSession& session, QLineEdit& input, QKeyEvent& key);
// The chat box's link at a point of its viewport, opened when it is a web page or mail
// address; true then.
bool openChatLinkAt(const QTextEdit& box, const QPoint& viewportPoint);

std::optional<int> selectedRow(const QTreeWidget& list);
std::optional<std::string> selectedUser(const QListWidget& list);

// Opens a web address in the default browser; without a browser to take it, a system line
// says so (never with a password the address may carry).
void openWebPage(const std::string& address, const std::function<void(const std::string&)>& systemLine);

// "Statistics": "Please Select a Server" without a game, else that game's page.
void openStatistics(QWidget* parent, const MainState& state,
                    const std::function<void(const std::string&)>& systemLine);

// Runs `startUp` once, when `window` is first activated or, without a window manager
// that activates it, right after it is first shown.
void onFirstActivation(QWidget& window, std::function<void()> startUp);

// One step of a start-up sequence: a failure is counted and reported with its name, and
// the next step still runs.
template <typename Step>
void runStartupStep(MainState& state, const std::function<void(const std::string&)>& report, const char* name,
                    Step&& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        ++state.exceptionCount;
        report(startupFailedLine(name, error.what()));
    } catch (...) {
        ++state.exceptionCount;
        report(startupFailedLine(name, {}));
    }
}

}  // namespace lounge
