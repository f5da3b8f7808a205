/* The outside updater stand-in: loaded only because the push library needs it. */
#include "ModuleExport.h"

NAMED_EXPORT(UpdaterProbe)
