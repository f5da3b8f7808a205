// What race mode needs of the race window ("Suspended For Racing"), which follows the
// race while the lounge is hidden. The window implements it; tests use a stand-in.
#pragma once

#include <string>

namespace lounge {

class RaceWindow {
public:
    virtual ~RaceWindow() = default;
    // Shows the window modally: it starts the game (RaceMode::axstart) and follows the
    // race; returns once it has closed.
    virtual void runModal() = 0;
    // A "~P~" read that arrived while the lounge was hidden (the roster line).
    virtual void joiner(const std::string& text) = 0;
    // The game could not be started for this race: the window stops polling.
    virtual void stopPolling() = 0;
};

}  // namespace lounge
