// The race window's poll timer as the poll drives it: started, stopped and given a new
// interval. The window runs it on a Qt timer; tests record what the poll asked for and
// call the tick themselves.
#pragma once

namespace lounge {

class PollTimer {
public:
    virtual ~PollTimer() = default;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual void setInterval(int intervalMs) = 0;
};

}  // namespace lounge
