/*
 * Applies the Options window's readability limit: a colour passes only while its channel sum and
 * its green stay moderate.
 */
#include "lounge/earlier/ColourRule.h"

#include "lounge/TextCodecs.h"

namespace lounge::earlier {

bool colourTooLight(std::string_view rrggbb)
{
    const Rgb colour = StrToColor(rrggbb);
    return colour.red + colour.green + colour.blue > 638 || colour.green > 244;
}

}  // namespace lounge::earlier
