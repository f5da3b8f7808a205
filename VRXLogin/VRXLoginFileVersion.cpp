// The file version of the shared library, compiled into it alone (not into the static
// core that tests link, so that a test program never carries two version notes).
#include "platform/Module.h"

PLATFORM_FILE_VERSION("2.0.0.4")
