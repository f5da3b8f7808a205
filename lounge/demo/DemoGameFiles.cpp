#include "lounge/demo/DemoGameFiles.h"

#include "lounge/SettingsFile.h"
#include "lounge/TextCodecs.h"
#include "lounge/race/CrcList.h"
#include "lounge/race/Crc32.h"
#include "lounge/race/GameFileScan.h"
#include "lounge/race/ScanTables.h"
#include "lounge/race/Catalogues.h"
#include "lounge/race/tests/CatalogueBytes.h"
#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "platform/WindowsFolder.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace lounge {
namespace {

namespace fs = std::filesystem;

// The same name is used for the file in each game folder and for its entry in that game's CRC
// list.
constexpr const char* kDemoDataFile = "demo.trk";

// A record's short string: a length byte, then the digit-coded text, zero-filled.
void putText(std::string& record, std::size_t offset, std::string_view text)
{
    // An empty text stores length 0 and no bytes; otherwise passenc may throw CodecError for text
    // that is too long, and the throw reaches the caller.
    const std::string coded = text.empty() ? std::string() : passenc(text);
    // The length byte holds the coded size, and the coded bytes start right after it, over the
    // zero fill.
    record[offset] = static_cast<char>(coded.size());
    record.replace(offset + 1, coded.size(), coded);
}

std::string record(std::string_view fileName, uint32_t crc)
{
    // The record starts as zeros at its fixed size. The first text field stays empty and the file
    // name goes into the second. The CRC is stored little-endian: 0x12345678 becomes the bytes 78
    // 56 34 12.
    std::string bytes(kCrcListEntrySize, '\0');
    putText(bytes, 0, "");
    putText(bytes, kCrcListTextField, fileName);
    for (int i = 0; i < 4; ++i)
        bytes[kCrcListCrcOffset + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return bytes;
}

// An existing file counts as success and is left untouched, which is what makes a second run of
// prepareDemoGameFiles change nothing.
bool writeNew(const fs::path& file, std::string_view bytes, std::string* error)
{
    std::error_code exists;
    if (fs::exists(file, exists))
        return true;
    if (platform::writeFileAtomically(file, bytes))
        return true;
    if (error)
        *error = "cannot write " + file.string();
    return false;
}

}  // namespace

std::string crcForgeBytes(uint32_t crc, uint32_t target)
{
    // Four register steps with zero input are invertible: each step's top byte names the
    // table entry it used. Undo them from the target, then the bytes are what turns the
    // register into that starting value.
    const std::array<uint32_t, 256>& table = crc32ByteTable();
    // The undo runs from the target backwards. A zero-input step's table index is the register's
    // own low byte, so each undo step restores the shifted-out low byte as that index.
    uint32_t value = target;
    for (int step = 0; step < 4; ++step) {
        uint32_t index = 0;
        while ((table[index] >> 24) != (value >> 24))
            ++index;
        value = ((value ^ table[index]) << 8) | index;
    }
    // The four appended bytes enter at the register's low end before those four steps. XORing them
    // with the current register therefore gives the value found above. The bytes are stored low
    // byte first, in the order they are fed.
    const uint32_t bytes = value ^ crc;
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((bytes >> (8 * i)) & 0xFF);
    return out;
}

std::string demoCrcList(const fs::path& gameFolder, std::string_view dataFile, std::string_view executable,
                        uint32_t listCrc)
{
    // The data file must already be on disk, since its record carries the file's real CRC; the
    // executable's record gets 0.
    std::string list = record(dataFile, getcrcOfFile((gameFolder / dataFile).string()));
    list += record(executable, 0);
    // The last four bytes of the executable's record are dropped. getcrc of the rest is then the
    // register that the forge bytes must steer to listCrc.
    list.resize(list.size() - 4);
    list += crcForgeBytes(getcrc(list), listCrc);
    return list;
}

bool prepareDemoGameFiles(const fs::path& folder, std::string* error)
{
    struct Game {
        const char* folder;
        const char* executable;
        const char* scanGame;
        int settingsLine;
    };
    const Game games[] = {
        {"game2", "apexline.exe", "AX", SettingsLine::Game2Folder},
        {"game1", "ostreline.exe", "TZ", SettingsLine::Game1Folder},
    };
    SettingsFile settings;
    const fs::path settingsPath = folder / SettingsFile::kFileName;
    // Only an unreadable settings file stops the run; any other read result carries on with what
    // was read.
    if (settings.read(settingsPath) == SettingsFile::ReadResult::Unreadable) {
        if (error)
            *error = "cannot read " + settingsPath.string();
        return false;
    }
    bool settingsChanged = false;
    for (const Game& game : games) {
        const fs::path gameFolder = folder / game.folder;
        std::error_code made;
        // A folder that cannot be made is not reported here; it shows up as the write failure just
        // below.
        fs::create_directories(gameFolder, made);
        // The executable is an empty stand-in: the scan names it by edition only.
        if (!writeNew(gameFolder / game.executable, "", error))
            return false;
        // The data file is written before the list is built, because demoCrcList reads its CRC; a
        // data file that already exists is CRC'd as it stands.
        if (!writeNew(gameFolder / kDemoDataFile, std::string("Demo track data for ") + game.folder + "\r\n", error))
            return false;
        // The demo lists all take the first accepted list CRC, so the shipped tables must hold at
        // least one.
        const uint32_t listCrc = defaultScanTables().acceptedListCrcs.front();
        if (!writeNew(folder / crcListName(game.scanGame),
                      demoCrcList(gameFolder, kDemoDataFile, game.executable, listCrc), error))
            return false;
        // Only a game line that is still empty is filled, with the absolute folder and a trailing
        // "/", such as "/tmp/demo/game1/".
        if (settings.value(game.settingsLine).empty()) {
            std::error_code absolute;
            settings.setValue(game.settingsLine, fs::absolute(gameFolder, absolute).string() + "/");
            settingsChanged = true;
        }
    }
    // The settings file is written once after both games, and only if a line was filled, so the
    // other lines stay as read.
    if (settingsChanged && !settings.write(settingsPath, error))
        return false;
    return true;
}

bool installDemoRace(const fs::path& folder, const fs::path& standInGame, platform::Registry& registry,
                     std::string* error)
{
    // fail records the message when the caller asked for one and returns false, so each failure is
    // a single return.
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // The scan takes an executable whose CRC is no known edition's for a missing one (the
    // empty stand-ins have that CRC): four bytes after the program give its copies the
    // same CRC, and the program runs as before.
    std::string program;
    {
        std::ifstream in(standInGame, std::ios::binary);
        if (!in)
            return fail("cannot read " + standInGame.string());
        program.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // After these four bytes, the copy's CRC is kMissingFileCrc whatever the program's contents
    // are.
    program += crcForgeBytes(getcrc(program), kMissingFileCrc);
    for (const fs::path& executable : {folder / "game2" / "apexline.exe", folder / "game1" / "ostreline.exe"}) {
        std::string why;
        if (!platform::writeFileAtomically(executable, program, platform::FileAccess::Default, &why))
            return fail("cannot write " + executable.string() + ": " + why);
        std::error_code changed;
        // These rights are mode 0755; a failure to set them is reported like a failed write.
        fs::permissions(executable, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec, changed);
        if (changed)
            return fail("cannot make " + executable.string() + " executable: " + changed.message());
    }
    // The demo car of the stand-in game's replay, so that its race passes the check.
    if (!writeNew(folder / kCarSpecFile, racetest::specRecord("0xA0", "roadmdl", "roadphys", "roadsnd", "roadspec"),
                  error) ||
        !writeNew(folder / kPartsFile, racetest::partRecord("A0", "Roadster", "0101", "Sport exhaust"), error))
        return false;

    // A registry that already names a system root keeps it; otherwise the demo's own "windows"
    // folder with a one-line hosts file is entered there as an absolute path.
    if (!platform::findSystemRoot(registry)) {
        const fs::path windows = folder / "windows";
        std::error_code made;
        fs::create_directories(windows, made);
        if (!writeNew(windows / "hosts", "127.0.0.1 localhost\n", error))
            return false;
        std::error_code absolute;
        if (!registry.setString(platform::kWindowsKey, platform::kSystemRootValue,
                                fs::absolute(windows, absolute).string()))
            return fail("cannot write the registry store");
    }
    return true;
}

}  // namespace lounge
