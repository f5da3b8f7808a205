/*
 * Drives a lounge client's conversation with its server. Button handlers and connection events
 * call in, and outgoing messages leave through the view as a code followed by a payload. Incoming
 * bytes are split into code and payload pairs by a multicomm held in MainState. The pairs queue in
 * m_inbox, and dispatchInbox hands them one at a time to dispatch, which updates MainState, the
 * local race and user lists, and the LoungeView. While the lounge window is hidden, only race
 * roster lines are passed on. SessionProfile flags choose between variants of login, scan and
 * logout handling.
 */
#include "lounge/LoungeSession.h"

#include "lounge/LoungeText.h"
#include "lounge/ProtocolCodes.h"
#include "platform/Clock.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace lounge {

namespace in = protocol::in;
namespace out = protocol::out;
using protocol::kFieldSeparatorText;

// Looks at every slot and keeps the last one whose name equals the choice, so with names "A", "B",
// "A" the choice "A" gives slot 2. When no name matches, slot 0 is used rather than failing.
const ServerSlot& serverSlotFor(const ServerTable& table, std::string_view chosenName)
{
    int chosen = 0;
    for (int i = 0; i < ServerTable::kSlots; ++i)
        if (table.slot(i).name == chosenName)
            chosen = i;
    return table.slot(chosen);
}

LoungeSession::LoungeSession(MainState& state, LoungeView& view, SessionProfile profile)
    : m_state(state), m_view(view), m_profile(std::move(profile))
{
}

// Created on first use and owned by MainState, so it outlives any one call and carries text held
// back between reads.
multicomm& LoungeSession::splitter()
{
    if (!m_state.splitter)
        m_state.splitter = std::make_unique<multicomm>();
    return *m_state.splitter;
}

// Replacing the splitter drops any partly received message. Clearing m_inbox also drops complete
// messages that were not yet dispatched.
void LoungeSession::resetReceive()
{
    // Text held back from an earlier connection must never join the next one's reads.
    m_state.splitter = std::make_unique<multicomm>();
    m_inbox.clear();
}

// Code and payload are joined with nothing between them; any field separators are already inside
// the payload.
void LoungeSession::send(std::string_view code, std::string_view payload)
{
    std::string message;
    message.reserve(code.size() + payload.size());
    message.append(code).append(payload);
    m_view.write(message);
}

bool LoungeSession::openConnection(std::string_view serverChoice)
{
    // Any exception, from the slot lookup, from the port check or from the view opening the
    // connection, becomes the error line and a false result, so callers only see the return value.
    try {
        const ServerSlot& slot = serverSlotFor(m_state.servers, serverChoice);
        const std::optional<int> port = parsePort(slot.port);
        if (!port || slot.host.empty())
            throw std::runtime_error("no usable host and port");
        m_view.openConnection(slot.host, *port);
        return true;
    } catch (const std::exception&) {
        m_view.systemLine(kErrorConnectingLine);
        return false;
    }
}

// The slot is checked before anything is stored, so a bad server choice leaves any earlier
// connectMode and payload as they were. connected() reads the mode: 1 sends a registration and 2 a
// password reminder instead of a login.
bool LoungeSession::accountRequest(int connectMode, std::string payload, std::string_view serverChoice)
{
    const ServerSlot& slot = serverSlotFor(m_state.servers, serverChoice);
    if (!parsePort(slot.port) || slot.host.empty()) {
        m_view.systemLine(kErrorConnectingLine);
        return false;
    }
    m_state.accountPayload = std::move(payload);
    m_state.connectMode = connectMode;
    return openConnection(serverChoice);
}

void LoungeSession::loginClicked(std::string_view serverChoice, std::string_view userNameBox)
{
    // These steps run before the checks below, so even a click that fails on the server or the
    // name still drops the current connection and login state.
    m_state.loggedIn = false;
    // A registration or password request that never connected must not turn this
    // login into one.
    m_state.connectMode = 0;
    if (m_view.connectionOpen())
        m_view.closeConnection();
    resetReceive();
    const ServerSlot& slot = serverSlotFor(m_state.servers, serverChoice);
    if (!parsePort(slot.port) || slot.host.empty()) {
        m_view.systemLine(kErrorConnectingLine);
        return;
    }
    // The name must still hold text after freeText, so a box containing only filtered characters
    // counts as empty.
    if (freeText(userNameBox).empty()) {
        m_view.systemLine(kNoUserNameLine);
        return;
    }
    openConnection(serverChoice);
}

