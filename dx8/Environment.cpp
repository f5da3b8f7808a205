/*
 * Reads a driver setting from the process environment, trying the DX8_ variable before the QUARVE_
 * one, and returns the caller's default when neither is set.
 */
#include "dx8/Environment.h"

#include <cstdio>
#include <cstdlib>

namespace quarve {

const char* environmentValue(const char* name) { return std::getenv(name); }

intptr_t environmentSetting(const char* name, intptr_t defaultValue) {
    char variable[80];
    std::snprintf(variable, sizeof variable, "%s_%s", "DX8", name);
    const char* value = environmentValue(variable);
    if (!value) {
        std::snprintf(variable, sizeof variable, "QUARVE_%s", name);
        value = environmentValue(variable);
    }
    return value ? std::atoi(value) : defaultValue;
}

}  // namespace quarve
