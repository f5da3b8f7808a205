// Fill rate of the Direct3D 8 stand-in's rasteriser: full-screen quads on a 1024x768
// X8R8G8B8 target, flat, Gouraud-shaded, and bilinear-textured with depth test and
// alpha blending. Prints bytes written per second as a ratio to memset on a frame of the
// same size (1.0 = as fast as clearing memory). Each figure is the best of its rounds,
// and only the depth case clears depth between rounds, so every case starts, like the
// memset, with its frame warm in the cache.
//
//   raster_fill_bench
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/d3d8/Direct3D8.h"

namespace {

using namespace d3d8;

struct Vert {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

constexpr int kWidth = 1024, kHeight = 768;

// The thread's processor time: on a shared machine wall time also counts other
// programs' turns, which would swamp frames of tens of milliseconds.
double now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main() {
    Direct3D8* d3d = Direct3DCreate8(kSdkVersion);
    PresentParameters p;
    p.backBufferWidth = kWidth;
    p.backBufferHeight = kHeight;
    p.backBufferFormat = FmtX8R8G8B8;
    p.backBufferCount = 1;
    p.swapEffect = SwapFlip;
    p.enableAutoDepthStencil = 1;
    p.autoDepthStencilFormat = FmtD24S8;
    Direct3DDevice8* device = nullptr;
    if (!d3d || failed(d3d->CreateDevice(0, DevTypeHal, nullptr, CreateMultithreaded, &p, &device))) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    device->SetVertexShader(FvfXyzRhw | FvfDiffuse | FvfSpecular | FvfTex1);
    device->SetRenderState(RsCullMode, CullNone);
    device->SetRenderState(RsZEnable, ZbFalse);

    Direct3DTexture8* texture = nullptr;
    device->CreateTexture(256, 256, 1, 0, FmtA8R8G8B8, PoolManaged, &texture);
    LockedRect lr;
    texture->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = 0x80000000u | ((x * 0x010101u) ^ (y << 8));
    texture->UnlockRect(0);

    const float w = kWidth, h = kHeight;
    auto quad = [&](uint32_t a, uint32_t b) {
        return std::vector<Vert>{{0, 0, 0.5f, 1, a, 0, 0, 0}, {w, 0, 0.5f, 1, b, 0, 1, 0}, {w, h, 0.5f, 1, a, 0, 1, 1},
                                 {0, 0, 0.5f, 1, a, 0, 0, 0}, {w, h, 0.5f, 1, a, 0, 1, 1}, {0, h, 0.5f, 1, b, 0, 0, 1}};
    };

    std::vector<uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 4);
    double memsetTime = 1e30;
    for (int i = 0; i < 20; ++i) {
        const double start = now();
        std::memset(frame.data(), i, frame.size());
        __asm__ volatile("" : : "r"(frame.data()) : "memory");
        memsetTime = std::min(memsetTime, now() - start);
    }

    struct Case {
        const char* name;
        int rounds;
        bool depth;
        void (*setup)(Direct3DDevice8*, Direct3DTexture8*);
        uint32_t a, b;
    } cases[] = {
        {"flat", 50, false,
         [](Direct3DDevice8* d, Direct3DTexture8*) { d->SetRenderState(RsShadeMode, ShadeFlat); }, 0xFF336699u, 0xFF336699u},
        {"gouraud", 20, false,
         [](Direct3DDevice8* d, Direct3DTexture8*) { d->SetRenderState(RsShadeMode, ShadeGouraud); }, 0xFFFF0000u,
         0xFF0000FFu},
        {"bilinear+z+blend", 10, true,
         [](Direct3DDevice8* d, Direct3DTexture8* t) {
             d->SetTexture(0, t);
             d->SetTextureStageState(0, TssMagFilter, TexfLinear);
             d->SetTextureStageState(0, TssMinFilter, TexfLinear);
             d->SetRenderState(RsZEnable, ZbTrue);
             d->SetRenderState(RsZFunc, CmpLessEqual);
             d->SetRenderState(RsAlphaBlendEnable, 1);
             d->SetRenderState(RsSrcBlend, BlendSrcAlpha);
             d->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
         },
         0xFFFFFFFFu, 0xFF808080u},
    };
    std::printf("memset of a %dx%d X8R8G8B8 frame: %.2f GB/s\n", kWidth, kHeight, frame.size() / memsetTime / 1e9);
    for (const Case& c : cases) {
        c.setup(device, texture);
        const std::vector<Vert> v = quad(c.a, c.b);
        double best = 1e30;
        for (int round = 0; round < c.rounds; ++round) {
            if (c.depth) device->Clear(0, nullptr, ClearZBuffer, 0, 1.0f, 0);
            const double start = now();
            device->BeginScene();
            device->DrawPrimitiveUP(PtTriangleList, 2, v.data(), sizeof(Vert));
            device->EndScene();
            best = std::min(best, now() - start);
        }
        std::printf("%-18s ratio to memset %.4f\n", c.name, memsetTime / best);
    }
    device->SetTexture(0, nullptr);
    texture->Release();
    device->Release();
    d3d->Release();
    return 0;
}
