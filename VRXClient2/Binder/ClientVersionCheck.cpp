#include "VRXClient2/Binder/ClientVersionCheck.h"

#include "Common/VRXLib/Src/LogStream.h"
#include "VRXClient2/Binder/VersionCompare.h"

extern "C" int32_t VRXClientDLL_CheckVersionString(const char* version) {
    try {
        if (CompareVersionStrings(version, kVRXClientDLLVersion, 3) == VersionCompare::VRX_VERSION_OK)
            return 1;
        VRXLOG(<< "Versions Differ: " << version << " ... " << kVRXClientDLLVersion);
    } catch (...) {
        // Only the log line can throw (out of memory); the answer stays "differs".
    }
    return 0;
}
