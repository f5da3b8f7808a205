#include "lounge/HostsFile.h"
#include "lounge/TextFile.h"

#include "platform/AtomicFile.h"
#include "platform/WindowsPath.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace lounge {
namespace fs = std::filesystem;

namespace {

// The whole file, or nothing when it does not exist; throws when it cannot be read.
std::optional<std::string> readIfPresent(const fs::path& file)
{
    std::error_code error;
    if (!fs::exists(file, error))
        return std::nullopt;
    return readWholeFile(file, file.string());
}

void replace(const fs::path& file, std::string_view bytes)
{
    std::error_code error;
    // Keep the permissions of a hosts file that exists; a new one gets the usual ones.
    const auto access = fs::exists(file, error) ? platform::FileAccess::KeepExisting : platform::FileAccess::Default;
    std::string why;
    if (!platform::writeFileAtomically(file, bytes, access, &why))
        throw std::runtime_error(why);
}

// The backup beside the hosts file: one that exists in any spelling, else the hosts
// file's own name as it is spelled on disk + ".rdn".
fs::path backupFile(const std::string& hostsPath)
{
    std::error_code error;
    fs::path backup = platform::mapPath(hostsPath + kHostsBackupSuffix);
    if (fs::exists(backup, error))
        return backup;
    backup = platform::mapPath(hostsPath);
    backup += kHostsBackupSuffix;
    return backup;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool isDottedIPv4(std::string_view text)
{
    int parts = 0;
    while (true) {
        std::size_t digits = 0;
        int value = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            value = value * 10 + (text[digits] - '0');
            if (++digits > 3)
                return false;
        }
        if (digits == 0 || value > 255 || (digits > 1 && text[0] == '0'))
            return false;
        ++parts;
        text.remove_prefix(digits);
        if (parts == 4)
            return text.empty();
        if (text.empty() || text[0] != '.')
            return false;
        text.remove_prefix(1);
    }
}

HostsFile::HostsFile(std::string hostsPath) : m_path(std::move(hostsPath)) {}

void HostsFile::redirect(std::string_view address) const
{
    if (m_path.empty())
        throw std::runtime_error("no hosts file is known");
    const fs::path file = platform::mapPath(m_path);
    const std::optional<std::string> old = readIfPresent(file);

    // Lines with their endings, so that what is kept stays byte for byte.
    std::vector<std::string_view> lines;
    bool marked = false;
    std::string_view ending = "\n";
    if (old) {
        std::string_view rest = *old;
        while (!rest.empty()) {
            const std::size_t cut = rest.find('\n');
            const std::size_t length = cut == std::string_view::npos ? rest.size() : cut + 1;
            lines.push_back(rest.substr(0, length));
            rest.remove_prefix(length);
        }
        for (std::string_view line : lines)
            marked = marked || startsWith(line, kHostsMarker);
        if (!lines.empty() && lines.front().ends_with("\r\n"))
            ending = "\r\n";
    }

    const bool backedUp = old && !marked;
    if (backedUp)
        replace(backupFile(m_path), *old);

    // Every line but an earlier pair: a marker line and the "raceden" line after it.
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (startsWith(lines[i], kHostsMarker)) {
            if (i + 1 < lines.size()) {
                std::string_view next = lines[i + 1];
                while (!next.empty() && (next.back() == '\n' || next.back() == '\r' || next.back() == ' '))
                    next.remove_suffix(1);
                if (next.ends_with(kRaceHostName))
                    ++i;
            }
            continue;
        }
        text += lines[i];
    }
    if (!text.empty() && text.back() != '\n')
        text += ending;
    text += kHostsMarkerLine;
    text += ending;
    text += address;
    text += kRaceHostName;
    text += ending;
    try {
        replace(file, text);
    } catch (const std::runtime_error&) {
        // The hosts file stays as it was: a backup of it would only make the restore
        // try, and fail, to write the same file again.
        if (backedUp) {
            std::error_code error;
            fs::remove(backupFile(m_path), error);
        }
        throw;
    }
}

bool HostsFile::restore() const
{
    if (m_path.empty())
        return false;
    const fs::path backup = backupFile(m_path);
    const std::optional<std::string> saved = readIfPresent(backup);
    if (!saved)
        return false;
    const fs::path file = platform::mapPath(m_path);
    // A backup equal to the hosts file has nothing to put back (the redirect never
    // changed the file): it is only removed.
    if (readIfPresent(file) != saved)
        replace(file, *saved);
    std::error_code error;
    fs::remove(backup, error);
    if (error)
        throw std::runtime_error("cannot delete " + backup.string());
    return true;
}

}  // namespace lounge
