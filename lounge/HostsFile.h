// The hosts-file redirect of race mode: the host name "raceden" is pointed at the race
// host by a marked pair of lines in the system hosts file, which every other line of the
// file survives. The file as it was before the first redirect is kept beside it (hosts
// path + ".rdn") and put back by the restore. Both steps replace the file atomically.
#pragma once

#include <string>
#include <string_view>

namespace lounge {

inline constexpr const char* kHostsMarker = "#raceden";
inline constexpr const char* kHostsMarkerLine = "#raceden setup";
inline constexpr const char* kRaceHostName = " raceden";
inline constexpr const char* kHostsBackupSuffix = ".rdn";

// True for a dotted IPv4 address: four decimal numbers 0..255 without leading zeros,
// nothing else (no blanks, no line breaks).
bool isDottedIPv4(std::string_view text);

class HostsFile {
public:
    // `hostsPath` as a Windows or Linux path.
    explicit HostsFile(std::string hostsPath);

    // Points "raceden" at `address` (which the caller has checked). A backup is made
    // when the file exists and holds no line beginning "#raceden"; an earlier pair is
    // replaced; no hosts file: one is made with the pair alone and no backup. Throws
    // std::runtime_error when the file cannot be read or written; the hosts file is then
    // unchanged and no backup of this call is left behind.
    void redirect(std::string_view address) const;

    // Copies the backup back over the hosts file and deletes it; a backup equal to the
    // hosts file is just deleted. False (nothing changed) when there is no backup;
    // throws std::runtime_error when it cannot.
    bool restore() const;

private:
    std::string m_path;
};

}  // namespace lounge
