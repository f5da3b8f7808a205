// Reading another process's memory, as a debugger or a game monitor does: open a
// process by id for reading, read bytes at an address in its address space, close.
// Reads go through process_vm_readv; the kernel allows them where ptrace would be
// allowed (the caller's own children, or the same user without a ptrace restriction).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class ProcessMemory {
public:
    // Opens the process for reading; nothing (with `error` saying why) when it does not
    // exist. Whether its memory may be read shows at the first read. The process is held by a pidfd, so a read never reaches
    // another process that was later given the same id.
    static std::optional<ProcessMemory> open(pid_t pid, std::string* error = nullptr);

    ProcessMemory(ProcessMemory&& other) noexcept;
    ProcessMemory& operator=(ProcessMemory&& other) noexcept;
    ProcessMemory(const ProcessMemory&) = delete;
    ProcessMemory& operator=(const ProcessMemory&) = delete;
    ~ProcessMemory();

    pid_t pid() const { return m_pid; }

    // Reads `count` bytes at `address` into `buffer`. False when the read fails or
    // returns fewer bytes than asked for (a short read is a failure; the buffer's
    // content is then undefined), or the process has ended.
    bool read(uint64_t address, void* buffer, std::size_t count) const;

private:
    ProcessMemory(pid_t pid, int pidfd) : m_pid(pid), m_pidfd(pidfd) {}

    pid_t m_pid = 0;
    int m_pidfd = -1;
};

}  // namespace platform
