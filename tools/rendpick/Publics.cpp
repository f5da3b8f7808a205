#include "tools/rendpick/Publics.h"

#include "platform/WindowsPath.h"
#include "platform/qt/MessageBoxes.h"

#include <filesystem>

namespace rendpick {

std::string Rendpick::gameFolder() const
{
    return AddBackslash(InstallPath);
}

std::string Rendpick::archiveAtStart() const
{
    return gameFolder() + "rendpick\\d3da.rar";
}

std::string Rendpick::archiveForList() const
{
    return gameFolder() + "rendpick\\D3DA.rar";
}

std::string AddBackslash(std::string_view path)
{
    std::string out(path);
    if (out.empty() || out.back() != '\\') out += '\\';
    return out;
}

bool FileExists(std::string_view path)
{
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(platform::mapPath(path), ec);
}

bool CheckFile(std::string_view path)
{
    if (FileExists(path)) return true;
    // The box names the file where it was looked for: "\" is only the stored Windows
    // spelling, and a Linux "InstallPath" with "\rendpick\d3da.rar" after it would read
    // as one mixed path; the mapped path also shows where a drive letter lies.
    const std::string shown = platform::mapPath(path).string();
    platform::messageBoxes().message(nullptr, "Runrendpick File Error", "File \"" + shown + "\"  not found.",
                                     platform::BoxIcon::Error);
    return false;
}

std::string StripPath(std::string_view name)
{
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= 30) name.remove_suffix(1);
    const size_t cut = name.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

void ErrorBox(const std::string& text)
{
    platform::messageBoxes().message(nullptr, kProgramTitle, text, platform::BoxIcon::Error);
}

}  // namespace rendpick
