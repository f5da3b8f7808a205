// Times the driver's fill and copy routines, and the pair it chooses on this machine,
// against memset and memcpy at sizes from 64 bytes to 8 MiB. Prints, per size, the
// bytes per second of each as a ratio to the C library's (1.0 = as fast).
//
//   fill_copy_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dx8/FastMemory.h"
#include "dx8/Processor.h"

namespace {

using Clock = std::chrono::steady_clock;

// Best time of a few rounds of enough repetitions to last ~10 ms.
template <class Work>
double secondsPerCall(Work&& work, std::size_t bytes) {
    const std::size_t repetitions = std::max<std::size_t>(1, (64u << 20) / std::max<std::size_t>(bytes, 64));
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < repetitions; ++i) work();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / repetitions;
        best = std::min(best, seconds);
    }
    return best;
}

// Keeps the compiler from dropping stores nobody reads.
void touch(void* p) { __asm__ volatile("" : : "r"(p) : "memory"); }

}  // namespace

int main() {
    const std::size_t sizes[] = {64, 1024, 64 * 1024, 1024 * 1024, 8 * 1024 * 1024};
    const quarve::ProcessorInfo processor = quarve::detectProcessor(quarve::machineCpuid(), [](const char* name) { return std::getenv(name); });
    const quarve::MemoryRoutines chosen = quarve::chooseMemoryRoutines(processor);

    struct Fill {
        const char* name;
        quarve::FillRoutine routine;
    } fills[] = {{"plain fill", quarve::plainFill}, {"mmx fill", quarve::mmxFill}, {"sse fill", quarve::sseFill},
                 {"chosen fill", chosen.fill}};
    struct Copy {
        const char* name;
        quarve::CopyRoutine routine;
    } copies[] = {{"plain copy", quarve::plainCopy}, {"fpu copy", quarve::floatingPointCopy},
                  {"mmx copy", quarve::mmxCopy},     {"sse copy", quarve::sseCopy},
                  {"chosen copy", chosen.copy}};

    std::vector<unsigned char> a(8 * 1024 * 1024 + 64), b(8 * 1024 * 1024 + 64, 1);
    unsigned char* dst = a.data() + (64 - reinterpret_cast<uintptr_t>(a.data()) % 64) % 64;
    unsigned char* src = b.data() + (64 - reinterpret_cast<uintptr_t>(b.data()) % 64) % 64;

    std::printf("%-12s", "ratio");
    for (std::size_t size : sizes) std::printf(" %10zu", size);
    std::printf("\n");
    std::vector<double> memsetTime, memcpyTime;
    for (std::size_t size : sizes) {
        memsetTime.push_back(secondsPerCall([&] { std::memset(dst, 0, size); touch(dst); }, size));
        memcpyTime.push_back(secondsPerCall([&] { std::memcpy(dst, src, size); touch(dst); }, size));
    }
    for (const Fill& fill : fills) {
        std::printf("%-12s", fill.name);
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            const double t = secondsPerCall([&] { fill.routine(dst, 0, sizes[i]); touch(dst); }, sizes[i]);
            std::printf(" %10.2f", memsetTime[i] / t);
        }
        std::printf("   (vs memset)\n");
    }
    for (const Copy& copy : copies) {
        std::printf("%-12s", copy.name);
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            const double t = secondsPerCall([&] { copy.routine(dst, src, sizes[i]); touch(dst); }, sizes[i]);
            std::printf(" %10.2f", memcpyTime[i] / t);
        }
        std::printf("   (vs memcpy)\n");
    }
    return 0;
}
