// The race host's capture handling fed with any frames: the classifier and every parser
// on hostile payloads, with roster lines among them. Nothing may read outside a frame,
// and every message sent is one lounge message: its marker and no other "~" or field
// separator.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "lounge/MainState.h"
#include "lounge/earlier/CaptureParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace lounge::earlier;
    fuzz::FuzzInput input(data, size);
    const uint8_t setup = input.byte();

    lounge::MainState state;
    CaptureRaceState race;
    state.raceStatus = "Opening";
    state.loginName = "Host";
    race.game1ResultFlag = (setup & 0x04) ? "1" : "0";
    pit roster;
    roster.setself("Host", "1.0.0.10");
    roster.addracer("Bob", "2.0.0.10");
    CaptureParsers parsers(state, race, [](const std::string& message) {
        if (message.size() < 3 || message[0] != '~' || message[2] != '~' ||
            message.find('~', 3) != std::string::npos || message.find('\xAC') != std::string::npos)
            std::abort();
    });
    parsers.begin(roster, (setup & 1) ? CaptureGame::Game1 : CaptureGame::Game2, "10.0.0.1", "Quiver");

    // Records: a kind byte, a 16-bit length, then that many bytes (a frame, or a roster
    // line when the kind's low bit is set).
    while (!input.empty()) {
        const uint8_t kind = input.byte();
        const std::size_t length = static_cast<std::size_t>(input.byte()) << 8 | input.byte();
        const std::string_view piece = input.take(length);
        if (kind & 1) {
            addRosterLine(roster, std::string("~P~") + std::string(piece));
            continue;
        }
        // A copy of exactly the piece, so that a read past it is seen.
        const std::basic_string<uint8_t> frame(piece.begin(), piece.end());
        parsers.handleFrame({frame.data(), frame.size()});
    }
    return 0;
}
