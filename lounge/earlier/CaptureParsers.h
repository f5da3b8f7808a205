// The race host's reading of the game's own traffic: each captured frame is classified by
// a few payload byte positions, and each class goes to its parser, which keeps the race
// status, ping, track and mode, the racers' cars and results (in the roster) and the
// local user's in-game chat commands, and sends them to the lounge server through the
// sink. Every parser reads only payloads long enough for all the bytes it looks at.
// Runs on the GUI thread; nothing here throws out of handleFrame.
#pragma once

#include "lounge/earlier/FrameParser.h"
#include "lounge/earlier/Pit.h"
#include "lounge/earlier/CaptureRaceState.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace lounge {
struct MainState;
}

namespace lounge::earlier {

enum class CaptureGame { None, Game1, Game2 };  // game selectors "TZ" and "AX"

CaptureGame captureGameOf(std::string_view selector);

class CaptureParsers {
public:
    using Send = std::function<void(const std::string& message)>;
    using Bytes = std::span<const uint8_t>;

    // The race status, login name and created race's car set are the main window's
    // (`MainState`); the rest of what the parsers keep between packets is `race`.
    CaptureParsers(MainState& main, CaptureRaceState& race, Send send);

    // At the race host's activation: the roster of this race, the game, the own address
    // (the lounge connection's local address, dotted IPv4 or IPv4-mapped; any other text
    // matches no packet) and the result-report caller word.
    void begin(pit& roster, CaptureGame game, std::string_view ownAddress, std::string reportWord);
    // The own address in capture form ("" when it was not dotted IPv4).
    const std::string& ownAddress() const { return m_ownText; }

    // One captured Ethernet frame.
    void handleFrame(Bytes frame) noexcept;
    // One IPv4 packet of it.
    void handlePacket(const IpPacket& packet);

    void phstatus(std::string_view status);
    void phtrack(Bytes b);
    void axping(Bytes b);
    void tzping(Bytes b);
    void axcarset(Bytes b, const Ipv4Address& source);
    void tzcarset(Bytes b, const Ipv4Address& source);
    void axresult(Bytes b, const Ipv4Address& source);
    void tzresult(Bytes b, const Ipv4Address& source);
    void tzresult2(Bytes b);
    void phtext(Bytes b);

private:
    void axdata(Bytes b, const Ipv4Address& source);
    void rebuildTrackPacketText(Bytes b);
    void send(const std::string& message);

    MainState& m_main;
    CaptureRaceState& m_state;
    Send m_send;
    pit* m_roster = nullptr;
    CaptureGame m_game = CaptureGame::None;
    bool m_hasOwn = false;
    Ipv4Address m_own{};
    std::string m_ownText;
    std::string m_reportWord;
};

// Packet text as it may enter a lounge message: "~", the field separator 0xAC and
// bytes below 0x20 removed.
std::string loungeSafeText(std::string_view text);

// A roster line from the lounge server ("~P~" + address + 0xAC + name): adds the racer
// with the address in capture form. A line whose address is not dotted IPv4, or whose
// name is empty, adds nothing.
void addRosterLine(pit& roster, std::string_view message);

}  // namespace lounge::earlier
