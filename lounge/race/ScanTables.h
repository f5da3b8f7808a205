// The data the game-file scan judges by: the CRCs a shipped CRC list may have, the
// other CRCs some of game 2's files may have, and the known editions of the two games'
// executables. One value of this type holds them all, so tests can use their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lounge {

struct AlternateCrcs {
    std::string fileName;  // compared case-sensitively with the list's file name
    std::vector<uint32_t> crcs;
};

struct GameEdition {
    uint32_t crc = 0;  // the executable's CRC as getcrc gives it
    std::string label;
    bool checksCd = false;  // an edition that asks for the game CD (game 2 only)
};

struct ScanTables {
    std::vector<uint32_t> acceptedListCrcs;    // a CRC list file must have one of these
    std::vector<AlternateCrcs> game2Alternates;
    std::vector<GameEdition> game2Editions;
    std::vector<GameEdition> game1Editions;
};

// The tables of the supported game releases and of the CRC lists shipped with them.
const ScanTables& defaultScanTables();

}  // namespace lounge
