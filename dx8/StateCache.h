// Cached values of the numbered states, one pointer-sized slot per id of the six id
// ranges and per texture stage.
#pragma once

#include <cstdint>
#include <optional>

namespace quarve {

inline constexpr int kStageCount = 8;

// Splits a state address into id (low 16 bits) and stage: a high part of exactly
// 0x10000 .. 0x70000 selects stages 1..7, anything else stage 0.
struct StateAddress {
    int id;
    int stage;
};
StateAddress splitStateAddress(int address);

class StateCache {
public:
    static constexpr int kIdCount = 150;
    // Dense index of an id, or nothing for an id outside the ranges.
    static std::optional<int> denseIndex(int id);

    void clear();
    std::optional<intptr_t> get(int id, int stage) const;
    bool set(int id, int stage, intptr_t value);  // false for an id outside the ranges

private:
    intptr_t m_values[kStageCount][kIdCount] = {};
};

}  // namespace quarve
