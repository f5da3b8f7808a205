// What raceden2's main window keeps beside the shared MainState: the selected game's
// executable, the 21 settings lines and the capture race state.
#pragma once

#include "lounge/earlier/CaptureRaceState.h"
#include "lounge/earlier/EarlierSettingsFile.h"

#include <string>

namespace lounge::earlier {

struct EarlierState {
    std::string gameExe;           // full path of the selected game's executable
    EarlierSettingsFile settings;  // settings lines 0..20, decoded
    CaptureRaceState capture;
};

}  // namespace lounge::earlier