void LoungeSession::logoutClicked()
{
    // The hosts redirect is undone first; logout with an empty message then ends the login without
    // a message box.
    m_view.undoHostsRedirect();
    logout({});
}

void LoungeSession::connecting()
{
    m_view.systemLine(kAttemptingLine);
}

void LoungeSession::connected(const std::string& localAddress, std::string_view userNameBox, std::string_view password)
{
    // An account-request connection sends its single request and stops, with no login and no reset
    // of race state. Setting the mode back to 0 makes the next connection a login.
    if (m_state.connectMode == 1 || m_state.connectMode == 2) {
        send(m_state.connectMode == 1 ? out::kRegister : out::kPasswordReminder, m_state.accountPayload);
        m_state.connectMode = 0;
        return;
    }

    m_view.clearChat();
    m_state.localAddress = localAddress;
    m_view.setLocalAddress(localAddress);
    send(out::kLoginHello);
    m_view.setConnected(true);
    m_view.enableLinks();
    if (m_profile.loginInstallFolder)
        m_state.installFolder = *m_profile.loginInstallFolder;

    // Clears race state from any earlier login so that no old selection, count or status carries
    // into this one.
    m_state.raceRow = -1;
    m_state.raceStarted = false;
    m_state.createdRace = false;
    m_state.selectedRaceHost.clear();
    m_state.changedArea.clear();
    m_state.raceTrackset.clear();
    m_state.tildeCount = 0;
    m_state.maxRacers = kMaxRacers;
    m_state.raceStatus.clear();
    m_state.lastTrackCode.clear();
    m_state.lastFinishText.clear();
    m_state.racerCount = 0;
    m_view.resetRaceMonitor();
    // With scanAtLogin set, loggedIn stays false until the scan below has run, so scanClicked
    // sends no "Started" or "Finished OK" line. A failing scan still reports its error count,
    // because crcmess only needs an open connection.
    if (!m_profile.scanAtLogin)
        m_state.loggedIn = true;

    m_state.userName = freeText(userNameBox);
    m_state.loginName = m_state.userName;
    m_state.raceDescription = m_state.loginName + "'s Game";
    if (const std::string type = defaultRaceType(m_state.gameSelector); !type.empty())
        m_state.raceType = type;

    // Login payload: login name, separator, encoded password, separator, version, sent after
    // out::kLogin.
    std::string login = m_state.loginName;
    login.append(kFieldSeparatorText).append(passenc(password));
    login.append(kFieldSeparatorText).append(m_profile.version);
    send(out::kLogin, login);

    if (!m_profile.scanAtLogin) {
        m_view.setButtonMode(kModeLogin);
        m_view.systemLine(kConnectedAsLine + m_state.loginName);
        return;
    }

    m_view.systemLine(kConnectedAsLine + m_state.loginName + kScanningSuffix);
    m_view.setButtonMode(kModeLogin);
    scanClicked();
    m_state.loggedIn = true;
    m_view.writeLastUsedServers();
    m_view.setButtonMode(kModeLogin);
}

// parse and flush return how many messages the splitter now holds. Each is copied into m_inbox
// before clear(), so dispatch never reads from the splitter and a later parse cannot overwrite a
// waiting message.
void LoungeSession::takeBatch(int count)
{
    multicomm& batch = splitter();
    batch.rewind();
    for (int i = 0; i < count; ++i) {
        m_inbox.push_back({batch.getcode(), batch.getpayload()});
        batch.next();
    }
    batch.clear();
}

void LoungeSession::takePending()
{
    // Parsing with empty input yields further messages the splitter still holds; the loop repeats
    // until it reports none pending.
    while (splitter().pending())
        takeBatch(splitter().parse({}));
}

