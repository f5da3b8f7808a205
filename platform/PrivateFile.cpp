/*
 * Opens an owner-only file for writing, refusing links and non-regular files, then wraps the
 * descriptor in a stdio stream.
 */
#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::FILE* openPrivateFileForWriting(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // The open mode applies only when the file is created; an existing file is narrowed to 0600
    // only when we own it.
    if (status.st_uid == ::geteuid())
        ::fchmod(fd, 0600);
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream)
        ::close(fd);
    return stream;
}

}  // namespace platform
