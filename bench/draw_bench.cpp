// Driver overhead and textured fill of quarvd3d on the Direct3D 8 stand-in, as ratios.
//
//  1. 100,000 triangles of about 20 pixels each: drawn one QUARVE_drawtri at a time and
//     flipped, against the same triangles in one DrawPrimitiveUP and a flip on the same
//     device. Ratio = stand-in time / driver time (1.0 = the driver adds nothing; the aim
//     is 0.7).
//  2. 1,000 large bilinear-textured triangles through QUARVE_drawtri: bytes of pixels
//     written per second against memset over a frame of the same size.
//
//   draw_bench
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dx8/Driver.h"
#include "dx8/Quarve.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

template <class F>
double best(int runs, F work) {
    double fastest = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        fastest = std::min(fastest, seconds(start));
    }
    return fastest;
}

constexpr int kWidth = 640, kHeight = 480;

}  // namespace

int main() {
    if (QUARVE_init() < 1 || QUARVE_setvideomode(7, 2, 0) != 1) {
        std::fprintf(stderr, "draw_bench: no 640x480 32-bit mode\n");
        return 1;
    }
    QUARVE_setstate(2, 0);   // no culling
    QUARVE_setstate(10, 0);  // no blending
    QUARVE_setstate(36, 0);  // no alpha test
    QUARVE_settexture(0);
    d3d8::Direct3DDevice8* device = quarve::driver().device;

    // 1. Small triangles: right triangles with legs of 6 pixels (18 pixels each), spread
    //    over the screen.
    constexpr int kSmall = 100000;
    std::vector<ScreenVertex> small(3 * kSmall);
    for (int i = 0; i < kSmall; ++i) {
        const float x = static_cast<float>((i * 37) % (kWidth - 8)), y = static_cast<float>((i * 53) % (kHeight - 8));
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        small[3 * i] = {x, y, 0.5f, 1.0f, colour, 0, 0, 0};
        small[3 * i + 1] = {x + 6, y, 0.5f, 1.0f, colour, 0, 1, 0};
        small[3 * i + 2] = {x, y + 6, 0.5f, 1.0f, colour, 0, 0, 1};
    }
    const double driver = best(3, [&] {
        for (int i = 0; i < kSmall; ++i) QUARVE_drawtri(&small[3 * i], &small[3 * i + 1], &small[3 * i + 2]);
        QUARVE_pageflip();
    });
    const double standIn = best(3, [&] {
        device->SetVertexShader(0x1C4);
        device->DrawPrimitiveUP(d3d8::PtTriangleList, kSmall, small.data(), sizeof(ScreenVertex));
        QUARVE_pageflip();
    });

    // 2. Large textured triangles: halves of a 256x256 square, bilinear filtered.
    const TextureHandle texture = QUARVE_talloc(256, 256, 6, 0, 0);
    std::vector<uint32_t> texels(256 * 256);
    for (int i = 0; i < 256 * 256; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    QUARVE_tupdate(texture, texels.data(), nullptr);
    QUARVE_settexture(texture);
    QUARVE_setstate(7, 1);
    constexpr int kLarge = 1000;
    const float side = 256;
    const double fill = best(1, [&] {
        for (int i = 0; i < kLarge; ++i) {
            const float x = static_cast<float>((i * 97) % (kWidth - 256)), y = static_cast<float>((i * 61) % (kHeight - 256));
            const ScreenVertex a{x, y, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0, 0};
            const ScreenVertex b{x + side, y, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 1, 0};
            const ScreenVertex c{x, y + side, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0, 1};
            QUARVE_drawtri(&a, &b, &c);
        }
        QUARVE_pageflip();
    });
    const double filledBytes = static_cast<double>(kLarge) * side * side / 2 * 4;
    std::vector<uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 4);
    const int frames = static_cast<int>(filledBytes / static_cast<double>(frame.size())) + 1;
    const double memsetTime = best(3, [&] {
        for (int i = 0; i < frames; ++i) {
            std::memset(frame.data(), i, frame.size());
            asm volatile("" : : "r"(frame.data()) : "memory");
        }
    });
    const double memsetRate = static_cast<double>(frames) * static_cast<double>(frame.size()) / memsetTime;

    std::printf("drawtri overhead: %d triangles of 18 pixels, driver %.1f ms, one DrawPrimitiveUP %.1f ms: "
                "ratio %.2f (aim 0.7)\n",
                kSmall, driver * 1e3, standIn * 1e3, standIn / driver);
    std::printf("textured fill: %d triangles of %.0f pixels in %.1f ms: %.1f MB/s against memset %.1f MB/s: "
                "ratio %.4f\n",
                kLarge, side * side / 2, fill * 1e3, filledBytes / fill / 1e6, memsetRate / 1e6,
                filledBytes / fill / memsetRate);
    QUARVE_restore();
    return 0;
}