void LoungeSession::received(std::string_view bytes)
{
    if (!m_view.loungeVisible()) {
        // Race mode: only the race roster is wanted.
        if (m_profile.rosterPerMessage) {
            // With rosterPerMessage, race-mode bytes go through the splitter and each roster
            // message is passed on separately.
            rosterReads(bytes, false);
            return;
        }
        // The whole read goes on when it begins with a roster line.
        if (bytes.starts_with(in::kRosterLine))
            m_view.rosterText(std::string(bytes));
        // Any other read in race mode is dropped, and none of it enters the splitter.
        return;
    }
    takeBatch(splitter().parse(bytes));
    takePending();

    const platform::SystemTime now = platform::clock().localTime();
    char clock[8];
    // Each field is cut to two digits with % 100, so "HH:MM" plus the terminator fits the 8-byte
    // buffer; 9:05 becomes "09:05".
    std::snprintf(clock, sizeof clock, "%02u:%02u", unsigned(now.hour) % 100u, unsigned(now.minute) % 100u);
    m_view.setLocalClock(clock);

    // Dispatch starts only after the whole read has been split and the clock updated.
    dispatchInbox();
}

void LoungeSession::rosterReads(std::string_view bytes, bool atEnd)
{
    multicomm& batch = splitter();
    // atEnd, used by quiet, flushes held-back text instead of parsing new bytes. Messages with any
    // code other than the roster code are read past and dropped.
    int count = atEnd ? batch.flush() : batch.parse(bytes);
    for (;;) {
        // Copied out first: the roster handler may run a nested event loop.
        std::vector<std::string> roster;
        batch.rewind();
        for (int i = 0; i < count; ++i) {
            if (batch.getcode() == in::kRosterLine)
                roster.push_back(std::string(in::kRosterLine) + batch.getpayload());
            batch.next();
        }
        batch.clear();
        for (const std::string& line : roster)
            m_view.rosterText(line);
        // Ends once the splitter holds nothing further; otherwise it parses again with no new
        // input.
        if (!batch.pending())
            return;
        count = batch.parse({});
    }
}

void LoungeSession::quiet()
{
    // In race mode without rosterPerMessage there is nothing to do, since received() put nothing
    // into the splitter.
    if (!m_view.loungeVisible()) {
        if (m_profile.rosterPerMessage)
            rosterReads({}, true);
        return;
    }
    takeBatch(splitter().flush());
    takePending();
    dispatchInbox();
}

void LoungeSession::disconnected()
{
    // The end of the connection ends its last message; it is handled before the logout.
    takeBatch(splitter().flush());
    takePending();
    // An Inbound with an empty code marks the disconnect; dispatch turns it into logout({}) after
    // the connection's last messages.
    m_inbox.push_back({});
    dispatchInbox();
}

void LoungeSession::connectionError()
{
    m_state.connectMode = 0;
    // A drop after login prints nothing unless the profile asks for the line every time.
    if (!m_state.loggedIn || m_profile.unableToConnectAlways)
        m_view.systemLine(kUnableToConnectLine);
}

void LoungeSession::dispatchInbox()
{
    // A handler may run a nested event loop that reaches this method again; the inner call returns
    // and leaves the queue to the outer loop.
    if (m_dispatching)
        return;  // the call further up the stack delivers these in order
    m_dispatching = true;
    while (!m_inbox.empty()) {
        // The message is moved out and popped before dispatch, so a handler that queues more
        // messages or re-enters cannot see it twice.
        const Inbound message = std::move(m_inbox.front());
        m_inbox.pop_front();
        // Each message's exception is reported and the loop carries on, so one failing message
        // does not lose the rest of the queue.
        try {
            dispatch(message);
        } catch (const std::exception& error) {
            m_view.reportException(error.what());
        } catch (...) {
            m_view.reportException("unknown error");
        }
        if (m_view.loungeVisible())
            m_view.focusChatInput();
    }
    m_dispatching = false;
}

