// The display-mode table of the selected adapter.
#pragma once

#include "dx8/Driver.h"

namespace quarve {

void buildModeTable(Driver& d);

}  // namespace quarve
