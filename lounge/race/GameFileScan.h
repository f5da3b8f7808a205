// The game-file scan (crcscan): every file named in the game's CRC list must exist in
// the game folder with the listed CRC, and the game's executable is named by edition.
// A scan without errors sets the scan-ok flag; one with errors leaves it as it was.
// Detail lines go out as chat lines of this user through the view's crcmess.
#pragma once

#include "lounge/race/Crc32.h"
#include "lounge/race/ScanTables.h"

#include <functional>
#include <string>
#include <string_view>

namespace lounge {

struct MainState;

inline constexpr const char* kGame2CrcList = "axcrc.rdn";
inline constexpr const char* kGame1CrcList = "tzcrc.rdn";
inline constexpr const char* kFileSwapLine = "File Swap Error Detected - ";
inline constexpr const char* kCrcFailureLine = "CRC Failure in ";
inline constexpr const char* kCrcMissingLine = "CRC Missing File ";
inline constexpr const char* kUnknownVersion = "Unknown Version ";
inline constexpr int kScanLineLimit = 10;  // missing-file and failure lines shown per scan
inline constexpr int kCrcAttempts = 3;

// The CRC list of a game selector: "axcrc.rdn" for "AX", "tzcrc.rdn" for "TZ", else "".
std::string crcListName(std::string_view scanGame);

// How one lounge client's scan judges and reports; raceden's rules are the defaults.
struct ScanRules {
    bool fileSwapStep = true;       // report a changed game-data area first
    bool setsScanFlag = true;       // a clean scan sets scan-ok (and cdEdition is kept)
    // Expected CRC := the missing-file value for "apexline.exe", "ostreline.exe" and
    // the upper-case spelling "Apexline.exe" (false: the two lower-case names only).
    bool upperCaseExecutable = true;
    bool missingAsFailure = false;  // a missing listed file: "CRC Failure in " line
    // An unknown build counts one error per attempt and, after the last, fails the
    // file (false: it counts one error and the file passes).
    bool unknownBuildFails = false;
    // A list name that is not three-digit groups: one error, "CRC Failure in " + the
    // list's path, and the scan finishes (false: such groups are skipped).
    bool strictNames = false;
    // A "\" goes between the game folder and the record's folder when the folder
    // does not end in one.
    bool folderSeparator = false;
};

// What the scan needs of the main window.
class ScanView {
public:
    virtual ~ScanView() = default;
    virtual void repaint() {}
    virtual void crcmess(const std::string& text) = 0;  // a chat line of this user
    virtual void messageBox(const std::string& text) = 0;
    virtual void enableCreateAndJoin() = 0;  // the flag is set: "Create" and "Join" on
};

class GameFileScan {
public:
    using CrcFunction = std::function<uint32_t(std::string_view path)>;

    explicit GameFileScan(const ScanTables& tables = defaultScanTables(), CrcFunction crc = getcrcOfFile,
                          ScanRules rules = {});

    // Scans the list installFolder + listName against gameFolder for state.scanGame;
    // writes scanOk, cdEdition and empties changedArea. Returns the error count. Throws
    // std::runtime_error when the list cannot be read or ends inside a record (the flag
    // is then not set).
    int crcscan(MainState& state, std::string_view listName, ScanView& view) const;

private:
    // Edition identification; true when the CRC is a known edition.
    bool identifyEdition(MainState& state, uint32_t crc, ScanView& view) const;
    // An executable whose CRC is not the listed one: identified; whether it passes.
    bool judgeEdition(MainState& state, uint32_t crc, ScanView& view, int& count) const;

    const ScanTables& m_tables;
    CrcFunction m_crc;
    ScanRules m_rules;
};

}  // namespace lounge
