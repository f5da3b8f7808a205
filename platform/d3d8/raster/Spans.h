// Span loops for the state sets drawn most: Gouraud colour with nothing else, and one
// textured stage (A8R8G8B8 texels, one level) modulated by the vertex colour with an
// optional depth test and the usual blends. They give what the general per-pixel path
// gives, with the work that does not change along a span done once.
#pragma once

#include <cstdint>

#include "platform/d3d8/D3D8Types.h"

namespace d3d8::raster {

// Interpolants of a span at its first pixel and their steps to the next pixel, in the
// order the triangle setup keeps them: z, q = rhw, colour b g r a times q, specular
// times q, u0 v0 u1 v1 times q.
struct SpanValues {
    static constexpr int kCount = 14;
    double value[kCount];
    double step[kCount];
};

// Gouraud colour stored straight into `count` pixels of a target row.
void gouraudSpan(uint8_t* row, Format format, int bytes, int count, const SpanValues& span);

struct TexturedSpanPlan {
    enum class ColourOp { Texture, Modulate };
    enum class AlphaOp { Texture, Diffuse, Modulate };
    enum class BlendKind { None, SourceAlpha, Add };

    Format colourFormat;
    int colourBytes;
    // Depth: tested when `depthTest`; `depthFormat` FmtUnknown when there is no buffer.
    Format depthFormat = FmtUnknown;
    int depthBytes = 0;
    bool depthTest = false, depthWrite = false;
    uint32_t depthFunc = 0;
    float zMin = 0, zMax = 1;
    // The texture level.
    const uint8_t* texels = nullptr;
    int pitch = 0, width = 0, height = 0;
    uint32_t addressU = 0, addressV = 0;
    bool linear = false;
    int coordinateSet = 0;
    ColourOp colourOp = ColourOp::Texture;
    AlphaOp alphaOp = AlphaOp::Texture;
    BlendKind blend = BlendKind::None;
    // Flat shading: the first vertex's colour (b, g, r, a) instead of the interpolated one.
    bool flat = false;
    float flatColour[4] = {};
};

void texturedSpan(const TexturedSpanPlan& plan, uint8_t* colourRow, uint8_t* depthRow, int x0, int count,
                  const SpanValues& span);

}  // namespace d3d8::raster
