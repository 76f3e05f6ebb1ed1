#pragma once

#include <cstdint>

namespace engine {

// The one pseudo-random source of the particle systems: a linear congruential generator with the
// range 0 to 32767 of the C library's rand, but seeded and stepped here, so that a fixed seed pins a
// whole run of every particle system on every machine. Main thread only.
class ParticleRandom {
public:
    static constexpr int kMax = 32767;

    static void seed(uint32_t seed);
    // The next value, 0 to kMax.
    static int next();
    // The next value mapped to -1..1: next() / 32767 times 2 minus 1.
    static float minusOneToOne();
};

} // namespace engine
