#include "platform/d3d8/raster/Rasterizer.h"

namespace d3d8::raster {

void drawPrimitives(const Target&, const States&, const DrawCall&) {}

}  // namespace d3d8::raster
