// The driver's environment settings: "DX8_<name>" first, then "QUARVE_<name>", read with
// the C atoi rule; absent from both, the caller's default applies.
#pragma once

#include <cstdint>

namespace quarve {

const char* environmentValue(const char* name);  // getenv, in one place for the driver
intptr_t environmentSetting(const char* name, intptr_t defaultValue);

}  // namespace quarve
