// raceden2's game-file scan: the shared scan with its own rules and tables. It is run
// only from "Scan" and reported to the chat (no scan-ok flag, no file-swap step); a
// missing file fails like a wrong one; only the lower-case executable names are taken
// as executables; an unknown build fails the executable; names that are not digit
// groups end the scan with a failure line for the list.
#pragma once

#include "lounge/race/GameFileScan.h"

namespace lounge::earlier {

ScanRules scanRules();
// The accepted CRC lists of the shared tables; alternates for two game-2 data files
// (none for the data index file); nine known game-2 builds and one game-1 build.
const ScanTables& scanTables();

}  // namespace lounge::earlier
