/*
 * Holds a fixed table of server info codes and their message texts, and looks up a payload by
 * exact comparison. "okuser" never matches "okuserokmail", and "good" without its trailing blank
 * is unknown.
 */
#include "lounge/InfoMessages.h"

#include <array>

namespace lounge {
namespace {

constexpr std::array<InfoCode, 8> kInfoCodes{{
    {"userokmail ", "Password Sent by Email"},
    {"user", "Unable to send Password Email"},
    {"okuser", "Unable to send Password Email"},
    {"oktime", "Password Email System is Timelocked"},
    {"okuserokmail", "Password Sent by Email"},
    {"good ", "Password Change Accepted"},
    {"nogood", "Password Change Refused"},
    {"fail ", "Username Already In Use"},
}};

}  // namespace

std::span<const InfoCode> infoCodes()
{
    return kInfoCodes;
}

std::optional<std::string> infoText(std::string_view payload)
{
    // The last code that matches wins.
    std::optional<std::string> text;
    // The eight codes are all different, so at most one entry sets the text.
    for (const InfoCode& entry : kInfoCodes)
        if (payload == entry.code)
            text = std::string(entry.text);
    return text;
}

}  // namespace lounge
