// The server table of the main window: up to ten lounge servers (slots 0 to 9) with a
// spare slot 10 that only clearing and removal touch, and the two server files
// (servers.rdn, the manual list; lastused.rdn, the list of the last login).
//
// Names hold the game short form, " - " and a display name ("AX - Home"); an empty name
// marks a free slot and used slots are contiguous from slot 0.
//
// Server-file lines are the digit codec of name + ":" + host + ":" + port. Since a name
// may itself contain ":", a line is cut at its LAST two ":"; a host must therefore never
// hold one, and the table refuses such hosts wherever they could come in (isStorableHost).
// Lines whose port is not a number in 1..65535, or whose name or host is empty, are
// skipped.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

struct ServerSlot {
    std::string name;
    std::string host;
    std::string port;    // decimal text
    std::string source;  // "A" from the web script, "U" entered or read from a file
    friend bool operator==(const ServerSlot&, const ServerSlot&) = default;
};

// For test and diagnostic output: "name|host|port|source".
inline std::ostream& operator<<(std::ostream& out, const ServerSlot& slot) {
    return out << slot.name << '|' << slot.host << '|' << slot.port << '|' << slot.source;
}

inline constexpr const char* kServerSourceWeb = "A";
inline constexpr const char* kServerSourceUser = "U";

// A port number as the table accepts it: decimal digits only, value 1..65535.
std::optional<int> parsePort(std::string_view text);

// A host the server files can carry: one without ":" (an IPv6 literal or "host:port"
// would be cut wrongly when the line is read back).
bool isStorableHost(std::string_view host);

class ServerTable {
public:
    static constexpr int kSlots = 10;      // slots 0..9 hold servers
    static constexpr int kAllSlots = 11;   // plus slot 10

    // Slot i for 0 <= i <= 10 (out-of-range numbers are clamped to a blank slot that
    // is discarded).
    const ServerSlot& slot(int index) const;
    ServerSlot& slot(int index);

    // getservers, step 1: name, host and port of slots 0 to 10 become empty (the
    // source column stays).
    void clear();

    // addserver: the first of slots 0..9 with an empty name takes name, host, the port
    // as decimal text and source "U". Returns false (nothing changes) when all ten are
    // used, for an empty name, a host holding ":" or a port outside 1..65535.
    bool addserver(std::string_view name, std::string_view host, int port);

    // "Remove": the first slot whose name equals `name` and every slot after it take
    // name, host and port of the following slot; slot 10 becomes empty; sources do not
    // move. Returns false (nothing changes) when no slot has that name.
    bool removeServer(std::string_view name);

    // Slots from 0 up to the first empty name.
    int usedCount() const;
    std::vector<std::string> usedNames() const;

    // Web reply, step 2: name, host, port and source of slots `from`..9 become empty.
    void clearFrom(int from);

private:
    std::array<ServerSlot, kAllSlots> m_slots;
    ServerSlot m_scratch;
};

// Game short form of a server name (first two characters) and its display name (from
// the sixth character on), as the Options server panel shows them.
std::string serverGame(std::string_view name);
std::string serverDisplayName(std::string_view name);

enum class ServerFile { Manual, LastUsed };
inline constexpr const char* kManualServerFileName = "servers.rdn";
inline constexpr const char* kLastUsedServerFileName = "lastused.rdn";

// readserverfile's choice: "Manual" reads servers.rdn, every other mode lastused.rdn.
ServerFile serverFileForMode(std::string_view mode);
// installFolder (Windows-style, ending in "\", empty = current directory) + file name,
// mapped with platform::mapPath.
std::filesystem::path serverFilePath(std::string_view installFolder, ServerFile which);

// One decoded server-file line cut into name, host and port (source "U"); nothing for a
// line that does not hold a usable entry.
std::optional<ServerSlot> parseServerLine(std::string_view decoded);
// The plain line for a slot (before the digit codec).
std::string serverLine(const ServerSlot& slot);

// readserverfile: adds each usable line of the file to the table with addserver (the
// caller clears the table first, as getservers does). A missing file adds nothing.
// Returns the number of servers added; when none was, `failure` says why (the file is
// missing, cannot be read, or lists no usable server), naming the file only.
int readserverfile(ServerTable& table, const std::filesystem::path& file,
                   std::string* failure = nullptr);
// The same over the file's bytes.
int readserverbytes(ServerTable& table, std::string_view bytes);

// writeserverfile: replaces the file (atomically) with one coded line per used slot,
// slot 0 up to the first empty name, each followed by "\r\n"; a slot whose host holds
// ":" is left out, since it could not be read back. Returns false, leaving the previous
// file as it was, when it cannot be written.
bool writeserverfile(const ServerTable& table, const std::filesystem::path& file,
                     std::string* error = nullptr);

// Options "Add/Save" checks, first failing one wins; "" when all pass.
//   port box empty, not all digits or outside 1..65535: kInvalidPortMessage
//   address box without exactly three ".", of 6 characters or fewer, or holding ":":
//     kInvalidIpMessage
//   name box empty: kNoServerNameMessage
//   game box neither "AX" nor "TZ": kSelectGameMessage
std::string checkServerEntry(std::string_view game, std::string_view name,
                             std::string_view address, std::string_view port);

inline constexpr const char* kInvalidPortMessage = "Invalid Port - Please Re Enter";
inline constexpr const char* kInvalidIpMessage = "Invalid IP - Please Re Enter";
inline constexpr const char* kNoServerNameMessage = "Please Enter a Server Name";
inline constexpr const char* kSelectGameMessage = "Select Gametype AX or TZ";
inline constexpr const char* kServerAddedMessage = "Server Added";
inline constexpr const char* kServerRemovedMessage = "Server Removed from List";
inline constexpr const char* kServerNotInListMessage = "Server Not in List - Nothing Removed";
inline constexpr const char* kManualListSavedMessage = "New Manual Server List Saved";
inline constexpr const char* kServersLoadedLine = "IP Servers Loaded - Please Login";
inline constexpr const char* kDeleteFileConfirmText =
    "This operation will remove all entries from your manual server list\r"
    "This is a permanent change\rPress OK to continue";
inline constexpr const char* kSaveFileConfirmText =
    "You are about to SAVE a new MANUAL serverlist overwriting any previous list\r"
    "Press OK to continue";
// "Remove" confirmation for the server list box's text.
std::string removeServerConfirmText(std::string_view boxText);

}  // namespace lounge
