// When the held last message of the lounge reads counts as ended. The protocol has no
// terminator, so a message that ends a read may go on in a later one; a TCP segment
// that is lost is resent 200 ms or more later. A message whose payload already has the
// whole shape its code allows (nothing that could follow would belong to it) ends after
// a short quiet spell; any other waits long enough for a resent segment.
#pragma once

#include <cstdint>
#include <string_view>

namespace lounge {

// Quiet spell after the last read before a held message is delivered.
inline constexpr uint32_t kCompleteQuietMs = 50;   // its shape is complete
inline constexpr uint32_t kHeldQuietMs = 350;      // it may still go on

// Whether a received message (marker and payload so far) can take no further byte:
// empty-payload codes, a clock "hh:mm:ss", a chat line with its six-digit colour, a race
// row whose ninth field is a clock, a redirect with its address and further field.
// Free-text endings (user names, whispers, info codes, details lines) are never
// complete by shape. A strict prefix of a complete message is never complete, except a
// redirect cut inside its further field, whose address is whole.
bool completeByShape(std::string_view code, std::string_view payload);

// The quiet spell for held text: a marker (possibly cut) and its payload so far.
uint32_t quietMsFor(std::string_view heldText);

}  // namespace lounge
