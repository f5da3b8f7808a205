// The replay buffer: a fixed 1,678-byte image of the bytes the lounge uses from game 2's
// replay file (race settings and, for each of the eight cars, driver, car, setup, gears
// and parts), and the readers that turn its bytes into values and texts for the setup
// check, the result step and the Replay View window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

inline constexpr std::size_t kReplayHeaderSize = 30;
inline constexpr std::size_t kReplayCarSize = 206;
inline constexpr int kReplayCars = 8;
inline constexpr std::size_t kReplayBufferSize = kReplayHeaderSize + kReplayCarSize * kReplayCars;
static_assert(kReplayBufferSize == 1678);

// Where the file keeps its car records, and the last byte the buffer takes from them.
inline constexpr std::size_t kReplayFileCarStart = 3236;
inline constexpr std::size_t kReplayFileCarStride = 1408;
inline constexpr std::size_t kReplayFileLastByte = kReplayFileCarStart + kReplayFileCarStride * 7 + 1396;

inline constexpr int kGearCount = 8;   // 1st to 6th, final drive, reverse
inline constexpr int kPartSlots = 20;
inline constexpr int kStandardStiffness = 72089;

inline constexpr const char* kNoPart = "0000";
inline constexpr const char* kGearZero = " 0.00";
inline constexpr const char* kGearUnknown = " ?.??";
inline constexpr const char* kUnknownTrackNumber = "99";

// How a replay file was taken in.
struct ReplayLoad {
    bool found = false;       // false: no file, the buffer kept its previous content
    std::size_t bytes = 0;    // bytes taken from the file: all it has, up to the last one the buffer uses
    bool complete = false;    // the file reached the last byte the buffer takes
    int carsRead = 0;         // car records whose every listed byte was in the file
};

class Replay {
public:
    using Bytes = std::array<uint8_t, kReplayBufferSize>;

    Replay() { m_bytes.fill(0); }

    // checkreplay: fills the buffer from the file at a Windows-style path. A missing
    // file leaves the buffer as it was; a file that ends early leaves the rest at 0.
    // Throws std::runtime_error when the file exists but cannot be read.
    ReplayLoad checkreplay(std::string_view path);

    // The same from bytes already in memory (never reads past them).
    ReplayLoad load(std::string_view fileBytes);

    const Bytes& bytes() const { return m_bytes; }

    // Race readers.
    std::string trackFolder() const;
    std::string getmode() const;       // "MultiPlayer" / "SinglePlayer"
    std::string getlantype() const;    // "Online" / "Offline"
    std::string getdirection() const;  // "Backward" / "Forward"
    std::string getmirror() const;     // "Yes" / "No"
    std::string getcollision() const;  // "Off" / "On"
    std::string getdamage() const;     // "On" / "Off"
    bool backward() const { return m_bytes[21] != 0; }
    bool multiplayer() const { return m_bytes[23] != 0; }
    bool online() const { return m_bytes[24] != 0; }
    bool collisionsOff() const { return m_bytes[25] != 0; }
    bool mirrored() const { return m_bytes[26] != 0; }
    bool damageOn() const { return m_bytes[27] != 0; }
    bool firstCheatFlag() const { return m_bytes[28] != 0; }
    bool secondCheatFlag() const { return m_bytes[29] != 0; }

    // Car readers, car 0..7 (any other index reads as an empty car).
    std::string getdriver(int car) const;
    std::string getcardesc(int car) const;
    std::string getcarmodel(int car) const;
    std::string getcarphysics(int car) const;
    std::string getcarspec(int car) const;
    std::string getcarsound(int car) const;
    int getcarcode(int car) const;
    std::string gettrans(int car) const;    // "Auto" / "Man"
    std::string getcartype(int car) const;  // "Mod" when the description ends in "*", else "Stock"
    int getrideheight(int car) const;
    int getstiffness(int car) const;
    int gettravel(int car) const;
    int gettoein(int car) const;
    int getbrakebal(int car) const;
    int frontDownforce(int car) const;
    int rearDownforce(int car) const;
    int frontTyrePressure(int car) const;
    int rearTyrePressure(int car) const;
    bool oversize(int car) const;
    std::string gear(int car, int gear) const;  // gearcheck of gear 0..7 (1st .. Rev)
    std::string partId(int car, int slot) const;  // four upper-case hex digits, "0000" none
    bool present(int car) const { return !getcardesc(car).empty(); }

    // noracers: cars whose driver name and description are both not empty.
    int noracers() const;

private:
    uint8_t carByte(int car, std::size_t offset) const;
    std::string carText(int car, std::size_t offset, std::size_t width) const;

    Bytes m_bytes;
};

// gearcheck: the text of a gear offset from its 16-bit value and sign byte.
std::string gearcheck(unsigned value, uint8_t sign);

struct TrackName {
    std::string display;  // empty for a folder the table does not know
    std::string number;   // "0".."13", "99" for the test track and unknown folders
};

// The display names of the numbered tracks, in number order (the test track has none).
std::vector<std::string> numberedTrackNames();

// gettrack: the display name and number of a track folder name (compared case-sensitively).
TrackName gettrack(std::string_view folder);
// gettrack with an empty code: the replay header's folder name.
TrackName gettrack(const Replay& replay, std::string_view code = {});

}  // namespace lounge
