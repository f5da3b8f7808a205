/*
 * Checks a game installation against its CRC list: the list file must itself have one of the
 * accepted CRCs, then each record's file must exist under the game folder and hash to its listed
 * CRC, an alternate CRC, or, for the executables, a known edition. The tables, the CRC function
 * and the rules come in through the constructor, so one scan object judges by fixed data with a
 * swappable hasher. crcscan drives the whole pass, and identifyEdition and judgeEdition are
 * reached only from its retry loop. The error count is shared between the lambda that limits the
 * shown lines and the edition step, which adds to it directly.
 */
#include "lounge/race/GameFileScan.h"

#include "lounge/MainState.h"
#include "lounge/race/CrcList.h"
#include "lounge/TextFile.h"
#include "platform/WindowsPath.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace lounge {
namespace {

bool fileExists(const std::string& path)
{
    std::error_code error;
    // Paths are Windows-style and mapped before the test; the error_code overload turns a lookup
    // failure into false instead of an exception.
    return std::filesystem::is_regular_file(platform::mapPath(path), error);
}

std::string readListFile(const std::string& path)
{
    return lounge::readWholeFile(platform::mapPath(path), path);
}

bool contains(const std::vector<uint32_t>& values, uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

std::string crcListName(std::string_view scanGame)
{
    if (scanGame == "AX")
        return kGame2CrcList;
    if (scanGame == "TZ")
        return kGame1CrcList;
    return {};
}

GameFileScan::GameFileScan(const ScanTables& tables, CrcFunction crc, ScanRules rules)
    : m_tables(tables), m_crc(std::move(crc)), m_rules(rules)
{
}

bool GameFileScan::identifyEdition(MainState& state, uint32_t crc, ScanView& view) const
{
    const bool game2 = state.scanGame == "AX";
    const std::vector<GameEdition>& editions = game2 ? m_tables.game2Editions : m_tables.game1Editions;
    std::string label;
    bool known = false;
    // The first edition whose CRC matches wins. For game 2, an edition flagged checksCd also sets
    // cdEdition, but only under setsScanFlag; crcscan cleared cdEdition at its start.
    for (const GameEdition& edition : editions) {
        if (edition.crc != crc)
            continue;
        label = edition.label;
        known = true;
        if (game2 && edition.checksCd && m_rules.setsScanFlag)
            state.cdEdition = true;
        break;
    }
    if (!known)
        label = kUnknownVersion + std::to_string(crc);
    view.crcmess((game2 ? "apexline.exe " : "ostreline.exe ") + label);
    return known;
}

bool GameFileScan::judgeEdition(MainState& state, uint32_t crc, ScanView& view, int& count) const
{
    if (identifyEdition(state, crc, view))
        return true;
    ++count;  // not subject to the line limit
    // With unknownBuildFails, the file fails this attempt and crcscan retries, so each of the
    // three attempts adds one here and the file's failure line then adds a fourth. Otherwise the
    // file passes after a single count.
    return !m_rules.unknownBuildFails;
}

int GameFileScan::crcscan(MainState& state, std::string_view listName, ScanView& view) const
{
    view.repaint();
    // Cleared so that only an edition found in this scan can set it.
    state.cdEdition = false;
    int count = 0;
    // Missing-file and failure lines stop after the tenth error; the count goes on.
    auto error = [&](const std::string& line) {
        if (++count <= kScanLineLimit)
            view.crcmess(line);
    };

    if (m_rules.fileSwapStep && !state.changedArea.empty()) {
        const std::string line = kFileSwapLine + state.changedArea;
        view.crcmess(line);
        view.messageBox(line);
        state.changedArea.clear();
    }

    // The list is read from the install folder, while the files it names are looked up in the game
    // folder.
    const std::string listPath = state.installFolder + std::string(listName);
    if (!fileExists(listPath)) {
        error(kCrcFailureLine + std::string(listName));
    } else {
        bool accepted = false;
        // The list's own CRC is taken up to kCrcAttempts times and stops at the first accepted
        // value. A rejected list shows its line outside the line limit, and no record is read.
        for (int attempt = 0; attempt < kCrcAttempts && !accepted; ++attempt)
            accepted = contains(m_tables.acceptedListCrcs, m_crc(listPath));
        if (!accepted) {
            ++count;
            view.crcmess(kCrcFailureLine + listPath);
        } else {
            const CrcList list = readCrcList(readListFile(listPath));
            std::string folder = state.gameFolder;
            // For example, "C:\Game" becomes "C:\Game\", so a record folder "Data\" joins as
            // "C:\Game\Data\".
            if (m_rules.folderSeparator && !folder.empty() && folder.back() != '\\' && folder.back() != '/')
                folder += '\\';
            for (const CrcListEntry& entry : list.entries) {
                // Under strictNames, the first bad record ends the record loop, and the records
                // after it are not checked.
                if (m_rules.strictNames && !entry.digitsOk) {
                    ++count;
                    view.crcmess(kCrcFailureLine + listPath);
                    break;
                }
                const std::string& name = entry.fileName;
                const bool executable = name == "apexline.exe" || name == "ostreline.exe" ||
                                        (m_rules.upperCaseExecutable && name == "Apexline.exe");
                // The executables are never compared with their listed CRC: any CRC other than
                // kMissingFileCrc goes on to the alternates and edition checks below.
                const uint32_t expected = executable ? kMissingFileCrc : entry.crc;
                const std::string shown = entry.folder + name;
                const std::string path = folder + shown;
                if (!fileExists(path)) {
                    error((m_rules.missingAsFailure ? kCrcFailureLine : kCrcMissingLine) + shown);
                    continue;
                }
                bool passed = false;
                // Each attempt hashes the file again; a game-2 file may also pass on one of the
                // alternate CRCs listed for its name.
                for (int attempt = 0; attempt < kCrcAttempts && !passed; ++attempt) {
                    const uint32_t crc = m_crc(path);
                    if (crc == expected) {
                        passed = true;
                    } else if (state.scanGame == "AX") {
                        for (const AlternateCrcs& alternate : m_tables.game2Alternates)
                            if (alternate.fileName == name && contains(alternate.crcs, crc))
                                passed = true;
                        if (!passed && name == "Apexline.exe")
                            passed = judgeEdition(state, crc, view, count);
                    } else if (state.scanGame == "TZ" && name == "ostreline.exe") {
                        passed = judgeEdition(state, crc, view, count);
                    }
                }
                if (!passed)
                    error(kCrcFailureLine + shown);
            }
            // The whole records before the break are already reported; throwing here also skips
            // the flag step below.
            if (list.truncated)
                throw std::runtime_error("read error in " + listPath + ": the file ends inside a record");
        }
    }

    // Without setsScanFlag the scan only counts: scanOk is left untouched and the view is not
    // enabled.
    if (!m_rules.setsScanFlag)
        return count;
    if (count == 0)
        state.scanOk = true;
    // An earlier clean scan still enables Create and Join even when this scan found errors.
    if (state.scanOk)
        view.enableCreateAndJoin();
    return count;
}

}  // namespace lounge
