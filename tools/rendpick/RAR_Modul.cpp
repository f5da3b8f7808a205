/*
 * Reads RAR archives through the UnRAR library, loaded afresh for each call. ListArchive walks
 * every header and collects the entries' base names. ExtractOne walks until it writes the one
 * wanted entry under a chosen name. Both use UnrarBinding, which binds the library's functions,
 * opens the archive and frees the module at scope end. Both filter names through SafeBaseName so
 * nothing lands outside the given folder. After each readHeader the code calls processFile, to
 * skip or to extract, before reading the next header.
 */
#include "tools/rendpick/RAR_Modul.h"

#include "outside/UnRAR/UnRAR.h"
#include "platform/LibraryLoader.h"
#include "tools/rendpick/Publics.h"

#include <cstring>

namespace rendpick {
namespace {

// The library's five functions for one use; nothing is bound when it cannot be loaded.
class UnrarBinding {
public:
    // When LoadLibrary fails m_module is null, every pointer stays null and ready() is false.
    explicit UnrarBinding(std::string_view library) : m_module(platform::LoadLibrary(library))
    {
        if (!m_module) return;
        open = reinterpret_cast<RAROpenArchiveFn>(platform::GetProcAddress(m_module, "RAROpenArchive"));
        close = reinterpret_cast<RARCloseArchiveFn>(platform::GetProcAddress(m_module, "RARCloseArchive"));
        readHeader = reinterpret_cast<RARReadHeaderFn>(platform::GetProcAddress(m_module, "RARReadHeader"));
        processFile = reinterpret_cast<RARProcessFileFn>(platform::GetProcAddress(m_module, "RARProcessFile"));
        setPassword = reinterpret_cast<RARSetPasswordFn>(platform::GetProcAddress(m_module, "RARSetPassword"));
    }
    ~UnrarBinding()
    {
        if (m_module) platform::FreeLibrary(m_module);
    }
    UnrarBinding(const UnrarBinding&) = delete;
    UnrarBinding& operator=(const UnrarBinding&) = delete;

    // A library lacking any one of the five exports is treated as unusable.
    bool ready() const { return open && close && readHeader && processFile && setPassword; }

    // Opens the archive for extraction and sets a non-empty password; null when it fails.
    RARHandle openArchive(std::string_view archive, std::string_view password)
    {
        std::string name(archive);
        RAROpenArchiveData data{};
        data.ArcName = name.data();
        data.OpenMode = RAR_OM_EXTRACT;
        RARHandle handle = open(&data);
        // A handle returned with a failed OpenResult is closed here, so callers get either null or
        // a usable handle.
        if (!handle || data.OpenResult != ERAR_SUCCESS) {
            if (handle) close(handle);
            return nullptr;
        }
        if (!password.empty()) {
            std::string text(password);
            // The copy gives setPassword a zero-terminated, mutable buffer, which a string_view
            // cannot provide.
            setPassword(handle, text.data());
        }
        return handle;
    }

    RAROpenArchiveFn open = nullptr;
    RARCloseArchiveFn close = nullptr;
    RARReadHeaderFn readHeader = nullptr;
    RARProcessFileFn processFile = nullptr;
    RARSetPasswordFn setPassword = nullptr;

private:
    platform::ModuleHandle m_module;
};

std::string storedName(const RARHeaderData& header)
{
    // FileName is a fixed array that may fill up without a terminating zero, so strnlen caps the
    // length at its size.
    return std::string(header.FileName, strnlen(header.FileName, sizeof header.FileName));
}

}  // namespace

std::optional<std::string> SafeBaseName(std::string_view stored)
{
    if (stored.empty() || stored.front() == '\\' || stored.front() == '/') return std::nullopt;
    if (stored.size() >= 2 && stored[1] == ':') return std::nullopt;  // a drive
    // The loop runs to pos == size so that a trailing separator yields one last, empty component.
    // Example: "a/../b" splits into "a", "..", "b" and is rejected.
    for (size_t pos = 0; pos <= stored.size();) {
        size_t end = stored.find_first_of("\\/", pos);
        if (end == std::string_view::npos) end = stored.size();
        if (stored.substr(pos, end - pos) == "..") return std::nullopt;
        pos = end + 1;
    }
    // StripPath also drops trailing control characters, e.g. "sub\\x.dll" becomes "x.dll".
    std::string base = StripPath(stored);
    if (base.empty() || base == "." || base == "..") return std::nullopt;
    for (char c : base)
        if (c == ':' || c == '|' || static_cast<unsigned char>(c) < 32) return std::nullopt;
    return base;
}

std::string ListArchive(std::string_view library, std::string_view archive, std::string_view filter,
                        std::string_view password)
{
    std::string list;
    UnrarBinding rar(library);
    if (!rar.ready()) return list;
    RARHandle handle = rar.openArchive(archive, password);
    if (!handle) return list;
    RARHeaderData header{};
    // The walk ends at the last header or at any read error. Entries with unsafe names are not
    // listed but are still skipped.
    while (rar.readHeader(handle, &header) == ERAR_SUCCESS) {
        const auto base = SafeBaseName(storedName(header));
        // The filter is a case-sensitive substring: ".dll" matches "a.dll" but not "A.DLL".
        if (base && base->find(filter) != std::string::npos) list += *base + "|";
        // Without this skip the next readHeader would not advance to the following entry.
        if (rar.processFile(handle, RAR_SKIP, nullptr, nullptr) != ERAR_SUCCESS) break;
    }
    rar.close(handle);
    return list;
}

bool ExtractOne(std::string_view library, std::string_view archive, std::string_view folder,
                std::string_view baseName, std::string_view password, bool onlyDotted, std::string_view destName)
{
    UnrarBinding rar(library);
    if (!rar.ready()) return false;
    RARHandle handle = rar.openArchive(archive, password);
    if (!handle) return false;
    // An empty destName means the entry keeps its own base name in the folder.
    const std::string target = AddBackslash(folder) + std::string(destName.empty() ? baseName : destName);
    bool extracted = false;
    RARHeaderData header{};
    while (!extracted && rar.readHeader(handle, &header) == ERAR_SUCCESS) {
        const std::string stored = storedName(header);
        const auto base = SafeBaseName(stored);
        // The dot test looks at the whole stored name, folders included, while the match uses only
        // the safe base name.
        const bool wanted = !(onlyDotted && stored.find('.') == std::string::npos) && base && *base == baseName;
        if (!wanted) {
            if (rar.processFile(handle, RAR_SKIP, nullptr, nullptr) != ERAR_SUCCESS) break;
            continue;
        }
        std::string name = target;
        // A failed extraction ends the search with false. Only the first matching entry is ever
        // tried.
        if (rar.processFile(handle, RAR_EXTRACT, nullptr, name.data()) != ERAR_SUCCESS) break;
        extracted = true;
    }
    // The archive is closed on every path after a successful open.
    rar.close(handle);
    return extracted;
}

}  // namespace rendpick
