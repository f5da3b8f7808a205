// The lounge's reader of game 2's memory: the game process is looked up by executable
// name in the process snapshot, and only the game this lounge started is read. For the
// CD edition, whose game runs under a second executable that the started program starts
// in turn, the first process of that name that started after the launch is taken and
// kept: a copy the user started beforehand, or another one later, is never read.
#pragma once

#include "lounge/race/GameMemory.h"
#include "platform/Process.h"

#include <functional>
#include <string_view>
#include <vector>

namespace lounge {

struct MainState;

class ProcessGameMemory : public GameMemory {
public:
    using ProcessFinder = std::function<std::vector<platform::ProcessEntry>(std::string_view name)>;

    // Reads gamePid, cdEdition and gameStartTime of `state` and keeps cdGamePid in it.
    explicit ProcessGameMemory(MainState& state, ProcessFinder finder = platform::findProcessesByName);

    int ReadProcessMem(const std::string& exePath, uint64_t address, std::size_t count, uint8_t* buffer) override;

    // getprocesspid: the first running process of the path's file name; 0 when none.
    int getprocesspid(std::string_view exePath) const;

private:
    MainState& m_state;
    ProcessFinder m_finder;
};

// The file-name part of a Windows or Linux path.
std::string exeFileName(std::string_view path);

}  // namespace lounge
