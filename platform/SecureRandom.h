// The system's cryptographically secure random source, for values an outsider must not
// be able to guess (generated passwords). Not for the codecs' throw-away prefixes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Fills the buffer from the system's secure source; throws std::runtime_error when the
// source cannot deliver (never falls back to a predictable generator).
void secureRandomBytes(void* buffer, std::size_t size);

// A uniform value in 0..bound-1 (bound > 0), without modulo bias.
uint32_t secureRandomBelow(uint32_t bound);

}  // namespace platform
