// File-backed stand-in for the Windows registry, shared by every program and library
// of the suite. Key paths and value names compare case-insensitively; the store file
// is rewritten atomically (temporary file, then rename) on every change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Key paths are written as on Windows, root first:
//   "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\DLL"
// The short root names HKLM, HKCU, HKCR and HKU are accepted as well.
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
    std::filesystem::path m_file;
    mutable std::recursive_mutex m_lock;
};

}  // namespace platform
