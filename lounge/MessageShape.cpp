#include "lounge/MessageShape.h"

#include "lounge/ProtocolCodes.h"

#include <algorithm>
#include <cstddef>

namespace lounge {
namespace {

namespace in = protocol::in;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "h:mm" or "hh:mm", and with seconds when asked for: no prefix of one is another.
bool isClock(std::string_view text, bool withSeconds)
{
    const std::size_t colon = text.find(':');
    if (colon != 1 && colon != 2)
        return false;
    std::string_view rest = text.substr(colon + 1);
    if (!std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), isDigit))
        return false;
    if (withSeconds) {
        if (rest.size() != 5 || rest[2] != ':')
            return false;
        return isDigit(rest[0]) && isDigit(rest[1]) && isDigit(rest[3]) && isDigit(rest[4]);
    }
    return rest.size() == 2 && isDigit(rest[0]) && isDigit(rest[1]);
}

std::size_t separators(std::string_view payload)
{
    return static_cast<std::size_t>(std::count(payload.begin(), payload.end(), protocol::kFieldSeparator));
}

}  // namespace

bool completeByShape(std::string_view code, std::string_view payload)
{
    if (code == in::kUserListClear || code == in::kRaceListClear || code == in::kJoinRefused ||
        code == in::kHostRace || code == in::kIdleCheck)
        return payload.empty();
    if (code == in::kServerTime)
        return payload.size() == 8 && isClock(payload, true);
    if (code == in::kChatLine) {
        // The line text never holds the separator: the colour is what follows it.
        const std::size_t at = payload.find(protocol::kFieldSeparator);
        if (at == std::string_view::npos)
            return false;
        const std::string_view colour = payload.substr(at + 1);
        return colour.size() == 6 && std::all_of(colour.begin(), colour.end(), isHexDigit);
    }
    if (code == in::kRaceListRow) {
        if (separators(payload) != 8)
            return false;
        return isClock(payload.substr(payload.rfind(protocol::kFieldSeparator) + 1), false);
    }
    if (code == in::kRedirectHost) {
        // Only the address before the last separator is used; a further field that goes
        // on changes nothing the client does with the message.
        const std::size_t at = payload.rfind(protocol::kFieldSeparator);
        return at != std::string_view::npos && at > 0 && at + 1 < payload.size();
    }
    return false;
}

uint32_t quietMsFor(std::string_view heldText)
{
    if (heldText.size() < protocol::kMarkerLength)
        return kHeldQuietMs;
    return completeByShape(heldText.substr(0, protocol::kMarkerLength), heldText.substr(protocol::kMarkerLength))
               ? kCompleteQuietMs
               : kHeldQuietMs;
}

}  // namespace lounge
