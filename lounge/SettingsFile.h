// The settings file rdnpathv3.set: 61 lines, numbered 0 to 60, each holding one value
// through the digit codec (passenc), an empty value included. The model keeps the 61
// decoded values and the 61 coded lines as last read or written; the window code
// (Options, start-up) applies them to its controls.
//
// Line endings: written as "\r\n" after every line, as the program has always written
// its text files; read with "\r\n", "\n" or "\r".
//
// The file holds the saved passwords (lines 7 and 9) in the reversible digit codec,
// which the format requires; it is therefore (re)written with owner-only permissions
// (0600), atomically, and no value of it is ever logged.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lounge {

// Line numbers of the values the program uses; the others are kept and written back.
namespace SettingsLine {
inline constexpr int InstallFolder = 0;
inline constexpr int Game2Folder = 1;       // "AX"
inline constexpr int Game1Folder = 2;       // "TZ"
inline constexpr int LanguageCopy = 3;      // same as Language
inline constexpr int Game2UserName = 6;
inline constexpr int Game2Password = 7;
inline constexpr int Game1UserName = 8;
inline constexpr int Game1Password = 9;
inline constexpr int ChatColour = 10;       // "RRGGBB", empty = black
inline constexpr int PanelColour = 19;
inline constexpr int LabelColour = 20;
inline constexpr int ButtonColour = 21;
inline constexpr int BackgroundPicture = 22;
inline constexpr int Sounds = 23;           // "yes" / "no"
inline constexpr int Language = 24;
inline constexpr int ServerListMode = 27;   // "Automatic", "Manual", "Last Used"
}  // namespace SettingsLine

inline constexpr const char* kDefaultPanelColour = "B0B0B0";
inline constexpr const char* kDefaultLabelColour = "000000";
inline constexpr const char* kDefaultButtonColour = "C0C0C0";
inline constexpr const char* kDefaultLanguage = "English";
inline constexpr const char* kServerModeAutomatic = "Automatic";
inline constexpr const char* kServerModeManual = "Manual";
inline constexpr const char* kServerModeLastUsed = "Last Used";

class SettingsFile {
public:
    static constexpr int kLineCount = 61;
    static constexpr const char* kFileName = "rdnpathv3.set";

    // installFolder is the Windows-style folder text ending in "\" (empty: the current
    // directory); the file name is appended to it directly and the result mapped with
    // platform::mapPath.
    static std::filesystem::path pathFor(std::string_view installFolder);

    enum class ReadResult {
        Read,        // the file existed and was read
        Missing,     // no file: every value empty
        Unreadable,  // the file exists but could not be read (or is absurdly large):
                     // every value empty; callers should not write it back blindly
    };

    // readpathfile, step 1: at most 61 lines, each kept as its coded line and decoded
    // with passdec2; lines the file lacks are empty, lines beyond 61 are ignored.
    // Nothing else (defaults, controls) happens here.
    ReadResult read(const std::filesystem::path& file);
    // The same over the file's bytes (as a file that was read).
    void parse(std::string_view bytes);

    // writepathfile: 61 lines, "\r\n" after each. A line whose value is still the one
    // read from (or last written to) the file is written back byte for byte as it stood,
    // so a line this program does not own, or one that does not decode, is never
    // re-encoded; every other value goes through passenc. The coded lines become what
    // was written. Returns false when the file could not be written
    // (the previous file is then unchanged) or a value is too long for the digit codec;
    // `error` names the step or line, never a value.
    bool write(const std::filesystem::path& file, std::string* error = nullptr);
    // The text write() would write; nullopt (and `error`) when a value is too long.
    std::optional<std::string> fileText(std::string* error = nullptr) const;

    // Value of a line; the empty text for a number outside 0..60.
    const std::string& value(int line) const;
    // Ignored for a number outside 0..60.
    void setValue(int line, std::string text);
    const std::array<std::string, kLineCount>& values() const { return m_values; }
    // The coded lines as last read or written (empty before either).
    const std::array<std::string, kLineCount>& codedLines() const { return m_coded; }

    // readpathfile, step 4: lines 19, 20, 21 take "B0B0B0", "000000", "C0C0C0" when
    // empty (so the next write stores them).
    void applyColourDefaults();
    // readpathfile, step 7: line 24 takes "English" when empty.
    void applyLanguageDefault();

    // The colours / language with their defaults, without changing the values.
    std::string panelColour() const;
    std::string labelColour() const;
    std::string buttonColour() const;
    std::string language() const;
    // Line 27, "Automatic" when empty (the line itself stays as read).
    std::string serverListMode() const;
    // Line 23: true for "yes", false for "no", nothing otherwise (the "Allow Sounds"
    // box keeps its state, which starts ticked).
    std::optional<bool> sounds() const;
    // The value to store for the "Allow Sounds" box.
    static std::string soundsValue(bool allowSounds) { return allowSounds ? "yes" : "no"; }

private:
    bool encode(std::array<std::string, kLineCount>& coded, std::string& text,
                std::string* error) const;
    std::array<std::string, kLineCount> m_values;
    std::array<std::string, kLineCount> m_coded;
    // What each coded line decoded to, and whether the file had that line at all.
    std::array<std::string, kLineCount> m_codedValues;
    std::array<bool, kLineCount> m_hasCoded{};
};

}  // namespace lounge
