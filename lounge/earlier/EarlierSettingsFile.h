// raceden2's settings file rdnpath7.set in the start folder: 21 lines, numbered 0 to 20,
// each one value as plain text except lines 7 and 9, the saved passwords, which stand in
// the shift codec (passenc2). The model keeps the 21 values decoded.
//
// Line endings: written as "\r\n" after every line; read with "\r\n", "\n" or "\r".
//
// The file holds passwords in a keyless codec, so it is written atomically with
// owner-only permissions (0600), and no value of it is ever logged or put in an error.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lounge::earlier {

namespace EarlierLine {
inline constexpr int Game2Exe = 0;           // "AX" executable, full path
inline constexpr int Game2Folder = 1;
inline constexpr int Game1Exe = 2;           // "TZ" executable, full path
inline constexpr int Game1Folder = 3;
inline constexpr int Capture = 4;            // "On" or "Off"
inline constexpr int Adapter = 5;            // decimal index into the capture adapter list
inline constexpr int Game2UserName = 6;
inline constexpr int Game2Password = 7;      // shift codec in the file
inline constexpr int Game1UserName = 8;
inline constexpr int Game1Password = 9;      // shift codec in the file
inline constexpr int ChatColour = 10;        // "RRGGBB"
inline constexpr int Game2PrimaryHost = 11;
inline constexpr int Game2PrimaryPort = 12;
inline constexpr int Game2BackupHost = 13;
inline constexpr int Game2BackupPort = 14;
inline constexpr int Game1PrimaryHost = 15;
inline constexpr int Game1PrimaryPort = 16;
inline constexpr int Game1BackupHost = 17;
inline constexpr int Game1BackupPort = 18;
inline constexpr int FirstServer = Game2PrimaryHost;
inline constexpr int ServerLineCount = 8;    // lines 11..18
inline constexpr int OptionsLineCount = 19;  // lines 0..18 are edited in Options
}  // namespace EarlierLine

inline constexpr const char* kCaptureOn = "On";
inline constexpr const char* kCaptureOff = "Off";

// Lines 11..18 as the Options window's server boxes hold them until the user changes
// them: the default lounge servers (loopback) on their form ports.
using ServerLines = std::array<std::string, EarlierLine::ServerLineCount>;
ServerLines defaultServerLines();

class EarlierSettingsFile {
public:
    static constexpr int kLineCount = 21;
    static constexpr const char* kFileName = "rdnpath7.set";

    // startFolder + "\rdnpath7.set", mapped with platform::mapPath (empty start folder:
    // the file name alone, in the current directory).
    static std::filesystem::path pathFor(std::string_view startFolder);

    enum class ReadResult {
        Read,        // the file existed and was read
        Missing,     // no file: lines 0..10 empty, lines 11..18 the server boxes' texts
        Unreadable,  // the file exists but could not be read: as Missing
    };

    // readpathfile: at most 21 lines (the rest ignored), lines 7 and 9 decoded with
    // passdec; then each of lines 11..18 that is empty takes its server box's text.
    ReadResult read(const std::filesystem::path& file, const ServerLines& serverBoxes);
    // The same over the file's bytes (as a file that was read), without the server boxes.
    void parse(std::string_view bytes);
    // Lines 11..18 that are empty take the server boxes' texts.
    void fillEmptyServers(const ServerLines& serverBoxes);

    // writepathfile: lines 0..20, "\r\n" after each, lines 7 and 9 through passenc2; the
    // values stay decoded. A line that would hold a line break (a value with CR or LF, or
    // a password byte the shift codec moves onto one) would split the file, so nothing
    // is written then. Returns false when nothing was written (the previous file is
    // unchanged); `error` names the line or step, never a value.
    bool write(const std::filesystem::path& file, std::string* error = nullptr) const;
    // The bytes write() would write; nullopt (and `error`) for a line holding a break.
    std::optional<std::string> fileText(std::string* error = nullptr) const;

    // Value of a line; the empty text for a number outside 0..20.
    const std::string& value(int line) const;
    // Ignored for a number outside 0..20.
    void setValue(int line, std::string text);
    const std::array<std::string, kLineCount>& values() const { return m_values; }

private:
    std::array<std::string, kLineCount> m_values;
};

}  // namespace lounge::earlier
