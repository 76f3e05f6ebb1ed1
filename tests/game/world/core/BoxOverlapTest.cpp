// The one-box overlap test answers what Box2D's answers, for every pair of a table of boxes.
#include "game/world/core/BoxOverlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The one-box test answers what b2TestOverlap answers, with either box first, the tested box on
// either side of the fixed one, touching it, past it by a hair or not at all, and with boxes that hold zeros
// of both signs, infinities and NaN.
TEST(BoxOverlapTest, AnswersAsBox2dDoes) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    auto box = [](float lx, float ly, float ux, float uy) {
        b2AABB b;
        b.lowerBound = b2Vec2(lx, ly);
        b.upperBound = b2Vec2(ux, uy);
        return b;
    };
    const std::vector<b2AABB> boxes = {
        box(0.0f, 0.0f, 1.0f, 1.0f),
        box(1.0f, 0.0f, 2.0f, 1.0f),                       // touches the unit box's right side
        box(std::nextafter(1.0f, 2.0f), 0.0f, 2.0f, 1.0f), // a float past it
        box(-2.0f, -2.0f, -0.0f, -0.0f),                   // touches a corner at -0
        box(-2.0f, -2.0f, -tiny, -tiny),                   // short of it by the least float
        box(tiny, tiny, 3.0f, 3.0f),
        box(0.25f, 0.25f, 0.5f, 0.5f), // inside
        box(-5.0f, -5.0f, 5.0f, 5.0f), // around
        box(0.0f, 2.0f, 1.0f, 3.0f),   // above
        box(0.0f, -3.0f, 1.0f, -2.0f), // below
        box(-3.0f, 0.0f, -2.0f, 1.0f), // left
        box(-inf, -inf, inf, inf),
        box(inf, inf, inf, inf),
        box(-inf, 0.0f, -inf, 1.0f),
        box(nan, 0.0f, 1.0f, 1.0f),
        box(0.0f, 0.0f, nan, nan),
        box(1e30f, -1e30f, 3e38f, 1e30f),
        box(-3e38f, -3e38f, -1e-30f, 1e-30f),
    };
    for (const b2AABB& fixed : boxes) {
        const BoxOverlap overlap(fixed);
        for (const b2AABB& tested : boxes) {
            // Either way round: the marking of asked boxes keeps the leaf and tests the boxes.
            EXPECT_EQ(overlap.test(tested), b2TestOverlap(fixed, tested));
            EXPECT_EQ(overlap.test(tested), b2TestOverlap(tested, fixed))
                << "tested " << tested.lowerBound.x << "," << tested.lowerBound.y << " "
                << tested.upperBound.x << "," << tested.upperBound.y << " against " << fixed.lowerBound.x
                << "," << fixed.lowerBound.y << " " << fixed.upperBound.x << "," << fixed.upperBound.y;
        }
    }
}

} // namespace
