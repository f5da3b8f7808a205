// The two ways the lobby client starts the game: a room match (LaunchRoomGame, asked for
// by the room callback on the system library's delivery thread) returns as soon as the
// game runs and reports its end from a watcher thread; single play (StartSinglePlayerGame,
// on the game's thread) waits for the game's end, keeping the caller's window messages and
// idle callback going every 10 ms. Either way the game's status slot 2 hears "starting"
// (user id, 1) and, whatever became of the launch, "ended" (user id, 0).
//
// A room game's watcher holds the library (GameWatcher), and the delivery thread that
// launches the game must not call the loader: the game's thread takes the hold while
// auto-launch is on (HoldLibraryForLaunches, when StartGameServer turns it on), and each
// launch gives its game's watcher a share of it (LibraryHold).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "VRXClient2/GameLaunch.h"
#include "VRXClient2/GameWatcher.h"

namespace vrxclient {

class GameLauncher {
public:
    // The game's callbacks as the launch calls them; an empty function is a slot the
    // game did not register.
    struct GameCallbacks {
        std::function<void(uint32_t userId, int32_t running)> gameState;                 // status slot 2
        std::function<void(uint32_t userId, char* text, uint32_t size)> commandText;     // status slot 3
        std::function<int32_t()> pumpAndIdle;                                            // the waits' pump
    };

    explicit GameLauncher(SystemValueReader readValue);
    // Returns at once: the games still running keep running, no "ended" follows, and
    // their watchers go on to collect them when they end (GameWatcher). A hold still kept
    // goes to them, or stays for the process's life (Close gives it up): only the process's
    // end destroys a launcher without Close while it keeps one, as the hold keeps the
    // library loaded until then.
    ~GameLauncher();
    GameLauncher(const GameLauncher&) = delete;
    GameLauncher& operator=(const GameLauncher&) = delete;

    // These three run on the game's thread only, never on a system-library thread (they
    // call the loader: LibraryHold).
    // Keeps the hold on the library that the room games' watchers share, while auto-launch
    // is on (one at most); nothing after Close. False when it cannot be taken for want of
    // memory.
    bool HoldLibraryForLaunches();
    // Auto-launch is off: the launcher gives up its share of the hold.
    void ReleaseLibraryForLaunches();
    // ReleaseLibraryForLaunches, and no later HoldLibraryForLaunches (ExitCommunicate).
    void Close();

    // Starts the room's game with the command text that status slot 3 writes (512 bytes),
    // giving its watcher a share of the hold. 0 once it runs; -38 for missing settings,
    // -59 for unsafe room values, -23 when the launcher keeps no hold (auto-launch was
    // turned off, or ExitCommunicate closed the launcher, while the start was on its way),
    // -30 when memory runs out before the game starts (its watcher, or room for it in the
    // list), -12 when it cannot be started. The launcher keeps its share of the hold
    // whatever became of the launch.
    VRXSTATUS LaunchRoomGame(const GameCallbacks& callbacks, std::string_view lobbyChannelName,
                             const LaunchSide& room, int32_t readyCount);
    // Starts the game for single play with the "LobbySng_XX" format and waits for its end.
    // 0 after it ended; -38, -59, or -12 when it cannot be started.
    VRXSTATUS StartSinglePlayerGame(const GameCallbacks& callbacks, std::string_view lobbyChannelName,
                                    uint32_t roomUserId);

    // Room games that still run.
    std::size_t runningGames() const;
    // Whether the launcher keeps its share of the hold (auto-launch is on).
    bool holdsLibrary() const;

private:
    void pruneFinished();
    // Starts the game under a watcher with a share of the hold; the status.
    VRXSTATUS startWatched(const GameCommand& command, const GameWatcher::Ended& ended);

    SystemValueReader m_readValue;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<GameWatcher>> m_watchers;  // guarded by m_lock
    LibraryHold* m_hold = nullptr;                         // guarded by m_lock; the launcher's share
    bool m_closed = false;                                 // guarded by m_lock
};

}  // namespace vrxclient