void LoungeSession::dispatch(const Inbound& message)
{
    const std::string& code = message.code;
    const std::string& payload = message.payload;
    // Codes are compared in turn; a code not listed falls through with no effect.
    if (code.empty())
        logout({});
    else if (code == in::kChatLine)
        showchat(payload);
    else if (code == in::kUserListAdd) {
        m_users.push_back(payload);
        m_view.addUser(payload);
    } else if (code == in::kUserListClear)
        clearUsers();
    else if (code == in::kRaceListClear)
        clearracelist();
    else if (code == in::kRaceDetailsLine)
        m_view.setRaceDetailsLine(payload);
    else if (code == in::kRaceListRow)
        showrace(payload);
    else if (code == in::kJoinRefused)
        norace();
    else if (code == in::kRedirectHost)
        m_view.enterRaceMode(RaceModeEntry::Redirect, payload);
    else if (code == in::kHostRace)
        m_view.enterRaceMode(RaceModeEntry::Host, payload);
    else if (code == in::kSuspendOrDisconnect)
        logout(payload);
    else if (code == in::kServerTime)
        m_view.setServerClock(payload.substr(0, 5));
    else if (code == in::kIdleCheck)
        m_view.idleCheck();
    else if (code == in::kInfo)
        m_view.infoMessage(payload);
    else if (code == in::kWhisper)
        whisshow(payload);
    else if (code == in::kTracksetChoices)
        tracklist(payload);
    else if (code == in::kIgnoredFields)
        ;  // read and ignored
    else if (code == in::kOwnAddress)
        m_state.ownAddress = payload;
}

void LoungeSession::logout(const std::string& message)
{
    // Only the suspend text leads to race mode here; any other non-empty text is shown in a
    // message box after the login ends.
    const bool suspend = message == protocol::kSuspendText;
    // Without suspendEndsLogin, a suspend keeps the connection and login and only switches to race
    // mode.
    if (suspend && !m_profile.suspendEndsLogin) {
        m_view.enterRaceMode(RaceModeEntry::Suspend, message);
        return;
    }
    // With suspendEndsLogin, the login is ended first and race mode is entered afterwards.
    endLogin();
    if (suspend)
        m_view.enterRaceMode(RaceModeEntry::Suspend, message);
    else if (!message.empty())
        m_view.messageBox(message);
}

void LoungeSession::endLogin()
{
    // The suspendEndsLogin variant closes the connection first and leaves the race list in place;
    // the other variant clears the lists and closes last.
    if (m_profile.suspendEndsLogin) {
        m_view.closeConnection();
        m_view.setConnected(false);
        m_state.loggedIn = false;
        m_view.clearChat();
        clearUsers();
        m_view.setLocalAddress({});
        m_view.systemLine(kDisconnectedAsLine + m_state.userName);
    } else {
        m_view.clearChat();
        clearUsers();
        clearracelist();
        m_view.setLocalAddress({});
        m_view.closeConnection();
        m_view.setConnected(false);
        m_state.loggedIn = false;
    }
    // userName is cleared but loginName is kept, so sendChat still uses it until the next login
    // sets it again.
    m_state.userName.clear();
    m_view.setButtonMode(kModeLogout);
    // Whatever else that connection sent belongs to the login that just ended.
    resetReceive();
}

bool LoungeSession::chatKey(char key)
{
    // Marker keys are counted per line and allowed only up to chatTildes, so with chatTildes 2 the
    // third one is refused. The field separator is always refused, since it would split the
    // outgoing message into extra fields.
    if (key == protocol::kMarkerChar)
        return ++m_state.tildeCount <= m_profile.chatTildes;
    return key != protocol::kFieldSeparator;
}

void LoungeSession::sendChat(std::string_view text)
{
    // Chat payload: login name, name separator, text, field separator, chat colour as hex.
    std::string line = m_state.loginName;
    line.append(protocol::kChatNameSeparator).append(text);
    line.append(kFieldSeparatorText).append(ColorToHex(m_state.chatColour));
    send(out::kChatLine, line);
}

void LoungeSession::chatEnter(std::string_view input)
{
    if (!input.empty()) {
        // The marker count restarts whenever a non-empty line is entered, even if filtering leaves
        // nothing to send.
        m_state.tildeCount = 0;
        // The key filter never sees pasted text: the whole line is filtered here.
        if (const std::string text = freeText(input); !text.empty())
            sendChat(text);
    }
    // The input box is emptied even when nothing was sent.
    m_view.emptyChatInput();
}

