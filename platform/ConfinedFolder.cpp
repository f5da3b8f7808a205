/*
 * Every operation starts from a duplicate of the folder's descriptor and walks down one component
 * at a time. openBeneath opens each component, using openat2 with RESOLVE_BENEATH and
 * RESOLVE_NO_SYMLINKS, or openat with O_NOFOLLOW. findName first picks the on-disk spelling of the
 * component. The walk ends at the parent of the last component, and the work there is done with
 * *at calls relative to that descriptor. OpenParent is the shared walk for OpenFile, IsFile,
 * Remove and MoveFrom, and ReadFile goes through OpenFile. Before a write-mode open, a removal or
 * a move, the test fault hook may answer an error. Errno values become Windows codes through
 * windowsErrorFromErrno.
 */
#include "platform/ConfinedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Guards g_hook. faultFor calls the hook while it holds this mutex, so a hook must not call
// SetFileFaultHookForTests.
std::mutex g_hookLock;
FileFaultHook g_hook;

uint32_t faultFor(const std::filesystem::path& target)
{
    std::lock_guard guard(g_hookLock);
    // With no hook installed, every operation goes ahead.
    return g_hook ? g_hook(target) : kFileOk;
}

// One component below `folder`, resolved by the kernel so that it can neither climb out
// nor pass a symbolic link; openat with O_NOFOLLOW where openat2 is missing (the
// components are checked, so a single one cannot climb out either).
int openBeneath(int folder, const std::string& component, int flags, mode_t mode)
{
    open_how how{};
    // O_NOFOLLOW makes a link at the last component fail in the fallback path too (ELOOP, reported
    // as kFileCantResolveName).
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC | O_NOFOLLOW);
    // openat2 rejects a nonzero mode unless O_CREAT is given, so the mode is passed only with
    // O_CREAT.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, folder, component.c_str(), &how, sizeof how);
    // Only ENOSYS, from a kernel without openat2, leads to the fallback. Any other failure returns
    // -1 with errno intact for the caller.
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    return ::openat(folder, component.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
}

// The name of `component` in `folder` as it is spelled on disk: the exact name when it
// exists, else the first entry equal to it ignoring case, else the component as given.
std::string findName(int folder, const std::string& component)
{
    struct stat info{};
    // The check does not follow links, so a link with the exact name counts as present. The later
    // open then refuses it, rather than another entry being matched by case.
    if (::fstatat(folder, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return component;
    // Lists the same folder, reopened through openBeneath, because fdopendir takes ownership of
    // the descriptor it gets.
    const int listing = openBeneath(folder, ".", O_RDONLY | O_DIRECTORY, 0);
    if (listing < 0)
        return component;
    // Closed however the search ends, also when the name's copy cannot be allocated.
    const std::unique_ptr<DIR, int (*)(DIR*)> walk(::fdopendir(listing), ::closedir);
    // fdopendir did not take the descriptor, so it is closed here.
    if (!walk) {
        ::close(listing);
        return component;
    }
    std::string found = component;
    while (const dirent* entry = ::readdir(walk.get())) {
        // The first entry in readdir order wins. Example: "Data.txt" finds an entry "DATA.TXT"
        // when no exact "Data.txt" exists.
        if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    return found;
}

// Used when a rename crosses file systems. The source is copied under a temporary name beside the
// target, flushed, and renamed over the target. The source is unlinked only after that rename
// succeeds.
uint32_t copyBeside(int fromFolder, const std::string& fromLeaf, int toFolder,
                    const std::string& toLeaf)
{
    const int input = openBeneath(fromFolder, fromLeaf, O_RDONLY, 0);
    if (input < 0)
        return windowsErrorFromErrno(errno);
    struct stat info{};
    ::fstat(input, &info);
    // Example: leaf "a.cfg" in process 42 gives "a.cfg.vrxtmp42".
    const std::string temporary = toLeaf + ".vrxtmp" + std::to_string(::getpid());
    ::unlinkat(toFolder, temporary.c_str(), 0);
    // The leftover temporary was unlinked first, so O_EXCL can succeed. The copy takes the
    // source's permission bits.
    const int output = openBeneath(toFolder, temporary, O_WRONLY | O_CREAT | O_EXCL,
                                   info.st_mode & 0777);
    if (output < 0) {
        const uint32_t error = windowsErrorFromErrno(errno);
        ::close(input);
        return error;
    }
    uint32_t error = kFileOk;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0) {
            error = windowsErrorFromErrno(errno);
            break;
        }
        if (got == 0)
            break;
        // Repeats writes until each read block is fully written, because write may accept fewer
        // bytes than asked.
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::write(output, buffer + put, static_cast<size_t>(got - put));
            if (n < 0) {
                error = windowsErrorFromErrno(errno);
                break;
            }
            put += n;
        }
        if (error != kFileOk)
            break;
    }
    // The content is flushed before the rename, so the name never points at a file whose bytes are
    // not yet on disk.
    if (error == kFileOk && ::fsync(output) != 0)
        error = windowsErrorFromErrno(errno);
    ::close(output);
    ::close(input);
    if (error == kFileOk && ::renameat(toFolder, temporary.c_str(), toFolder, toLeaf.c_str()) != 0)
        error = windowsErrorFromErrno(errno);
    // On any failure the temporary is removed, and both the source and the old target stay as they
    // were.
    if (error != kFileOk) {
        ::unlinkat(toFolder, temporary.c_str(), 0);
        return error;
    }
    ::unlinkat(fromFolder, fromLeaf.c_str(), 0);
    return kFileOk;
}

}  // namespace

