// Language files: "languages\" + name in lower case + ".rdn" in the install folder, one
// "key=value" line per caption slot. Only a line's position counts: line N sets slot N
// (0 to 167), the key is not read. This holds the one table of which control each slot
// captions; the windows apply it (lounge/windows/LanguageCaptions.h).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lounge {

inline constexpr std::size_t kLanguageSlots = 168;
inline constexpr const char* kLanguageFolder = "languages\\";
inline constexpr const char* kLanguageSuffix = ".rdn";

enum class SlotKind {
    Caption,        // the control's caption
    Column,         // a column heading of a list view
    ScrollCaption,  // one of the two captions of the main window's "Scroll Free" button
};

struct LanguageSlot {
    const char* window;   // the window's object name ("Form1")
    const char* control;  // the control's object name in that window
    SlotKind kind;
    int index;            // column number, or which scroll caption; -1 otherwise
    const char* builtIn;  // the caption the control has without a language file
};

// Slot N of every language file, N = 0..167.
const std::array<LanguageSlot, kLanguageSlots>& languageSlots();

// The language file of a language name, or nothing for a name that would reach outside
// the languages folder (a path separator, a drive colon or "..") or is empty.
std::optional<std::string> languageFilePath(std::string_view installFolder, std::string_view languageName);

// The values of a language file's text, one per line from slot 0 on, at most 168 (later
// lines are ignored). The value is what follows a line's first "=", or the whole line
// when it has none; nothing is trimmed.
std::vector<std::string> languageValues(std::string_view fileText);

// A language file's values; nothing when the file does not exist. Throws
// std::runtime_error when it exists and cannot be read.
std::optional<std::vector<std::string>> readLanguageFile(const std::string& windowsPath);

// A caption as a label shows it: "&&" is one "&", a single "&" only marks the next
// character as the keyboard shortcut and is not shown.
std::string labelText(std::string_view caption);

}  // namespace lounge
