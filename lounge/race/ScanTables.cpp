/*
 * Supplies the one ScanTables value the game-file scan uses by default; its four braced lists
 * fill, in member order, the accepted CRC-list CRCs, game 2's alternate file CRCs, and game 2's
 * and game 1's editions.
 */
#include "lounge/race/ScanTables.h"

namespace lounge {

const ScanTables& defaultScanTables()
{
    // A function-local static is built once, on the first call, and the returned reference stays
    // valid for the rest of the run.
    static const ScanTables tables{
        // The five releases of the two CRC lists.
        {0x5A3C96E1u, 0x1F0E4B72u, 0xC4D2187Au, 0x7B91E03Du, 0x2E6FA5C8u},
        {
            {"APEXLINE.ICD", {0x8D1E4F20u}},
            {"cardata.vtr", {0x41C7A9B3u}},
            {"vtr5.car", {0x93B0D6E4u, 0x0C5F2A17u}},
        },
        {
            {0x6E2D41A7u, "1.0 (US)", false},
            {0x13F8C09Bu, "1.0 (Europe)", false},
            {0xA95B7D22u, "1.0 (CD)", true},
            {0x3C70E6F4u, "1.01 (US)", false},
            {0xD4A1982Eu, "1.01 (Europe)", false},
            {0x58E3B10Cu, "1.01 (CD)", true},
            {0xF02C5A69u, "1.02", false},
            {0x8B4697D3u, "1.02 (CD)", true},
            {0x27DF0E85u, "1.02 (Germany)", false},
            {0xB6193C4Au, "1.02 (France)", false},
            {0x4F85D2B1u, "1.03", false},
        },
        {
            {0x9C0E73F5u, "1.0", false},
        },
    };
    return tables;
}

}  // namespace lounge
