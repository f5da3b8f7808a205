// The helper library's surface loader, as far as the driver uses it: pixels copied into
// a surface rectangle from memory of the same format (block-compressed formats by rows
// of 4x4 blocks, with 4-aligned rectangles). Format conversion, filtering and colour
// keys are not offered.
#pragma once

#include "platform/d3d8/Direct3DSurface8.h"

namespace d3d8 {

inline constexpr uint32_t kFilterNone = 1;

D3D8_API HRESULT D3DXLoadSurfaceFromMemory(Direct3DSurface8* destination, const PaletteEntry* destinationPalette,
                                          const Rect* destinationRect, const void* source, Format sourceFormat,
                                          uint32_t sourcePitch, const PaletteEntry* sourcePalette,
                                          const Rect* sourceRect, uint32_t filter, uint32_t colourKey);

}  // namespace d3d8
