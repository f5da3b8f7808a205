/*
 * Turns the main window's selections into a boot request and checks a typed reset code; both
 * functions work only on the values passed in and leave the sending to the caller.
 */
#include "lounge/ModeratorTools.h"

#include "lounge/LoungeSettings.h"
#include "lounge/ProtocolCodes.h"

namespace lounge {

std::optional<BootRequest> bootRequest(const std::optional<std::string>& selectedUser,
                                       const std::optional<std::string>& selectedRaceHost,
                                       std::string_view loginName, const LoungeSettings& settings)
{
    if (selectedUser) {
        // A protected user is never the target: the request names the sender's own login instead,
        // without the sound.
        if (settings.isProtected(*selectedUser))
            return BootRequest{std::string(loginName), false};
        return BootRequest{*selectedUser, false};
    }
    if (selectedRaceHost)
        return BootRequest{*selectedRaceHost, true};
    return std::nullopt;
}

bool resetCodeSendable(std::string_view code)
{
    return code.find(protocol::kMarkerChar) == std::string_view::npos &&
           code.find(protocol::kFieldSeparator) == std::string_view::npos;
}

}  // namespace lounge
