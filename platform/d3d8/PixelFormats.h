// Packing and unpacking of the render-target and depth formats.
#pragma once

#include <cstdint>

#include "platform/d3d8/D3D8Types.h"

namespace d3d8 {

// ARGB 8888 to the target's pixel word, without dithering (bits are cut).
D3D8_API uint32_t packColour(Format format, uint32_t argb);
D3D8_API uint32_t unpackColour(Format format, uint32_t pixel);  // to ARGB 8888, bits replicated

// Depth in 0..1 to the depth format's depth bits; stencil beside it.
D3D8_API uint32_t packDepth(Format format, float z);
D3D8_API float unpackDepth(Format format, uint32_t word);
D3D8_API uint32_t packDepthStencil(Format format, uint32_t depth, uint32_t stencil);
D3D8_API uint32_t depthOf(Format format, uint32_t word);
D3D8_API uint32_t stencilOf(Format format, uint32_t word);

}  // namespace d3d8
