/*
 * Stores the server slots and moves them to and from the encoded server files. ServerTable keeps
 * the slots; entries are added at the first slot with an empty name, and the used part is counted
 * as the unbroken run of named slots from slot 0. readserverfile and readserverbytes decode each
 * file line with passdec2, split it with parseServerLine and add it through addserver.
 * writeserverfile goes the other way with serverLine and passenc, one CRLF-ended line per used
 * slot, and replaces the file atomically. checkServerEntry and the name helpers serve the window
 * that edits the list.
 */
#include "lounge/ServerTable.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "lounge/TextCodecs.h"
#include "lounge/TextFile.h"
#include "platform/AtomicFile.h"
#include "platform/WindowsPath.h"

namespace lounge {
namespace fs = std::filesystem;

std::optional<int> parsePort(std::string_view text) {
    // Allowing at most five digits keeps the running value within 99999, so the int cannot
    // overflow. For example "65536" and "0" are refused, while "080" gives 80.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

bool isStorableHost(std::string_view host) {
    return host.find(':') == std::string_view::npos;
}

const ServerSlot& ServerTable::slot(int index) const {
    if (index < 0 || index >= kAllSlots) {
        // An out-of-range read gets one shared, always-empty slot.
        static const ServerSlot blank;
        return blank;
    }
    return m_slots[static_cast<std::size_t>(index)];
}

ServerSlot& ServerTable::slot(int index) {
    if (index < 0 || index >= kAllSlots) {
        // An out-of-range write goes to a scratch slot that is reset on every such call, so the
        // write is lost.
        m_scratch = {};
        return m_scratch;
    }
    return m_slots[static_cast<std::size_t>(index)];
}

void ServerTable::clear() {
    // Only name, host and port are cleared; each slot keeps its source.
    for (auto& s : m_slots) {
        s.name.clear();
        s.host.clear();
        s.port.clear();
    }
}

bool ServerTable::addserver(std::string_view name, std::string_view host, int port) {
    if (name.empty() || !isStorableHost(host) || port < 1 || port > 65535)
        return false;
    for (int i = 0; i < kSlots; ++i) {
        ServerSlot& s = m_slots[static_cast<std::size_t>(i)];
        // The first slot with an empty name among the first kSlots takes the entry, so a full
        // table refuses it.
        if (s.name.empty()) {
            s.name = name;
            s.host = host;
            s.port = std::to_string(port);
            s.source = kServerSourceUser;
            return true;
        }
    }
    return false;
}

bool ServerTable::removeServer(std::string_view name) {
    if (name.empty())
        return false;
    int found = -1;
    for (int i = 0; i < kAllSlots; ++i) {
        if (m_slots[static_cast<std::size_t>(i)].name == name) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return false;
    // Later slots move up one place over all kAllSlots, but only their name, host and port move;
    // sources stay where they were.
    for (int i = found; i < kAllSlots - 1; ++i) {
        ServerSlot& to = m_slots[static_cast<std::size_t>(i)];
        const ServerSlot& from = m_slots[static_cast<std::size_t>(i + 1)];
        to.name = from.name;
        to.host = from.host;
        to.port = from.port;
    }
    ServerSlot& last = m_slots[kAllSlots - 1];
    last.name.clear();
    last.host.clear();
    last.port.clear();
    return true;
}

int ServerTable::usedCount() const {
    int count = 0;
    // Counting stops at the first unnamed slot, so named slots after a gap are not counted.
    while (count < kSlots && !m_slots[static_cast<std::size_t>(count)].name.empty())
        ++count;
    return count;
}

std::vector<std::string> ServerTable::usedNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < usedCount(); ++i)
        names.push_back(m_slots[static_cast<std::size_t>(i)].name);
    return names;
}

void ServerTable::clearFrom(int from) {
    // A negative start is treated as 0; slots from kSlots on are never touched.
    for (int i = std::max(from, 0); i < kSlots; ++i)
        m_slots[static_cast<std::size_t>(i)] = {};
}

std::string serverGame(std::string_view name) {
    return std::string(name.substr(0, 2));
}

std::string serverDisplayName(std::string_view name) {
    // For example "AX - Lobby" gives game "AX" and display name "Lobby".
    return name.size() > 5 ? std::string(name.substr(5)) : std::string();
}

ServerFile serverFileForMode(std::string_view mode) {
    return mode == "Manual" ? ServerFile::Manual : ServerFile::LastUsed;
}

fs::path serverFilePath(std::string_view installFolder, ServerFile which) {
    // The file name is appended directly, so installFolder must already end in a path separator.
    std::string name(installFolder);
    name += which == ServerFile::Manual ? kManualServerFileName : kLastUsedServerFileName;
    return platform::mapPath(name);
}

std::optional<ServerSlot> parseServerLine(std::string_view decoded) {
    // Cut at the last two ":" so that a name holding ":" survives a save and reload.
    const auto portColon = decoded.rfind(':');
    // With the only ":" at position 0 there is no room for a host before it, and the search below
    // would start before the beginning of the text.
    if (portColon == std::string_view::npos || portColon == 0)
        return std::nullopt;
    const auto hostColon = decoded.rfind(':', portColon - 1);
    if (hostColon == std::string_view::npos)
        return std::nullopt;
    ServerSlot slot;
    slot.name = decoded.substr(0, hostColon);
    slot.host = decoded.substr(hostColon + 1, portColon - hostColon - 1);
    const auto port = parsePort(decoded.substr(portColon + 1));
    if (!port || slot.name.empty() || slot.host.empty())
        return std::nullopt;
    slot.port = std::to_string(*port);
    slot.source = kServerSourceUser;
    return slot;
}

std::string serverLine(const ServerSlot& slot) {
    return slot.name + ":" + slot.host + ":" + slot.port;
}

int readserverfile(ServerTable& table, const fs::path& file, std::string* failure) {
    const std::string name = file.filename().string();
    std::string bytes;
    if (!readFileHead(file, bytes)) {
        if (failure) {
            std::error_code ec;
            *failure = fs::exists(file, ec) ? name + " cannot be read" : name + " not found";
        }
        return 0;
    }
    // failure is set only when the file cannot be read or gives no server; on success it is left
    // untouched.
    const int added = readserverbytes(table, bytes);
    if (added == 0 && failure)
        *failure = name + " lists no server";
    return added;
}

int readserverbytes(ServerTable& table, std::string_view bytes) {
    int added = 0;
    for (const auto& line : splitTextLines(bytes, bytes.size() + 1)) {
        // Reading stops once the table is full, even when lines remain.
        if (table.usedCount() >= ServerTable::kSlots)
            break;
        const std::string decoded = passdec2(line);
        if (decoded.empty())
            continue;
        const auto entry = parseServerLine(decoded);
        if (!entry)
            continue;
        // parsePort has already checked the port, so stoi gets digits in 1..65535. An entry that
        // addserver refuses is not counted.
        if (table.addserver(entry->name, entry->host, std::stoi(entry->port)))
            ++added;
    }
    return added;
}

bool writeserverfile(const ServerTable& table, const fs::path& file, std::string* error) {
    std::string text;
    for (int i = 0; i < table.usedCount(); ++i) {
        // A host holding ":" would be cut at the wrong colon on reload. For example host "a:b"
        // under name "n" would come back as name "n:a" and host "b", so such slots are skipped.
        if (!isStorableHost(table.slot(i).host))
            continue;
        try {
            text += passenc(serverLine(table.slot(i)));
        } catch (const std::exception&) {
            // The number in the message is the zero-based slot index.
            if (error)
                *error = "server " + std::to_string(i) + " is too long to be stored";
            return false;
        }
        text += "\r\n";
    }
    return platform::writeFileAtomically(file, text, platform::FileAccess::Default, error);
}

std::string checkServerEntry(std::string_view game, std::string_view name,
                             std::string_view address, std::string_view port) {
    // The order of the checks decides which message is shown: port first, then address, name and
    // game.
    if (!parsePort(port))
        return kInvalidPortMessage;
    std::size_t dots = 0;
    for (char c : address)
        dots += c == '.';
    if (dots != 3 || address.size() <= 6 || !isStorableHost(address))
        return kInvalidIpMessage;
    if (name.empty())
        return kNoServerNameMessage;
    if (game != "AX" && game != "TZ")
        return kSelectGameMessage;
    return {};
}

std::string removeServerConfirmText(std::string_view boxText) {
    std::string text = "You are about to remove the ";
    text += boxText;
    text += " server from your Server List";
    // A bare carriage return separates the two sentences of the confirm text.
    text += "\r";
    text += "Press OK to continue";
    return text;
}

}  // namespace lounge