// Maps errno to the Windows code the callers expect. Any value not listed becomes
// kFileGeneralFailure.
uint32_t windowsErrorFromErrno(int error)
{
    switch (error) {
    case 0: return kFileOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kFilePathNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: return kFileAccessDenied;
    case EXDEV: return kFileNotSameDevice;
    case EBUSY: case ETXTBSY: return kFileSharingViolation;
    case ENOSPC: case EDQUOT: return kFileDiskFull;
    case ENAMETOOLONG: case EINVAL: return kFileInvalidName;
    case EEXIST: return kFileAlreadyExists;
    case ELOOP: return kFileCantResolveName;
    default: return kFileGeneralFailure;
    }
}

// Example: "a\\b/c.txt" gives {"a","b","c.txt"}. "/a", "a//b", "a/" and "\\\\srv\\x" each produce
// an empty component and give nullopt, and "C:x" fails on the ':'.
std::optional<std::vector<std::string>> SplitConfinedName(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    std::vector<std::string> components;
    std::string current;
    // Ends the current component. It refuses an empty one, "." and "..", which is what rejects
    // leading, doubled and trailing separators.
    auto close = [&]() -> bool {
        if (current.empty() || current == "." || current == "..")
            return false;
        components.push_back(std::move(current));
        current.clear();
        return true;
    };
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == ':')
            return std::nullopt;
        if (c == '/' || c == '\\') {
            if (!close())
                return std::nullopt;
        } else {
            current += c;
        }
    }
    // The text after the last separator is checked as a component too.
    if (!close())
        return std::nullopt;
    return components;
}

std::optional<ConfinedFolder> ConfinedFolder::Open(const std::filesystem::path& folder,
                                                   uint32_t* error)
{
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = windowsErrorFromErrno(errno);
        return std::nullopt;
    }
    return ConfinedFolder(fd, folder);
}

ConfinedFolder::ConfinedFolder(ConfinedFolder&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    // The moved-from object no longer owns the descriptor, so its destructor closes nothing.
    other.m_fd = -1;
}

ConfinedFolder& ConfinedFolder::operator=(ConfinedFolder&& other) noexcept
{
    // A self-move would otherwise close the descriptor it keeps.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

ConfinedFolder::~ConfinedFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Built from the names as given, not as found on disk. Example: "/srv/data" with {"a","b"} gives
// "/srv/data/a/b". It is used only for the fault hook.
std::filesystem::path ConfinedFolder::Describe(const Name& name) const
{
    std::filesystem::path path = m_path;
    for (const std::string& component : name)
        path /= component;
    return path;
}

int ConfinedFolder::OpenParent(const Name& name, std::string& leaf, uint32_t& error) const
{
    if (name.empty()) {
        error = kFileInvalidName;
        return -1;
    }
    // A duplicate, so the walk can close every folder it leaves, the first one included, without
    // closing m_fd.
    int folder = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    for (std::size_t i = 0; folder >= 0 && i + 1 < name.size(); ++i) {
        const int next = openBeneath(folder, findName(folder, name[i]), O_RDONLY | O_DIRECTORY, 0);
        // close may change errno, so the open's errno is kept for the error mapping below.
        const int saved = errno;
        ::close(folder);
        folder = next;
        errno = saved;
    }
    if (folder < 0) {
        // A missing parent answers kFilePathNotFound rather than kFileNotFound. Example: {"x","f"}
        // with no folder x gives kFilePathNotFound.
        error = errno == ENOENT ? kFilePathNotFound : windowsErrorFromErrno(errno);
        return -1;
    }
    // The returned descriptor belongs to the caller, who must close it.
    leaf = findName(folder, name.back());
    error = kFileOk;
    return folder;
}

uint32_t ConfinedFolder::MakeFolders(const Name& name, bool* created) const
{
    if (created)
        *created = false;
    int folder = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    for (const std::string& component : name) {
        if (folder < 0)
            break;
        const std::string actual = findName(folder, component);
        int next = openBeneath(folder, actual, O_RDONLY | O_DIRECTORY, 0);
        // A missing component is created. EEXIST is accepted when it appeared in between, and the
        // folder is then opened beneath as usual.
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(folder, actual.c_str(), 0777) != 0 && errno != EEXIST) {
                const uint32_t error = windowsErrorFromErrno(errno);
                ::close(folder);
                return error;
            }
            if (created)
                *created = true;
            next = openBeneath(folder, actual, O_RDONLY | O_DIRECTORY, 0);
        }
        const int saved = errno;
        ::close(folder);
        folder = next;
        errno = saved;
    }
    // errno still holds the error of the open that failed. An empty name walks nothing and returns
    // kFileOk.
    if (folder < 0)
        return windowsErrorFromErrno(errno);
    ::close(folder);
    return kFileOk;
}

