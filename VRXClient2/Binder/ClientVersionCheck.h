// The lobby client library's own version check, exported by VRXClint.
#pragma once

#include <cstdint>

// The lobby client's version text, compared in all four parts.
constexpr char kVRXClientDLLVersion[] = "2.0.0.1";

// 1 when the caller's text equals kVRXClientDLLVersion in all four parts, else 0 (and,
// while the library's log is open, the line "Versions Differ: <text> ... 2.0.0.1").
extern "C" __attribute__((visibility("default"))) int32_t VRXClientDLL_CheckVersionString(
    const char* version);
