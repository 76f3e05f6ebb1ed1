#include "services/bytes/RandomGenerator.h"

#include <bit>

void RandomGenerator::seed(uint32_t s) {
    if (s == 0)
        s = 0xFFFFFFFF;
    for (uint32_t& word : m_words) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        word = s;
    }
    m_i = 0;
    m_j = 7;
    // Warm-up: the first steps of a fresh state are discarded (afterwards i = 2, j = 9).
    for (int n = 0; n < 9; ++n)
        step();
}

uint32_t RandomGenerator::step() {
    uint32_t value = std::rotl(m_words[m_i] + m_words[m_j], 13);
    m_words[m_i] = value;
    m_i = m_i == 0 ? 10 : m_i - 1;
    m_j = m_j == 0 ? 10 : m_j - 1;
    return value;
}

uint32_t RandomGenerator::nextInt(uint32_t n) {
    uint32_t value = step();
    // A range of 0 can come from level data; it must not divide by zero.
    return n == 0 ? 0 : value % n;
}

float RandomGenerator::nextUnit() {
    return static_cast<float>(static_cast<double>(step())) * 0x1p-32f;
}
