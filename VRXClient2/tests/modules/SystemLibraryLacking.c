/* A system library that exports only two names of its list, plus one decorated stdcall
   name in the form our libraries export it. */
#include "ModuleExport.h"

NAMED_EXPORT(VRXDLL_CheckVersionString)
NAMED_EXPORT(VRXGetUserList)
NAMED_EXPORT(_QUARVE_setstate_8)
