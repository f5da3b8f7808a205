/*
 * Reads game 2's memory by picking one process among those running the executable's file name and
 * opening it through platform::ProcessMemory. Which process may be read depends on MainState: for
 * the ordinary edition it is gamePid, and for the CD edition it is a pid chosen once by start time
 * and stored in cdGamePid. The finder is injected, and each call takes a fresh process list from
 * it.
 */
#include "lounge/race/ProcessGameMemory.h"

#include "lounge/MainState.h"
#include "platform/ProcessMemory.h"

#include <algorithm>

namespace lounge {

std::string exeFileName(std::string_view path)
{
    const std::size_t slash = path.find_last_of("\\/");
    // For example, "C:\Games\GAME.EXE" gives "GAME.EXE" and "/games/game.exe" gives "game.exe"; a
    // path without a separator is returned whole.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

ProcessGameMemory::ProcessGameMemory(MainState& state, ProcessFinder finder)
    : m_state(state), m_finder(std::move(finder))
{
}

int ProcessGameMemory::getprocesspid(std::string_view exePath) const
{
    const auto entries = m_finder(exeFileName(exePath));
    return entries.empty() ? 0 : entries.front().pid;
}

int ProcessGameMemory::ReadProcessMem(const std::string& exePath, uint64_t address, std::size_t count,
                                      uint8_t* buffer)
{
    const auto entries = m_finder(exeFileName(exePath));
    if (entries.empty())
        return kNoGameProcess;
    auto withId = [&entries](int pid) {
        return std::find_if(entries.begin(), entries.end(),
                            [pid](const platform::ProcessEntry& entry) { return entry.pid == pid; });
    };

    int pid = 0;
    if (!m_state.cdEdition) {
        // Only the game this lounge started; another copy of the same name is passed by.
        if (m_state.gamePid <= 0 || withId(m_state.gamePid) == entries.end())
            return kGameNotReadable;
        pid = m_state.gamePid;
    } else if (m_state.cdGamePid > 0) {
        if (withId(m_state.cdGamePid) == entries.end())
            return kGameNotReadable;
        pid = m_state.cdGamePid;
    } else {
        // The edition's game process is not the one the lounge started: take the first
        // one that started no earlier than the launch, and keep to it.
        if (m_state.gamePid <= 0 || m_state.gameStartTime == 0)
            return kGameNotReadable;
        for (const platform::ProcessEntry& entry : entries) {
            const auto started = platform::processStartTime(entry.pid);
            // The started process itself counts even without a known start time; any other process
            // counts only when its start time is known and not earlier than gameStartTime.
            if (entry.pid == m_state.gamePid || (started && *started >= m_state.gameStartTime)) {
                pid = entry.pid;
                break;
            }
        }
        if (pid == 0)
            return kGameNotReadable;
        // Kept so that later reads go to the same process.
        m_state.cdGamePid = pid;
    }

    const auto memory = platform::ProcessMemory::open(pid);
    if (!memory)
        return kGameNotReadable;
    // A failure to open reads as kGameNotReadable; a failed read of an opened process gives
    // kMemoryReadFailed.
    return memory->read(address, buffer, count) ? kMemoryRead : kMemoryReadFailed;
}

}  // namespace lounge
