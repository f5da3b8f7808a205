/*
 * Maps each state id from six sparse ranges onto a dense index 0..149 and keeps one pointer-sized
 * value per index for each of eight stages. Both get and set refuse ids outside the ranges and
 * stages outside 0..7, so no slot is reached out of bounds.
 */
#include "dx8/StateCache.h"

namespace quarve {
namespace {

struct Range {
    int low, high;
};
// The range lengths add up to 150 (75 + 11 + four times 16), which must equal kIdCount, the width
// of each stage's row.
constexpr Range kRanges[] = {{0, 74}, {100, 110}, {200, 215}, {300, 315}, {400, 415}, {700, 715}};

}  // namespace

StateAddress splitStateAddress(int address) {
    const uint32_t word = static_cast<uint32_t>(address);
    const uint32_t high = word & 0xFFFF0000u;
    int stage = 0;
    // Example: 0x30005 gives id 5 at stage 3, while a high part of 0x80000 or more, which includes
    // every negative address, stays at stage 0.
    if (high >= 0x10000u && high <= 0x70000u) stage = static_cast<int>(high >> 16);
    return {static_cast<int>(word & 0xFFFFu), stage};
}

std::optional<int> StateCache::denseIndex(int id) {
    int before = 0;
    for (const Range& range : kRanges) {
        // Example: id 305 comes after 75 + 11 + 16 = 102 slots of earlier ranges, so its index is
        // 102 + 5 = 107.
        if (id >= range.low && id <= range.high) return before + (id - range.low);
        before += range.high - range.low + 1;
    }
    return std::nullopt;
}

void StateCache::clear() {
    for (auto& stage : m_values)
        for (intptr_t& value : stage) value = 0;
}

std::optional<intptr_t> StateCache::get(int id, int stage) const {
    const auto index = denseIndex(id);
    if (!index || stage < 0 || stage >= kStageCount) return std::nullopt;
    return m_values[stage][*index];
}

bool StateCache::set(int id, int stage, intptr_t value) {
    const auto index = denseIndex(id);
    if (!index || stage < 0 || stage >= kStageCount) return false;
    m_values[stage][*index] = value;
    return true;
}

}  // namespace quarve
