// rendpick's registry procedures: one value written or read per call, the key opened
// and closed around it. Writes report whether the store took the value.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class Registry;
}

namespace rendpick {

inline constexpr const char* HKEY_LOCAL_MACHINE = "HKEY_LOCAL_MACHINE";

// A string value of the text's characters, without a terminating zero.
bool SaveString(platform::Registry& registry, std::string_view root, std::string_view key, std::string_view name,
                std::string_view text);
// A number value from the text read as a 32-bit integer; false for a text that is no
// such number.
bool SaveDword(platform::Registry& registry, std::string_view root, std::string_view key, std::string_view name,
               std::string_view text);
// A string value up to its first zero character; a number value (any type above 2) as
// the decimal text of its low 16 bits taken as a signed number; empty for a missing key
// or value and for any other type.
std::string GetSetting(const platform::Registry& registry, std::string_view root, std::string_view key,
                       std::string_view name);

}  // namespace rendpick
