/*
 * Saves the two unmarked items, resets everything to defaults, then restores those two.
 */
#include "lounge/earlier/RaceReportState.h"

namespace lounge::earlier {

void RaceReportState::reset()
{
    const std::string keptTrackText = trackPacketText;
    const std::string keptLogin = loginName;
    *this = RaceReportState{};
    trackPacketText = keptTrackText;
    loginName = keptLogin;
}

}  // namespace lounge::earlier
