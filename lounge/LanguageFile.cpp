/*
 * Maps each of the 168 caption slots to a window and a control through one fixed table. It also
 * turns a language name into a file path and a file's text into slot values. A caller builds the
 * path with languageFilePath, reads the values with readLanguageFile, and pairs value N with
 * languageSlots()[N]. readLanguageFile maps the Windows-form path through the platform layer and
 * returns nothing for a missing file. labelText turns a caption into the text a label displays.
 * The table and the value list meet only by position, so the order of the table rows is the file
 * format.
 */
#include "lounge/LanguageFile.h"

#include "lounge/TextFile.h"
#include "platform/WindowsPath.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace lounge {
namespace {

// Language files are a few kilobytes; the cap only keeps a hostile file cheap.
constexpr std::size_t kMaxLanguageFileBytes = 1u << 20;

// Row N is line N of every language file, so rows cannot be reordered, inserted or removed without
// shifting every existing file; the trailing numbers mirror the position. A control may own more
// than one row. The Scroll Free button has rows 19 and 20, told apart by index 0 and 1. ListView1
// takes one Column row for each column 0 to 6. Form17 Label2 appears at rows 85 and 165, and
// Form18 Label24 at rows 120 and 121. Built-in captions keep the '&' shortcut convention, so row
// 84 is displayed as "Username & Password" through labelText.
constexpr std::array<LanguageSlot, kLanguageSlots> kSlots{{
    {"Form1", "Label12", SlotKind::Caption, -1, "User List"},  // 0
    {"Form1", "Label7", SlotKind::Caption, -1, "Manual IP Entry"},  // 1
    {"Form1", "Label3", SlotKind::Caption, -1, "Local IP Address"},  // 2
    {"Form1", "Label17", SlotKind::Caption, -1, "Server"},  // 3
    {"Form1", "Label18", SlotKind::Caption, -1, "Local"},  // 4
    {"Form1", "Label10", SlotKind::Caption, -1, "Select Server"},  // 5
    {"Form1", "Label15", SlotKind::Caption, -1, "Connected"},  // 6
    {"Form1", "Label1", SlotKind::Caption, -1, "Login"},  // 7
    {"Form1", "Label2", SlotKind::Caption, -1, "Password"},  // 8
    {"Form1", "Label13", SlotKind::Caption, -1, "Racing"},  // 9
    {"Form1", "Label14", SlotKind::Caption, -1, "Registration"},  // 10
    {"Form1", "Label4", SlotKind::Caption, -1, "Password"},  // 11
    {"Form1", "Label16", SlotKind::Caption, -1, "Websites"},  // 12
    {"Form1", "Label19", SlotKind::Caption, -1, "System"},  // 13
    {"Form1", "DsFancyButton3", SlotKind::Caption, -1, "GO"},  // 14
    {"Form1", "DsFancyButton15", SlotKind::Caption, -1, "Scan"},  // 15
    {"Form1", "DsFancyButton1", SlotKind::Caption, -1, "Login"},  // 16
    {"Form1", "DsFancyButton6", SlotKind::Caption, -1, "Logout"},  // 17
    {"Form1", "DsFancyButton17", SlotKind::Caption, -1, "Credits"},  // 18
    {"Form1", "DsFancyButton16", SlotKind::ScrollCaption, 0, "Scroll Free"},  // 19
    {"Form1", "DsFancyButton16", SlotKind::ScrollCaption, 1, "Scroll Lock"},  // 20
    {"Form1", "DsFancyButton14", SlotKind::Caption, -1, "Whisper"},  // 21
    {"Form1", "DsFancyButton2", SlotKind::Caption, -1, "Create"},  // 22
    {"Form1", "DsFancyButton5", SlotKind::Caption, -1, "Join"},  // 23
    {"Form1", "DsFancyButton9", SlotKind::Caption, -1, "Register"},  // 24
    {"Form1", "DsFancyButton12", SlotKind::Caption, -1, "Change"},  // 25
    {"Form1", "DsFancyButton13", SlotKind::Caption, -1, "Request"},  // 26
    {"Form1", "DsFancyButton19", SlotKind::Caption, -1, "Change"},  // 27
    {"Form1", "DsFancyButton11", SlotKind::Caption, -1, "Statistics"},  // 28
    {"Form1", "DsFancyButton7", SlotKind::Caption, -1, "Raceden"},  // 29
    {"Form1", "DsFancyButton4", SlotKind::Caption, -1, "Help"},  // 30
    {"Form1", "DsFancyButton10", SlotKind::Caption, -1, "Options"},  // 31
    {"Form1", "DsFancyButton8", SlotKind::Caption, -1, "Exit"},  // 32
    {"Form1", "ListView1", SlotKind::Column, 0, "Pit"},  // 33
    {"Form1", "ListView1", SlotKind::Column, 1, "Host"},  // 34
    {"Form1", "ListView1", SlotKind::Column, 2, "Description"},  // 35
    {"Form1", "ListView1", SlotKind::Column, 3, "Status"},  // 36
    {"Form1", "ListView1", SlotKind::Column, 4, "Track"},  // 37
    {"Form1", "ListView1", SlotKind::Column, 5, "Start"},  // 38
    {"Form1", "ListView1", SlotKind::Column, 6, "Ping"},  // 39
    {"Form2", "Label3", SlotKind::Caption, -1, "Host"},  // 40
    {"Form2", "Label4", SlotKind::Caption, -1, "Race Type"},  // 41
    {"Form2", "Label5", SlotKind::Caption, -1, "Race Description"},  // 42
    {"Form2", "Label6", SlotKind::Caption, -1, "Trackset"},  // 43
    {"Form2", "Label7", SlotKind::Caption, -1, "Max"},  // 44
    {"Form2", "DsFancyButton1", SlotKind::Caption, -1, "Add Race"},  // 45
    {"Form2", "DsFancyButton2", SlotKind::Caption, -1, "Cancel"},  // 46
    {"Form7", "Label1", SlotKind::Caption, -1, "You have been idle for some time"},  // 47
    {"Form7", "Label2", SlotKind::Caption, -1, "Do you wish to remain logged in ?"},  // 48
    {"Form7", "Button1", SlotKind::Caption, -1, "Yes - Stay On"},  // 49
    {"Form7", "Button2", SlotKind::Caption, -1, "No - Log Out"},  // 50
    {"Form8", "Label1", SlotKind::Caption, -1, "Car Settings"},  // 51
    {"Form8", "Label2", SlotKind::Caption, -1, "RideHeight"},  // 52
    {"Form8", "Label3", SlotKind::Caption, -1, "Stiffness"},  // 53
    {"Form8", "Label4", SlotKind::Caption, -1, "Travel"},  // 54
    {"Form8", "Label5", SlotKind::Caption, -1, "Toe In"},  // 55
    {"Form8", "Label6", SlotKind::Caption, -1, "Front"},  // 56
    {"Form8", "Label7", SlotKind::Caption, -1, "Rear"},  // 57
    {"Form8", "Label8", SlotKind::Caption, -1, "Brake Bal"},  // 58
    {"Form8", "Label9", SlotKind::Caption, -1, "Downforce"},  // 59
    {"Form8", "Label10", SlotKind::Caption, -1, "Tyre Pressure"},  // 60
    {"Form8", "Label11", SlotKind::Caption, -1, "Parts Inventory"},  // 61
    {"Form8", "Label12", SlotKind::Caption, -1, "1st"},  // 62
    {"Form8", "Label13", SlotKind::Caption, -1, "2nd"},  // 63
    {"Form8", "Label14", SlotKind::Caption, -1, "3rd"},  // 64
    {"Form8", "Label15", SlotKind::Caption, -1, "4th"},  // 65
    {"Form8", "Label16", SlotKind::Caption, -1, "5th"},  // 66
    {"Form8", "Label17", SlotKind::Caption, -1, "6th"},  // 67
    {"Form8", "Label18", SlotKind::Caption, -1, "Final"},  // 68
    {"Form8", "Label19", SlotKind::Caption, -1, "Rev"},  // 69
    {"Form8", "Label20", SlotKind::Caption, -1, "Track"},  // 70
    {"Form8", "Label21", SlotKind::Caption, -1, "Car"},  // 71
    {"Form8", "Label22", SlotKind::Caption, -1, "Sort"},  // 72
    {"Form8", "DsFancyButton1", SlotKind::Caption, -1, "Refresh"},  // 73
    {"Form8", "DsFancyButton2", SlotKind::Caption, -1, "Reset"},  // 74
    {"Form8", "DsFancyButton3", SlotKind::Caption, -1, "Close"},  // 75
    {"Form11", "Label1", SlotKind::Caption, -1, "Click on this screen to return to Lounge"},  // 76
    {"Form11", "Label2", SlotKind::Caption, -1, "Note:"},  // 77
    {"Form11", "Label3", SlotKind::Caption, -1, "Clicking on this screen terminates race"},  // 78
    {"Form11", "Label4", SlotKind::Caption, -1, "and Stats collection."},  // 79
    {"Form12", "Label1", SlotKind::Caption, -1, "Copy to Clipboard"},  // 80
    {"Form12", "Label2", SlotKind::Caption, -1, "Cancel"},  // 81
    {"Form17", "Label25", SlotKind::Caption, -1, "Language Selection"},  // 82
    {"Form17", "Label26", SlotKind::Caption, -1, "Selected"},  // 83
    {"Form17", "Label1", SlotKind::Caption, -1, "Username && Password"},  // 84
    {"Form17", "Label2", SlotKind::Caption, -1, "Name"},  // 85
    {"Form17", "Label16", SlotKind::Caption, -1, "Password"},  // 86
    {"Form17", "Label17", SlotKind::Caption, -1, "AX"},  // 87
    {"Form17", "Label18", SlotKind::Caption, -1, "TZ"},  // 88
    {"Form17", "Label14", SlotKind::Caption, -1, "Appearance"},  // 89
    {"Form17", "Label15", SlotKind::Caption, -1, "UserText"},  // 90
    {"Form17", "Label21", SlotKind::Caption, -1, "Panels"},  // 91
    {"Form17", "Label28", SlotKind::Caption, -1, "Labels"},  // 92
    {"Form17", "Label29", SlotKind::Caption, -1, "Buttons"},  // 93
    {"Form17", "Label22", SlotKind::Caption, -1, "Background Image"},  // 94
    {"Form17", "Label3", SlotKind::Caption, -1, "Paths"},  // 95
    {"Form17", "Label4", SlotKind::Caption, -1, "RDN"},  // 96
    {"Form17", "Label5", SlotKind::Caption, -1, "AX"},  // 97
    {"Form17", "Label19", SlotKind::Caption, -1, "TZ"},  // 98
    {"Form17", "Label27", SlotKind::Caption, -1, "Allow Sounds"},  // 99
    {"Form17", "Label30", SlotKind::Caption, -1, "Save Replays"},  // 100
    {"Form17", "Label8", SlotKind::Caption, -1, "Servers"},  // 101
    {"Form17", "Label6", SlotKind::Caption, -1, "Server Type"},  // 102
    {"Form17", "Label7", SlotKind::Caption, -1, "Server List"},  // 103
    {"Form17", "Label9", SlotKind::Caption, -1, "Name"},  // 104
    {"Form17", "Label10", SlotKind::Caption, -1, "IP Address"},  // 105
    {"Form17", "Label11", SlotKind::Caption, -1, "Port"},  // 106
    {"Form17", "Label24", SlotKind::Caption, -1, "Save Changes"},  // 107
    {"Form17", "DsFancyButton1", SlotKind::Caption, -1, "Browse"},  // 108
    {"Form17", "DsFancyButton2", SlotKind::Caption, -1, "Select"},  // 109
    {"Form17", "DsFancyButton3", SlotKind::Caption, -1, "Select"},  // 110
    {"Form17", "DsFancyButton4", SlotKind::Caption, -1, "Select"},  // 111
    {"Form17", "DsFancyButton5", SlotKind::Caption, -1, "Select"},  // 112
    {"Form17", "DsFancyButton6", SlotKind::Caption, -1, "Browse"},  // 113
    {"Form17", "DsFancyButton7", SlotKind::Caption, -1, "Browse"},  // 114
    {"Form17", "DsFancyButton8", SlotKind::Caption, -1, "Browse"},  // 115
    {"Form17", "DsFancyButton9", SlotKind::Caption, -1, "Save"},  // 116
    {"Form17", "DsFancyButton10", SlotKind::Caption, -1, "Cancel"},  // 117
    {"Form17", "DsFancyButton11", SlotKind::Caption, -1, "Add/Save"},  // 118
    {"Form17", "DsFancyButton12", SlotKind::Caption, -1, "DeleteFile"},  // 119
    {"Form18", "Label24", SlotKind::Caption, -1, "Mode"},  // 120
    {"Form18", "Label24", SlotKind::Caption, -1, "Mode"},  // 121
    {"Form18", "Label21", SlotKind::Caption, -1, "Track"},  // 122
    {"Form18", "Label22", SlotKind::Caption, -1, "Direction"},  // 123
    {"Form18", "Label23", SlotKind::Caption, -1, "Mirror"},  // 124
    {"Form18", "Label26", SlotKind::Caption, -1, "Collision"},  // 125
    {"Form18", "Label27", SlotKind::Caption, -1, "Damage"},  // 126
    {"Form18", "Label29", SlotKind::Caption, -1, "3D Model"},  // 127
    {"Form18", "Label30", SlotKind::Caption, -1, "Physics"},  // 128
    {"Form18", "Label31", SlotKind::Caption, -1, "Fileset"},  // 129
    {"Form18", "Label32", SlotKind::Caption, -1, "Sound"},  // 130
    {"Form18", "Label1", SlotKind::Caption, -1, "Car Settings"},  // 131
    {"Form18", "Label2", SlotKind::Caption, -1, "Rideheight"},  // 132
    {"Form18", "Label4", SlotKind::Caption, -1, "Gears"},  // 133
    {"Form18", "Label5", SlotKind::Caption, -1, "Stiffness"},  // 134
    {"Form18", "Label7", SlotKind::Caption, -1, "travel"},  // 135
    {"Form18", "Label8", SlotKind::Caption, -1, "Toe In"},  // 136
    {"Form18", "Label9", SlotKind::Caption, -1, "Rear"},  // 137
    {"Form18", "Label10", SlotKind::Caption, -1, "Front"},  // 138
    {"Form18", "Label11", SlotKind::Caption, -1, "Brake Balance"},  // 139
    {"Form18", "Label18", SlotKind::Caption, -1, "Downforce"},  // 140
    {"Form18", "Label19", SlotKind::Caption, -1, "Tyre Pressures"},  // 141
    {"Form18", "Label20", SlotKind::Caption, -1, "Parts Inventory"},  // 142
    {"Form18", "Label3", SlotKind::Caption, -1, "1st"},  // 143
    {"Form18", "Label6", SlotKind::Caption, -1, "2nd"},  // 144
    {"Form18", "Label12", SlotKind::Caption, -1, "3rd"},  // 145
    {"Form18", "Label13", SlotKind::Caption, -1, "4th"},  // 146
    {"Form18", "Label14", SlotKind::Caption, -1, "5th"},  // 147
    {"Form18", "Label15", SlotKind::Caption, -1, "6th"},  // 148
    {"Form18", "Label16", SlotKind::Caption, -1, "Fin"},  // 149
    {"Form18", "Label17", SlotKind::Caption, -1, "Rev"},  // 150
    {"Form18", "DsFancyButton1", SlotKind::Caption, -1, "Check"},  // 151
    {"Form18", "DsFancyButton2", SlotKind::Caption, -1, "Load"},  // 152
    {"Form18", "DsFancyButton3", SlotKind::Caption, -1, "Close"},  // 153
    {"Form18", "Panel4", SlotKind::Caption, -1, "Unchecked"},  // 154
    {"Form20", "Label17", SlotKind::Caption, -1, "Thank You for your Support"},  // 155
    {"Form21", "Label1", SlotKind::Caption, -1, "Enter New Password/ Email into both boxes"},  // 156
    {"Form21", "Label2", SlotKind::Caption, -1, "Password 1"},  // 157
    {"Form21", "Label3", SlotKind::Caption, -1, "Password 2"},  // 158
    {"Form21", "Label4", SlotKind::Caption, -1, "Email 1"},  // 159
    {"Form21", "Label5", SlotKind::Caption, -1, "Email 2"},  // 160
    {"Form21", "DsFancyButton1", SlotKind::Caption, -1, "Set"},  // 161
    {"Form21", "DsFancyButton2", SlotKind::Caption, -1, "Cancel"},  // 162
    {"Form1", "DsFancyButton18", SlotKind::Caption, -1, "Replay"},  // 163
    {"Form1", "DsFancyButton20", SlotKind::Caption, -1, "History"},  // 164
    {"Form17", "Label2", SlotKind::Caption, -1, "Name"},  // 165
    {"Form17", "DsFancyButton13", SlotKind::Caption, -1, "Remove"},  // 166
    {"Form17", "DsFancyButton14", SlotKind::Caption, -1, "SaveFile"},  // 167
}};

}  // namespace

