/*
 * Copies a rectangle of pixels from caller memory into a surface, one row (or one row of 4x4
 * blocks) at a time. Only the narrow case is accepted: matching formats, no filter and no colour
 * key; anything else returns kErrInvalidCall and is never converted. Both palette arguments are
 * unnamed and are not read.
 */
#include "platform/d3d8/D3DX8.h"

#include <cstring>

namespace d3d8 {

HRESULT D3DXLoadSurfaceFromMemory(Direct3DSurface8* destination, const PaletteEntry*, const Rect* destinationRect,
                                  const void* source, Format sourceFormat, uint32_t sourcePitch, const PaletteEntry*,
                                  const Rect* sourceRect, uint32_t filter, uint32_t colourKey) {
    // sourceRect is required, but destinationRect may be null, which means the whole surface.
    if (!destination || !source || !sourceRect || sourceFormat != destination->format() || filter != kFilterNone ||
        colourKey != 0)
        return kErrInvalidCall;
    const Rect whole{0, 0, static_cast<int32_t>(destination->width()), static_cast<int32_t>(destination->height())};
    const Rect d = destinationRect ? *destinationRect : whole;
    const Rect& s = *sourceRect;
    // For example d = {2, 3, 10, 7} copies 8x4 pixels, and s must span the same 8x4.
    const int width = d.right - d.left, height = d.bottom - d.top;
    if (d.left < 0 || d.top < 0 || width <= 0 || height <= 0 || d.right > whole.right || d.bottom > whole.bottom ||
        s.right - s.left != width || s.bottom - s.top != height || s.left < 0 || s.top < 0)
        return kErrInvalidCall;

    const bool blocks = isBlockCompressed(sourceFormat);
    int rows, rowBytes, sourceOffset, destinationOffset;
    if (blocks) {
        // Block formats move whole 4x4 blocks, so every corner must lie on a multiple of 4, except
        // a right or bottom edge that ends at the surface edge. For a 10x10 FmtDxt1 surface this
        // gives 3 block rows of 3*8 = 24 bytes.
        if (d.left % 4 || d.top % 4 || s.left % 4 || s.top % 4 || (width % 4 && d.right != whole.right) ||
            (height % 4 && d.bottom != whole.bottom))
            return kErrInvalidCall;
        const int blockBytes = sourceFormat == FmtDxt1 ? 8 : 16;
        rows = (height + 3) / 4;
        rowBytes = (width + 3) / 4 * blockBytes;
        sourceOffset = s.top / 4 * static_cast<int>(sourcePitch) + s.left / 4 * blockBytes;
        destinationOffset = d.top / 4 * destination->pitch() + d.left / 4 * blockBytes;
    } else {
        const int bytes = bytesPerPixel(sourceFormat);
        // A format with no plain size, or an unknown one, cannot be copied byte for byte.
        if (bytes == 0) return kErrInvalidCall;
        rows = height;
        rowBytes = width * bytes;
        sourceOffset = s.top * static_cast<int>(sourcePitch) + s.left * bytes;
        destinationOffset = d.top * destination->pitch() + d.left * bytes;
    }
    // A source row must hold at least the bytes that are copied for each row.
    if (static_cast<int>(sourcePitch) < rowBytes) return kErrInvalidCall;
    const auto* from = static_cast<const uint8_t*>(source) + sourceOffset;
    uint8_t* to = destination->bits() + destinationOffset;
    // Each side advances by its own pitch; the size_t casts keep row * pitch from being computed
    // in int.
    for (int row = 0; row < rows; ++row)
        std::memcpy(to + static_cast<std::size_t>(row) * destination->pitch(), from + static_cast<std::size_t>(row) * sourcePitch,
                    static_cast<std::size_t>(rowBytes));
    return kOk;
}

}  // namespace d3d8