int ConfinedFolder::OpenFile(const Name& name, int flags, mode_t mode, uint32_t& error) const
{
    std::string leaf;
    const int folder = OpenParent(name, leaf, error);
    if (folder < 0)
        return -1;
    // Only opens that may write or create consult the fault hook; read-only opens never do.
    if (flags & (O_CREAT | O_WRONLY | O_RDWR | O_TRUNC)) {
        error = faultFor(Describe(name));
        if (error != kFileOk) {
            ::close(folder);
            return -1;
        }
    }
    const int fd = openBeneath(folder, leaf, flags, mode);
    error = fd < 0 ? windowsErrorFromErrno(errno) : kFileOk;
    ::close(folder);
    return fd;
}

bool ConfinedFolder::IsFile(const Name& name) const
{
    std::string leaf;
    uint32_t error = 0;
    const int folder = OpenParent(name, leaf, error);
    if (folder < 0)
        return false;
    struct stat info{};
    // Does not follow links, so a link at the name is not reported as a file.
    const bool file = ::fstatat(folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(info.st_mode);
    ::close(folder);
    return file;
}

uint32_t ConfinedFolder::Remove(const Name& name) const
{
    std::string leaf;
    uint32_t error = 0;
    const int folder = OpenParent(name, leaf, error);
    if (folder < 0)
        return error;
    error = faultFor(Describe(name));
    // unlinkat with flags 0 removes no folder; a folder gives an error, which is mapped.
    if (error == kFileOk && ::unlinkat(folder, leaf.c_str(), 0) != 0)
        error = windowsErrorFromErrno(errno);
    ::close(folder);
    return error;
}

uint32_t ConfinedFolder::MoveFrom(const ConfinedFolder& source, const Name& from,
                                  const Name& to) const
{
    std::string fromLeaf;
    std::string toLeaf;
    uint32_t error = 0;
    // The source name is resolved beneath `source`, the target name beneath this folder.
    const int fromFolder = source.OpenParent(from, fromLeaf, error);
    if (fromFolder < 0)
        return error;
    const int toFolder = OpenParent(to, toLeaf, error);
    if (toFolder < 0) {
        ::close(fromFolder);
        return error;
    }
    struct stat info{};
    if (::fstatat(fromFolder, fromLeaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        error = windowsErrorFromErrno(errno);
    else if (!S_ISREG(info.st_mode))
        error = kFileAccessDenied;  // only regular files are moved, never links
    else
        error = faultFor(Describe(to));
    // renameat replaces the target's directory entry, so a link at `to` is swapped out, not
    // written through.
    if (error == kFileOk &&
        ::renameat(fromFolder, fromLeaf.c_str(), toFolder, toLeaf.c_str()) != 0) {
        // Only a cross-device rename falls back to copying; other failures are returned as they
        // are.
        error = errno == EXDEV ? copyBeside(fromFolder, fromLeaf, toFolder, toLeaf)
                               : windowsErrorFromErrno(errno);
    }
    ::close(fromFolder);
    ::close(toFolder);
    return error;
}

std::optional<std::string> ConfinedFolder::ReadFile(const Name& name, std::size_t limit) const
{
    uint32_t error = 0;
    // A read-only open, so the fault hook is not consulted.
    const int fd = OpenFile(name, O_RDONLY, 0, error);
    if (fd < 0)
        return std::nullopt;
    struct stat info{};
    std::optional<std::string> bytes;
    // The size is checked before reading, and the loop checks again in case the file grows.
    // Example: limit 10 with a 10-byte file reads 10 bytes, then got 0 returns them; an 11th byte
    // makes the result nullopt.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::size_t>(info.st_size) <= limit) {
        std::string data;
        char buffer[1 << 14];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            // Only a clean end of file (got 0) yields bytes; a read error or going past the limit
            // leaves nullopt.
            if (got <= 0 || data.size() + static_cast<std::size_t>(got) > limit) {
                if (got == 0)
                    bytes = std::move(data);
                break;
            }
            data.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return bytes;
}

void SetFileFaultHookForTests(FileFaultHook hook)
{
    std::lock_guard guard(g_hookLock);
    // Stored under the mutex that faultFor takes.
    g_hook = std::move(hook);
}

}  // namespace platform
