// File-backed stand-in for the Windows registry, shared by every program and library
// of the suite. Key paths and value names compare case-insensitively; the store file
// is rewritten atomically (temporary file, then rename) on every change.
//
// Several processes may use one store: every read first reloads the file when it changed
// on disk, and every change reloads, modifies and saves under an advisory lock on the
// file "<store>.lock", so changes of different processes do not undo each other.
// The file is text, one "[key path]" line per key followed by its values:
//   "name"="text"        string; bytes outside printable ASCII, '"' and '\' escaped
//                        as \xHH, \n, \r, \t, \" and \\ (a doubled backslash)
//   "name"=dword:0000001f
//   "name"=hex:01,ff     binary
//   "name"=hex(7):..     any other type, or a DWORD that is not 4 bytes long
//   @=...                the key's default (unnamed) value
// Key names escape bytes outside printable ASCII and '%', '[' and ']' as %HH.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Key paths are written as on Windows, root first:
//   "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\DLL"
// The short root names HKLM, HKCU, HKCR, HKU and HKCC are accepted as well. Empty
// components (a leading or doubled "\\") are skipped. A path whose first component is
// no root name names no key: reads find nothing and changes fail.
enum class RegistryType : uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegistryValue {
    RegistryType type = RegistryType::String;
    std::string data;  // String: the text bytes; Binary: raw bytes; Dword: 4 bytes little-endian
};

class Registry {
public:
    // Store at the file named by the environment variable PLATFORM_REGISTRY, else
    // at $HOME/.local/share/raceden-suite/registry.reg. Created on first write.
    static Registry& instance();
    static std::filesystem::path defaultPath();

    explicit Registry(std::filesystem::path file);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    const std::filesystem::path& path() const { return m_file; }

    bool keyExists(std::string_view key) const;
    bool createKey(std::string_view key);          // creates parents too; true when it exists afterwards
    bool deleteKey(std::string_view key);          // with its subkeys; false when it did not exist
    std::vector<std::string> subKeys(std::string_view key) const;
    std::vector<std::string> valueNames(std::string_view key) const;

    std::optional<RegistryValue> value(std::string_view key, std::string_view name) const;
    std::optional<std::string> getString(std::string_view key, std::string_view name) const;
    std::optional<uint32_t> getDword(std::string_view key, std::string_view name) const;

    // Setters create the key when missing. They return false when the store could not
    // be saved; the file then keeps its previous content.
    bool setValue(std::string_view key, std::string_view name, const RegistryValue& value);
    bool setString(std::string_view key, std::string_view name, std::string_view text);
    bool setDword(std::string_view key, std::string_view name, uint32_t value);
    bool setBinary(std::string_view key, std::string_view name, std::string_view bytes);
    bool deleteValue(std::string_view key, std::string_view name);

private:
    struct Impl;
    template <class Change>
    bool modify(std::string_view key, Change change);

    std::filesystem::path m_file;
    mutable std::recursive_mutex m_lock;
    std::unique_ptr<Impl> m_impl;
};

// The store's text parser on bytes, as the store reads its file: the number of lines it
// could not read, and the text it would write for what it did read. Writing that text
// and reading it again gives no error and the same text.
struct RegistryTextCheck {
    std::size_t errors = 0;
    std::string written;
};
RegistryTextCheck readRegistryText(std::string_view text);

}  // namespace platform
