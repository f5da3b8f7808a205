// The login library's version check: the caller's version text against the interface
// version this library serves, with the code of the last check kept library-wide.
#pragma once

#include <cstdint>

// The interface version of this library.
inline constexpr char kVRXLoginVersion[] = "2.0.0.4";

// Version-control codes, indexed negated into kVersionControlNames.
enum VersionControlCode : int32_t {
    VRXC_VERSION_IDENTICLE = 0,
    VRXC_VERSION_CODE_CHANGE = -1,
    VRXC_VERSION_INCOMPATABLE_MAJOR = -2,
    VRXC_VERSION_INCOMPATABLE_API = -3,
    VRXC_VERSION_INCOMPATABLE_STRUCT = -4,
    VRXC_INCOMPATABLE_VERSION_STRING = -5,
};
inline constexpr int kVersionControlCodeCount = 6;
extern const char kVersionControlNames[kVersionControlCodeCount][64];

// The code of the caller's text against kVRXLoginVersion (no output, nothing stored).
VersionControlCode VersionControlCompare(const char* version);
// The code of the last exported check (0 before any).
int32_t LastVersionControlCode();

extern "C" {
// 1 when the caller's version is compatible (code 0 or -1), else 0. Writes
// "Version Check: '<text>' vs '2.0.0.4'" and "DLL VersionControl reports: <code> : <name>"
// to the debugger output and stores the code.
__attribute__((visibility("default"))) int32_t VRXLOGINCLIENTDLL_CheckVersionString(const char* version);
}
