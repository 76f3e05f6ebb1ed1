#pragma once

#include <box2d/box2d.h>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// b2TestOverlap against one box that stays the same over many tests, with the four compares done
// at once. b2TestOverlap(a, box) is false when any of box.lower - a.upper and a.lower - box.upper
// has a component above 0; negating a.upper and box.lower turns both into one difference of
// four lanes, (a.lower, -a.upper) - (box.upper, -box.lower), whose lanes are the same floats to
// the bit (x - y is x + (-y), and negation is exact), so every answer is b2TestOverlap's.
class BoxOverlap {
public:
#if defined(__SSE2__)
    explicit BoxOverlap(const b2AABB& box)
        : m_far(_mm_set_ps(-box.lowerBound.y, -box.lowerBound.x, box.upperBound.y, box.upperBound.x)) {}
#else
    explicit BoxOverlap(const b2AABB& box) : m_box(box) {}
#endif
    bool test(const b2AABB& a) const {
#if defined(__SSE2__)
        const __m128 negateUpper = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, INT32_MIN, 0, 0));
        const __m128 near = _mm_xor_ps(_mm_loadu_ps(&a.lowerBound.x), negateUpper);
        return _mm_movemask_ps(_mm_cmpgt_ps(_mm_sub_ps(near, m_far), _mm_setzero_ps())) == 0;
#else
        return b2TestOverlap(a, m_box);
#endif
    }

private:
#if defined(__SSE2__)
    __m128 m_far;
#else
    b2AABB m_box;
#endif
};
