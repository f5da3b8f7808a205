// The demo lounge over a LoungePeer: a few scripted users who chat, answer whispers and
// host races, and, in race mode, a race desk that follows the races the clients host.
// lounge-demo-server serves it to a person; tests of the lounge clients stand it up on
// a port of their own.
//
// In race mode the host of a created race gets the roster lines of the scripted racers
// when its race window opens ("~A~Opening"): Marta on 127.0.0.2 and Jonas on 127.0.0.3,
// the addresses of the demo's recorded race. The race list follows what the hosts
// report (status, back in the lounge, gone). Every race report is printed with its
// coded fields decoded; results are told in the chat in words, and a racer back in the
// lounge hears that its result arrived, in the words of its client: the version text
// of its login tells raceden ("v3.16", with its "AX History" window) from others.
#pragma once

#include <functional>
#include <string>

namespace peers {

class LoungePeer;

struct LoungeDemoOptions {
    bool scriptedUsers = true;  // --demo: the scripted users, their races and the race desk
    bool raceMode = false;      // --race-mode: Create and Join lead to race mode
    // Where the race reports are printed (the program's standard output).
    std::function<void(const std::string& line)> print;
};

// Sets the peer's script (its race list anew) and the scripted users' answers.
void setUpLoungeDemo(LoungePeer& peer, const LoungeDemoOptions& options);

// One beat of the demo, every 20 seconds: the server clock to everyone and, every third
// beat, a scripted user's idle line.
void loungeDemoBeat(LoungePeer& peer, unsigned beat, bool scriptedUsers);

// A finish time in 1/64 s as the lounge writes it ("1:18.12").
std::string finishTimeText(long units);

}  // namespace peers
