// The file version of the shared library, compiled into it alone.
#include "platform/Module.h"

PLATFORM_FILE_VERSION("2.0.0.1")