void LoungeSession::whisperClicked(const std::optional<std::string>& user, std::optional<int> raceRow,
                                   std::string_view input)
{
    const std::string text = freeText(input);
    // A row counts only when it indexes m_races, so a stale or negative row reads as no race
    // chosen.
    const bool raceChosen = raceRow && *raceRow >= 0 && *raceRow < static_cast<int>(m_races.size());
    if (!user && !raceChosen) {
        m_view.messageBox(kNoSelectionMessage);
        return;
    }
    if (text.empty()) {
        m_view.messageBox(kTypeFirstMessage);
        return;
    }
    // A chosen user takes precedence over a chosen race when both are given.
    if (user) {
        const std::string target = freeText(*user);
        m_view.systemLine("Whispered to " + target + ": " + text);
        send(out::kWhisper, target + std::string(kFieldSeparatorText) + text);
    } else {
        // The echo names the race's host, so the line says who it went to.
        m_view.systemLine("Whispered to " + m_races[static_cast<std::size_t>(*raceRow)].host() + ": " + text);
        // The server is told the race by its row index, not by its host.
        send(out::kRaceWhisper, std::to_string(*raceRow) + std::string(kFieldSeparatorText) + text);
    }
    m_view.emptyChatInput();
}

void LoungeSession::scanClicked()
{
    m_state.scanGame = m_state.gameSelector;
    if (m_state.loggedIn)
        crcmess(m_state.scanGame + " CRC check Started");
    // Only AX and TZ have a check list; any other game passes an empty list name to crcscan.
    const std::string list = m_state.scanGame == "AX" ? "axcrc.rdn" : m_state.scanGame == "TZ" ? "tzcrc.rdn" : "";
    const int errors = m_view.crcscan(list);
    // The "Started" and "OK" lines go out only when logged in; the error line goes out whenever
    // the connection is open.
    if (errors == 0) {
        if (m_state.loggedIn)
            crcmess(m_state.scanGame + " CRC check Finished OK");
    } else {
        crcmess(m_state.scanGame + " CRC check Finished with " + std::to_string(errors) + " errors");
    }
}

void LoungeSession::crcmess(std::string_view text)
{
    if (m_view.connectionOpen())
        sendChat(text);
}

void LoungeSession::showchat(const std::string& payload)
{
    const ChatLine line = chatLineOf(payload);
    m_view.chatLine(line.text, line.colour);
}

void LoungeSession::whisshow(const std::string& payload)
{
    const Whisper whisper = whisperOf(payload);
    m_view.systemLine("Whisper from " + whisper.sender + ": " + whisper.text);
    m_view.playSound(kWhisperSound);
}

void LoungeSession::clearUsers()
{
    m_users.clear();
    m_view.clearUsers();
}

void LoungeSession::clearracelist()
{
    // Setting -1 makes the next showrace row number 0.
    m_state.raceRow = -1;
    m_state.raceHosts.clear();
    m_races.clear();
    m_view.clearRaces();
}

void LoungeSession::showrace(const std::string& payload)
{
    RaceRow row = raceRowOf(payload);
    // Rows are numbered in arrival order, and raceHosts is resized so it stays parallel to
    // m_races; the third row after a clear has index 2 in both.
    ++m_state.raceRow;
    // Each new row overwrites the stored race type, so after a full list it holds the last row's
    // type.
    m_state.raceType = row.raceType();
    m_state.raceHosts.resize(static_cast<std::size_t>(m_state.raceRow) + 1);
    m_state.raceHosts[static_cast<std::size_t>(m_state.raceRow)] = row.host();
    m_races.push_back(row);
    m_view.addRace(row);
}

void LoungeSession::tracklist(const std::string& payload)
{
    m_tracksets = tracksetItems(payload);
    m_view.setTracksets(m_tracksets);
}

void LoungeSession::norace()
{
    m_view.setLoginEnabled(false);
    // Create is re-enabled only when the scan passed or the profile has no scan gate.
    if (m_state.scanOk || !m_profile.scanGate)
        m_view.setCreateEnabled(true);
    m_view.clearChat();
    m_view.systemLine(kConnectionResumedLine);
    m_view.systemLine(kUnableToJoinLine);
}

