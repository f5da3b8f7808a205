/*
 * Reads a registry update script line by line, splits each line into command, key, name, data and
 * type, and applies it to a platform::Registry store. ApplyRegistryScript bounds each line's
 * length and hands the line to ApplyLine. ApplyLine checks the command, the root name and the
 * allow-list before it calls the store, and SETREGVALUE first turns its data into bytes through
 * ParseRegistryScriptValue. Every refusal or failure goes through the optional log callback, and
 * the caller gets back only the count of applied lines. The package entry points use the push log
 * as that callback and the process's store.
 */
#include "RegistryScript.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>

#include "Common/VRXLib/Src/LogStream.h"
#include "platform/Registry.h"

namespace {

// Root names are matched exactly, case included, against a key's first component; any other first
// component skips the line.
constexpr std::array<std::string_view, 7> kRootNames = {
    "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
    "HKEY_USERS",         "HKEY_PERFORMANCE_DATA", "HKEY_DYN_DATA",
};

// Version 4.71 packed as major << 16 | minor, so 4 * 65,536 + 71 = 262,215; it is compared with
// options.shellVersion before a key that still has sub-keys is deleted.
constexpr uint32_t kSubKeyDeletionVersion = (4u << 16) | 71u;

void Log(const RegistryScriptOptions& options, const std::string& text)
{
    // An empty callback drops the message, so callers may log without checking for one.
    if (options.log)
        options.log(text);
}

// Key path components with empty ones dropped, as the store reads them.
std::vector<std::string> Components(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Looping while start <= size lets the span after the last backslash be taken. For example
    // "HKEY_USERS\\\\A\\" gives {"HKEY_USERS", "A"}, because doubled and trailing separators leave
    // empty spans that are skipped; an empty path gives no parts, which ApplyLine refuses.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool SameComponent(std::string_view a, std::string_view b)
{
    // The lengths are compared first so std::equal never reads past b; tolower on unsigned char
    // keeps bytes above 127 defined.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Length of the longest allow-list entry that is a leading part of `key`; 0 when none.
std::size_t AllowedPrefix(const std::vector<std::string>& key, const RegistryScriptOptions& options)
{
    std::size_t best = 0;
    for (const std::string& entry : options.allowedKeys) {
        const std::vector<std::string> allowed = Components(entry);
        // The root is compared exactly here and later components case-insensitively; an entry
        // longer than the key cannot lead it.
        if (allowed.empty() || allowed.size() > key.size() || allowed[0] != key[0])
            continue;
        bool match = true;
        for (std::size_t i = 1; i < allowed.size() && match; ++i)
            match = SameComponent(allowed[i], key[i]);
        // The longest match wins: with entries A\\B and A\\B\\C, the key A\\B\\C\\D yields 3.
        if (match)
            best = std::max(best, allowed.size());
    }
    return best;
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty())
            path += '\\';
        path += part;
    }
    return path;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<uint32_t> ParseDword(std::string_view text)
{
    unsigned base = 10;
    // The prefix counts only when more than two characters are present, so "0x" alone stays
    // decimal and fails on 'x'. For example "0x1F" gives 31, while "12a" fails because 'a' is 10,
    // which is not below base 10.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            return std::nullopt;
        value = value * base + static_cast<unsigned>(digit);
        // The value is checked after each digit in 64 bits, so "4294967296" (one above 32 bits) is
        // refused rather than wrapped.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<std::string> ParseHexPairs(std::string_view text)
{
    std::string bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        // A single blank or comma is skipped only between pairs: "0A,0B 0C" gives three bytes,
        // while a leading separator, two separators in a row, a trailing one or an odd digit count
        // fails.
        if (!bytes.empty()) {
            if (text[i] == ' ' || text[i] == ',')
                ++i;
        }
        if (i + 2 > text.size())
            return std::nullopt;
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>((high << 4) | low);
        i += 2;
    }
    return bytes;
}

// One line of a script, its line ending removed. True when the line was applied.
bool ApplyLine(std::string_view text, platform::Registry& store, const RegistryScriptOptions& options)
{
    // Comments and lines without a command or key come back empty here; they count as not applied
    // and are not logged.
    const std::optional<RegistryScriptLine> line = SplitRegistryScriptLine(text);
    if (!line)
        return false;
    const std::string& command = line->command;
    if (command != "CREATEREGKEY" && command != "DELETEREGKEY" && command != "SETREGVALUE" &&
        command != "DELETEREGVALUE") {
        Log(options, "  reg.upd: unknown command " + command + ", line skipped");
        return false;
    }

    const std::vector<std::string> key = Components(line->key);
    if (key.empty() ||
        std::find(kRootNames.begin(), kRootNames.end(), key[0]) == kRootNames.end()) {
        Log(options, "  reg.upd: unknown root in " + line->key + ", line skipped");
        return false;
    }
    // The result is zero when no allow-list entry leads the key, otherwise that entry's component
    // count, which is used below to refuse deleting the allowed key itself.
    const std::size_t allowed = AllowedPrefix(key, options);
    if (allowed == 0) {
        Log(options, "  reg.upd: key " + line->key + " is not open to scripts, line skipped");
        return false;
    }
    // The store gets the components rejoined with single backslashes, not the line's own key text.
    const std::string path = Join(key);

    bool done = false;
    if (command == "CREATEREGKEY") {
        done = store.createKey(path);
    } else if (command == "DELETEREGKEY") {
        // allowed never exceeds key.size(), so equality means the line names an allow-list key
        // itself.
        if (key.size() <= allowed) {
            Log(options, "  reg.upd: deleting " + line->key + " is refused, line skipped");
            return false;
        }
        // Below 4.71, only a key with no sub-keys is deleted; otherwise done stays false and the
        // line is logged as failed.
        if (options.shellVersion >= kSubKeyDeletionVersion || store.subKeys(path).empty())
            done = store.deleteKey(path);
    } else if (command == "SETREGVALUE") {
        const std::optional<RegistryScriptValue> value =
            ParseRegistryScriptValue(line->data, line->type);
        if (!value) {
            Log(options, "  reg.upd: data \"" + line->data + "\" does not fit " + line->type +
                             ", line skipped");
            return false;
        }
        // The parsed type number is cast back to platform::RegistryType, since RegistryScriptValue
        // keeps it as a plain number.
        done = store.setValue(path, line->name,
                              {static_cast<platform::RegistryType>(value->type), value->bytes});
    } else {
        done = store.deleteValue(path, line->name);
    }
    if (!done)
        Log(options, "  reg.upd: " + command + " " + line->key + " failed");
    return done;
}

}  // namespace

uint32_t ShellLibraryVersion()
{
    // The value is 6 * 65,536, so default options allow deleting keys that have sub-keys.
    return 6u << 16;
}

std::optional<RegistryScriptLine> SplitRegistryScriptLine(std::string_view line)
{
    // The program reads lines as C strings: a zero byte ends the line.
    line = line.substr(0, line.find('\0'));
    // Only a ';' in the first column marks a comment; after the command, ';' ends a field.
    if (!line.empty() && line[0] == ';')
        return std::nullopt;

    RegistryScriptLine fields;
    // For example, "SETREGVALUE HKEY_CURRENT_USER\\K;Size;0x10;REG_DWORD" gives the command
    // SETREGVALUE, then the key, the name Size, the data 0x10 and the type REG_DWORD; any text
    // after a fifth ';' is ignored.
    std::size_t end = line.find_first_of(" \t\n;");
    fields.command = std::string(line.substr(0, end));
    std::string* rest[] = {&fields.key, &fields.name, &fields.data, &fields.type};
    // A command with nothing after it leaves the key empty, so the line is refused below.
    std::size_t start = end == std::string_view::npos ? line.size() : end + 1;
    for (std::string* field : rest) {
        if (start >= line.size())
            break;
        // Fields are taken verbatim, blanks included; a field between two adjacent ';' stays
        // empty.
        end = line.find(';', start);
        *field = std::string(line.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? line.size() : end + 1;
    }
    if (fields.command.empty() || fields.key.empty())
        return std::nullopt;
    return fields;
}

std::optional<RegistryScriptValue> ParseRegistryScriptValue(std::string_view data,
                                                            std::string_view type)
{
    RegistryScriptValue value;
    if (type == "REG_DWORD") {
        const std::optional<uint32_t> number = ParseDword(data);
        if (!number)
            return std::nullopt;
        value.type = static_cast<uint32_t>(platform::RegistryType::Dword);
        // The bytes are stored little-endian: 0x12345678 becomes 78 56 34 12.
        for (int shift = 0; shift < 32; shift += 8)
            value.bytes += static_cast<char>((*number >> shift) & 0xFF);
    } else if (type == "REG_BINARY") {
        std::optional<std::string> bytes = ParseHexPairs(data);
        if (!bytes)
            return std::nullopt;
        value.type = static_cast<uint32_t>(platform::RegistryType::Binary);
        value.bytes = std::move(*bytes);
    } else {
        // Any type text other than the two above, an empty one included, stores the data unchanged
        // as a string.
        value.type = static_cast<uint32_t>(platform::RegistryType::String);
        value.bytes = std::string(data);
    }
    return value;
}

std::size_t ApplyRegistryScript(std::istream& script, platform::Registry& store,
                                const RegistryScriptOptions& options)
{
    std::size_t applied = 0;
    std::size_t number = 0;
    std::string line;
    while (script) {
        // Read one line, keeping no more than the limit (and one more to notice).
        line.clear();
        bool overlong = false;
        bool any = false;
        // Reading stops at each '\n' or at end of input. Characters beyond limit + 1 are consumed
        // but not kept, so the length test below still sees that the line ran over.
        for (int c = script.get(); c != std::char_traits<char>::eof(); c = script.get()) {
            any = true;
            if (c == '\n')
                break;
            if (line.size() <= kMaxRegistryScriptLine)
                line += static_cast<char>(c);
        }
        // No character read means end of input; a last line without '\n' is still applied.
        if (!any)
            break;
        // Discarded lines are counted too, so logged numbers match the script's lines.
        ++number;
        // Stripping the '\r' of a CRLF ending lets a 2047-character line followed by CRLF still
        // fit.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.size() > kMaxRegistryScriptLine)
            overlong = true;
        if (overlong) {
            Log(options, "  reg.upd: line " + std::to_string(number) + " is longer than " +
                             std::to_string(kMaxRegistryScriptLine) + " characters, discarded");
            continue;
        }
        if (ApplyLine(line, store, options))
            ++applied;
    }
    // Comments, refused lines and failed lines are not counted.
    return applied;
}

bool ApplyRegistryScriptFile(const std::filesystem::path& file, platform::Registry& store,
                             const RegistryScriptOptions& options)
{
    std::ifstream script(file, std::ios::binary);
    if (!script) {
        Log(options, "  reg.upd: cannot open " + file.string());
        return false;
    }
    // The count is dropped: true only means the file opened.
    ApplyRegistryScript(script, store, options);
    return true;
}

namespace {

RegistryScriptOptions packageOptions()
{
    RegistryScriptOptions options;
    // Messages go to the push log, while the allow-list and shell version keep their defaults.
    options.log = [](const std::string& line) { VRXLOG(<< line); };
    return options;
}

}  // namespace

bool ApplyPackageRegistryScript(const std::filesystem::path& file)
{
    VRXLOG(<< "  Found reg.upd file, updating registry with it");
    return ApplyRegistryScriptFile(file, platform::Registry::instance(), packageOptions());
}

void ApplyPackageRegistryScript(std::istream& script)
{
    VRXLOG(<< "  Found reg.upd file, updating registry with it");
    ApplyRegistryScript(script, platform::Registry::instance(), packageOptions());
}
