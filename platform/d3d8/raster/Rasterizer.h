// The software rasteriser behind the Direct3D 8 stand-in: fills, and draws of
// pre-transformed points, lines and triangles into a render target with depth and
// stencil, under the device's render and texture-stage states.
#pragma once

#include <cstdint>

#include "platform/d3d8/Direct3DDevice8.h"

namespace d3d8::raster {

struct Target {
    Direct3DSurface8* colour;
    Direct3DSurface8* depth;  // may be null
    Viewport viewport;
};

struct States {
    const uint32_t* render = nullptr;    // RsRenderStateCount values
    const uint32_t* stage[8] = {};       // TssStateCount values each
    Direct3DTexture8* texture[8] = {};
    const PaletteEntry* palette = nullptr;  // the current texture palette
    // Range of w (1/rhw) that a W-buffer maps to depth 0..1, from the projection transform.
    float wNear = 0.0f, wFar = 1.0f;
};

// The W range a projection matrix (row-major, m[row][column]) implies; 0..1 when it has none.
void wRange(const float m[4][4], float& wNear, float& wFar);

// Stores `count` pixels of `bytes` each (2 or 4; others one by one) holding `word` from `row` on.
void fillRow(uint8_t* row, int bytes, int count, uint32_t word);

void fillColour(Direct3DSurface8& surface, const Rect& area, uint32_t argb);
void fillDepthStencil(Direct3DSurface8& surface, const Rect& area, bool depth, float z, bool stencil, uint32_t value);
void drawPrimitives(const Target& target, const States& states, const DrawCall& call);

}  // namespace d3d8::raster
