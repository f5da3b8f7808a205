// The exported C interface of the system library. Only the names listed in VRXDll.map
// are visible in the shared library; no exception leaves an export.
#pragma once

#include <cstdint>

// Marks an exported function; the version script VRXDll.map decides what the shared
// library finally shows.
#define VRXDLL_EXPORT __attribute__((visibility("default")))

// The protocol version this library announces at login and checks callers against.
inline constexpr char kVRXDLLVersion[] = "4.1.0.0";

extern "C" {

// 1 when the caller's text equals kVRXDLLVersion in its major and API parts, else 0
// (and, while the library's log is open, the line "Versions Differ: <text> ... 4.1.0.0").
VRXDLL_EXPORT int32_t VRXDLL_CheckVersionString(const char* version);

}  // extern "C"
