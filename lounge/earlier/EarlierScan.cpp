/*
 * Supplies raceden2's scan behaviour as fixed rules, plus tables derived once from a copy of the
 * shared defaults.
 */
#include "lounge/earlier/EarlierScan.h"

#include <algorithm>

namespace lounge::earlier {

namespace {
// The game's data index file, which this build knows no alternate CRCs for.
constexpr const char* kDataIndexFile = "APEXLINE.ICD";
constexpr std::size_t kGame2Builds = 9;
}  // namespace

ScanRules scanRules()
{
    ScanRules rules;
    rules.fileSwapStep = false;
    rules.setsScanFlag = false;
    rules.upperCaseExecutable = false;
    rules.missingAsFailure = true;
    rules.unknownBuildFails = true;
    rules.strictNames = true;
    rules.folderSeparator = true;
    return rules;
}

const ScanTables& scanTables()
{
    // The tables are built on first use from a copy and then returned by reference, so the shared
    // defaults themselves are left untouched.
    static const ScanTables tables = [] {
        ScanTables made = defaultScanTables();
        std::erase_if(made.game2Alternates,
                      [](const AlternateCrcs& alternate) { return alternate.fileName == kDataIndexFile; });
        // The min stops resize from growing the list: with five known builds it stays at five, and
        // with twelve the last three are dropped.
        made.game2Editions.resize(std::min(made.game2Editions.size(), kGame2Builds));
        made.game1Editions.resize(std::min<std::size_t>(made.game1Editions.size(), 1));
        return made;
    }();
    return tables;
}

}  // namespace lounge::earlier
