#include "platform/WindowsPath.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include <dirent.h>

namespace platform {
namespace fs = std::filesystem;
namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool existsNoFollowError(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The real spelling of `component` inside `folder`, empty when there is none.
// An exact match wins; among several case-insensitive matches the smallest name, so
// that the choice does not depend on directory order.
std::string findComponent(const fs::path& folder, const std::string& component) {
    if (component == "." || component == "..") return component;
    fs::path dir = folder.empty() ? fs::path(".") : folder;
    if (existsNoFollowError(dir / component)) return component;
    std::string best;
    // Read with the C calls: the standard library's folder iterator allocates inside
    // noexcept code, so running out of memory there would end the process rather than
    // reach the caller. A folder that cannot be read ends the search with what it found.
    const std::unique_ptr<DIR, int (*)(DIR*)> opened(::opendir(dir.c_str()), ::closedir);
    if (!opened) return best;
    while (const dirent* entry = ::readdir(opened.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (equalsIgnoreCase(name, component) && (best.empty() || name < best)) best = name;
    }
    return best;
}

}  // namespace

fs::path driveRoot(char driveLetter) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(driveLetter)));
    const char lower = lowerAscii(upper);
    if (upper < 'A' || upper > 'Z') return "/";
    std::string variable = std::string("PLATFORM_DRIVE_") + upper;
    if (const char* root = std::getenv(variable.c_str()); root && *root) return root;
    fs::path prefix;
    if (const char* wine = std::getenv("WINEPREFIX"); wine && *wine)
        prefix = wine;
    else if (const char* home = std::getenv("HOME"); home && *home)
        prefix = fs::path(home) / ".wine";
    if (!prefix.empty()) {
        fs::path device = prefix / "dosdevices" / (std::string(1, lower) + ":");
        std::error_code ec;
        if (fs::exists(device, ec)) return device;
    }
    return "/";
}

std::vector<char> mappedDrives() {
    std::vector<char> drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (letter == 'C' || driveRoot(letter) != fs::path("/"))
            drives.push_back(letter);
    return drives;
}

fs::path mapPath(std::string_view windowsPath) {
    std::string text(windowsPath);
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty()) return {};

    fs::path base;
    std::string_view rest(text);
    const bool hasDrive = rest.size() >= 2 && rest[1] == ':' &&
                          ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
    if (hasDrive) {
        base = driveRoot(rest[0]);
        rest.remove_prefix(2);
    } else if (rest.front() == '/') {
        base = "/";
    }
    const bool trailingSlash = rest.size() > 0 && rest.back() == '/';

    std::vector<std::string> parts;
    for (size_t pos = 0; pos <= rest.size();) {
        size_t slash = rest.find('/', pos);
        if (slash == std::string_view::npos) slash = rest.size();
        if (slash > pos) parts.emplace_back(rest.substr(pos, slash - pos));
        pos = slash + 1;
    }

    fs::path result = base;
    bool matching = true;
    for (const auto& part : parts) {
        if (matching) {
            std::string real = findComponent(result, part);
            if (!real.empty()) {
                result /= real;
                continue;
            }
            matching = false;  // the first missing component and the rest stay as given
        }
        result /= part;
    }
    if (trailingSlash && !parts.empty()) result += "/";
    return result;
}

std::string toWindowsSeparators(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

}  // namespace platform
