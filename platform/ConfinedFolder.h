// File work below one folder that never leaves it: names come in as relative texts
// (either separator), every component is checked, and each operation resolves its path
// with openat2 (RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS) and *at calls, so neither ".."
// nor a symbolic link can lead outside. Results are Windows error codes, as the callers
// were written for; components that exist are found case-insensitively, as
// platform::mapPath finds them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace platform {

// The Windows error codes these operations answer with.
enum WindowsFileError : uint32_t {
    kFileOk = 0,
    kFileNotFound = 2,
    kFilePathNotFound = 3,
    kFileAccessDenied = 5,
    kFileNotSameDevice = 17,
    kFileGeneralFailure = 31,
    kFileSharingViolation = 32,
    kFileLockViolation = 33,
    kFileDiskFull = 112,
    kFileInvalidName = 123,
    kFileAlreadyExists = 183,
    kFileCantResolveName = 1921,
};
uint32_t windowsErrorFromErrno(int error);

// The components of a relative name, "/" and "\" both separating. nullopt for a name
// that could point elsewhere or cannot be a file name: empty, absolute, a drive or UNC
// prefix, an empty, "." or ".." component, a ':' or a control character anywhere.
std::optional<std::vector<std::string>> SplitConfinedName(std::string_view name);

class ConfinedFolder {
public:
    // Opens an existing folder (the folder itself may be reached through links: it is
    // the caller's choice). nullopt with *error set when it cannot be opened.
    static std::optional<ConfinedFolder> Open(const std::filesystem::path& folder,
                                              uint32_t* error = nullptr);
    ConfinedFolder(ConfinedFolder&& other) noexcept;
    ConfinedFolder& operator=(ConfinedFolder&& other) noexcept;
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;
    ~ConfinedFolder();

    const std::filesystem::path& Path() const { return m_path; }
    using Name = std::vector<std::string>;

    // Creates the folder `name` with every missing parent below this folder; *created
    // (when given) tells whether any folder was made.
    uint32_t MakeFolders(const Name& name, bool* created = nullptr) const;
    // Opens a file (open(2) flags; O_NOFOLLOW and O_CLOEXEC are added). The file
    // descriptor, or -1 with `error` set. With O_CREAT the parents must exist.
    int OpenFile(const Name& name, int flags, mode_t mode, uint32_t& error) const;
    bool IsFile(const Name& name) const;
    uint32_t Remove(const Name& name) const;
    // Moves `from` (below `source`) over `to` (below this folder), whose parents must
    // exist: renamed when both lie on one file system, else copied beside the target
    // under a temporary name, flushed and renamed over it; the target is never half
    // written. A link at `to` is replaced as a link, never written through.
    uint32_t MoveFrom(const ConfinedFolder& source, const Name& from, const Name& to) const;
    // The file's bytes (regular files only), at most `limit` bytes: nullopt when it
    // cannot be read or is larger.
    std::optional<std::string> ReadFile(const Name& name, std::size_t limit) const;

private:
    ConfinedFolder(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}
    // The folder holding the last component, opened beneath this one, and the last
    // component's name as found on disk. -1 with `error` when the parents are missing.
    int OpenParent(const Name& name, std::string& leaf, uint32_t& error) const;
    std::filesystem::path Describe(const Name& name) const;

    int m_fd = -1;
    std::filesystem::path m_path;
};

// Tests make chosen files fail: the hook sees the full path of a file about to be
// replaced, created or removed and answers a Windows error code (0: go ahead).
using FileFaultHook = std::function<uint32_t(const std::filesystem::path& target)>;
void SetFileFaultHookForTests(FileFaultHook hook);

}  // namespace platform
