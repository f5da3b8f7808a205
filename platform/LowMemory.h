// Memory mapped below 2 GiB, for records whose address a caller keeps in a 32-bit word
// (a list head handed to a game in a record of fixed size).
#pragma once

#include <cstddef>

namespace platform {

// Zero-filled, readable and writable; null when the system has no such room left.
void* allocateLowMemory(std::size_t bytes);
// Releases what allocateLowMemory gave; null is allowed.
void freeLowMemory(void* memory, std::size_t bytes);

}  // namespace platform
