#include "platform/SharedMemoryPage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {

std::string sharedPageName(const std::string& baseName)
{
    std::string name = "/" + baseName + "." + std::to_string(::geteuid());
    // A test keeps its processes' page apart from every other process of the user.
    if (const char* scope = std::getenv("PLATFORM_SHARED_SCOPE"); scope && *scope && !std::strchr(scope, '/'))
        name += std::string(".") + scope;
    return name;
}

bool mapSharedPage(void* page, const std::string& name)
{
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct stat status {};
    // Another user's object (or one that others may write) is not ours to share.
    bool usable = ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
    if (usable && status.st_size < static_cast<off_t>(kSharedPageSize))
        usable = ::ftruncate(fd, static_cast<off_t>(kSharedPageSize)) == 0;
    void* mapped = MAP_FAILED;
    if (usable)
        mapped = ::mmap(page, kSharedPageSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);
    ::close(fd);
    return mapped == page;
}

void removeSharedPage(const std::string& name) { ::shm_unlink(name.c_str()); }

}  // namespace platform
