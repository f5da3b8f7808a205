// The lounge conversation of the main window, without a window or a socket: the login
// steps of the three connection kinds, the receive loop over the splitter and the
// dispatch of every received code, the user and race lists, chat, whisper, scan
// reports, and what Create and Join send. The window forwards its socket
// notifications and button clicks here and shows what the session asks of its
// LoungeView.
#pragma once

#include "lounge/LoungeView.h"
#include "lounge/MainState.h"
#include "lounge/RaceList.h"
#include "lounge/SessionProfile.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

inline constexpr const char* kNoUserNameLine = "No User Name Selected";
inline constexpr const char* kErrorConnectingLine = "Error Connecting";
inline constexpr const char* kAttemptingLine = "Attempting to connect";
inline constexpr const char* kUnableToConnectLine = "Unable to connect at this time - Please try later";
inline constexpr const char* kConnectedAsLine = "Connected as ";
inline constexpr const char* kScanningSuffix = "  >> Scanning - Please Wait <<";
inline constexpr const char* kTypeFirstMessage = "Please type something first";
inline constexpr const char* kNoSelectionMessage = "No User Name or Race Selected";
inline constexpr const char* kScanFirstConfirm = "Before Racing you must complete a scan\rreporting 0 errors\rPress OK to continue";
inline constexpr const char* kPleaseLoginLine = "Please Login";
inline constexpr const char* kRaceStartedLine = "Race Already Started";
inline constexpr const char* kNoRaceSelectedLine = "No Race Selected";
inline constexpr const char* kConnectionResumedLine = "Connection Resumed";
inline constexpr const char* kUnableToJoinLine = "Unable to Join Race";
inline constexpr const char* kWhisperSound = "rdn";
inline constexpr const char* kDisconnectedAsLine = "Disconnected as ";

// The server slot a connection goes to: of slots 0..9 the last whose name is the
// chosen one, slot 0 when none is.
const ServerSlot& serverSlotFor(const ServerTable& table, std::string_view chosenName);

class LoungeSession {
public:
    LoungeSession(MainState& state, LoungeView& view, SessionProfile profile = {});

    const SessionProfile& profile() const { return m_profile; }

    // Opens a connection to the chosen server for the current connectMode (the
    // account dialogs set connectMode and accountPayload first). "Error Connecting"
    // when host, port or socket cannot be used; returns whether it is under way.
    bool openConnection(std::string_view serverChoice);
    // A registration (connectMode 1) or password e-mail (2): the chosen server's host and
    // port are checked first, and when they cannot be used "Error Connecting" is shown
    // and nothing changes (a later Login stays a login). Otherwise connectMode and
    // accountPayload are set and the connection opened.
    bool accountRequest(int connectMode, std::string payload, std::string_view serverChoice);

    // "Login": a login connection with the name in the user-name box.
    void loginClicked(std::string_view serverChoice, std::string_view userNameBox);
    // "Logout".
    void logoutClicked();

    // Socket notifications.
    void connecting();
    void connected(const std::string& localAddress, std::string_view userNameBox, std::string_view password);
    // One read of the connection.
    void received(std::string_view bytes);
    // No read for a short while after the last one: its last message is complete.
    void quiet();
    // The peer closed the connection or it dropped.
    void disconnected();
    void connectionError();

    // Ends the login, or enters race mode for "Suspend".
    void logout(const std::string& message);

    // Chat input: whether a typed key goes into the input; Enter sends it.
    bool chatKey(char key);
    void chatEnter(std::string_view input);
    // "Whisper": a selected user wins over a selected race row.
    void whisperClicked(const std::optional<std::string>& user, std::optional<int> raceRow, std::string_view input);
    // "Scan" with its reports into the chat.
    void scanClicked();
    // A scan report or detail line, as a chat line of this user.
    void crcmess(std::string_view text);

    // Race list.
    void raceSelected();
    void raceClicked(std::optional<int> row);
    void createClicked();
    // "Add Race" in Race Details; false (nothing sent, the window stays open) when the
    // maximum racers is not a number.
    bool addRace(std::string_view description, std::string_view raceType, std::string_view trackset,
                 std::string_view maxRacers);
    void joinClicked(std::optional<int> row);

    const std::vector<std::string>& users() const { return m_users; }
    const std::vector<RaceRow>& races() const { return m_races; }
    const std::vector<std::string>& tracksets() const { return m_tracksets; }

private:
    struct Inbound {
        std::string code;  // empty: the connection has closed
        std::string payload;
    };

    multicomm& splitter();
    void resetReceive();
    void takeBatch(int count);
    void takePending();
    void dispatchInbox();
    void dispatch(const Inbound& message);
    void rosterReads(std::string_view bytes, bool atEnd);
    void endLogin();
    void send(std::string_view code, std::string_view payload = {});
    void sendChat(std::string_view text);

    void showchat(const std::string& payload);
    void whisshow(const std::string& payload);
    void clearUsers();
    void clearracelist();
    void showrace(const std::string& payload);
    void tracklist(const std::string& payload);
    void norace();

    MainState& m_state;
    LoungeView& m_view;
    SessionProfile m_profile;
    // Messages copied out of the splitter, in arrival order. A modal box opened while
    // dispatching runs a nested event loop in which further reads arrive; they queue
    // here behind the message being handled instead of re-entering the splitter.
    std::deque<Inbound> m_inbox;
    bool m_dispatching = false;
    std::vector<std::string> m_users;
    std::vector<RaceRow> m_races;
    std::vector<std::string> m_tracksets;
};

}  // namespace lounge
