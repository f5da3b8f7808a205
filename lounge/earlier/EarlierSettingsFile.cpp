/*
 * Loads and saves raceden2's fixed-length settings file, one value per line, with the two password
 * lines passed through passdec on reading and passenc2 on writing. read starts from a blank object
 * and fills it from the file when it can. It then copies the server-box defaults into any server
 * lines that are still empty, so those lines are set even when the file is missing or unreadable.
 */
#include "lounge/earlier/EarlierSettingsFile.h"

#include <system_error>

#include "lounge/TextCodecs.h"
#include "lounge/TextFile.h"
#include "platform/AtomicFile.h"
#include "platform/WindowsPath.h"

namespace lounge::earlier {
namespace fs = std::filesystem;

namespace {

bool isPasswordLine(std::size_t line)
{
    return line == EarlierLine::Game2Password || line == EarlierLine::Game1Password;
}

}  // namespace

ServerLines defaultServerLines()
{
    return {"127.0.0.1", "5445", "127.0.0.1", "9000", "127.0.0.1", "6445", "127.0.0.1", "7445"};
}

fs::path EarlierSettingsFile::pathFor(std::string_view startFolder)
{
    std::string name(startFolder);
    if (!name.empty() && name.back() != '\\' && name.back() != '/')
        name += '\\';
    name += kFileName;
    return platform::mapPath(name);
}

EarlierSettingsFile::ReadResult EarlierSettingsFile::read(const fs::path& file,
                                                          const ServerLines& serverBoxes)
{
    *this = EarlierSettingsFile{};
    ReadResult result = ReadResult::Read;
    std::error_code ec;
    std::string bytes;
    // A failing existence check reports Unreadable, and a clean "not there" reports Missing;
    // neither case stops the server lines from being filled below.
    if (!fs::exists(file, ec))
        result = ec ? ReadResult::Unreadable : ReadResult::Missing;
    else if (!readFileHead(file, bytes))
        result = ReadResult::Unreadable;
    else
        parse(bytes);
    fillEmptyServers(serverBoxes);
    return result;
}

void EarlierSettingsFile::parse(std::string_view bytes)
{
    *this = EarlierSettingsFile{};
    const auto lines = splitTextLines(bytes, kLineCount);
    for (std::size_t i = 0; i < lines.size(); ++i)
        m_values[i] = isPasswordLine(i) ? passdec(lines[i]) : lines[i];
}

void EarlierSettingsFile::fillEmptyServers(const ServerLines& serverBoxes)
{
    for (int i = 0; i < EarlierLine::ServerLineCount; ++i) {
        std::string& line = m_values[static_cast<std::size_t>(EarlierLine::FirstServer + i)];
        // Only empty server lines take the box value, so a value read from the file always wins.
        if (line.empty())
            line = serverBoxes[static_cast<std::size_t>(i)];
    }
}

std::optional<std::string> EarlierSettingsFile::fileText(std::string* error) const
{
    std::string text;
    for (std::size_t i = 0; i < kLineCount; ++i) {
        const std::string line = isPasswordLine(i) ? passenc2(m_values[i]) : m_values[i];
        // A line break would split one value over two lines and shift every later line by one, so
        // the whole text is refused.
        if (line.find_first_of("\r\n") != std::string::npos) {
            if (error)
                *error = "settings line " + std::to_string(i) + " holds a line break";
            return std::nullopt;
        }
        text += line;
        text += "\r\n";
    }
    return text;
}

bool EarlierSettingsFile::write(const fs::path& file, std::string* error) const
{
    const auto text = fileText(error);
    if (!text)
        return false;
    // When the text is refused, nothing is written; otherwise the file is replaced whole, with
    // owner-only access requested.
    return platform::writeFileAtomically(file, *text, platform::FileAccess::OwnerOnly, error);
}

const std::string& EarlierSettingsFile::value(int line) const
{
    static const std::string empty;
    // A line number out of range reads as a shared empty string instead of failing.
    if (line < 0 || line >= kLineCount)
        return empty;
    return m_values[static_cast<std::size_t>(line)];
}

void EarlierSettingsFile::setValue(int line, std::string text)
{
    // A write to a line number out of range is ignored without any error.
    if (line < 0 || line >= kLineCount)
        return;
    m_values[static_cast<std::size_t>(line)] = std::move(text);
}

}  // namespace lounge::earlier
