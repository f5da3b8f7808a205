// The loadable driver: everything lives in quarvd3dCore; this unit gives the module its
// version note.
#include "platform/Module.h"

PLATFORM_FILE_VERSION("1.0.0.1")