void LoungeSession::raceSelected()
{
    m_view.setRaceDetailsLine({});
    if (m_races.empty())
        return;
    if (m_state.scanOk || !m_profile.scanGate)
        m_view.setJoinEnabled(true);
    m_view.showRaceDetailsLine();
}

void LoungeSession::raceClicked(std::optional<int> row)
{
    if (m_races.empty() || !row || *row < 0 || *row >= static_cast<int>(m_races.size()))
        return;
    // showrace fills raceHosts and m_races together, so a row checked against m_races is also
    // valid for raceHosts.
    m_state.selectedRaceHost = m_state.raceHosts[static_cast<std::size_t>(*row)];
    send(out::kRaceDetailsRequest, std::to_string(*row));
}

void LoungeSession::createClicked()
{
    // Checks run in this order: scan gate, login, an already started race; the first that fails
    // answers and stops.
    if (!m_state.scanOk && m_profile.scanGate) {
        m_view.confirm(kScanFirstConfirm);
        return;
    }
    if (!m_state.loggedIn) {
        m_view.systemLine(kPleaseLoginLine);
        return;
    }
    if (m_state.raceStarted) {
        m_view.systemLine(kRaceStartedLine);
        return;
    }
    RaceDetailsSetup setup;
    setup.host = m_state.loginName;
    setup.description = m_state.raceDescription;
    setup.raceType = m_state.raceType;
    setup.raceTypes = raceTypesOf(m_state.gameSelector);
    setup.tracksets = m_tracksets;
    setup.tracksetEnabled = m_state.mixerPresent;
    m_view.showRaceDetails(setup);
    // Set as soon as the dialog is shown, before any race is added.
    m_state.createdRace = true;
}

bool LoungeSession::addRace(std::string_view description, std::string_view raceType, std::string_view trackset,
                            std::string_view maxRacers)
{
    // The filtered texts are stored before the number check, so a refused maximum still keeps the
    // new description, type and trackset.
    m_state.raceDescription = freeText(description);
    m_state.raceType = freeText(raceType);
    m_state.tracksetChoice = freeText(trackset);
    int racers = 0;
    const char* end = maxRacers.data() + maxRacers.size();
    // The maximum must be non-empty, pass numbercheck and be read by from_chars right to its end,
    // so "12abc" is refused.
    if (maxRacers.empty() || numbercheck(maxRacers) != 0 ||
        std::from_chars(maxRacers.data(), end, racers).ptr != end)
        return false;
    // Values outside 1..kMaxRacers fall back to kMaxRacers, as does a 0 that passed the checks
    // above. A digit string too large for int lands here too: from_chars consumes all its digits
    // but leaves racers at 0.
    m_state.maxRacers = racers >= 1 && racers <= kMaxRacers ? racers : kMaxRacers;
    m_state.raceStarted = true;

    // setrace
    m_state.raceTrackset = m_state.tracksetChoice;
    const std::string separator(kFieldSeparatorText);
    // Fields, each followed by a separator: trackset, description, type, maximum, an empty field,
    // then "0".
    send(out::kCreateRace, m_state.tracksetChoice + separator + m_state.raceDescription + separator +
                               m_state.raceType + separator + std::to_string(m_state.maxRacers) + separator +
                               separator + "0" + separator);
    return true;
}

void LoungeSession::joinClicked(std::optional<int> row)
{
    if (!m_state.scanOk && m_profile.scanGate) {
        m_view.confirm(kScanFirstConfirm);
        return;
    }
    if (!m_state.loggedIn) {
        m_view.systemLine(kPleaseLoginLine);
        return;
    }
    if (!row || *row < 0 || *row >= static_cast<int>(m_races.size())) {
        m_view.systemLine(kNoRaceSelectedLine);
        return;
    }
    if (!m_profile.joinLine.empty())
        m_view.systemLine(std::string(m_profile.joinLine));
    // Join payload: the row index, a separator, then "1" or "0" for whether the mixer is present.
    send(out::kJoinRace, std::to_string(*row) + std::string(kFieldSeparatorText) + (m_state.mixerPresent ? "1" : "0"));
}

}  // namespace lounge
