#include "platform/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// The file a chain of symbolic links ends at (it need not exist yet); nothing for a loop.
bool followLinks(fs::path& path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)))
            return true;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
            return false;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return false;
}

}  // namespace

bool writeFileAtomically(const fs::path& link, std::string_view bytes, FileAccess access,
                         std::string* error) {
    fs::path target = link;
    if (!followLinks(target))
        return fail(error, "cannot follow the links of " + link.string());
    fs::path temp = target;
    temp += ".tmp";

    // The mode to enforce on the temporary file, or none to leave it to the umask.
    bool enforce = access != FileAccess::Default;
    mode_t mode = access == FileAccess::Default ? 0666 : 0600;
    struct stat st {};
    if (access == FileAccess::KeepExisting && ::stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    // A temporary left over from an earlier run would keep its old mode: start afresh.
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return fail(error, "cannot create " + temp.string());
    if (enforce && ::fchmod(fd, mode) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(error, "cannot set the permissions of " + temp.string());
    }
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(error, "cannot write " + temp.string());
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return fail(error, "cannot replace " + target.string());
    }
    // Make the rename itself durable; a failure here does not undo the new content.
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace platform
