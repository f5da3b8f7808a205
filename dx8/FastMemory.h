// Fill and copy routines for the state cache, viewport records and frame-buffer
// rectangles, in the forms chosen by the processor's features. Each takes its count in
// bytes and handles any alignment and length. Fills store the pattern's low bytes in
// their unaligned head and tail, so a fill is exact for byte-uniform patterns (such as 0)
// and otherwise exact only where it is 4-byte aligned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dx8/Processor.h"

namespace quarve {

using FillRoutine = void (*)(void* destination, uint32_t pattern, std::size_t bytes);
using CopyRoutine = void (*)(void* destination, const void* source, std::size_t bytes);

void plainFill(void* destination, uint32_t pattern, std::size_t bytes);
void mmxFill(void* destination, uint32_t pattern, std::size_t bytes);  // clears the MMX state after
void sseFill(void* destination, uint32_t pattern, std::size_t bytes);  // non-temporal stores

void plainCopy(void* destination, const void* source, std::size_t bytes);
void floatingPointCopy(void* destination, const void* source, std::size_t bytes);
void mmxCopy(void* destination, const void* source, std::size_t bytes);  // clears the MMX state after
void sseCopy(void* destination, const void* source, std::size_t bytes);  // non-temporal stores

struct MemoryRoutines {
    FillRoutine fill = plainFill;
    CopyRoutine copy = plainCopy;
};

// SSE first, then MMX; without either the copy takes the floating-point form on Intel
// processors above family 4.
MemoryRoutines chooseMemoryRoutines(const ProcessorInfo& processor);

// The routines in use by the driver (plain ones until the first detection).
MemoryRoutines& driverMemoryRoutines();
inline void fastFill(void* destination, uint32_t pattern, std::size_t bytes) {
    driverMemoryRoutines().fill(destination, pattern, bytes);
}
inline void fastCopy(void* destination, const void* source, std::size_t bytes) {
    driverMemoryRoutines().copy(destination, source, bytes);
}

}  // namespace quarve
