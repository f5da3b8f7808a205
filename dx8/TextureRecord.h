// A texture as the driver keeps it: the record behind a host's TextureHandle.
#pragma once

#include <cstdint>

#include "platform/d3d8/Direct3DTexture8.h"

namespace quarve {

inline constexpr uint32_t kNoPalette = 0xFFFF;

struct TextureRecord {
    TextureRecord* next = nullptr;
    int width = 0, height = 0;
    uint8_t formatId = 0;
    int flags = 0;  // 4: palettised
    int levels = 1;
    int stage = 0;
    int bytesPerPixel = 0;
    d3d8::Format format = d3d8::FmtUnknown;
    int poolState = 0;  // 2 once created
    int alpha = 0;
    d3d8::Direct3DTexture8* texture = nullptr;
    uint32_t palette = kNoPalette;
    void (*release)(void*) = nullptr;  // frees this record with the allocator that made it
};

}  // namespace quarve
