// The demo lounge over a LoungePeer: a few scripted users who chat, answer whispers and
// host races, and, in race mode, a race desk that follows the races the clients host.
// lounge-demo-server serves it to a person; tests of the lounge clients stand it up on
// a port of their own.
//
// In race mode the host of a created race gets the roster lines of the scripted racers
// when its race window opens ("~A~Opening"): Marta on 127.0.0.2 and Jonas on 127.0.0.3,
// the addresses of the demo's recorded race. The race list follows what the hosts
// report (status, back in the lounge, gone). Every race report is printed with its
// coded fields decoded, and its results are told in the chat in words. A racer's lounge
// reads nothing but roster lines while it is hidden for racing, so the racer hears its
// own results in words once it is back in the lounge ("~X~"), in the words of its
// client: the version text of its login tells raceden ("v3.16", with its "AX History"
// window) from others. A report it cannot read is logged ("cannot read ...") and
// dropped; the demo goes on serving.
#pragma once

#include "tests/peers/demo/DemoLog.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace peers {

class LoungePeer;

struct LoungeDemoOptions {
    bool scriptedUsers = true;  // --demo: the scripted users, their races and the race desk
    bool raceMode = false;      // --race-mode: Create and Join lead to race mode
    // Where the race reports are printed (the program's standard output).
    std::function<void(const std::string& line)> print;
    // Where what it cannot read is logged (empty: standard error).
    DemoComplaint complain;
};

// The demo's answers to its clients, free of sockets: each message in, the lines to send
// out. The peer's observer sends them after the demo's lock is released.
class LoungeDemo {
public:
    struct Send {
        std::string to;  // a login name; empty: every client
        std::string bytes;
        bool operator==(const Send&) const = default;
    };

    explicit LoungeDemo(LoungeDemoOptions options);
    // Never throws: a message it cannot read is logged and answered with nothing.
    std::vector<Send> answer(const std::string& code, const std::string& payload, const std::string& sender);

private:
    std::vector<Send> answerReport(const std::string& code, const std::string& payload, const std::string& sender);

    const LoungeDemoOptions m_options;
    std::mutex m_lock;
    std::map<std::string, std::string> m_versions;            // the version text of each login
    std::map<std::string, std::vector<std::string>> m_results;  // results in words, told when back
};

// Sets the peer's script (its race list anew) and the scripted users' answers.
void setUpLoungeDemo(LoungePeer& peer, const LoungeDemoOptions& options);

// One beat of the demo, every 20 seconds: the server clock to everyone and, every third
// beat, a scripted user's idle line.
void loungeDemoBeat(LoungePeer& peer, unsigned beat, bool scriptedUsers);

// A finish time in 1/64 s as the lounge writes it ("1:18.12").
std::string finishTimeText(long units);

}  // namespace peers
