/*
 * Decodes captured race-network frames from either game into lounge messages and roster updates.
 * handleFrame parses a frame into an IP packet, and handlePacket picks a parser by game and by the
 * payload's kind bytes. The parsers update the roster given to begin, the race state shared across
 * frames (last reports, ping sums, the game-1 result flag and track text) and the main state's
 * race status. Messages leave through the Send callback; most are sent only when their value
 * differs from the last one sent. begin must run first: until it sets a roster, every packet is
 * ignored.
 */
#include "lounge/earlier/CaptureParsers.h"

#include "lounge/MainState.h"
#include "lounge/ProtocolCodes.h"
#include "lounge/TextCodecs.h"
#include "lounge/race/PostRace.h"
#include "lounge/race/RacePoller.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <utility>

namespace lounge::earlier {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Payload lengths the parsers need: one more than the highest byte each reads.
constexpr std::size_t kShortPayload = 10;
constexpr std::size_t kGame1Classified = 41;
constexpr std::size_t kAxTrack = 70;
constexpr std::size_t kTzTrack = 6;
constexpr std::size_t kAxPing = 15;
constexpr std::size_t kTzPing = 14;
constexpr std::size_t kAxModForm = 16;
constexpr std::size_t kAxCarForm = 20;
constexpr std::size_t kTzCarset = 26;
constexpr std::size_t kAxResult = 15;
constexpr std::size_t kTzResult = 153;
constexpr std::size_t kTzResult2 = 8;
constexpr std::size_t kAxTextStart = 15;
constexpr std::size_t kTzTextStart = 21;
constexpr int kRecordEntries = 8;

// Byte offsets copied, as hex pairs, into the game-1 track text; tzresult2 later puts that text at
// the front of a record's settings field.
constexpr std::array<std::size_t, 10> kTrackPacketBytes = {3, 4, 5, 6, 7, 18, 22, 26, 30, 34};
// Byte offsets of a game-1 result packet copied into a racer's result text, 23 pairs of "XX ".
constexpr std::array<std::size_t, 23> kResultBytes = {3,  24, 25, 32, 33, 36, 37, 40,  41,  44,  45, 48,
                                                      49, 52, 53, 56, 57, 60, 61, 133, 134, 140, 152};

// The two hex digits of a byte ("04", "B7").
std::string hexPair(uint8_t byte)
{
    // For 0xB7 the high nibble gives 'B' and the low nibble '7'.
    return {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
}

// The capture hex text of a byte: right-aligned hex digits and one blank (" 4 ", "2F ").
std::string captureHex(uint8_t byte)
{
    // 0x04 gives " 4 " and 0x2F gives "2F ", so every byte takes three characters.
    return {byte < 0x10 ? ' ' : kHexDigits[byte >> 4], kHexDigits[byte & 0x0F], ' '};
}

// The capture hex text with its blanks removed ("4", "2F").
std::string bareHex(uint8_t byte)
{
    std::string text = captureHex(byte);
    return spacestrip(text);
}

// Looks up the bare hex of a game-2 track byte; an unknown byte gives nullptr, and the caller then
// keeps the hex text.
const char* trackNumber(std::string_view trackByte)
{
    static constexpr std::pair<std::string_view, const char*> kTracks[] = {
        {"2F", "0"},  {"2D", "1"},  {"30", "2"},  {"31", "3"}, {"33", "4"},
        {"32", "5"},  {"2C", "6"},  {"35", "7"},  {"34", "8"}, {"38", "9"},
        {"39", "10"}, {"3A", "11"}, {"3B", "12"}, {"2E", "13"},
    };
    for (const auto& [byte, number] : kTracks) {
        if (byte == trackByte)
            return number;
    }
    return nullptr;
}

bool oneOf(std::string_view value, std::initializer_list<std::string_view> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

CaptureGame captureGameOf(std::string_view selector)
{
    // Any other selector gives None: handlePacket then still acts on the short lobby packet but
    // drops all longer payloads.
    if (selector == "AX")
        return CaptureGame::Game2;
    if (selector == "TZ")
        return CaptureGame::Game1;
    return CaptureGame::None;
}

std::string loungeSafeText(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Drops control bytes below 0x20 and the protocol's marker and field separator, so a
        // captured text cannot break a lounge message; bytes 0x80 and up are kept.
        if (byte >= 0x20 && c != protocol::kMarkerChar && c != protocol::kFieldSeparator)
            safe.push_back(c);
    }
    return safe;
}

void addRosterLine(pit& roster, std::string_view message)
{
    // Only roster lines count; the address must parse as dotted IPv4 and the name must not be
    // empty, and the address is stored in reversed form.
    if (message.substr(0, protocol::kMarkerLength) != protocol::in::kRosterLine)
        return;
    const std::optional<RosterLine> line = joiner(message.substr(protocol::kMarkerLength));
    if (!line)
        return;
    const std::optional<Ipv4Address> address = parseDottedIpv4(line->address);
    if (!address || line->name.empty())
        return;
    roster.addracer(line->name, reversedDotted(*address));
}

CaptureParsers::CaptureParsers(MainState& main, CaptureRaceState& race, Send send)
    : m_main(main), m_state(race), m_send(std::move(send))
{
}

void CaptureParsers::begin(pit& roster, CaptureGame game, std::string_view ownAddress, std::string reportWord)
{
    m_roster = &roster;
    m_game = game;
    const std::optional<Ipv4Address> own = parseDottedIpv4(ownAddress);
    // Without a parsable own address, m_hasOwn is false and every own-source test below fails.
    m_hasOwn = own.has_value();
    m_own = own.value_or(Ipv4Address{});
    m_ownText = own ? reversedDotted(*own) : std::string();
    m_reportWord = std::move(reportWord);
}

void CaptureParsers::send(const std::string& message)
{
    if (m_send)
        m_send(message);
}

void CaptureParsers::handleFrame(Bytes frame) noexcept
{
    // handleFrame is noexcept, so any exception from parsing or sending is caught here; one
    // escaping would end the program.
    try {
        if (const std::optional<IpPacket> packet = parseFrame(frame))
            handlePacket(*packet);
    } catch (const std::exception&) {
        // A frame that cannot be reported (no memory for a text) is dropped like any
        // other packet that fails a test.
    }
}

void CaptureParsers::handlePacket(const IpPacket& packet)
{
    if (!m_roster)
        return;
    // The first packet seen while the race is "Opening" moves it to "Lobby".
    if (m_main.raceStatus == "Opening")
        phstatus("Lobby");

    Bytes b = packet.payload;
    if (b.size() < kShortPayload) {
        if (b.size() >= 5 && b[0] == 0x00 && b[1] == 0x04 && (b[4] == 0x20 || b[4] == 0x21))
            phstatus("Lobby");
        return;
    }
    if (m_game == CaptureGame::Game2) {
        // Game 2 takes only payloads starting with 0x3D; byte 7 then picks the parser.
        if (b[0] == 0x3D)
            axdata(b, packet.source);
        return;
    }
    // Game 1 sorts payloads of at least 41 bytes by byte 1; tzresult needs more than that and
    // checks for it itself.
    if (m_game != CaptureGame::Game1 || b.size() < kGame1Classified)
        return;
    switch (b[1]) {
    case 0x3C:
        // Every 0x3C packet feeds the ping and car parsers; the status becomes "Racing" only when
        // byte 6 is 0 and byte 10 is 1.
        if (b[6] == 0x00 && b[10] == 0x01)
            phstatus("Racing");
        tzping(b);
        tzcarset(b, packet.source);
        break;
    case 0x28:
        phtrack(b);
        // After a result packet sets the flag, the next 0x28 packet builds the record from the
        // track text saved earlier instead of replacing that text.
        if (m_state.game1ResultFlag == "1") {
            m_state.game1ResultFlag = "0";
            tzresult2(b);
        } else {
            rebuildTrackPacketText(b);
        }
        break;
    case 0x8C:
        phtext(b);
        break;
    case 0xB2:
        tzresult(b, packet.source);
        break;
    default:
        break;
    }
}

void CaptureParsers::axdata(Bytes b, const Ipv4Address& source)
{
    // The kinds are tested one by one. 0xBB both returns the status to "Lobby" and, when it comes
    // from the own address, carries pit text.
    const uint8_t kind = b[7];
    if (kind == 0xB7)
        axresult(b, source);
    if (kind == 0xBE)
        phstatus("Racing");
    if (kind == 0xC3)
        axping(b);
    if (kind == 0xB4)
        phtrack(b);
    if (kind == 0xBB)
        phstatus("Lobby");
    if (kind == 0xBC)
        axcarset(b, source);
    if (kind == 0xBB && m_hasOwn && source == m_own)
        phtext(b);
}

void CaptureParsers::rebuildTrackPacketText(Bytes b)
{
    std::string text;
    for (std::size_t at : kTrackPacketBytes)
        text += hexPair(b[at]) + ' ';
    m_state.trackPacketText = std::move(text);
}

void CaptureParsers::phstatus(std::string_view status)
{
    // A repeated status sends nothing; a new one is sent first and then recorded.
    if (status == m_main.raceStatus)
        return;
    send(std::string(protocol::out::kRaceStatus) + std::string(status));
    m_main.raceStatus = status;
}

void CaptureParsers::phtrack(Bytes b)
{
    std::string mode;
    std::string track;
    if (m_game == CaptureGame::Game2) {
        if (b.size() < kAxTrack)
            return;
        // Mode bytes 0x9A to 0x9D become "1" to "4" (0x9C gives '1' + 2 = "3"); any other byte
        // leaves the mode empty.
        if (b[67] >= 0x9A && b[67] <= 0x9D)
            mode = std::string(1, static_cast<char>('1' + (b[67] - 0x9A)));
        track = captureHex(b[69]);
        // Byte 65's bare hex is kept as the roster's extra, which axresult later reports as the
        // laps.
        m_roster->setextra(bareHex(b[65]));
    } else if (m_game == CaptureGame::Game1) {
        if (b.size() < kTzTrack)
            return;
        const uint8_t low = b[3] & 0x0F;
        // Bit pattern of the low nibble and whether byte 3 is below 0x10 pick the mode. Byte 3 =
        // 0x12 has low nibble 2, which is in the set, and is not below 0x10, so the mode is "4".
        const bool odd = low == 0x2 || low == 0x3 || low == 0x7 || low == 0xA || low == 0xB || low == 0xE;
        if (b[3] < 0x10)
            mode = odd ? "3" : "1";
        else
            mode = odd ? "4" : "2";
        track = captureHex(b[5]);
    } else {
        return;
    }
    // The key joins track and mode, so a change in either sends one detail message. Track "2F "
    // with mode "1" gives the key "2F 1" and the message text "12F ".
    const std::string key = track + mode;
    if (key == m_state.lastTrackKey)
        return;
    m_roster->settrack(track);
    m_roster->setmode(mode);
    send(std::string(protocol::out::kRaceStatusDetail) + mode + track);
    m_state.lastTrackKey = key;
}

// Both pings report the average of the samples since the last report (sum divided by
// the samples summed), and only when it differs from the last report.
void CaptureParsers::axping(Bytes b)
{
    if (b.size() < kAxPing || m_main.raceStatus == "Lobby")
        return;
    // One sample comes from byte 14 of each packet outside the lobby. The first report follows the
    // 101st sample, since the count must pass 100, and integer division gives sum / 101.
    m_state.pingSum += b[14];
    if (++m_state.pingCount <= 100)
        return;
    const std::string average = std::to_string(m_state.pingSum / m_state.pingCount);
    m_state.pingCount = 0;
    m_state.pingSum = 0;
    if (average == m_state.lastPingReport)
        return;
    send(std::string(protocol::out::kEarlierReportE) + average);
    m_state.lastPingReport = average;
}

void CaptureParsers::tzping(Bytes b)
{
    if (b.size() < kTzPing)
        return;
    // The game-1 sample is bytes 12 and 13 read big-endian, and a report follows every 11th
    // sample. Averages above 15 are divided by 16: a sum of 3520 gives 320, reported as 20.
    m_state.pingSum += b[12] << 8 | b[13];
    if (++m_state.pingCount <= 10)
        return;
    int64_t average = m_state.pingSum / m_state.pingCount;
    m_state.pingCount = 0;
    m_state.pingSum = 0;
    if (average > 15)
        average /= 16;
    const std::string text = std::to_string(average);
    if (text == m_state.lastPingReport)
        return;
    send(std::string(protocol::out::kEarlierReportE) + text);
    m_state.lastPingReport = text;
}

void CaptureParsers::axcarset(Bytes b, const Ipv4Address& source)
{
    if (b.size() < kAxModForm)
        return;
    // The own machine's car packets count only when byte 15 is zero.
    if (m_hasOwn && source == m_own && b[15] != 0x00)
        return;
    if (b[11] == 0x41) {
        if (b[12] != 0x01)
            return;
        // The size check comes first so that begin() + 30 stays inside the payload; any 0x2A byte
        // after offset 30 marks the car as modified.
        const bool modified = b.size() > 30 && std::find(b.begin() + 30, b.end(), 0x2A) != b.end();
        m_roster->setmod(modified ? "1" : "0", reversedDotted(source));
        return;
    }
    if (b[11] != 0x26 || b[12] != 0x02 || b.size() < kAxCarForm)
        return;
    const std::string car = hexPair(b[19]);
    // A car code of "00" is not stored, so the racer keeps the car seen before.
    if (car != "00")
        m_roster->setcar(car, reversedDotted(source));
}

void CaptureParsers::tzcarset(Bytes b, const Ipv4Address& source)
{
    if (b.size() < kTzCarset)
        return;
    const bool fromOwn = m_hasOwn && source == m_own;
    // Packets from the own address need byte 6 to be zero, and those from others need it non-zero;
    // any other pairing is skipped.
    if (fromOwn != (b[6] == 0x00))
        return;
    const std::string car = hexPair(b[25]);
    if (car != "00")
        m_roster->setcar(car, reversedDotted(source));
}

void CaptureParsers::axresult(Bytes b, const Ipv4Address& source)
{
    if (b.size() < kAxResult)
        return;
    const std::string timeText = hexPair(b[13]) + hexPair(b[14]);
    // Two patterns end a race. In the first, bytes 9 and 10 equal bytes 13 and 14. In the second
    // they differ and bytes 8 to 11 are all zero; that one is reported only if its time differs
    // from the last reported time.
    if (b[9] == b[13] && b[10] == b[14]) {
        phstatus("Lobby");
    } else if (b[9] != b[13] && b[8] == 0 && b[9] == 0 && b[10] == 0 && b[11] == 0) {
        phstatus("Lobby");
        if (timeText == m_state.lastGame2ResultTime)
            return;
        m_state.lastGame2ResultTime = timeText;
    } else {
        return;
    }
    // The time is read big-endian: 07 D0 gives 2000, the lowest time that is still reported.
    const int time = b[13] << 8 | b[14];

    int slot = 0;
    m_roster->findbyip(reversedDotted(source), slot);
    const pit::Slot& racer = m_roster->slot(slot);
    const std::string car = spacestrip(racer.car);
    std::string extra = spacestrip(m_roster->extra());
    // An empty extra is reported as "0" laps.
    if (extra.empty())
        extra = "0";
    std::string track = spacestrip(m_roster->track());
    // A known track byte becomes its number, so "2F" is reported as "0"; an unknown one is
    // reported as hex.
    if (const char* number = trackNumber(track))
        track = number;

    // No report is sent for times outside 2000 to 65000, for the listed extras and car codes, or
    // for racers with no name or the name "Unknown".
    if (time < 2000 || time > 65000 || oneOf(extra, {"1", "3", "4", "5", "6"}) || racer.name.empty() ||
        racer.name == "Unknown" || oneOf(car, {"83", "D3", "D9", "DA", "DB", "DC"}))
        return;

    ResultReport report;
    report.loginName = racer.name;
    report.finishTime = std::to_string(time);
    report.track = track;
    report.mode = spacestrip(m_roster->mode());
    report.carCode = car;
    report.modded = racer.mod;
    report.raceHost = m_roster->getname(0);
    report.laps = extra;
    report.callerWord = m_reportWord;
    // A value the digit codec cannot carry (a hostile roster name) drops this report.
    if (const std::optional<std::string> message = tryResultReportMessage(report))
        send(*message);
}

void CaptureParsers::tzresult(Bytes b, const Ipv4Address& source)
{
    if (b.size() < kTzResult)
        return;
    const std::string sourceText = reversedDotted(source);
    // Results from the own address count only when byte 3 is zero.
    if (sourceText == m_roster->getselfip() && b[3] != 0x00)
        return;
    // The flag makes the next 0x28 packet close the race through tzresult2.
    m_state.game1ResultFlag = "1";
    std::string result;
    for (std::size_t at : kResultBytes)
        result += hexPair(b[at]) + ' ';
    m_roster->setresult(result, sourceText);
}

void CaptureParsers::tzresult2(Bytes b)
{
    if (b.size() < kTzResult2)
        return;
    // The record's settings field is the saved track text followed by bytes 3, 5 and 7, each as
    // "XX ".
    const std::string settings =
        m_state.trackPacketText + hexPair(b[3]) + ' ' + hexPair(b[5]) + ' ' + hexPair(b[7]) + ' ';
    m_state.game1ResultFlag = "0";
    m_roster->ageslots();

    // The record has room for eight entries: further results are dropped with the rest,
    // never carried to a later record under a later race.
    std::array<std::pair<std::string, std::string>, kRecordEntries> entries;
    int taken = 0;
    for (int i = 0; i < m_roster->slotcount(); ++i) {
        if (m_roster->getresult(i).empty())
            continue;
        if (taken < kRecordEntries)
            entries[taken++] = {m_roster->getname(i), m_roster->getresult(i) + m_roster->getcar(i)};
        // Every stored result is cleared, taken or not, so none carries over into the next race's
        // record.
        m_roster->setresultat("", i);
    }

    std::string message(protocol::out::kEarlierReportQ);
    try {
        message += "aa=" + m_reportWord;
        // Each entry uses two letters in turn: the first name is a and its result b, through the
        // eighth result at p, which leaves q, r and s for the closing fields.
        char field = 'a';
        for (const auto& [name, result] : entries) {
            message += std::string("&") + field++ + "=" + passenc(name);
            message += std::string("&") + field++ + "=" + passenc(result);
        }
        message += "&q=" + passenc(settings) + "&r=" + passenc(m_main.raceTrackset) + "&s=" + passenc(m_reportWord);
    } catch (const CodecError&) {
        // The results were already cleared above, so the dropped record's results are gone.
        return;  // a value too long for the digit codec: this record cannot be sent
    }
    send(message);
}

void CaptureParsers::phtext(Bytes b)
{
    // Pit text starts at offset 15 (game 2) or 21 (game 1), must begin with '*', and runs to the
    // first zero byte or to the end of the payload.
    const std::size_t start = m_game == CaptureGame::Game2 ? kAxTextStart : kTzTextStart;
    if (b.size() <= start || b[start] != '*')
        return;
    const Bytes line = b.subspan(start);
    const auto end = std::find(line.begin(), line.end(), 0x00);
    const std::string text(line.begin(), end);

    // Text not of the form "*XY=" is pit chat. It is sent under the login name without its first
    // character, and only when it differs from the last chat sent.
    if (text.size() < 4 || text[3] != '=') {
        const std::string safe = loungeSafeText(text);
        if (safe == m_state.lastPitChat)
            return;
        send(std::string(protocol::out::kChatLine) + m_main.loginName + "(Pit): " + safe.substr(1));
        m_state.lastPitChat = safe;
        return;
    }
    const std::string_view command = std::string_view(text).substr(1, 2);
    // "*RM=" sends the one character after '=', "*RN=" sends the rest of the text; each is sent
    // only when it changes, and other commands are ignored.
    if (command == "RM") {
        const std::string value = loungeSafeText(text.substr(4, 1));
        if (value == m_state.lastSValue)
            return;
        send(std::string(protocol::out::kEarlierReportS) + value);
        m_state.lastSValue = value;
    } else if (command == "RN") {
        const std::string value = loungeSafeText(text.substr(4));
        if (value == m_state.lastBValue)
            return;
        send(std::string(protocol::out::kEarlierReportB) + value);
        m_state.lastBValue = value;
    }
}

}  // namespace lounge::earlier
