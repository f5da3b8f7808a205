// The game files of the demo folder that scripts/run prepares: for each game a folder with
// a stand-in executable and a small data file, and a CRC list naming them, so that the
// game-file scan at login passes and a person can create and join races against the demo
// lounge server.
//
// The scan accepts only CRC lists whose own CRC is one of the shipped lists' CRCs. The
// demo lists reach such a CRC through the last four bytes of their last record: that
// record names the game's executable, whose listed CRC the scan does not use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {
class Registry;
}

namespace lounge {

// The four bytes that, appended to bytes whose scan CRC register is `crc`, bring the
// register to `target` (little-endian order, as they are appended).
std::string crcForgeBytes(uint32_t crc, uint32_t target);

// A CRC list of game files in `gameFolder` (names relative to it), ending with an entry
// for `executable`, whose file CRC is `listCrc`.
std::string demoCrcList(const std::filesystem::path& gameFolder, std::string_view dataFile,
                        std::string_view executable, uint32_t listCrc);

// Writes the demo game folders ("game2", "game1"), their CRC lists ("axcrc.rdn",
// "tzcrc.rdn") into `folder` and, where the settings file there has no game folder yet,
// the folders into it. Files that exist are left as they are. False with `error` set when
// something could not be written.
bool prepareDemoGameFiles(const std::filesystem::path& folder, std::string* error);

// The demo's whole race, after prepareDemoGameFiles: the stand-in game program
// `standInGame` (a program that plays a scripted race) copied over both games'
// executables, the install folder's car and parts catalogues of the demo car, and a
// Windows folder of the demo's own ("windows" in `folder`, with its hosts file), entered
// as SystemRoot in `registry` where none is set, so the race's hosts redirect stays in
// the demo folder. False with `error` set when something could not be written.
bool installDemoRace(const std::filesystem::path& folder, const std::filesystem::path& standInGame,
                     platform::Registry& registry, std::string* error);

}  // namespace lounge
