/*
 * Builds a fixed byte image of a replay file from mapping tables, then answers every query from
 * that image. The mapped bytes are the header flags, the track folder text, each car's runs of
 * bytes and its part ids. checkreplay reads the file only up to the last byte any table uses, then
 * hands the bytes to load. load copies each listed byte only when the file reaches it, so missing
 * bytes stay 0. The readers decode the image: little-endian pairs and triples, signed settings,
 * gear texts through gearcheck, part ids as hex, and track names through kTracks.
 */
#include "lounge/race/Replay.h"

#include "platform/WindowsPath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace lounge {
namespace {

// Header image: buffer offset <- file offset.
constexpr std::pair<std::size_t, std::size_t> kHeaderBytes[] = {
    {21, 72}, {23, 28}, {24, 32}, {25, 36}, {26, 68}, {27, 1604}, {28, 16}, {29, 20},
};
// The folder name fills buffer offsets 0..9, below the first header flag at 21.
constexpr std::size_t kTrackFolderFile = 92;
constexpr std::size_t kTrackFolderWidth = 10;

// Car record: runs of bytes, buffer offset <- position in the file's car record.
struct CarRun {
    std::size_t buffer;
    std::size_t file;
    std::size_t count;
};
// The runs tile the car record without overlap: eight 3-byte gear entries fill 17..40, stiffness
// fills 41..43, the texts end at 116 + 50 = 166, and the part ids take 166 + 2 * 20 = 206 =
// kReplayCarSize.
constexpr CarRun kCarRuns[] = {
    {0, 278, 2},   {2, 282, 2},   {4, 286, 2},   {6, 290, 2},   {8, 294, 2},  {10, 298, 2},
    {12, 318, 1},  {13, 322, 1},  {14, 1396, 1}, {15, 12, 1},   {16, 1304, 1},
    {17, 252, 3},  {20, 256, 3},  {23, 260, 3},  {26, 264, 3},  {29, 268, 3}, {32, 272, 3},
    {35, 240, 3},  {38, 244, 3},  {41, 308, 3},
    {66, 616, 10}, {76, 744, 10}, {86, 680, 10}, {96, 552, 10}, {106, 380, 10}, {116, 1332, 50},
};
// Each of the 20 file entries is 4 bytes wide, at 40 + 4k, but only its first two bytes are
// copied, to 166 + 2k.
constexpr std::size_t kPartIdsBuffer = 166;
constexpr std::size_t kPartIdsFile = 40;
constexpr std::size_t kGearsBuffer = 17;

// Stops at the first NUL or at `width`, so a field that fills its width needs no terminator.
std::string textAt(const uint8_t* bytes, std::size_t width)
{
    std::size_t length = 0;
    while (length < width && bytes[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Travel and toe-in: one byte, 101 and above counting down from 255.
int signedSetting(uint8_t x)
{
    // For example, 250 gives -5, 255 gives 0 and 100 stays 100.
    return x >= 101 ? -(255 - x) : x;
}

// Reads no more than `limit` bytes: a replay chosen by hand may be any file at all.
std::string readFileStart(const std::filesystem::path& path, std::size_t limit, bool& found)
{
    found = false;
    std::error_code error;
    // The error_code overload does not throw, so a missing path, an unreadable path or a path that
    // is not a regular file all return with `found` false.
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    found = true;
    std::string bytes;
    char piece[16 * 1024];
    std::size_t got;
    // The loop ends at `limit`, at end of file or on a read error; ferror then tells the last two
    // apart.
    while (bytes.size() < limit &&
           (got = std::fread(piece, 1, std::min(sizeof piece, limit - bytes.size()), file)) > 0)
        bytes.append(piece, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

struct TrackEntry {
    const char* folder;
    const char* display;
    int number;  // -1: the test track
};

// Five circuit tracks (8 to 12) have display names beginning with "M": the results
// history relies on that to count laps.
constexpr TrackEntry kTracks[] = {
    {"dunes1", "Dune Sprint", 0},      {"dunes2", "Dune Loop", 1},
    {"pines1", "Pine Ridge", 2},       {"pines2", "Timber Run", 3},
    {"coast1", "Harbour Dash", 4},     {"coast2", "Cliff Road", 5},
    {"town1", "Old Town", 6},          {"town2", "Night Town", 7},
    {"ring1", "Meadow Ring", 8},       {"ring2", "Millpond Oval", 9},
    {"ring3", "Marsh Circuit", 10},    {"ring4", "Mountain Park", 11},
    {"ring5", "Marina Loop", 12},      {"canyon", "Red Canyon", 13},
    {"testtrack", "testtrack", -1},
};

}  // namespace

// The limit is 3236 + 1408 * 7 + 1396 + 1 = 14,489 bytes, so a longer file is never read past its
// first 14,489 bytes.
ReplayLoad Replay::checkreplay(std::string_view path)
{
    bool found = false;
    const std::string bytes = readFileStart(platform::mapPath(path), kReplayFileLastByte + 1, found);
    if (!found)
        return {};
    return load(bytes);
}

ReplayLoad Replay::load(std::string_view file)
{
    // The image is built apart from m_bytes and starts zeroed, so a short file leaves 0 in every
    // unread position. m_bytes is replaced only at the end, in one step.
    Bytes image;
    image.fill(0);
    const auto at = [&](std::size_t offset) { return static_cast<uint8_t>(file[offset]); };

    for (std::size_t i = 0; i < kTrackFolderWidth && kTrackFolderFile + i < file.size(); ++i)
        image[i] = at(kTrackFolderFile + i);
    for (const auto& [buffer, offset] : kHeaderBytes)
        if (offset < file.size())
            image[buffer] = at(offset);

    ReplayLoad result;
    result.found = true;
    result.bytes = file.size();
    // Car 1, for example, reads the file from 3236 + 1408 = 4644 into buffer offset 30 + 206 =
    // 236.
    for (int car = 0; car < kReplayCars; ++car) {
        const std::size_t start = kReplayFileCarStart + kReplayFileCarStride * static_cast<std::size_t>(car);
        uint8_t* record = image.data() + kReplayHeaderSize + kReplayCarSize * static_cast<std::size_t>(car);
        for (const CarRun& run : kCarRuns)
            for (std::size_t i = 0; i < run.count; ++i)
                if (start + run.file + i < file.size())
                    record[run.buffer + i] = at(start + run.file + i);
        for (int k = 0; k < kPartSlots; ++k)
            for (std::size_t i = 0; i < 2; ++i) {
                const std::size_t offset = start + kPartIdsFile + 4 * static_cast<std::size_t>(k) + i;
                if (offset < file.size())
                    record[kPartIdsBuffer + 2 * static_cast<std::size_t>(k) + i] = at(offset);
            }
        // Position 1396 (the car code) is the last one the buffer takes from a record.
        if (start + 1396 < file.size())
            ++result.carsRead;
    }
    // This holds exactly when the last car's position 1396 was present, that is when carsRead
    // reached 8.
    result.complete = file.size() > kReplayFileLastByte;
    m_bytes = image;
    return result;
}

std::string Replay::trackFolder() const { return textAt(m_bytes.data(), kTrackFolderWidth); }
std::string Replay::getmode() const { return multiplayer() ? "MultiPlayer" : "SinglePlayer"; }
std::string Replay::getlantype() const { return online() ? "Online" : "Offline"; }
std::string Replay::getdirection() const { return backward() ? "Backward" : "Forward"; }
std::string Replay::getmirror() const { return mirrored() ? "Yes" : "No"; }
std::string Replay::getcollision() const { return collisionsOff() ? "Off" : "On"; }
std::string Replay::getdamage() const { return damageOn() ? "On" : "Off"; }

// An index or offset out of range reads as 0, so every numeric reader of a bad car index returns 0
// and every flag reads false.
uint8_t Replay::carByte(int car, std::size_t offset) const
{
    if (car < 0 || car >= kReplayCars || offset >= kReplayCarSize)
        return 0;
    return m_bytes[kReplayHeaderSize + kReplayCarSize * static_cast<std::size_t>(car) + offset];
}

std::string Replay::carText(int car, std::size_t offset, std::size_t width) const
{
    if (car < 0 || car >= kReplayCars)
        return {};
    return textAt(m_bytes.data() + kReplayHeaderSize + kReplayCarSize * static_cast<std::size_t>(car) + offset, width);
}

std::string Replay::getdriver(int car) const { return carText(car, 106, 10); }
std::string Replay::getcardesc(int car) const { return carText(car, 116, 50); }
std::string Replay::getcarmodel(int car) const { return carText(car, 96, 10); }
std::string Replay::getcarphysics(int car) const { return carText(car, 66, 10); }
std::string Replay::getcarspec(int car) const { return carText(car, 86, 10); }
std::string Replay::getcarsound(int car) const { return carText(car, 76, 10); }
int Replay::getcarcode(int car) const { return carByte(car, 14); }
std::string Replay::gettrans(int car) const { return carByte(car, 15) != 0 ? "Auto" : "Man"; }

// The description is read from its 50-byte field, so only a '*' within that field counts.
std::string Replay::getcartype(int car) const
{
    const std::string description = getcardesc(car);
    return !description.empty() && description.back() == '*' ? "Mod" : "Stock";
}

int Replay::getrideheight(int car) const
{
    // Byte 7 is a sign flag: amount 250 with a non-zero flag gives -5; with the flag at 0 it stays
    // 250.
    const int amount = carByte(car, 6);
    return carByte(car, 7) != 0 ? -(255 - amount) : amount;
}

int Replay::getstiffness(int car) const
{
    // The three bytes are little-endian: 0x10, 0x27, 0x00 give 10,000.
    const int raw = carByte(car, 41) + 256 * carByte(car, 42) + 65536 * carByte(car, 43);
    // The game stores its standard setting as 0x010000.
    return raw == 65536 ? kStandardStiffness : raw;
}

int Replay::gettravel(int car) const { return signedSetting(carByte(car, 8)); }
int Replay::gettoein(int car) const { return signedSetting(carByte(car, 10)); }
int Replay::getbrakebal(int car) const { return carByte(car, 4) + 256 * carByte(car, 5); }
int Replay::frontDownforce(int car) const { return carByte(car, 0) + 256 * carByte(car, 1); }
int Replay::rearDownforce(int car) const { return carByte(car, 2) + 256 * carByte(car, 3); }
int Replay::frontTyrePressure(int car) const { return carByte(car, 12); }
int Replay::rearTyrePressure(int car) const { return carByte(car, 13); }
bool Replay::oversize(int car) const { return carByte(car, 16) != 0; }

// Gear k has its 16-bit value at 17 + 3k (low byte first) and its sign byte after it; gear 6, for
// example, uses 35..37.
std::string Replay::gear(int car, int gear) const
{
    if (gear < 0 || gear >= kGearCount)
        return kGearUnknown;
    const std::size_t at = kGearsBuffer + 3 * static_cast<std::size_t>(gear);
    return gearcheck(carByte(car, at) + 256u * carByte(car, at + 1), carByte(car, at + 2));
}

std::string Replay::partId(int car, int slot) const
{
    if (slot < 0 || slot >= kPartSlots)
        return kNoPart;
    const std::size_t at = kPartIdsBuffer + 2 * static_cast<std::size_t>(slot);
    char text[8];
    // The second stored byte is printed first: bytes 0x34, 0x12 give "1234".
    std::snprintf(text, sizeof text, "%02X%02X", carByte(car, at + 1), carByte(car, at));
    return text;
}

// This test is stricter than present(), which needs only the description, so a car with a
// description and no driver is listed but not counted.
int Replay::noracers() const
{
    int count = 0;
    for (int car = 0; car < kReplayCars; ++car)
        if (!getdriver(car).empty() && !getcardesc(car).empty())
            ++count;
    return count;
}

// Only the exact listed values are recognised; the sign byte matters only for 32768. kUp[k] gives
// "+0.0n" steps of 0.05: 6553 is at k = 1 and gives "+0.10". kDown[k] gives the same step
// negative, for example 49152 at k = 4 gives "-0.25".
std::string gearcheck(unsigned value, uint8_t sign)
{
    static constexpr unsigned kUp[] = {3276, 6553, 9830, 13107, 16384, 19660, 22937, 26214, 29491};
    static constexpr unsigned kDown[] = {62260, 58983, 55706, 52429, 49152, 45876, 42599, 39322, 36045};
    if (value == 0)
        return kGearZero;
    if (value == 32768)
        return sign != 0 ? "-0.50" : "+0.50";
    if (value == 49153)
        return "-0.25";
    char text[8];
    for (int k = 0; k < 9; ++k) {
        if (value == kUp[k] || value == kDown[k]) {
            std::snprintf(text, sizeof text, "%c0.%02d", value == kUp[k] ? '+' : '-', 5 * (k + 1));
            return text;
        }
    }
    return kGearUnknown;
}

// The vector starts with the table's 15 entries and is cut to the highest number plus one, which
// is 14 here. The test track's -1 is skipped, and a missing number would stay as an empty string.
std::vector<std::string> numberedTrackNames()
{
    std::vector<std::string> names(std::size(kTracks));
    std::size_t count = 0;
    for (const TrackEntry& entry : kTracks)
        if (entry.number >= 0 && static_cast<std::size_t>(entry.number) < names.size()) {
            names[static_cast<std::size_t>(entry.number)] = entry.display;
            count = std::max(count, static_cast<std::size_t>(entry.number) + 1);
        }
    names.resize(count);
    return names;
}

TrackName gettrack(std::string_view folder)
{
    // The match is exact and case-sensitive. The test track finds its display name but gets "99",
    // the same number as an unknown folder.
    for (const TrackEntry& entry : kTracks)
        if (folder == entry.folder)
            return {entry.display, entry.number < 0 ? kUnknownTrackNumber : std::to_string(entry.number)};
    return {"", kUnknownTrackNumber};
}

TrackName gettrack(const Replay& replay, std::string_view code)
{
    // A non-empty code is looked up as a folder name; only an empty one falls back to the header's
    // folder text.
    if (!code.empty())
        return gettrack(code);
    const std::string folder = replay.trackFolder();
    return gettrack(std::string_view(folder));
}

}  // namespace lounge
