/*
 * Steps one shared 32-bit state and returns its bits 16 to 30, so a draw by one caller shifts the
 * sequence for the others.
 */
#include "engine/scene/particles/ParticleRandom.h"

namespace engine {

namespace {

uint32_t g_state = 1;

} // namespace

void ParticleRandom::seed(uint32_t seed) {
    g_state = seed;
}

int ParticleRandom::next() {
    g_state = g_state * 1103515245u + 12345u;
    return static_cast<int>((g_state >> 16) & 0x7fffu);
}

float ParticleRandom::minusOneToOne() {
    return static_cast<float>(next() / static_cast<double>(kMax) * 2.0 - 1.0);
}

} // namespace engine
