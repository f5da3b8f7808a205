// What the race monitor (the poll and the post-race step) needs of the main window: the
// lounge connection, the sounds and system lines.
#pragma once

#include <string>

namespace lounge {

class RaceMonitorView {
public:
    virtual ~RaceMonitorView() = default;
    virtual void write(const std::string& message) = 0;  // on the lounge connection
    virtual void makesound(const std::string& name) = 0;
    virtual void systemLine(const std::string& text) = 0;  // a system line of the chat box
};

}  // namespace lounge
