// The room server and the game of the lobby client's tests over the real libraries: a
// lobby whose one room server is "AX Race Server", and the fake game installed as the game
// of the "AX" settings, which a launch from that room server starts.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/Registry.h"
#include "tests/peers/sockets/LobbyEvents.h"
#include "tests/peers/sockets/LobbyPeer.h"

namespace clinttest {

inline constexpr char kUserClientKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\VRXUSERCLIENT";
inline constexpr char kGameKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\apexline.exe";
inline constexpr uint32_t kRaceServerComm = 5;

// Starts the lobby, which lists its room server's lobby channel, and the room server beside
// it; the rest is the peers' own play.
inline bool startLobbyWithRaceServer(peers::LobbyPeer& lobby)
{
    lobby.setCommandHandler([&lobby](std::size_t connection, const peers::LobbyPeer::Received& message) {
        if (message.opcode != 0x302)
            return false;
        lobby.sendRaw(connection, peers::lobby::riffList({{"CTRL", 0, 33, "", 0, ""},
                                                          {"AX Race Server", kRaceServerComm, 33, "", 0, ""}}));
        return true;
    });
    return lobby.start() && lobby.startRoomServer();
}

// Copies the fake game into the folder as "apexline" and names it the "AX" game
// ("apexline.exe"), to be started in the folder's "run" (made here).
inline bool installFakeGame(const std::filesystem::path& gameFolder)
{
    std::filesystem::create_directories(gameFolder / "run");
    std::filesystem::copy_file(FAKE_LOBBY_GAME, gameFolder / "apexline");
    auto& registry = platform::Registry::instance();
    return registry.setString(kUserClientKey, "LobbyExe_AX", "apexline.exe") &&
           registry.setString(kUserClientKey, "LobbyCmd_AX", "x") &&
           registry.setString(kGameKey, "", (gameFolder / "apexline").string()) &&
           registry.setString(kGameKey, "Path", (gameFolder / "run").string());
}

}  // namespace clinttest
