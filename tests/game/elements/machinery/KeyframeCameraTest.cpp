/*
 * Checks the curve of camera heights that keyframe cameras lay along x. A camera yields a key 7.5
 * m before its position and 5 m below it, with points at height 0 around the keys where there is
 * room, and cubic segments through these points give the height at any x. The curve tests need no
 * world: they pass positions to keyPoints, or build cameras and rebuild a path from them. The
 * fixture tests cover the camera's record and the world's reset, which is called after a camera is
 * added or removed and sets the camera height from the path.
 */
#include "game/elements/machinery/KeyframeCamera.h"

#include "tests/game/elements/machinery/MachineryTestWorld.h"

#include <cmath>

using machinerytest::MachineryTest;
using Point = KeyframeCameraPath::Point;

namespace {

// A path built from keyframe cameras at the positions, in that order.
KeyframeCameraPath pathThrough(std::vector<Point> positions) {
    // These cameras are freed on return while the path lives on, so the path can use only what
    // rebuild reads from them, not the pointers in the list.
    std::vector<std::unique_ptr<q::KeyframeCamera>> cameras;
    std::vector<q::GameObject*> list;
    for (const Point& p : positions) {
        cameras.push_back(std::make_unique<q::KeyframeCamera>(nullptr, q::Position{p.x, p.y, 0.0f}));
        list.push_back(cameras.back().get());
    }
    KeyframeCameraPath path;
    path.rebuild(list);
    return path;
}

// For a camera at (100, 12) the key is (92.5, 7), with flat points 8, 16 and 24 m to either side
// at the ends of the path. Keys at 92.5 and 192.5 leave room for more: flat points every 8 m up to
// 132.5, then six lead-in points counted back from the second key, the first at 192.5 - 48 =
// 144.5.
TEST(KeyframeCameraPathTest, KeyPointsLeadIntoAndOutOfEachKeyframe) {
    struct Case {
        const char* name;
        std::vector<Point> cameras;
        std::vector<Point> keys;
    } cases[] = {
        {"none", {}, {}},
        {"one",
         {{100.0f, 12.0f}},
         {{68.5f, 0}, {76.5f, 0}, {84.5f, 0}, {92.5f, 7}, {100.5f, 0}, {108.5f, 0}, {116.5f, 0}}},
        {"two 30 m apart: no flat point between them",
         {{100.0f, 12.0f}, {130.0f, 10.0f}},
         {{68.5f, 0},
          {76.5f, 0},
          {84.5f, 0},
          {92.5f, 7},
          {122.5f, 5},
          {130.5f, 0},
          {138.5f, 0},
          {146.5f, 0}}},
        {"out of x order: sorted first",
         {{130.0f, 10.0f}, {100.0f, 12.0f}},
         {{68.5f, 0},
          {76.5f, 0},
          {84.5f, 0},
          {92.5f, 7},
          {122.5f, 5},
          {130.5f, 0},
          {138.5f, 0},
          {146.5f, 0}}},
        {"100 m apart: back to 0, then six lead-in points",
         {{100.0f, 12.0f}, {200.0f, 12.0f}},
         {{68.5f, 0},
          {76.5f, 0},
          {84.5f, 0},
          {92.5f, 7},
          {100.5f, 0},
          {108.5f, 0},
          {116.5f, 0},
          {124.5f, 0},
          {132.5f, 0},
          {144.5f, 0},
          {152.5f, 0},
          {160.5f, 0},
          {168.5f, 0},
          {176.5f, 0},
          {184.5f, 0},
          {192.5f, 7},
          {200.5f, 0},
          {208.5f, 0},
          {216.5f, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyframeCameraPath::keyPoints(c.cameras), c.keys) << c.name;
    }
}

// Equal bounds ask for an exact height; a range is used where only the trend matters. At 107.5,
// midway between keys of height 7 and 5, any value from 5 to 7 will do, while 88.5 has to lie
// clearly between the flat point and the key.
TEST(KeyframeCameraPathTest, HeightAlongTheCurve) {
    struct Case {
        const char* name;
        std::vector<Point> cameras;
        float x;
        float low;
        float high;
    } cases[] = {
        {"no camera", {}, 92.5f, 0.0f, 0.0f},
        {"one: before the curve", {{100.0f, 12.0f}}, 60.0f, 0.0f, 0.0f},
        {"one: flat start", {{100.0f, 12.0f}}, 72.0f, 0.0f, 0.0f},
        {"one: at the flat point before the key", {{100.0f, 12.0f}}, 84.5f, 0.0f, 0.0f},
        {"one: at the key", {{100.0f, 12.0f}}, 92.5f, 7.0f, 7.0f},
        {"one: rising", {{100.0f, 12.0f}}, 88.5f, 0.5f, 6.5f},
        {"one: back at 0", {{100.0f, 12.0f}}, 100.5f, 0.0f, 0.0f},
        {"one: at the end", {{100.0f, 12.0f}}, 116.5f, 0.0f, 0.0f},
        {"one: past the curve", {{100.0f, 12.0f}}, 117.0f, 0.0f, 0.0f},
        {"30 m apart: blends between the keys", {{100.0f, 12.0f}, {130.0f, 10.0f}}, 107.5f, 5.0f, 7.0f},
        {"200 m apart: 0 between", {{100.0f, 12.0f}, {300.0f, 12.0f}}, 150.0f, 0.0f, 0.0f},
        {"200 m apart: still 0", {{100.0f, 12.0f}, {300.0f, 12.0f}}, 220.0f, 0.0f, 0.0f},
        {"200 m apart: at the second key", {{100.0f, 12.0f}, {300.0f, 12.0f}}, 292.5f, 7.0f, 7.0f},
    };
    for (const Case& c : cases) {
        const float h = pathThrough(c.cameras).heightAt(c.x);
        EXPECT_GE(h, c.low) << c.name;
        EXPECT_LE(h, c.high) << c.name;
    }
}

TEST(KeyframeCameraPathTest, TheCurveIsCubicSegmentsWithTangentsAtAThirdOfTheShorterSide) {
    const KeyframeCameraPath path = pathThrough({{100.0f, 12.0f}});
    const std::vector<Point>& points = path.path();
    // Seven key points and two control points in each of the six gaps make 7 + 12 = 19. Key point
    // i therefore sits at index 3i, so the camera's key, number 3, is at 9 with its control points
    // at 8 and 10.
    ASSERT_EQ(points.size(), 19u) << "seven key points, two control points between neighbours";
    EXPECT_EQ(points[0], (Point{68.5f, 0.0f}));
    EXPECT_EQ(points[1], (Point{68.5f, 0.0f})) << "no tangent at the ends";
    EXPECT_EQ(points[9], (Point{92.5f, 7.0f}));
    // At the key: neighbours (84.5, 0) and (100.5, 0), so the tangent is level, 0.3 x 10.63 long.
    const float side = std::hypot(8.0f, 7.0f);
    // The tangent reaches 0.3 x 10.63 = 3.19 m to each side, which puts the control points at
    // about x 89.31 and 95.69.
    EXPECT_NEAR(points[8].x, 92.5f - 0.3f * side, 1e-4f);
    EXPECT_FLOAT_EQ(points[8].y, 7.0f);
    EXPECT_NEAR(points[10].x, 92.5f + 0.3f * side, 1e-4f);
}

// In steps of 8 m, 50 km would take about 6250 key points and three times as many path entries,
// far above the limit of 4000. Near 1e9 neighbouring floats are 64 apart, so adding 8 changes
// nothing and a loop that relied on it would never end.
TEST(KeyframeCameraPathTest, FarApartKeyframesKeepThePathSmallAndEnd) {
    struct Case {
        const char* name;
        float far;
    } cases[] = {
        {"50 km", 50000.0f},
        {"beyond float steps of 8 m", 1.0e9f},
    };
    for (const Case& c : cases) {
        const KeyframeCameraPath path = pathThrough({{0.0f, 6.0f}, {c.far, 9.0f}});
        EXPECT_LT(path.path().size(), 4000u) << c.name;
        EXPECT_FLOAT_EQ(path.heightAt(-7.5f), 1.0f) << c.name;
        EXPECT_NEAR(path.heightAt(c.far / 2.0f), 0.0f, 1e-3f) << c.name;
    }
    // The long stride keeps the 8 m grid, so the run ends and the lead-in begins where they would
    // without it.
    const KeyframeCameraPath path = pathThrough({{0.0f, 6.0f}, {50001.0f, 9.0f}});
    // 50001 is 8 x 6250 + 1, so the run counted from the first key and the lead-in counted back
    // from the second do not line up: they are 57 - 48 = 9 m apart. From the end, the list holds
    // three flat points, the key, six lead-in points and then the run.
    const std::vector<Point> keys = KeyframeCameraPath::keyPoints({{0.0f, 6.0f}, {50001.0f, 9.0f}});
    ASSERT_GE(keys.size(), 11u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(keys[keys.size() - 10 + i], (Point{49993.5f - 48.0f + 8.0f * static_cast<float>(i), 0.0f}))
            << "lead-in point " << i;
    }
    EXPECT_EQ(keys[keys.size() - 11], (Point{49993.5f - 57.0f, 0.0f})) << "the run's last point on the grid";
    EXPECT_FLOAT_EQ(path.heightAt(49993.5f), 4.0f);
    EXPECT_FLOAT_EQ(path.heightAt(49993.5f - 52.0f), 0.0f) << "before the lead-in";
}

class KeyframeCameraTest : public MachineryTest {};

// Version 0 reads x and y from its own bytes, and version 1 reads none. The camera is placed at
// (3, 4) beforehand, so a refused record must leave that placement whole, even when its first
// float could be read.
TEST_F(KeyframeCameraTest, RecordsOfVersionZeroCarryThePosition) {
    struct Case {
        const char* name;
        int32_t version;
        std::vector<float> floats;
        int32_t result;
        q::Position placed;
    } cases[] = {
        {"version 1: the common record's position", 1, {}, 0, {3.0f, 4.0f, 0.0f}},
        {"version 0: its own position", 0, {20.0f, 6.5f}, 0, {20.0f, 6.5f, 0.0f}},
        {"version 0 cut short", 0, {20.0f}, 1, {3.0f, 4.0f, 0.0f}},
        {"version 0, not a number", 0, {NAN, 1.0f}, 1, {3.0f, 4.0f, 0.0f}},
        {"version 2", 2, {}, 1, {3.0f, 4.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        q::KeyframeCamera camera(world.get());
        camera.setPlacementAll(q::Position{3.0f, 4.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        ByteBuffer bytes;
        for (float f : c.floats) {
            bytes.appendFloat(f);
        }
        EXPECT_EQ(camera.readRecord(c.version, bytes, {}, {}), c.result) << c.name;
        EXPECT_EQ(camera.placementPosition(), c.placed) << c.name;
    }
    q::KeyframeCamera camera(world.get(), q::Position{1.0f, 2.0f, 0.0f});
    ByteBuffer written;
    EXPECT_EQ(camera.writeRecord(written, {}), 0);
    EXPECT_EQ(written.size(), 0u) << "the position travels in the common record";
}

TEST_F(KeyframeCameraTest, TheResetBuildsThePathAndTheCameraTakesItsHeight) {
    // The camera starts at x 0 without checkpoints: a keyframe at (7.5, 12) has its key there.
    auto* camera = add(new q::KeyframeCamera(world.get(), q::Position{7.5f, 12.0f, 0.0f}));
    world->reset(ResetNewAttempt);
    EXPECT_FLOAT_EQ(world->m_cameraHeight, 7.0f);
    EXPECT_EQ(camera->body(), nullptr) << "no body in play";
    world->removeObject(camera, true);
    // The path is built anew from the cameras still in the world; with none left the height is 0.
    world->reset(ResetNewAttempt);
    EXPECT_FLOAT_EQ(world->m_cameraHeight, 0.0f) << "a removed camera leaves the path";
}

} // namespace
