/*
 * Turns the stored adapter-index text into an int only when the whole text is one decimal number.
 */
#include "lounge/earlier/CaptureAdapterList.h"

#include <charconv>

namespace lounge::earlier {

std::optional<int> adapterIndex(std::string_view line)
{
    int value = 0;
    const char* end = line.data() + line.size();
    const auto [stop, error] = std::from_chars(line.data(), end, value);
    // Surrounding blanks, a plus sign, trailing text or a value too big for int all give nothing.
    if (line.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

}  // namespace lounge::earlier
