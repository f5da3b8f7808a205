/*
 * Parses race-list payloads into rows and trackset items, and supplies each game's race types and
 * the checked maximum-racers text for the Race Details window. Both parsers walk the payload by
 * cutting at each 0xAC byte and dropping what they have read.
 */
#include "lounge/RaceList.h"

#include "lounge/ProtocolCodes.h"
#include "lounge/TextCodecs.h"

#include <charconv>

namespace lounge {

std::array<std::string, 7> RaceRow::columns() const
{
    // Description joins fields 3 and 4 with " - ". Start comes from field 8 and Ping from field 7,
    // so the column order is not the field order. Field 2 appears in no column.
    return {fields[0], fields[1], fields[3] + " - " + fields[4], fields[5], fields[6], fields[8], fields[7]};
}

RaceRow raceRowOf(std::string_view payload)
{
    RaceRow row;
    std::size_t field = 0;
    // The loop fills at most fields 0..7, so the ninth field takes the rest, separators included.
    // For example "a", separator, "b" fills fields 0 and 1 and leaves fields 2..8 empty.
    while (field < row.fields.size() - 1) {
        const std::size_t separator = payload.find(protocol::kFieldSeparator);
        if (separator == std::string_view::npos)
            break;
        row.fields[field++] = std::string(payload.substr(0, separator));
        payload.remove_prefix(separator + 1);
    }
    row.fields[field] = std::string(payload);
    return row;
}

std::vector<std::string> tracksetItems(std::string_view payload)
{
    std::vector<std::string> items;
    // For example "x", separator, "y", separator, "z" yields the items "x" and "y"; the trailing
    // "z" is dropped.
    for (std::size_t separator = payload.find(protocol::kFieldSeparator); separator != std::string_view::npos;
         separator = payload.find(protocol::kFieldSeparator)) {
        items.emplace_back(payload.substr(0, separator));
        payload.remove_prefix(separator + 1);
    }
    return items;
}

std::vector<std::string> raceTypesOf(std::string_view game)
{
    if (game == "AX")
        return {"Stock CD Off",    "Stock CD On",      "Stock C Off D On", "Stock C On D Off", "Mods CD Off",
                "Mods CD On",      "Mods C Off D On",  "Mods C On D Off",  "Mixed CD Off",     "Mixed CD On",
                "Mixed C Off D On", "Mixed C On D Off", "Competition"};
    if (game == "TZ")
        return {"Stock CD on", "Stock CD off", "Mods CD on", "Mods CD off", "Other CD on", "Other CD off"};
    return {};
}

std::string defaultRaceType(std::string_view game)
{
    if (game == "AX")
        return "Stock CD Off";
    if (game == "TZ")
        return "Single Race";
    return {};
}

std::string clampedMaxRacers(std::string_view text)
{
    // An empty box, or text for which numbercheck returns non-zero, is returned exactly as typed.
    if (text.empty() || numbercheck(text) != 0)
        return std::string(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // For example "12" and "0" both become "8", while "5" stays "5".
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxRacers)
        return std::to_string(kMaxRacers);
    return std::string(text);
}

}  // namespace lounge
