/*
 * Loads and saves the 61-line settings file through the digit codec. read and parse reset the
 * object, then keep three things per line: the decoded value, the coded line and what that line
 * decoded to. encode compares each current value with its decoded form and reuses the coded line
 * when nothing changed. Both fileText and write call encode, but only write commits the new coded
 * state, and only after the atomic write succeeded. The accessors return empty text for bad line
 * numbers, and the getters fill in the fixed defaults.
 */
#include "lounge/SettingsFile.h"

#include <exception>
#include <system_error>

#include "lounge/TextCodecs.h"
#include "lounge/TextFile.h"
#include "platform/AtomicFile.h"
#include "platform/WindowsPath.h"

namespace lounge {
namespace fs = std::filesystem;

namespace {

// A static empty string, so value() can return a reference even for a line number outside 0..60.
const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

// An empty value gives the fallback, so an empty panel line yields "B0B0B0"; any non-empty text is
// returned unchanged.
std::string orDefault(const std::string& value, const char* fallback) {
    return value.empty() ? std::string(fallback) : value;
}

}  // namespace

// Plain concatenation: "C:\Game\" gives "C:\Game\rdnpathv3.set" before mapping, so a folder
// without the trailing "\" would run into the file name.
fs::path SettingsFile::pathFor(std::string_view installFolder) {
    std::string name(installFolder);
    name += kFileName;
    return platform::mapPath(name);
}

// The reset comes first, so every early return below leaves all values and coded lines empty.
SettingsFile::ReadResult SettingsFile::read(const fs::path& file) {
    *this = SettingsFile{};
    std::error_code ec;
    // A set error code means existence could not be determined, which counts as Unreadable rather
    // than Missing.
    if (!fs::exists(file, ec))
        return ec ? ReadResult::Unreadable : ReadResult::Missing;
    std::string bytes;
    if (!readFileHead(file, bytes))
        return ReadResult::Unreadable;
    parse(bytes);
    return ReadResult::Read;
}

void SettingsFile::parse(std::string_view bytes) {
    *this = SettingsFile{};
    // Extra lines are dropped here. Lines the file lacks keep m_hasCoded false, so encode will
    // passenc them.
    const auto lines = splitTextLines(bytes, kLineCount);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        m_coded[i] = lines[i];
        m_values[i] = passdec2(lines[i]);
        // Records the decoded form; encode reuses the coded line only while the value still equals
        // it.
        m_codedValues[i] = m_values[i];
        m_hasCoded[i] = true;
    }
}

// Builds into the caller's array and string, so the object itself stays unchanged until write
// commits.
bool SettingsFile::encode(std::array<std::string, kLineCount>& coded, std::string& text,
                          std::string* error) const {
    text.clear();
    for (std::size_t i = 0; i < kLineCount; ++i) {
        // Example: a line that does not decode cleanly still reads back to the same decoded text,
        // so it is written out exactly as it stood.
        if (m_hasCoded[i] && m_values[i] == m_codedValues[i]) {
            coded[i] = m_coded[i];
        } else {
            try {
                // Any std::exception from passenc, such as text over the codec limit, aborts the
                // whole encode. The partial text is then discarded by both callers.
                coded[i] = passenc(m_values[i]);
            } catch (const std::exception&) {
                // The value itself may be a password: name the line only.
                if (error)
                    *error = "settings line " + std::to_string(i) + " is too long to be stored";
                return false;
            }
        }
        // Every line, the last included, ends in "\r\n".
        text += coded[i];
        text += "\r\n";
    }
    return true;
}

std::optional<std::string> SettingsFile::fileText(std::string* error) const {
    std::array<std::string, kLineCount> coded;
    std::string text;
    if (!encode(coded, text, error))
        return std::nullopt;
    return text;
}

bool SettingsFile::write(const fs::path& file, std::string* error) {
    std::array<std::string, kLineCount> coded;
    std::string text;
    if (!encode(coded, text, error))
        return false;
    if (!platform::writeFileAtomically(file, text, platform::FileAccess::OwnerOnly, error))
        return false;
    // Committed only after the file was replaced. A failed write keeps comparing against what is
    // still on disk.
    m_coded = std::move(coded);
    m_codedValues = m_values;
    // Lines the file never had now have a coded form too.
    m_hasCoded.fill(true);
    return true;
}

const std::string& SettingsFile::value(int line) const {
    if (line < 0 || line >= kLineCount)
        return emptyText();
    return m_values[static_cast<std::size_t>(line)];
}

void SettingsFile::setValue(int line, std::string text) {
    if (line < 0 || line >= kLineCount)
        return;
    m_values[static_cast<std::size_t>(line)] = std::move(text);
}

// Writes each getter's result back, so only empty colour lines change.
void SettingsFile::applyColourDefaults() {
    setValue(SettingsLine::PanelColour, panelColour());
    setValue(SettingsLine::LabelColour, labelColour());
    setValue(SettingsLine::ButtonColour, buttonColour());
}

void SettingsFile::applyLanguageDefault() {
    setValue(SettingsLine::Language, language());
}

std::string SettingsFile::panelColour() const {
    return orDefault(value(SettingsLine::PanelColour), kDefaultPanelColour);
}

std::string SettingsFile::labelColour() const {
    return orDefault(value(SettingsLine::LabelColour), kDefaultLabelColour);
}

std::string SettingsFile::buttonColour() const {
    return orDefault(value(SettingsLine::ButtonColour), kDefaultButtonColour);
}

std::string SettingsFile::language() const {
    return orDefault(value(SettingsLine::Language), kDefaultLanguage);
}

std::string SettingsFile::serverListMode() const {
    return orDefault(value(SettingsLine::ServerListMode), kServerModeAutomatic);
}

// Exact, case-sensitive match: "Yes" or an empty line gives nullopt.
std::optional<bool> SettingsFile::sounds() const {
    const std::string& v = value(SettingsLine::Sounds);
    if (v == "yes")
        return true;
    if (v == "no")
        return false;
    return std::nullopt;
}

}  // namespace lounge
