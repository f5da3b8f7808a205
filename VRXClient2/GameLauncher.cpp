#include "VRXClient2/GameLauncher.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Common/VRXLib/Src/LogStream.h"
#include "platform/Clock.h"

namespace vrxclient {
namespace {

// The game's command text: what slot 3 wrote, ended within the size it was given even
// when the game wrote no zero.
std::string commandTextFromGame(const GameLauncher::GameCallbacks& callbacks, uint32_t userId, uint32_t size)
{
    std::vector<char> buffer(size + 1, '\0');
    if (callbacks.commandText)
        callbacks.commandText(userId, buffer.data(), size);
    return std::string(buffer.data(), ::strnlen(buffer.data(), size));
}

void tellGameState(const GameLauncher::GameCallbacks& callbacks, uint32_t userId, int32_t running)
{
    if (callbacks.gameState)
        callbacks.gameState(userId, running);
}

}  // namespace

GameLauncher::GameLauncher(SystemValueReader readValue) : m_readValue(std::move(readValue)) {}

GameLauncher::~GameLauncher()
{
    std::vector<std::shared_ptr<GameWatcher>> watchers;
    {
        std::lock_guard guard(m_lock);
        watchers.swap(m_watchers);
    }
    for (const auto& watcher : watchers)
        watcher->Release();
    // Only the process's end (or a test) comes here with a hold, where no loader is called.
    if (m_hold)
        m_hold->ReleaseUnlessLast();
}

void GameLauncher::pruneFinished()
{
    std::lock_guard guard(m_lock);
    m_watchers.erase(std::remove_if(m_watchers.begin(), m_watchers.end(),
                                    [](const auto& watcher) { return watcher->gameEnded(); }),
                     m_watchers.end());
}

std::size_t GameLauncher::runningGames() const
{
    std::lock_guard guard(m_lock);
    return static_cast<std::size_t>(std::count_if(m_watchers.begin(), m_watchers.end(),
                                                  [](const auto& watcher) { return !watcher->gameEnded(); }));
}

bool GameLauncher::holdsLibrary() const
{
    std::lock_guard guard(m_lock);
    return m_hold != nullptr;
}

bool GameLauncher::HoldLibraryForLaunches()
{
    {
        std::lock_guard guard(m_lock);
        if (m_hold || m_closed)
            return true;
    }
    // Taken outside the lock, which the delivery thread's launch takes: the loader's lock
    // may be a while in coming.
    LibraryHold* hold = LibraryHold::Take();
    if (!hold)
        return false;
    {
        std::lock_guard guard(m_lock);
        if (!m_hold && !m_closed) {
            m_hold = hold;
            return true;
        }
    }
    hold->Release();
    return true;
}

void GameLauncher::ReleaseLibraryForLaunches()
{
    LibraryHold* hold;
    {
        std::lock_guard guard(m_lock);
        hold = std::exchange(m_hold, nullptr);
    }
    if (hold)
        hold->Release();
}

void GameLauncher::Close()
{
    {
        std::lock_guard guard(m_lock);
        m_closed = true;
    }
    ReleaseLibraryForLaunches();
}

VRXSTATUS GameLauncher::LaunchRoomGame(const GameCallbacks& callbacks, std::string_view lobbyChannelName,
                                       const LaunchSide& room, int32_t readyCount)
{
    pruneFinished();
    const std::string commandText = commandTextFromGame(callbacks, room.userId, 512);
    tellGameState(callbacks, room.userId, 1);

    GameCommand command;
    VRXSTATUS status;
    try {
        status = PrepareGameCommand(command, m_readValue, lobbyChannelName, room, readyCount, commandText);
        if (status == VRX_OK)
            status = startWatched(command, [gameState = callbacks.gameState, userId = room.userId] {
                if (gameState)
                    gameState(userId, 0);
            });
    } catch (...) {
        status = VRX_OUT_OF_MEMORY;  // no game was started: startWatched lets nothing out once one runs
    }
    if (status != VRX_OK) {
        tellGameState(callbacks, room.userId, 0);
        VRXLOG(<< "Room game not launched: " << status);
    }
    return status;
}

VRXSTATUS GameLauncher::startWatched(const GameCommand& command, const GameWatcher::Ended& ended)
{
    LibraryHold* hold;
    {
        std::lock_guard guard(m_lock);
        hold = m_hold;
        if (hold)
            hold->Share();
    }
    if (!hold) {
        VRXLOG(<< "Room game not launched: auto-launch holds the library no more");
        return VRX_ACCESS_DENIED;
    }
    // Everything that may fail comes before the game starts, and nothing after it: a
    // game never runs without its watcher.
    std::shared_ptr<GameWatcher> watcher;
    try {
        watcher = GameWatcher::Start(ended, hold);
    } catch (...) {
        hold->ReleaseUnlessLast();  // this thread must not call the loader
        return VRX_OUT_OF_MEMORY;
    }
    VRXSTATUS status = VRX_OK;
    platform::ProcessId pid = 0;
    try {
        {
            std::lock_guard guard(m_lock);
            m_watchers.push_back(watcher);
        }
        status = StartGameProcess(command, pid);
    } catch (...) {
        status = pid > 0 ? VRX_OK : VRX_OUT_OF_MEMORY;  // the game runs once its id is set
    }
    if (status == VRX_OK) {
        watcher->Watch(pid);
        return VRX_OK;
    }
    watcher->Abandon();  // its thread's end gives up its share
    std::lock_guard guard(m_lock);
    m_watchers.erase(std::remove(m_watchers.begin(), m_watchers.end(), watcher), m_watchers.end());
    return status;
}

VRXSTATUS GameLauncher::StartSinglePlayerGame(const GameCallbacks& callbacks, std::string_view lobbyChannelName,
                                              uint32_t roomUserId)
{
    LaunchSide scratch;
    scratch.address = "0.0.0.0";
    scratch.userName = "Test";
    // The single-play launch takes no command text, but the game is asked as for a room.
    commandTextFromGame(callbacks, roomUserId, 256);
    tellGameState(callbacks, roomUserId, 1);

    GameCommand command;
    platform::ProcessId pid = 0;
    VRXSTATUS status = PrepareGameCommand(command, m_readValue, lobbyChannelName, scratch, 0, {});
    if (status == VRX_OK)
        status = StartGameProcess(command, pid);
    if (status == VRX_OK) {
        while (platform::isRunning(pid)) {
            if (callbacks.pumpAndIdle)
                callbacks.pumpAndIdle();
            platform::clock().sleep(10);
        }
        platform::waitForExit(pid, 0);
    } else {
        VRXLOG(<< "Single-play game not launched: " << status);
    }
    tellGameState(callbacks, roomUserId, 0);
    return status;
}

}  // namespace vrxclient
