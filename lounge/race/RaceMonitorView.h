// What the race monitor (the poll and the post-race step) needs of the main window: the
// lounge connection and the sounds.
#pragma once

#include <string>

namespace lounge {

class RaceMonitorView {
public:
    virtual ~RaceMonitorView() = default;
    virtual void write(const std::string& message) = 0;  // on the lounge connection
    virtual void makesound(const std::string& name) = 0;
};

}  // namespace lounge
