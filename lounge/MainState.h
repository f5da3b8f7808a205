// The state the main window keeps for the whole program, in plain C++ so that tests and
// the other lounge parts drive it without a window: user, connection, race and path
// fields, the scan-ok flag, the server table and the settings. The window (TForm1)
// holds one MainState and applies what the functions here decide to its controls.
#pragma once

#include "lounge/Comm.h"
#include "lounge/LoungeSettings.h"
#include "lounge/ServerTable.h"
#include "lounge/SettingsFile.h"
#include "lounge/TextCodecs.h"
#include "lounge/WebCallQueue.h"
#include "lounge/race/ResultRecord.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lounge {

// Captions of the Scroll Free button until a language file supplies its own.
inline constexpr const char* kScrollFreeCaption = "Scroll Free";
inline constexpr const char* kScrollLockCaption = "Scroll Lock";
inline constexpr const char* kContactingServerLine = "Contacting Server - Please Wait";
inline constexpr const char* kStartupFailedLine = "Start-up step failed: ";
inline constexpr const char* kSelectServerMessage = "Please Select a Server";

struct MainState {
    // User and connection.
    std::string userName;
    std::string loginName;
    int connectMode = 0;  // 0 login, 1 registration, 2 password e-mail
    std::string accountPayload;
    bool loggedIn = false;
    bool scanOk = false;  // the scan-ok flag
    bool raceStarted = false;
    bool createdRace = false;
    bool mixerPresent = false;

    // Game choice and paths (Windows-style texts; folders end in "\").
    std::string gameSelector;  // "AX" or "TZ"
    std::string scanGame;
    std::string installFolder;
    std::string startFolder;
    std::string gameFolder;
    std::string game2Folder;
    std::string game1Folder;
    std::string hostsPath;

    std::string ownAddress;
    std::string localAddress;

    // Race list and the race to create.
    int raceRow = 0;
    std::vector<std::string> raceHosts;
    std::string selectedRaceHost;
    std::string raceDescription;
    std::string raceType;
    std::string tracksetChoice;
    std::string raceTrackset;
    int maxRacers = 0;

    Rgb chatColour{};
    int tildeCount = 0;
    std::string changedArea;  // game-data area changed since the last scan ("FEData", "GameData")
    bool cdEdition = false;   // the last scan found a CD-checking edition of game 2
    std::string raceStatus;   // race monitor: "", "Opening", "Lobby", "Racing"
    int gamePid = 0;
    int64_t replayAge = -1;
    // Race monitor: what the poll took from the game and what the result step fills.
    std::string inGameName;      // the user's name as the game shows it
    std::string lastTrackCode;   // last reported with "~C~"
    std::string lastFinishText;  // finish time text last taken from the game
    int finishTime = 0;          // own finish time of the race just ended, 1/64 s; 0 none
    int cdGamePid = 0;           // the CD edition's game process, once seen after the launch
    uint64_t gameStartTime = 0;  // when the launched game started (platform::processStartTime)
    int ownCarIndex = -1;        // decided by every setup check; -1 no car is the user's
    int racerCount = 0;
    bool saveReplays = false;    // Options' "Save Replays" box (not stored)
    ResultRecord currentResult;
    std::array<std::string, 2> scrollCaptions{kScrollFreeCaption, kScrollLockCaption};

    ServerTable servers;               // the ServerTable
    std::unique_ptr<multicomm> splitter;  // made by the start-up sequence
    multiinet webCalls;                // pending web calls (none are placed yet)
    SettingsFile settings;             // the settings array (edited through Options)
    LoungeSettings loungeSettings;     // settings that are not lines of the file

    int exceptionCount = 0;            // counted by AppException
};

// A button mode as changes of the main window's controls, by control name.
enum class Change { Unchanged, On, Off };

struct ButtonMode {
    std::vector<std::pair<std::string, Change>> enabled;
    bool emptyManualHost = false;  // Edit7 is emptied
    bool moderatorButtons = false; // "Boot" and "Reset" shown
};

inline constexpr const char* kModeLogin = "login";
inline constexpr const char* kModeLogout = "logout";

// setbmode's table for a mode text; nothing for a text that is neither mode.
std::optional<ButtonMode> buttonMode(std::string_view mode, bool scanOk, bool moderator);

// Names and password the user-name and password boxes get when a server is chosen.
struct SavedLogin {
    std::string name;
    std::string password;
};

// The game selector of a server name: its first two characters.
std::string gameOf(std::string_view serverName);

// The saved name and password of a game selector (settings lines 6/7 for "AX", 8/9 for
// "TZ"); nothing for any other selector.
std::optional<SavedLogin> savedLogin(const SettingsFile& settings, std::string_view selector);

// "Scroll Free": the caption that follows the current one, and whether the chat box
// then keeps its selection hidden.
std::pair<std::string, bool> nextScrollCaption(const MainState& state, std::string_view current);

// System line for a start-up step that failed.
std::string startupFailedLine(std::string_view step, std::string_view what);

}  // namespace lounge
