/*
 * Compares a caller's version text with kVRXLoginVersion and maps the shared comparison's answer
 * into this library's own codes. VersionControlCompare only maps. The exported check also writes
 * two debugger lines, stores the code for LastVersionControlCode and reduces it to 1 or 0.
 */
#include "VRXLogin/VersionControl.h"

#include <atomic>
#include <cstdio>

#include "VRXClient2/Binder/VersionCompare.h"
#include "platform/Debug.h"

// Indexed by the negated code, so the order must follow the enum: code -3 picks entry 3.
const char kVersionControlNames[kVersionControlCodeCount][64] = {
    "VRXC_VERSION_IDENTICLE",
    "VRXC_VERSION_CODE_CHANGE",
    "VRXC_VERSION_INCOMPATABLE_MAJOR",
    "VRXC_VERSION_INCOMPATABLE_API",
    "VRXC_VERSION_INCOMPATABLE_STRUCT",
    "VRXC_INCOMPATABLE_VERSION_STRING",
};

namespace {
// Atomic, so a read from another thread sees a whole code; it stays 0 until the first check.
std::atomic<int32_t> g_lastCode{VRXC_VERSION_IDENTICLE};
}

VersionControlCode VersionControlCompare(const char* version)
{
    // The shared comparison (the caller's text read first) answers in its own numbering.
    switch (CompareVersionStrings(version, kVRXLoginVersion, 3)) {
    case VersionCompare::VRX_VERSION_OK: return VRXC_VERSION_IDENTICLE;
    case VersionCompare::VRX_VERSION_INCOMPATABLE_MAJOR: return VRXC_VERSION_INCOMPATABLE_MAJOR;
    case VersionCompare::VRX_VERSION_INCOMPATABLE_API: return VRXC_VERSION_INCOMPATABLE_API;
    case VersionCompare::VRX_VERSION_INCOMPATABLE_STRUCT: return VRXC_VERSION_INCOMPATABLE_STRUCT;
    case VersionCompare::VRX_VERSION_INCOMPATABLE_CODE: return VRXC_VERSION_CODE_CHANGE;
    default: return VRXC_INCOMPATABLE_VERSION_STRING;
    }
}

int32_t LastVersionControlCode() { return g_lastCode.load(); }

extern "C" int32_t VRXLOGINCLIENTDLL_CheckVersionString(const char* version)
{
    try {
        char text[512];
        // A null text is shown as "(null)"; a longer line is cut to the 512-byte buffer.
        std::snprintf(text, sizeof text, "Version Check: '%s' vs '%s'\r\n", version ? version : "(null)",
                      kVRXLoginVersion);
        platform::OutputDebugString(text);
        const VersionControlCode code = VersionControlCompare(version);
        g_lastCode.store(code);
        std::snprintf(text, sizeof text, "DLL VersionControl reports: %d : %s\r\n", static_cast<int>(code),
                      kVersionControlNames[-code]);
        platform::OutputDebugString(text);
        // Only codes 0 and -1 count as compatible.
        return code == VRXC_VERSION_IDENTICLE || code == VRXC_VERSION_CODE_CHANGE ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
