// The lounge conversation fed by a logged-in connection: server bytes in reads of any
// split with quiet spells between some, then the connection's end, dispatched as the
// main window dispatches them, with raceden's or raceden2's profile and the lounge shown
// or hidden (race mode, where only roster lines go on). Whatever the server sends, the
// session ends logged out with the connection closed, nothing it writes carries a marker
// inside a field, and raceden2's roster lines go on one message at a time.
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "lounge/LoungeSession.h"
#include "lounge/earlier/EarlierProfile.h"
#include "lounge/tests/RecordingLoungeView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const uint8_t mode = input.byte();
    const std::size_t splits = input.byte() % 16;
    std::vector<uint8_t> lengths;
    for (std::size_t i = 0; i < splits; ++i)
        lengths.push_back(input.byte());
    const std::string_view text = input.rest();

    lounge::MainState state;
    state.servers.addserver("AX - One", "127.0.0.1", 4000);
    state.gameSelector = "AX";
    loungetest::RecordingLoungeView view;
    view.scanOk = &state.scanOk;
    lounge::LoungeSession session(state, view,
                                  (mode & 1) ? lounge::earlier::sessionProfile() : lounge::SessionProfile{});
    session.loginClicked("AX - One", "ann");
    view.open = true;
    session.connected("10.0.0.5", "ann", "pw");
    view.visible = (mode & 2) == 0;

    std::size_t at = 0;
    for (uint8_t length : lengths) {
        if (length == 0) {
            session.quiet();
            continue;
        }
        const std::string_view read = text.substr(at, length);
        at += read.size();
        session.received(read);
    }
    session.received(text.substr(at));
    session.quiet();
    view.open = false;
    session.disconnected();
    if (state.loggedIn)
        std::abort();
    for (const std::string& line : view.roster)  // one roster message at a time
        if ((mode & 1) && (line.compare(0, 3, "~P~") != 0 || line.find('~', 3) != std::string::npos))
            std::abort();
    for (const std::string& message : view.written) {
        // Each write is one message: a marker, then fields without another "~".
        if (message.size() < 3 || message[0] != '~' || message[2] != '~' ||
            message.find('~', 3) != std::string::npos)
            std::abort();
    }
    return 0;
}
