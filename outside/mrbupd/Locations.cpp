/*
 * Reads and writes the location lines. ParseLocations keeps each well-formed "location" line in a
 * map, and FormatLocations writes one such line per entry, in key order.
 */
#include "outside/mrbupd/Locations.h"

namespace mrb {

Locations ParseLocations(std::string_view text)
{
    Locations locations;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t first = line.find('\t');
        // Only the first two tabs split a line, so a full path may hold tabs: "location\ta\tb\tc"
        // maps "a" to "b\tc".
        const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
        if (second == std::string_view::npos || line.substr(0, first) != "location")
            continue;
        locations[std::string(line.substr(first + 1, second - first - 1))] = std::string(line.substr(second + 1));
    }
    return locations;
}

std::string FormatLocations(const Locations& locations)
{
    std::string bytes;
    for (const auto& [name, full] : locations)
        bytes += "location\t" + name + "\t" + full + "\n";
    return bytes;
}

}  // namespace mrb
