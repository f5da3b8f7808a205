// The lounge protocol's markers and fixed texts. A message is a marker ("~" + code
// character + "~") followed by its payload; payload fields are separated by one 0xAC
// byte. Several codes mean different things in the two directions, so the markers are
// named per direction: `out` is client to server, `in` is server to client.
#pragma once

#include <cstddef>
#include <string_view>

namespace lounge::protocol {

inline constexpr char kMarkerChar = '~';
inline constexpr std::size_t kMarkerLength = 3;

// Field separator inside a payload; a field never holds it. Kept as a byte, never
// converted to a Unicode character.
inline constexpr char kFieldSeparator = '\xAC';
inline constexpr std::string_view kFieldSeparatorText{"\xAC", 1};

// Version text sent as the third field of the login message.
inline constexpr std::string_view kClientVersion = "v3.16";

// Between the sender name and the text of an outgoing chat line.
inline constexpr std::string_view kChatNameSeparator = ":  ";

// Payload of the in-bound "~9~" that sends the client into race mode; any other payload
// is a reason for disconnecting.
inline constexpr std::string_view kSuspendText = "Suspend";

// Client to server.
namespace out {
inline constexpr std::string_view kLoginHello = "~M~";         // empty: first message of a login connection
inline constexpr std::string_view kLogin = "~1~";              // name, P(password), version
inline constexpr std::string_view kRegister = "~U~";           // name, P(password), P(e-mail)
inline constexpr std::string_view kPasswordReminder = "~Y~";   // name
inline constexpr std::string_view kChatLine = "~2~";           // name + ":  " + text, colour "RRGGBB"
inline constexpr std::string_view kWhisper = "~W~";            // target name, text
inline constexpr std::string_view kJoinRace = "~J~";           // race row, "1"/"0" car-set mixer present
inline constexpr std::string_view kRaceWhisper = "~J~";        // race row, text
inline constexpr std::string_view kCreateRace = "~5~";         // trackset, description, type, max racers, "", "0", ""
inline constexpr std::string_view kRaceDetailsRequest = "~R~"; // race row
inline constexpr std::string_view kRaceStatusDetail = "~C~";   // mode and track of the running race
inline constexpr std::string_view kGo = "~9~";                 // empty: race against a manually entered host
inline constexpr std::string_view kBackInLounge = "~X~";       // empty: the race window closed
inline constexpr std::string_view kKeepAlive = "~O~";          // own name, every 300 s while racing
inline constexpr std::string_view kStayLoggedIn = "~H~";       // empty: answer to the idle check
inline constexpr std::string_view kChangeAccount = "~I~";      // name, P(new password) or "", P(new e-mail) or ""
inline constexpr std::string_view kBootUser = "~Z~";           // name
inline constexpr std::string_view kRaceStatus = "~A~";         // race status report
inline constexpr std::string_view kRaceResult = "~G~";         // result report
// Reports sent by the earlier client build only.
inline constexpr std::string_view kEarlierReportE = "~E~";
inline constexpr std::string_view kEarlierReportQ = "~Q~";
inline constexpr std::string_view kEarlierReportS = "~S~";
inline constexpr std::string_view kEarlierReportB = "~B~";
}  // namespace out

// Server to client. Markers not listed here are ignored.
namespace in {
inline constexpr std::string_view kOwnAddress = "~M~";         // the client's address as the server sees it
inline constexpr std::string_view kChatLine = "~2~";           // line text, colour "RRGGBB" (may be missing)
inline constexpr std::string_view kWhisper = "~W~";            // sender name, text
inline constexpr std::string_view kUserListAdd = "~3~";        // one user name
inline constexpr std::string_view kUserListClear = "~4~";      // empty
inline constexpr std::string_view kRaceListClear = "~5~";      // empty
inline constexpr std::string_view kRaceListRow = "~6~";        // nine fields
inline constexpr std::string_view kRaceDetailsLine = "~R~";    // one line of text
inline constexpr std::string_view kTracksetChoices = "~C~";    // item, item, ...
inline constexpr std::string_view kIgnoredFields = "~N~";      // accepted and ignored
inline constexpr std::string_view kJoinRefused = "~F~";        // empty
inline constexpr std::string_view kHostRace = "~D~";           // empty: this client hosts, race mode
inline constexpr std::string_view kRedirectHost = "~K~";       // host address, further field
inline constexpr std::string_view kSuspendOrDisconnect = "~9~";// "Suspend" or a disconnect reason
inline constexpr std::string_view kServerTime = "~T~";         // server time text
inline constexpr std::string_view kIdleCheck = "~H~";          // empty: Auto Logout dialog
inline constexpr std::string_view kInfo = "~I~";               // info code
inline constexpr std::string_view kRosterLine = "~P~";         // racer address, racer name
}  // namespace in

}  // namespace lounge::protocol
