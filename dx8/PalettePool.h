// Texture palette numbers 0..16,383, handed out lowest first: a bitmap of free numbers
// under a tree of free counts, so taking and returning a number touch one path.
#pragma once

#include <cstdint>
#include <optional>

namespace quarve {

class PalettePool {
public:
    static constexpr uint32_t kNumbers = 16384;

    PalettePool();
    std::optional<uint32_t> take();
    void release(uint32_t number);  // numbers not taken are ignored
    uint32_t freeCount() const { return m_counts[1]; }

private:
    // Nodes 1 .. 511 of a heap-ordered tree: node 1 counts 16,384 numbers, its children
    // 8,192 each, down to 256 leaves of 64 numbers (two bitmap words each).
    static constexpr int kLeaves = 256;
    uint32_t m_counts[2 * kLeaves]{};
    uint32_t m_free[kNumbers / 32]{};  // bit set = free
};

}  // namespace quarve
