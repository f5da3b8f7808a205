/* A system library whose dependency defines "VRXConnectToServer": the module itself does
   not, so the name must count as missing from it. */
#include "ModuleExport.h"
#include "SystemLibraryExports.h"

const char* VRXConnectToServer(void);

/* Keeps the dependency needed even where the linker drops unused ones. */
MODULE_EXPORT const char* DependencyProbe(void) { return VRXConnectToServer(); }

SYSTEM_LIBRARY_EXPORTS_BUT_CONNECT(NAMED_EXPORT)
