// Registry update scripts ("reg.upd") that a package may carry: one command per line,
// applied to the registry store while the package is installed. Only keys below an
// allow-list are ever touched; every other line is logged and skipped.
//
// A line holds up to five fields: the command (ended by a blank, tab or ';'), then key
// path, value name, value data and value type, each ended by ';' or the end of the line.
// A line starting with ';' is a comment; a line over kMaxRegistryScriptLine characters
// is discarded whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Registry;
}

inline constexpr std::size_t kMaxRegistryScriptLine = 2047;

// The shell library's version as major * 65,536 + minor; from 4.71 on, a key is deleted
// with its sub-keys. Our stand-in reports 6.0.
uint32_t ShellLibraryVersion();

struct RegistryScriptOptions {
    // Keys a script may change, root first; a key matches when these are its leading
    // components (whole components, compared case-insensitively).
    std::vector<std::string> allowedKeys = {
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor",
        "HKEY_CURRENT_USER\\SOFTWARE\\Orrenbrook\\Vexmoor",
    };
    uint32_t shellVersion = ShellLibraryVersion();
    std::function<void(const std::string&)> log;  // may be empty
};

// One script line taken apart; fields are empty when the line does not have them.
struct RegistryScriptLine {
    std::string command, key, name, data, type;
};

// Splits one line (its line ending already gone). Nothing for a comment, or for a line
// with an empty command or key.
std::optional<RegistryScriptLine> SplitRegistryScriptLine(std::string_view line);

// The value a line's data and type texts give, or nothing when the data does not fit
// the type: REG_DWORD is decimal or "0x" hexadecimal within 32 bits, REG_BINARY pairs
// of hex digits (optionally separated by one blank or comma), anything else text.
struct RegistryScriptValue {
    uint32_t type = 1;  // platform::RegistryType's numbers
    std::string bytes;
};
std::optional<RegistryScriptValue> ParseRegistryScriptValue(std::string_view data,
                                                            std::string_view type);

// Applies every line of `script` to `store`. Returns the number of lines applied.
std::size_t ApplyRegistryScript(std::istream& script, platform::Registry& store,
                                const RegistryScriptOptions& options = {});
// The same for a script file; false when the file cannot be opened.
bool ApplyRegistryScriptFile(const std::filesystem::path& file, platform::Registry& store,
                             const RegistryScriptOptions& options = {});

// What the install does when it meets a package's "reg.upd": logs that it found one and
// applies it to the process's registry store with the default allow-list, every refused
// or failed line logged to the push log.
bool ApplyPackageRegistryScript(const std::filesystem::path& file);
// The same for a script already read (the install reads it from the confined stage).
void ApplyPackageRegistryScript(std::istream& script);
