/*
 * Turns rendpick's root, key and value-name triples into calls on platform::Registry, joining root
 * and key into one backslash path. Writes pass straight to setString or setDword and report the
 * store's answer. GetSetting turns whatever value is stored into text.
 */
#include "tools/rendpick/Registry.h"

#include "platform/Registry.h"

#include <charconv>
#include <cstdint>

namespace rendpick {
namespace {

std::string fullKey(std::string_view root, std::string_view key)
{
    // Example: "HKEY_LOCAL_MACHINE" and "Software\\A" give "HKEY_LOCAL_MACHINE\\Software\\A".
    return std::string(root) + "\\" + std::string(key);
}

}  // namespace

bool SaveString(platform::Registry& registry, std::string_view root, std::string_view key, std::string_view name,
                std::string_view text)
{
    return registry.setString(fullKey(root, key), name, text);
}

bool SaveDword(platform::Registry& registry, std::string_view root, std::string_view key, std::string_view name,
               std::string_view text)
{
    int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must parse: "12" and "-1" pass ("-1" stores 0xFFFFFFFF), while "", " 1", "+1"
    // and "12a" are refused.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    return registry.setDword(fullKey(root, key), name, static_cast<uint32_t>(number));
}

std::string GetSetting(const platform::Registry& registry, std::string_view root, std::string_view key,
                       std::string_view name)
{
    const auto value = registry.value(fullKey(root, key), name);
    if (!value) return {};
    const auto type = static_cast<uint32_t>(value->type);
    // Types 1 and 2 are read as strings, cut at the first zero so a stored terminator is not
    // returned.
    if (type == 1 || type == 2) return value->data.substr(0, value->data.find('\0'));
    if (type > 2) {
        // Read into a 4-byte buffer: a longer value does not fit and reads as nothing.
        if (value->data.size() > 4) return {};
        uint32_t number = 0;
        // Bytes are combined last first, so {0x34, 0x12} gives 0x1234, i.e. "4660".
        for (size_t i = value->data.size(); i-- > 0;)
            number = (number << 8) | static_cast<unsigned char>(value->data[i]);
        // Only the low 16 bits count, as a signed value: 0xFFFF gives "-1" and 0x00018000 gives
        // "-32768".
        return std::to_string(static_cast<int16_t>(number & 0xFFFF));
    }
    return {};
}

}  // namespace rendpick
