/* Dependency of SystemLibraryDependent: defines a name of the system library's list. */
#include "ModuleExport.h"

MODULE_EXPORT const char* VRXConnectToServer(void) { return "Dependency:VRXConnectToServer"; }
