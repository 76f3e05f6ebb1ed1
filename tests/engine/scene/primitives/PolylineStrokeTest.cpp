#include "engine/scene/primitives/DrawingPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace engine;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void expectPoint(const Point& actual, const Point& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

TEST(PolylineStrokeTest, StraightLineComesOutInStripOrder) {
    // The middle joint (180°) is offset along the perpendicular of its neighbours; its pair would
    // cross the first one, so the repair exchanges it.
    const Point points[] = {{0, 0}, {10, 0}, {20, 0}};
    Point output[6];
    vertexLineToPolygon(points, 2.0f, output, 0, 3);
    const Point expected[] = {{0, -1}, {0, 1}, {10, -1}, {10, 1}, {20, -1}, {20, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(output[i].x, expected[i].x) << i;
        EXPECT_EQ(output[i].y, expected[i].y) << i;
    }
}

// The offsets of the middle point of a three-point corner, per joint angle: the band's two sides at
// that point are P ± d, in either order.
struct CornerCase {
    const char* name;
    Point third;
    Point offset; // d for a stroke of 4 (half 2)
};

TEST(PolylineStrokeTest, CornerJointsAreMitredByAngle) {
    const float h = 2.0f;
    const float c60 = 0.8660254f;
    const CornerCase cases[] = {
        // 90°: along the bisector itself.
        {"right angle", {10, 10}, Point(-0.70710678f, 0.70710678f) * h},
        // 60° (below 70°): along the bisector's perpendicular.
        {"sharp 60°", {5, 10 * c60}, Point(-0.5f, -c60) * h},
        // 175° (at least 170°): along the perpendicular of the chord.
        {"almost straight", {20, 0.87488664f}, Point(-0.04370254f, 0.99904459f) * h},
    };
    for (const CornerCase& row : cases) {
        const Point points[] = {{0, 0}, {10, 0}, row.third};
        Point output[6];
        vertexLineToPolygon(points, 2 * h, output, 0, 3);
        const Point plus = Point(10, 0) + row.offset;
        const Point minus = Point(10, 0) - row.offset;
        const bool asIs = std::abs(output[2].x - plus.x) < 1e-3f && std::abs(output[2].y - plus.y) < 1e-3f;
        expectPoint(output[2], asIs ? plus : minus, row.name);
        expectPoint(output[3], asIs ? minus : plus, row.name);
    }
}

TEST(PolylineStrokeTest, RightAngleRepairPutsTheOuterCornerBesideTheOuterSide) {
    // Step by step the middle pair is (10 - 0.7071h, 0.7071h), (10 + 0.7071h, -0.7071h); as the first
    // pair starts on the outer (lower) side, the repair exchanges it so the strip does not cross.
    const Point points[] = {{0, 0}, {10, 0}, {10, 10}};
    Point output[6];
    vertexLineToPolygon(points, 2.0f, output, 0, 3);
    const float k = 0.70710678f;
    expectPoint(output[0], {0, -1}, "first pair, lower side");
    expectPoint(output[1], {0, 1}, "first pair, upper side");
    expectPoint(output[2], {10 + k, -k}, "outer corner");
    expectPoint(output[3], {10 - k, k}, "inner corner");
    expectPoint(output[4], {11, 10}, "end, outer side");
    expectPoint(output[5], {9, 10}, "end, inner side");
}

TEST(PolylineStrokeTest, OffsetAndCountWriteOnlyTheirPairsAndRepairFromThePairBefore) {
    const Point points[] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    std::vector<Point> output(12, Point(kNaN, kNaN));
    // Pair 2 as an earlier call left it: lower side first.
    output[4] = Point(20, -1);
    output[5] = Point(20, 1);
    vertexLineToPolygon(points, 2.0f, output.data(), 3, 2);

    for (int i : {0, 1, 2, 3, 10, 11})
        EXPECT_TRUE(std::isnan(output[i].x)) << "untouched " << i;
    expectPoint(output[4], {20, -1}, "pair 2 is read, not written");
    expectPoint(output[5], {20, 1}, "pair 2 is read, not written");
    // Point 3 computes as (30, 1), (30, -1); compared with pair 2 it is crossed and exchanged.
    expectPoint(output[6], {30, -1}, "pair 3");
    expectPoint(output[7], {30, 1}, "pair 3");
    expectPoint(output[8], {40, -1}, "pair 4, the end");
    expectPoint(output[9], {40, 1}, "pair 4, the end");
}

TEST(PolylineStrokeTest, FewerThanTwoPointsWriteNothingAndRepeatedPointsStayFinite) {
    const Point single[] = {{5, 5}};
    Point output[4] = {{kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}};
    vertexLineToPolygon(single, 2.0f, output, 0, 1);
    vertexLineToPolygon(single, 2.0f, output, 1, 0);
    for (const Point& p : output)
        EXPECT_TRUE(std::isnan(p.x));

    // A zero-length step normalises to (1, 0).
    const Point repeated[] = {{5, 5}, {5, 5}};
    vertexLineToPolygon(repeated, 2.0f, output, 0, 2);
    for (const Point& p : output) {
        EXPECT_TRUE(std::isfinite(p.x));
        EXPECT_TRUE(std::isfinite(p.y));
    }
}

TEST(PolylineStrokeTest, LineIntersection) {
    float s = -1.0f;
    // The vertical line x = 2.5 crosses (0, 0)→(10, 0) a quarter along, and a slanted segment too.
    ASSERT_TRUE(vertexLineIntersect({0, 0}, {10, 0}, {2.5f, -3}, {2.5f, 7}, &s));
    EXPECT_FLOAT_EQ(s, 0.25f);
    ASSERT_TRUE(vertexLineIntersect({0, 0}, {4, 4}, {0, 4}, {4, 0}, &s));
    EXPECT_NEAR(s, 0.5f, 1e-6f);
    // Beyond the end of a→b.
    ASSERT_TRUE(vertexLineIntersect({0, 0}, {10, 0}, {30, -1}, {30, 1}, &s));
    EXPECT_FLOAT_EQ(s, 3.0f);
    // Parallel, and degenerate a = b or c = d.
    EXPECT_FALSE(vertexLineIntersect({0, 0}, {10, 0}, {0, 1}, {10, 1}, &s));
    EXPECT_FALSE(vertexLineIntersect({1, 1}, {1, 1}, {0, 0}, {0, 5}, &s));
    EXPECT_FALSE(vertexLineIntersect({0, 0}, {10, 0}, {3, 3}, {3, 3}, &s));
}

} // namespace