// Returns the table itself, a namespace-scope array with program lifetime, so the reference stays
// valid for every caller and its size is kLanguageSlots by type.
const std::array<LanguageSlot, kLanguageSlots>& languageSlots()
{
    return kSlots;
}

std::optional<std::string> languageFilePath(std::string_view installFolder, std::string_view languageName)
{
    // Rejected before any string is built: an empty name, a backslash, a slash or a colon (each of
    // which could name another folder or a drive), an embedded NUL, and ".." anywhere in the name.
    // So "a..b" is refused, while "english.old" passes because only the double dot is checked.
    if (languageName.empty() || languageName.find_first_of("\\/:") != std::string_view::npos ||
        languageName.find("..") != std::string_view::npos || languageName.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string name(languageName);
    // Each byte goes through unsigned char because std::tolower is undefined for negative values
    // other than EOF. Bytes above 127 are negative wherever char is signed.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::string(installFolder) + kLanguageFolder + name + kLanguageSuffix;
}

std::vector<std::string> languageValues(std::string_view fileText)
{
    // Each line becomes one value in file order; the line split and the limit of kLanguageSlots
    // lines are both left to splitTextLines.
    std::vector<std::string> values = splitTextLines(fileText, kLanguageSlots);
    // Only the text up to and including the first '=' is dropped. "Label12=User List" gives "User
    // List", "a=b=c" gives "b=c" and "Label12=" gives an empty value. A line with no '=' is kept
    // whole, and blanks around the '=' stay in the value.
    for (std::string& line : values)
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            line.erase(0, equals + 1);
    return values;
}

// Returns nothing only when the path is not a regular file; any other outcome is either the values
// or an exception.
std::optional<std::vector<std::string>> readLanguageFile(const std::string& windowsPath)
{
    // The stored path is in Windows form; platform::mapPath turns it into a filesystem path for
    // the running platform before any file access.
    const std::filesystem::path path = platform::mapPath(windowsPath);
    std::error_code error;
    // The error_code overload does not throw. A missing file, a directory or a failed status query
    // all read as "not a regular file" and give nothing, which callers treat as having no language
    // file.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::string bytes;
    // Once the file is known to exist, a failed read is treated as an error rather than as a
    // missing language, so it throws with the Windows-form path in the message. The 1 MiB cap is
    // passed as the read limit.
    if (!readFileHead(path, bytes, kMaxLanguageFileBytes))
        throw std::runtime_error("cannot read the language file " + windowsPath);
    return languageValues(bytes);
}

// Walks the caption once and copies every character except an '&' that has another character after
// it. The character after such an '&' is always copied, even when it is a second '&'. For example,
// "Username && Password" gives "Username & Password" and "&Login" gives "Login". A lone trailing
// '&', as in "A&", is kept and gives "A&".
std::string labelText(std::string_view caption)
{
    std::string shown;
    // The result is never longer than the caption, so this one reservation covers every push.
    shown.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            // Stepping past the '&' here lets the push below copy the character that followed it;
            // the bounds check above keeps i inside the caption.
            ++i;  // "&&" shows one "&"; "&x" shows "x"
        }
        shown.push_back(caption[i]);
    }
    return shown;
}

}  // namespace lounge
