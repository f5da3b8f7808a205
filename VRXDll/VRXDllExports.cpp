#include "VRXDllExports.h"

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXClient2/Binder/VersionCompare.h"

extern "C" int32_t VRXDLL_CheckVersionString(const char* version)
{
    try {
        // Depth 1: builds that differ only in their struct or code part still talk.
        if (CompareVersionStrings(version, kVRXDLLVersion, 1) == VersionCompare::VRX_VERSION_OK)
            return 1;
        VRXLOG(<< "Versions Differ: " << version << " ... " << kVRXDLLVersion);
    } catch (...) {
        // Only the log line can throw (out of memory); the answer stays "differs".
    }
    return 0;
}
