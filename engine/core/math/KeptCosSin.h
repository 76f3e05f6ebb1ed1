#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace engine {

// The cosine and sine of an angle, worked out again only when the angle changes to the bit: a body at
// rest or a fixed direction keeps its angle from one step to the next. T is the type they are worked
// out in (the angle is a float; double where the caller wants a double's cosine and sine of it).
template <typename T> class KeptCosSin {
public:
    // Takes `angle` (radians) as the current one.
    void turnTo(float angle) {
        const uint32_t bits = std::bit_cast<uint32_t>(angle);
        if (m_known && bits == m_bits)
            return;
        const T a = static_cast<T>(angle);
        m_cos = std::cos(a);
        m_sin = std::sin(a);
        m_bits = bits;
        m_known = true;
    }
    T cos() const { return m_cos; }
    T sin() const { return m_sin; }

private:
    bool m_known = false;
    uint32_t m_bits = 0;
    T m_cos = 1;
    T m_sin = 0;
};

} // namespace engine
