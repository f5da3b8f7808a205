// TForm10: the race host's invisible capture form. It owns the capture component and the
// capture parsers: StartCapture opens the adapter of the settings, and each captured
// frame (Snoop1Capture, on the GUI thread) goes through the parsers, whose reports go out
// on the lounge connection.
#pragma once

#include "lounge/earlier/CaptureParsers.h"
#include "platform/TSnoop.h"

#include <QObject>

#include <functional>
#include <string>
#include <string_view>

namespace lounge {
struct MainState;
}

namespace lounge::earlier {

struct CaptureRaceState;
class pit;

class TForm10 : public QObject {
    Q_OBJECT
public:
    using Write = std::function<void(const std::string& message)>;

    TForm10(MainState& main, CaptureRaceState& race, Write write, QObject* parent = nullptr);
    ~TForm10() override;

    CaptureParsers& parsers() { return m_parsers; }

    // A race begins: the roster of the race host window and the own address (the lounge
    // connection's local address text). The game and the report word come from the main
    // window's state.
    void begin(pit& roster, std::string_view ownAddress);
    // Opens the capture on the adapter that settings line 5 names, with the filter of the
    // game ("udp" for "AX", "tcp" for "TZ"). Returns "" when it runs (or already ran),
    // else one line that says why not.
    std::string StartCapture(std::string_view adapterLine);
    void CloseCapture();
    bool captureActive() const { return Snoop1.Active(); }

    platform::TSnoop Snoop1;

private:
    void Snoop1Capture(const platform::SnoopFrameHeader& header, std::span<const uint8_t> frame);

    MainState& m_main;
    CaptureParsers m_parsers;
};

}  // namespace lounge::earlier
