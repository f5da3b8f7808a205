/* The system library stand-in: every export of its list but "VRXSetChannelClosed",
   which the real library does not export either. */
#include "ModuleExport.h"
#include "SystemLibraryExports.h"

NAMED_EXPORT(VRXConnectToServer)
SYSTEM_LIBRARY_EXPORTS_BUT_CONNECT(NAMED_EXPORT)
