/*
 * Checks the engine's points, sizes, rectangles, affine transforms and their text forms against
 * fixed expectations. Layout and shared constants are settled while compiling; the rest runs as
 * tables of named cases, where a loop puts the case into the failure trace and compares the result
 * field by field. Exact comparison is used where float arithmetic must give one particular value,
 * and a tolerance where sines, cosines or chains of products round. The tests share no mutable
 * state, so they can run in any order. Two transform tests also draw random input from fixed seeds
 * through one generator function that refuses nearly singular matrices.
 */
#include "engine/core/math/AffineTransform.h"
#include "engine/core/math/GeometryText.h"
#include "engine/core/math/Point.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Size.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// namespace of the types they print. Moved into the unnamed namespace below, they would no longer
// be found and values would be printed as raw bytes.
void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

void PrintTo(const Size& s, std::ostream* os) {
    *os << "(" << s.width << " x " << s.height << ")";
}

void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}

void PrintTo(const AffineTransform& t, std::ostream* os) {
    *os << "[" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", " << t.ty << "]";
}

} // namespace engine

namespace {

using engine::AffineTransform;
using engine::Point;
using engine::Rect;
using engine::Size;

// Equal to 2^-23, the distance from 1 to the next float above it. The comparison cases rely on
// that: 1 and its upper neighbour differ by exactly this much, which a strict "less than" must
// refuse.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPi = std::numbers::pi_v<float>;

// The values are laid out as the engine's vertex and matrix code expects, and the shared constants
// are ready at compile time.
static_assert(std::is_trivially_copyable_v<Point> && std::is_standard_layout_v<Point>);
static_assert(std::is_trivially_copyable_v<Rect> && std::is_standard_layout_v<Rect>);
static_assert(std::is_trivially_copyable_v<AffineTransform> && std::is_standard_layout_v<AffineTransform>);
// Four floats without padding, the size starting at the third. Adding a field, a virtual function
// or a different order of members stops the build here instead of shifting data for code that
// reads a rectangle as a float array.
static_assert(sizeof(Rect) == 4 * sizeof(float) && offsetof(Rect, size) == 2 * sizeof(float));
// The four linear entries come first and the translation starts at the fifth float. The
// brace-initialised transforms further down depend on this order too.
static_assert(sizeof(AffineTransform) == 6 * sizeof(float) &&
              offsetof(AffineTransform, tx) == 4 * sizeof(float));
// Reading the constants inside static_assert proves that they are constant expressions. If one
// became an ordinary run-time global, this would stop compiling, and static initialisers elsewhere
// could then see it before it was set.
static_assert(engine::zeroPoint.x == 0.0f && engine::zeroPoint.y == 0.0f);
static_assert(engine::zeroSize.width == 0.0f && engine::zeroSize.height == 0.0f);
static_assert(engine::zeroRect.origin.x == 0.0f && engine::zeroRect.size.height == 0.0f);
static_assert(engine::identityTransform.a == 1.0f && engine::identityTransform.b == 0.0f &&
              engine::identityTransform.c == 0.0f && engine::identityTransform.d == 1.0f &&
              engine::identityTransform.tx == 0.0f && engine::identityTransform.ty == 0.0f);

// Compares exactly and does not go through equals(), which has a tolerance and is itself under
// test. Each field has its own non-fatal check, so one run reports every field that is off.
void expectSame(const Rect& actual, const Rect& expected) {
    EXPECT_EQ(actual.origin.x, expected.origin.x);
    EXPECT_EQ(actual.origin.y, expected.origin.y);
    EXPECT_EQ(actual.size.width, expected.size.width);
    EXPECT_EQ(actual.size.height, expected.size.height);
}

// The linear part and the translation get separate tolerances because translations are much larger
// numbers and carry larger rounding errors. A tolerance of 0 demands exact equality.
void expectNear(const AffineTransform& actual, const AffineTransform& expected, float linear,
                float translation) {
    EXPECT_NEAR(actual.a, expected.a, linear);
    EXPECT_NEAR(actual.b, expected.b, linear);
    EXPECT_NEAR(actual.c, expected.c, linear);
    EXPECT_NEAR(actual.d, expected.d, linear);
    EXPECT_NEAR(actual.tx, expected.tx, translation);
    EXPECT_NEAR(actual.ty, expected.ty, translation);
}

// ---- Comparison ----

TEST(GeometryEquals, AbsoluteStrictEpsilonOnEveryComponent) {
    // Two floats whose exact difference lies just below the epsilon but rounds up to it in single
    // precision: the difference must be formed in float, so they are not equal.
    const float belowEpsilon = std::ldexp(1.0f, -23) - std::ldexp(1.0f, -47);
    // Traced: the first value is 2^-23 - 2^-47, the largest float below the epsilon, and
    // subtracting this one gives 2^-23 - 2^-48 + 2^-70. That lies just past the midpoint between
    // the two neighbouring floats, so float rounds it up to 2^-23 and the strict comparison fails.
    // A double would hold it exactly, below the epsilon, and call the values equal. The 2^-70
    // keeps the result from depending on how ties are rounded.
    const float tinyNegative = -(std::ldexp(1.0f, -48) + std::ldexp(1.0f, -70));

    struct Case {
        const char* name;
        float first;
        float second;
        bool equal;
    };
    // Near 1000 the spacing of floats is 2^-14, about 0.00006, far above the epsilon. At such
    // sizes only identical values can be equal. The last two rows follow from IEEE rules: a NaN
    // difference makes every ordered comparison false, so even infinity is not equal to itself.
    const Case cases[] = {
        {"identical", 3.5f, 3.5f, true},
        {"differ by exactly epsilon", 0.0f, kEpsilon, false},
        {"differ by half epsilon", 0.0f, kEpsilon / 2, true},
        {"differ by half epsilon, negative side", -kEpsilon / 2, 0.0f, true},
        {"neighbouring floats above 1 (no relative tolerance)", 1.0f, std::nextafter(1.0f, 2.0f), false},
        {"neighbouring floats near 1000", 1000.0f, std::nextafter(1000.0f, 0.0f), false},
        {"difference rounds up to epsilon in float", belowEpsilon, tinyNegative, false},
        {"NaN never equals", kNaN, kNaN, false},
        {"equal infinities give a NaN difference", kInf, kInf, false},
    };
    for (const Case& c : cases) {
        // All cases share the same assertion lines, so without the trace a failure would not tell
        // which row caused it.
        SCOPED_TRACE(c.name);
        // Each component on its own, in both orders, for every value type.
        EXPECT_EQ(Point(c.first, 7.0f).equals(Point(c.second, 7.0f)), c.equal);
        // The operands are swapped here, so the difference changes sign. A comparison that forgot
        // the absolute value would accept any negative difference and fail one of the two orders.
        // The companion values are identical, which leaves the decision to the component under
        // test.
        EXPECT_EQ(Point(7.0f, c.second).equals(Point(7.0f, c.first)), c.equal);
        EXPECT_EQ(Size(c.first, 7.0f).equals(Size(c.second, 7.0f)), c.equal);
        EXPECT_EQ(Size(7.0f, c.second).equals(Size(7.0f, c.first)), c.equal);
        EXPECT_EQ(Rect(c.first, 1, 2, 3).equals(Rect(c.second, 1, 2, 3)), c.equal);
        EXPECT_EQ(Rect(1, c.first, 2, 3).equals(Rect(1, c.second, 2, 3)), c.equal);
        EXPECT_EQ(Rect(1, 2, c.second, 3).equals(Rect(1, 2, c.first, 3)), c.equal);
        EXPECT_EQ(Rect(1, 2, 3, c.first).equals(Rect(1, 2, 3, c.second)), c.equal);
    }
}

// ---- Rectangles ----

TEST(GeometryRect, ContainsPointIncludesEdgesAndRefusesNaN) {
    struct Case {
        const char* name;
        Rect rect;
        Point point;
        bool contained;
    };
    const Rect square(0, 0, 10, 10);
    // Both ends of each range belong to the rectangle, so a zero-width one still contains the
    // points on its edge. With origin 10 and width -10 the range runs from 10 to 0, and no x is
    // both at least 10 and at most 0. The NaN rows guard the way the test is phrased: "not
    // outside" would let NaN in, since every comparison with it is false.
    const Case cases[] = {
        {"inside", square, {5, 5}, true},
        {"far corner", square, {10, 10}, true},
        {"origin corner", square, {0, 0}, true},
        {"just right of the right edge", square, {10.0001f, 0}, false},
        {"just above the top edge", square, {5, 10.0001f}, false},
        {"just left of the left edge", square, {-0.0001f, 5}, false},
        {"just below the bottom edge", square, {5, -0.0001f}, false},
        {"zero width: point on its left edge", Rect(5, 0, 0, 10), {5, 3}, true},
        {"zero width: point beside it", Rect(5, 0, 0, 10), {5.0001f, 3}, false},
        {"negative width is not normalised", Rect(10, 0, -10, 10), {5, 5}, false},
        {"NaN x", square, {kNaN, 5}, false},
        {"NaN y", square, {5, kNaN}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rect.containsPoint(c.point), c.contained);
    }
}

TEST(GeometryRect, IntersectsWhenOverlappingOrTouching) {
    struct Case {
        const char* name;
        Rect other;
        bool intersects;
    };
    const Rect square(0, 0, 10, 10);
    // Contact counts as intersection, even in a single corner: Rect(-5, -5, 5, 5) ends at (0, 0),
    // where the square starts. The "apart" rows leave a gap of 0.001 on one side at a time, so
    // each of the four comparisons is the only one that can refuse.
    const Case cases[] = {
        {"overlap", Rect(5, 5, 10, 10), true},
        {"inside", Rect(2, 2, 1, 1), true},
        {"encloses", Rect(-5, -5, 30, 30), true},
        {"top-right corner contact", Rect(10, 10, 5, 5), true},
        {"bottom-left corner contact", Rect(-5, -5, 5, 5), true},
        {"right edge contact", Rect(10, 3, 5, 2), true},
        {"apart on the right", Rect(10.001f, 0, 5, 5), false},
        {"apart on the left", Rect(-5.001f, 0, 5, 5), false},
        {"apart above", Rect(0, 10.001f, 5, 5), false},
        {"apart below", Rect(0, -5.001f, 5, 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(square.intersectsRect(c.other), c.intersects);
        // The relation must be symmetric. Asking the other way round also exercises the opposite
        // comparisons, so "encloses" is tested as "inside" as well.
        EXPECT_EQ(c.other.intersectsRect(square), c.intersects);
    }
}

// ---- Points ----

TEST(GeometryPoint, ArithmeticIsComponentWiseAndDivisionIsUnguarded) {
    // These values and their results are all exactly representable in float, which is why exact
    // comparison is right here.
    const Point p(6, -4);
    const Point sum = p + Point(1, 2);
    const Point difference = p - Point(1, 2);
    const Point product = p * 0.5f;
    const Point quotient = p / 2.0f;
    EXPECT_EQ(sum.x, 7.0f);
    EXPECT_EQ(sum.y, -2.0f);
    EXPECT_EQ(difference.x, 5.0f);
    EXPECT_EQ(difference.y, -6.0f);
    EXPECT_EQ(product.x, 3.0f);
    EXPECT_EQ(product.y, -2.0f);
    EXPECT_EQ(quotient.x, 3.0f);
    EXPECT_EQ(quotient.y, -2.0f);

    // Division follows IEEE rules without a check for zero: 1 / 0 is infinity and 0 / 0 is NaN.
    // Callers that may divide by zero have to test the divisor themselves.
    const Point byZero = Point(1, 0) / 0.0f;
    EXPECT_EQ(byZero.x, kInf);
    EXPECT_TRUE(std::isnan(byZero.y));
}

TEST(GeometryPoint, LengthSquaresInSinglePrecision) {
    struct Case {
        const char* name;
        Point v;
        float length;
    };
    // The last two rows pin the precision of the squares. 1e-30 squared is 1e-60, below the
    // smallest float, so the length becomes 0; 3e19 squared is 9e38, above the largest float of
    // about 3.4e38, so it becomes infinity. Squaring in double would give 1e-30 and 5e19 instead.
    const Case cases[] = {
        {"3-4-5", {3, 4}, 5.0f},
        {"negative components", {-3, -4}, 5.0f},
        {"squares underflow to zero", {1e-30f, 0}, 0.0f},
        {"squares overflow to infinity", {3e19f, 4e19f}, kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::pointLength(c.v), c.length);
    }
    EXPECT_EQ(engine::pointDistance(Point(1, 1), Point(4, 5)), 5.0f);
    EXPECT_EQ(engine::pointDistance(Point(4, 5), Point(1, 1)), 5.0f);
}

TEST(GeometryPoint, NormalizeGivesUnitVectorOrOneZero) {
    struct Case {
        const char* name;
        Point v;
        Point expected;
    };
    // A vector whose length comes out as 0 has no direction and yields (1, 0). This covers more
    // than the zero vector: the components of 1e-30 are not zero, but their squares underflow, so
    // the length is. Code that needs to know whether there was a direction must check before
    // normalising.
    const Case cases[] = {
        {"zero vector", {0, 0}, {1, 0}},
        {"negative zero", {-0.0f, 0}, {1, 0}},
        {"length underflows to zero", {1e-30f, -1e-30f}, {1, 0}},
        {"3-4-5", {3, 4}, {0.6f, 0.8f}},
        {"axis", {0, -2}, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point n = engine::pointNormalize(c.v);
        EXPECT_FLOAT_EQ(n.x, c.expected.x);
        EXPECT_FLOAT_EQ(n.y, c.expected.y);
    }
    // A NaN length is not zero: the NaN goes through.
    const Point n = engine::pointNormalize(Point(kNaN, 1));
    // Both components are NaN although only x was, because y is divided by the NaN length as well.
    EXPECT_TRUE(std::isnan(n.x));
    EXPECT_TRUE(std::isnan(n.y));
}

TEST(GeometryPoint, RotateAboutPivotCounterClockwise) {
    struct Case {
        const char* name;
        Point v;
        Point pivot;
        float angle;
        Point expected;
    };
    // First row traced: the offset from the pivot is (1, 0), a quarter turn makes it (0, 1), and
    // adding the pivot back gives (1, 2).
    const Case cases[] = {
        {"quarter turn about a pivot", {2, 1}, {1, 1}, kPi / 2, {1, 2}},
        {"negative angle turns clockwise", {2, 1}, {1, 1}, -kPi / 2, {1, 0}},
        {"half turn about the origin", {3, -2}, {0, 0}, kPi, {-3, 2}},
        {"pivot itself stays", {4, 5}, {4, 5}, 1.0f, {4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point member = c.v.rotateByAngle(c.pivot, c.angle);
        const Point free = engine::pointRotateByAngle(c.v, c.pivot, c.angle);
        EXPECT_NEAR(member.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(member.y, c.expected.y, 1e-6f);
        // Exact, unlike the checks above: kPi / 2 is a rounded value, so the rotation only comes
        // near the expected point, but the member and the free function must agree to the last
        // bit.
        EXPECT_EQ(free.x, member.x);
        EXPECT_EQ(free.y, member.y);
    }
}

TEST(GeometryPoint, ToAngleCoversMinusPiToPi) {
    struct Case {
        const char* name;
        Point v;
        float angle;
    };
    // The angles are those of atan2(y, x), in radians. The sign of a zero y matters on the
    // negative x axis: +0 gives pi and -0 gives -pi, so both ends of the range occur and two
    // equal-looking vectors can have angles a full turn apart.
    const Case cases[] = {
        {"positive x axis", {2, 0}, 0.0f},
        {"positive y axis", {0, 3}, kPi / 2},
        {"negative x axis", {-1, 0}, kPi},
        {"negative x axis from below", {-1, -0.0f}, -kPi},
        {"third quadrant diagonal", {-1, -1}, -3 * kPi / 4},
        {"zero vector", {0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(engine::pointToAngle(c.v), c.angle);
    }
}

TEST(GeometryPoint, ClampFloatAcceptsBoundsInEitherOrder) {
    struct Case {
        float value;
        float bound1;
        float bound2;
        float expected;
    };
    // Columns are value, two bounds, expected. For {-1, 10, 0, 0} the bounds arrive reversed, the
    // lower one is 0, and -1 is raised to it. Equal bounds force their one value, as in {3, 2, 2,
    // 2}, and the last row has reversed negative bounds with the value already between them.
    const Case cases[] = {
        {5, 10, 0, 5}, {-1, 10, 0, 0},  {11, 0, 10, 10}, {11, 10, 0, 10},  {-1, 0, 10, 0},
        {0, 0, 10, 0}, {10, 0, 10, 10}, {3, 2, 2, 2},    {-7, -5, -9, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " between " << c.bound1 << " and " << c.bound2);
        EXPECT_EQ(engine::clampFloat(c.value, c.bound1, c.bound2), c.expected);
    }
}

// ---- Affine transforms ----

AffineTransform randomTransform(std::mt19937& random) {
    std::uniform_real_distribution<float> linear(-4.0f, 4.0f);
    std::uniform_real_distribution<float> translation(-100.0f, 100.0f);
    for (;;) {
        const AffineTransform t =
            engine::affineTransformMake(linear(random), linear(random), linear(random), linear(random),
                                        translation(random), translation(random));
        // Keeps the determinant away from zero, drawing again until it is. Inversion divides by
        // it: with entries up to 4 and a determinant above 0.5 in magnitude, the linear entries of
        // the inverse stay below about 8, so the fixed tolerances of the tests hold.
        if (std::fabs(t.a * t.d - t.b * t.c) > 0.5f) {
            return t;
        }
    }
}

TEST(GeometryTransform, ApplyToPointSumsInDoublePrecision) {
    const AffineTransform t = engine::affineTransformMake(2, 3, 5, 7, 11, 13);
    // x is a*x + c*y + tx = 2 + 50 + 11 = 63 and y is b*x + d*y + ty = 3 + 70 + 13 = 86. Six
    // different primes make any mix-up of entries show.
    const Point p = engine::pointApplyAffineTransform(Point(1, 10), t);
    EXPECT_EQ(p.x, 2 * 1 + 5 * 10 + 11.0f);
    EXPECT_EQ(p.y, 3 * 1 + 7 * 10 + 13.0f);

    // 2^24 + 1 + 1: summed in float, each +1 is lost to rounding; in double the result is exact.
    const AffineTransform shear = engine::affineTransformMake(1, 0, 1, 1, 1, 0);
    // Floats at 2^24 are 2 apart, so 16777217 cannot be held and falls back to 16777216, whereas
    // the full sum 16777218 can. Rounding may therefore happen only once, at the end.
    const Point q = engine::pointApplyAffineTransform(Point(16777216.0f, 1.0f), shear);
    EXPECT_EQ(q.x, 16777218.0f);
    EXPECT_EQ(q.y, 1.0f);
}

TEST(GeometryTransform, RectBoundsTheTransformedCorners) {
    struct Case {
        const char* name;
        Rect rect;
        AffineTransform t;
        Rect expected;
    };
    // The result is the upright box around the four moved corners, with a size that is not
    // negative. For the quarter turn the corners become (0, 0), (0, 2), (-1, 0) and (-1, 2), hence
    // Rect(-1, 0, 1, 2). The mirror row shows why transforming origin and size alone is not
    // enough: x from 1 to 3 becomes -3 to -1, so the old far edge supplies the new origin.
    const Case cases[] = {
        {"quarter turn", Rect(0, 0, 2, 1), engine::affineTransformRotate(engine::identityTransform, kPi / 2),
         Rect(-1, 0, 1, 2)},
        {"mirror in both axes", Rect(1, 1, 2, 3), engine::affineTransformMake(-1, 0, 0, -1, 0, 0),
         Rect(-3, -4, 2, 3)},
        {"scale and move", Rect(1, 2, 3, 4), engine::affineTransformMake(2, 0, 0, 0.5f, 10, 20),
         Rect(12, 21, 6, 2)},
        {"eighth turn of a unit square", Rect(0, 0, 1, 1),
         engine::affineTransformRotate(engine::identityTransform, kPi / 4),
         Rect(-std::sqrt(0.5f), 0, 2 * std::sqrt(0.5f), 2 * std::sqrt(0.5f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r = engine::rectApplyAffineTransform(c.rect, c.t);
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-6f);
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-6f);
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-6f);
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-6f);
    }
}

TEST(GeometryTransform, IdentityAndMake) {
    const AffineTransform identity = engine::affineTransformIdentity();
    expectNear(identity, engine::identityTransform, 0, 0);
    const AffineTransform t = engine::affineTransformMake(1, 2, 3, 4, 5, 6);
    expectNear(t, AffineTransform{1, 2, 3, 4, 5, 6}, 0, 0);
}

TEST(GeometryTransform, TranslateAndRotateApplyBeforeTheTransform) {
    const AffineTransform t = engine::affineTransformMake(2, 0.5f, -1, 3, 5, 7);
    const AffineTransform translated = engine::affineTransformTranslate(t, 4, -2);
    // The offset passes through the linear part before it is added: tx = 5 + 2*4 + (-1)*(-2) = 15
    // and ty = 7 + 0.5*4 + 3*(-2) = 3. The linear entries stay as they were.
    expectNear(translated, AffineTransform{2, 0.5f, -1, 3, 5 + 2 * 4 + -1 * -2, 7 + 0.5f * 4 + 3 * -2}, 0, 0);

    const float angle = 0.7f;
    const AffineTransform rotated = engine::affineTransformRotate(t, angle);
    // A rotation placed before the transform turns about the origin, which stays put, so the
    // translation must not change at all.
    EXPECT_EQ(rotated.tx, t.tx);
    EXPECT_EQ(rotated.ty, t.ty);

    // The origin isolates the translation, the two unit points isolate one column of the linear
    // part each, and the last point mixes them.
    const Point points[] = {{0, 0}, {1, 0}, {0, 1}, {-3, 2.5f}};
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << "point " << p.x << ", " << p.y);
        const Point viaTranslate = engine::pointApplyAffineTransform(p, translated);
        const Point expectedTranslate = engine::pointApplyAffineTransform(p + Point(4, -2), t);
        EXPECT_FLOAT_EQ(viaTranslate.x, expectedTranslate.x);
        EXPECT_FLOAT_EQ(viaTranslate.y, expectedTranslate.y);

        const Point viaRotate = engine::pointApplyAffineTransform(p, rotated);
        const Point expectedRotate =
            engine::pointApplyAffineTransform(p.rotateByAngle(engine::zeroPoint, angle), t);
        EXPECT_NEAR(viaRotate.x, expectedRotate.x, 1e-5f);
        EXPECT_NEAR(viaRotate.y, expectedRotate.y, 1e-5f);
    }
}

TEST(GeometryTransform, ConcatAppliesFirstOperandFirst) {
    const AffineTransform scale = engine::affineTransformMake(2, 0, 0, 3, 0, 0);
    const AffineTransform move = engine::affineTransformMake(1, 0, 0, 1, 10, 20);
    // Move, then scale: (1, 1) -> (11, 21) -> (22, 63).
    const Point p =
        engine::pointApplyAffineTransform(Point(1, 1), engine::affineTransformConcat(move, scale));
    // The opposite order would give (1, 1) -> (2, 3) -> (12, 23), so this one point tells the two
    // orders apart.
    EXPECT_EQ(p.x, 22.0f);
    EXPECT_EQ(p.y, 63.0f);

    // A fixed seed makes a reported case number repeatable with the same build.
    std::mt19937 random(1201);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (int i = 0; i < 200; ++i) {
        const AffineTransform t1 = randomTransform(random);
        const AffineTransform t2 = randomTransform(random);
        const Point q(coordinate(random), coordinate(random));
        const Point stepwise =
            engine::pointApplyAffineTransform(engine::pointApplyAffineTransform(q, t1), t2);
        const Point combined = engine::pointApplyAffineTransform(q, engine::affineTransformConcat(t1, t2));
        // Coordinates can reach about 4100 after two transforms, where neighbouring floats are
        // roughly 0.0005 apart. The stepwise path rounds once more in between, so the tolerance
        // allows for a number of such steps.
        ASSERT_NEAR(combined.x, stepwise.x, 1e-2f) << "case " << i;
        ASSERT_NEAR(combined.y, stepwise.y, 1e-2f) << "case " << i;
    }
}

TEST(GeometryTransform, ConcatWithInverseIsIdentity) {
    std::mt19937 random(1120);
    for (int i = 0; i < 1000; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const AffineTransform t = randomTransform(random);
        const AffineTransform inverse = engine::affineTransformInvert(t);
        expectNear(engine::affineTransformConcat(t, inverse), engine::identityTransform, 1e-4f, 1e-3f);
        // Both orders are checked, since matrix products do not commute and the translation is
        // worked out differently in each.
        expectNear(engine::affineTransformConcat(inverse, t), engine::identityTransform, 1e-4f, 1e-3f);
        // The checks in expectNear do not stop the test, so the loop has to. Otherwise one broken
        // formula could report up to twelve failures for each of the 1000 cases.
        if (HasFailure()) {
            break;
        }
    }
}

TEST(GeometryTransform, InvertOfSingularTransformIsNotFinite) {
    // The determinant is 1*4 - 2*2 = 0. Inversion gives no error signal but returns entries that
    // are not finite, so a caller with a possibly singular transform must check for that itself.
    const AffineTransform inverse =
        engine::affineTransformInvert(engine::affineTransformMake(1, 2, 2, 4, 0, 0));
    EXPECT_FALSE(std::isfinite(inverse.a));
    EXPECT_FALSE(std::isfinite(inverse.d));
}

// ---- Text forms ----

TEST(GeometryText, SplitTextCutsAtEverySeparator) {
    struct Case {
        std::string text;
        std::string separator;
        std::vector<std::string> pieces;
    };
    // A text with n separators gives n + 1 pieces, empty ones included, so ",," gives three and
    // the empty text gives one. An empty separator never cuts; the whole text comes back as a
    // single piece.
    const Case cases[] = {
        {"1,2", ",", {"1", "2"}},         {"1,", ",", {"1", ""}}, {",2", ",", {"", "2"}},
        {",,", ",", {"", "", ""}},        {"", ",", {""}},        {"abc", ",", {"abc"}},
        {"a::b::", "::", {"a", "b", ""}}, {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" at \"" + c.separator + "\"");
        EXPECT_EQ(engine::splitText(c.text, c.separator), c.pieces);
    }
}

TEST(GeometryText, PairForm) {
    struct Case {
        const char* text;
        bool parses;
        std::vector<std::string> elements;
        Point value;
    };
    // Text before the opening brace and after the first closing one is ignored, but a closing
    // brace ahead of the opening one, a nested brace, an empty element or a count other than two
    // refuses the pair. Elements keep their spaces. Conversion takes the leading number, so "1.5x"
    // reads as 1.5 and "a" as 0; the value {0, 0} alone therefore does not reveal whether the text
    // was valid.
    const Case cases[] = {
        {"{1,2}", true, {"1", "2"}, {1, 2}},
        {"{ 3 , 4 }", true, {" 3 ", " 4 "}, {3, 4}},
        {"pos{5,6}end", true, {"5", "6"}, {5, 6}},
        {"{5,6}}{", true, {"5", "6"}, {5, 6}},
        {"{a,b}", true, {"a", "b"}, {0, 0}},
        {"{1.5x,-2.25e1}", true, {"1.5x", "-2.25e1"}, {1.5f, -22.5f}},
        {"{1,2,3}", false, {}, {}},
        {"{1,}", false, {}, {}},
        {"{,2}", false, {}, {}},
        {"{}", false, {}, {}},
        {"{,}", false, {}, {}},
        {"{{1,2}}", false, {}, {}},
        {"}{1,2}", false, {}, {}},
        {"1,2", false, {}, {}},
        {"{1,2", false, {}, {}},
        {"1,2}", false, {}, {}},
        {"", false, {}, {}},
        {nullptr, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? std::string("\"") + c.text + "\"" : std::string("null text"));
        // The vector starts filled so that the check below also proves that old content is
        // dropped, on refusal as well as on success.
        std::vector<std::string> elements{"left over"};
        EXPECT_EQ(engine::parseBracedPair(c.text, elements), c.parses);
        EXPECT_EQ(elements, c.elements);

        const Point p = engine::pointFromString(c.text);
        EXPECT_EQ(p.x, c.value.x);
        EXPECT_EQ(p.y, c.value.y);
        const Size s = engine::sizeFromString(c.text);
        EXPECT_EQ(s.width, c.value.x);
        EXPECT_EQ(s.height, c.value.y);
    }
}

TEST(GeometryText, RectForm) {
    struct Case {
        const char* text;
        Rect value;
    };
    // Structure is all or nothing: one faulty pair, as in "{{1,2},{3,}}", discards the good one
    // too and gives the default rectangle. Contents are lenient: in "{{a,2},{3,b}}" just the two
    // unreadable numbers become 0. Surplus closing braces after the end do no harm, but ahead of
    // the first opening brace they make the text invalid.
    const Case cases[] = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{ {1,2} , {3,4} }", Rect(1, 2, 3, 4)},
        {"frame{{-1.5,2},{30,0.25}}tail", Rect(-1.5f, 2, 30, 0.25f)},
        {"{{1,2},{3,4}}}}", Rect(1, 2, 3, 4)},
        {"{{a,2},{3,b}}", Rect(0, 2, 3, 0)},
        {"{{1,2},{3,4}", Rect()},
        {"{{1,2}{3,4}}", Rect()},
        {"{{1,2,5},{3,4}}", Rect()},
        {"{{1,2},{3,}}", Rect()},
        {"{{1,2},3,4}}}", Rect()},
        {"{1,2},{3,4}", Rect()},
        {"}}}{{1,2},{3,4}}", Rect()},
        {"{}}}", Rect()},
        {"", Rect()},
        {nullptr, Rect()},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so the null row needs its own
        // label.
        SCOPED_TRACE(c.text ? std::string("\"") + c.text + "\"" : std::string("null text"));
        expectSame(engine::rectFromString(c.text), c.value);
    }
}

} // namespace
