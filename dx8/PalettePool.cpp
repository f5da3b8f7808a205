/*
 * Hands out the lowest free palette number. take walks down from the root, always into the left
 * child while it still counts a free number, then clears the lowest set bit of that leaf's two
 * words. release sets the bit and adds one to every node on the leaf's path.
 */
#include "dx8/PalettePool.h"

namespace quarve {

PalettePool::PalettePool() {
    for (uint32_t& word : m_free) word = 0xFFFFFFFFu;
    // Nodes are built from the bottom up, so both children are set before their parent sums them.
    for (int node = 2 * kLeaves - 1; node >= 1; --node)
        m_counts[node] = node >= kLeaves ? 64 : m_counts[2 * node] + m_counts[2 * node + 1];
}

std::optional<uint32_t> PalettePool::take() {
    if (m_counts[1] == 0) return std::nullopt;
    int node = 1;
    --m_counts[1];
    while (node < kLeaves) {
        node = m_counts[2 * node] != 0 ? 2 * node : 2 * node + 1;
        --m_counts[node];
    }
    const uint32_t leaf = static_cast<uint32_t>(node - kLeaves);
    uint32_t word = 2 * leaf;
    // The lower word is used first, which keeps the numbers lowest first.
    if (m_free[word] == 0) ++word;
    const uint32_t bit = static_cast<uint32_t>(__builtin_ctz(m_free[word]));
    m_free[word] &= ~(1u << bit);
    return word * 32 + bit;
}

void PalettePool::release(uint32_t number) {
    if (number >= kNumbers) return;
    const uint32_t word = number / 32, bit = 1u << (number % 32);
    // Numbers that are already free return here, so a duplicate release cannot inflate the counts.
    if (m_free[word] & bit) return;
    m_free[word] |= bit;
    for (uint32_t node = kLeaves + word / 2; node >= 1; node /= 2) ++m_counts[node];
}

}  // namespace quarve
