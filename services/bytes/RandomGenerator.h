#pragma once

#include <cstdint>

// The game's deterministic pseudo-random generator: an 11-word lagged sum with a rotation. Two
// generators seeded alike give the same sequence on every machine, which replays and level
// generation rely on. Every random draw of game code goes through one of these.
class RandomGenerator {
public:
    explicit RandomGenerator(uint32_t s = 0) { seed(s); }

    // Seeds 0 and 0xFFFFFFFF give the same sequence.
    void seed(uint32_t s);
    // A value in [0, n); 0 when n is 0.
    uint32_t nextInt(uint32_t n);
    // A value in [0, 1]: steps close to 2^32 round to exactly 1.
    float nextUnit();
    float nextFloat(float max) { return nextUnit() * max; }
    // The next raw 32-bit value.
    uint32_t nextRaw() { return step(); }

private:
    uint32_t step();

    int32_t m_i = 0;
    int32_t m_j = 0;
    uint32_t m_words[11] = {};
};
