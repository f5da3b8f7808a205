#include "platform/ProcessMemory.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {
namespace {

int pidfdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// True while the process the pidfd holds has not ended (the pidfd stays valid for a
// zombie, so ask the kernel whether it can still be signalled through it).
bool alive(int pidfd)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0;
}

}  // namespace

std::optional<ProcessMemory> ProcessMemory::open(pid_t pid, std::string* error)
{
    if (pid <= 0) {
        if (error)
            *error = "no process id";
        return std::nullopt;
    }
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0) {
        if (error)
            *error = std::strerror(errno);
        return std::nullopt;
    }
    return ProcessMemory(pid, pidfd);
}

ProcessMemory::ProcessMemory(ProcessMemory&& other) noexcept : m_pid(other.m_pid), m_pidfd(other.m_pidfd)
{
    other.m_pidfd = -1;
    other.m_pid = 0;
}

ProcessMemory& ProcessMemory::operator=(ProcessMemory&& other) noexcept
{
    if (this != &other) {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
        m_pid = other.m_pid;
        m_pidfd = other.m_pidfd;
        other.m_pidfd = -1;
        other.m_pid = 0;
    }
    return *this;
}

ProcessMemory::~ProcessMemory()
{
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool ProcessMemory::read(uint64_t address, void* buffer, std::size_t count) const
{
    if (m_pidfd < 0 || !alive(m_pidfd))
        return false;
    struct iovec local{buffer, count};
    struct iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), count};
    const ssize_t got = ::process_vm_readv(m_pid, &local, 1, &remote, 1, 0);
    if (got < 0 || static_cast<std::size_t>(got) != count)
        return false;
    // The id may have been reused between the check above and the read: only bytes
    // read while the held process still lives count.
    return alive(m_pidfd);
}

}  // namespace platform
