#include "VRXClient2/GameLauncher.h"

#include <algorithm>
#include <cstring>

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

VRXSTATUS GameLauncher::LaunchRoomGame(const GameCallbacks& callbacks, std::string_view lobbyChannelName,
                                       const LaunchSide& room, int32_t readyCount)
{
    pruneFinished();
    const std::string commandText = commandTextFromGame(callbacks, room.userId, 512);
    tellGameState(callbacks, room.userId, 1);

    GameCommand command;
    platform::ProcessId pid = 0;
    VRXSTATUS status = PrepareGameCommand(command, m_readValue, lobbyChannelName, room, readyCount, commandText);
    if (status == VRX_OK)
        status = StartGameProcess(command, pid);
    if (status != VRX_OK) {
        VRXLOG(<< "Room game not launched: " << status);
        tellGameState(callbacks, room.userId, 0);
        return status;
    }
    auto ended = [gameState = callbacks.gameState, userId = room.userId] {
        if (gameState)
            gameState(userId, 0);
    };
    std::shared_ptr<GameWatcher> watcher = GameWatcher::Start(pid, std::move(ended));
    std::lock_guard guard(m_lock);
    m_watchers.push_back(std::move(watcher));
    return VRX_OK;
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
