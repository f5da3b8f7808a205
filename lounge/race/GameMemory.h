// What the race window's poll reads game 2's memory through: a read of bytes at an
// address of the game process, with the result codes the poll acts on. The lounge's own
// reader (ProcessGameMemory) finds the game process by executable name; tests give the
// poll a table of bytes instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lounge {

// ReadProcessMem's results.
inline constexpr int kMemoryRead = 0;
inline constexpr int kNoGameProcess = 1;
inline constexpr int kGameNotReadable = 2;  // not the game the lounge started, or cannot be opened
inline constexpr int kMemoryReadFailed = 3;

class GameMemory {
public:
    virtual ~GameMemory() = default;
    // ReadProcessMem: `count` bytes at `address` of the process running the executable
    // `exePath` (compared by its file-name part without regard to case) into `buffer`.
    virtual int ReadProcessMem(const std::string& exePath, uint64_t address, std::size_t count, uint8_t* buffer) = 0;
};

}  // namespace lounge
