/*
 * Writes small property lists to the temp folder, loads them into the ShapeCache singleton and
 * checks what comes out: keys, anchors, mirrored twins, scaled fixtures on a Box2D body, and log
 * lines for input that is refused. The fixture class serves the tests on the hand-written list,
 * while the two refusal tests at the end build their own lists from a case table. Since the cache
 * outlives a test, it is cleared before a list is loaded for a new test. Log checks swap in a sink
 * that collects lines in a local vector and take it out again afterwards.
 */
#include "game/world/physics/ShapeCache.h"

#include "engine/core/base/EngineLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A hand-written body list at 32 points per metre: a crate (a triangle and a circle off centre)
// and an avatar whose circle the file puts off centre.
const char* const bodyList = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>bodies</key>
  <dict>
    <key>crate</key>
    <dict>
      <key>anchorpoint</key><string>{0.3,0.5}</string>
      <key>fixtures</key>
      <array>
        <dict>
          <key>filter_categoryBits</key><integer>2</integer>
          <key>filter_maskBits</key><integer>65533</integer>
          <key>filter_groupIndex</key><integer>-3</integer>
          <key>friction</key><real>0.4</real>
          <key>density</key><real>2.5</real>
          <key>restitution</key><real>0.1</real>
          <key>isSensor</key><true/>
          <key>fixture_type</key><string>POLYGON</string>
          <key>polygons</key>
          <array>
            <array><string>{0,0}</string><string>{32,0}</string><string>{0,32}</string></array>
          </array>
        </dict>
        <dict>
          <key>fixture_type</key><string>CIRCLE</string>
          <key>circle</key>
          <dict><key>radius</key><real>16</real><key>position</key><string>{64,32}</string></dict>
        </dict>
        <dict>
          <key>fixture_type</key><string>CHAIN</string>
        </dict>
      </array>
    </dict>
    <key>BigAvatar</key>
    <dict>
      <key>anchorpoint</key><string>{0.5,0.5}</string>
      <key>fixtures</key>
      <array>
        <dict>
          <key>fixture_type</key><string>CIRCLE</string>
          <key>circle</key>
          <dict><key>radius</key><real>24</real><key>position</key><string>{8,8}</string></dict>
        </dict>
      </array>
    </dict>
  </dict>
  <key>metadata</key>
  <dict><key>format</key><integer>1</integer><key>ptm_ratio</key><real>32</real></dict>
</dict>
</plist>
)";

class ShapeCacheTest : public ::testing::Test {
protected:
    // Besides gtest, the twin test calls this by hand, so it must also work on a fixture already
    // set up: it rewrites the file, empties the cache and replaces world and body.
    void SetUp() override {
        // The process id keeps test processes that run side by side from overwriting each other's
        // file.
        path =
            std::filesystem::temp_directory_path() / ("shape-cache-" + std::to_string(::getpid()) + ".plist");
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before loadBodies opens the file.
        std::ofstream(path) << bodyList;
        cache.clear();
        ASSERT_TRUE(cache.loadBodies(path.string(), "dusk-"));
        world = std::make_unique<b2World>(b2Vec2(0.0f, 0.0f));
        // The default definition gives a static body at the origin with no rotation.
        b2BodyDef def;
        body = world->CreateBody(&def);
    }
    // Removing a path that is already gone returns false and throws nothing, so gtest's own call
    // after the twin test's last one does no harm. The cache keeps its bodies.
    void TearDown() override { std::filesystem::remove(path); }

    // Returns the fixtures in the order they were attached, so for the crate index 0 is the
    // triangle and index 1 the circle, as in the file.
    std::vector<b2Fixture*> fixtures() const {
        std::vector<b2Fixture*> out;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            out.insert(out.begin(), f); // Box2D lists the newest first
        }
        return out;
    }

    // Sorted because b2PolygonShape builds its own hull and may start it at another vertex than
    // the file does. The cast is unchecked, so the fixture must hold a polygon.
    static std::vector<std::pair<float, float>> vertexSet(const b2Fixture* fixture) {
        const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
        std::vector<std::pair<float, float>> out;
        for (int32 i = 0; i < polygon->m_count; ++i) {
            // Adding 0.0f turns a -0.0, which mirroring can make of 0, into +0.0. The two compare
            // equal, so this only tidies what a failed comparison prints.
            out.emplace_back(polygon->m_vertices[i].x + 0.0f, polygon->m_vertices[i].y + 0.0f);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    std::filesystem::path path;
    ShapeCache& cache = ShapeCache::instance();
    // Owns the body below; assigning a new world destroys the old one along with its body and
    // fixtures.
    std::unique_ptr<b2World> world;
    b2Body* body = nullptr;
};

// A body is stored under prefix plus name, and its twin under the same key plus "-flipX".
// Mirroring turns the anchor's x into 1 - x, here 1 - 0.3 = 0.7, and leaves y alone.
TEST_F(ShapeCacheTest, KeysTwinsAndAnchors) {
    ASSERT_NE(cache.find("dusk-crate"), nullptr);
    ASSERT_NE(cache.find("dusk-crate-flipX"), nullptr);
    EXPECT_EQ(cache.find("crate"), nullptr);
    EXPECT_FLOAT_EQ(cache.anchorPoint("dusk-crate", false).x, 0.3f);
    EXPECT_FLOAT_EQ(cache.anchorPoint("dusk-crate", true).x, 0.7f);
    EXPECT_FLOAT_EQ(cache.anchorPoint("dusk-crate", true).y, 0.5f);
    // The crate lists three fixtures; the CHAIN one is dropped and the triangle and circle remain.
    EXPECT_EQ(cache.find("dusk-crate")->fixtures.size(), 2u) << "an unknown fixture type makes nothing";
    // A mirrored key too long for the look-up's own room is found all the same.
    const std::string longPrefix(200, 'x');
    // Loads the same file again without clearing, under a second prefix. The twin's key is then
    // 200 + 5 + 6 = 211 characters long.
    ASSERT_TRUE(cache.loadBodies(path.string(), longPrefix));
    EXPECT_FLOAT_EQ(cache.anchorPoint(longPrefix + "crate", true).x, 0.7f);
    EXPECT_FLOAT_EQ(cache.anchorPoint(longPrefix + "crate", false).x, 0.3f);
}

// At 32 points per metre the corner {32,0} becomes (1, 0), and the circle at {64,32} with radius
// 16 becomes centre (2, 1), radius 0.5. The twin negates x only, giving (-1, 0) and (-2, 1).
TEST_F(ShapeCacheTest, TriangleAndItsMirroredTwin) {
    using Set = std::vector<std::pair<float, float>>;
    struct Case {
        bool mirrored;
        Set vertices;
        float circleX;
    } cases[] = {
        {false, {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}}, 2.0f},
        {true, {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}}, -2.0f},
    };
    for (const Case& c : cases) {
        // Gives each case an empty body. Without it the second case would find the first one's two
        // fixtures as well and count four.
        SetUp();
        cache.attachFixtures(body, "dusk-crate", c.mirrored, 1.0f);
        const auto list = fixtures();
        ASSERT_EQ(list.size(), 2u);
        // Exact comparison holds here because these points divide by 32 without rounding.
        EXPECT_EQ(vertexSet(list[0]), c.vertices) << "mirrored " << c.mirrored;
        const auto* circle = static_cast<const b2CircleShape*>(list[1]->GetShape());
        EXPECT_FLOAT_EQ(circle->m_p.x, c.circleX);
        EXPECT_FLOAT_EQ(circle->m_p.y, 1.0f);
        EXPECT_FLOAT_EQ(circle->m_radius, 0.5f);
        TearDown();
    }
}

// The file's offset of {8,8} would be 0.25 m each way, yet the fixture must sit at the body's
// origin. Only the position is overridden: the radius still comes from the file, 24 / 32 = 0.75.
// The crate's circle, by contrast, keeps its offset.
TEST_F(ShapeCacheTest, AvatarCircleIsCentredWhateverTheFileSays) {
    cache.attachFixtures(body, "dusk-BigAvatar", false, 1.0f);
    // at() throws if nothing was attached, so the test fails there instead of reading past an
    // empty list.
    const auto* circle = static_cast<const b2CircleShape*>(fixtures().at(0)->GetShape());
    EXPECT_EQ(circle->m_p, b2Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(circle->m_radius, 0.75f);
}

// Scale applies to lengths only: the triangle's legs grow from 1 to 2, the circle's centre from
// (2, 1) to (4, 2) and its radius from 0.5 to 1. Friction, density, restitution, the sensor flag
// and the filter must arrive as the file has them.
TEST_F(ShapeCacheTest, ScaleTwoDoublesShapesAndKeepsMaterial) {
    cache.attachFixtures(body, "dusk-crate", false, 2.0f);
    const auto list = fixtures();
    ASSERT_EQ(list.size(), 2u);
    using Set = std::vector<std::pair<float, float>>;
    EXPECT_EQ(vertexSet(list[0]), (Set{{0.0f, 0.0f}, {0.0f, 2.0f}, {2.0f, 0.0f}}));
    const auto* circle = static_cast<const b2CircleShape*>(list[1]->GetShape());
    EXPECT_EQ(circle->m_p, b2Vec2(4.0f, 2.0f));
    EXPECT_FLOAT_EQ(circle->m_radius, 1.0f);
    EXPECT_FLOAT_EQ(list[0]->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(list[0]->GetDensity(), 2.5f);
    EXPECT_FLOAT_EQ(list[0]->GetRestitution(), 0.1f);
    EXPECT_TRUE(list[0]->IsSensor());
    EXPECT_EQ(list[0]->GetFilterData().categoryBits, 2);
    EXPECT_EQ(list[0]->GetFilterData().maskBits, 65533);
    EXPECT_EQ(list[0]->GetFilterData().groupIndex, -3);
}

// An unknown key is reported by whichever call looks it up: attachFixtures and firstFixtureDef log
// one line each, hence two. For a mirrored look-up the line must quote the full key with its
// suffix.
TEST_F(ShapeCacheTest, UnknownKeyGivesNoFixturesAndALogLine) {
    std::vector<std::string> lines;
    engine::setEngineLogSink([&](const char* line) { lines.emplace_back(line); });
    cache.attachFixtures(body, "dusk-barrel", false, 1.0f);
    EXPECT_EQ(body->GetFixtureList(), nullptr);
    EXPECT_EQ(cache.firstFixtureDef("dusk-barrel", false), nullptr);
    // The sink holds a reference to the local vector, and a failing ASSERT returns at once, so the
    // sink comes out before the first ASSERT.
    engine::setEngineLogSink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("dusk-barrel"), std::string::npos);
    lines.clear();
    engine::setEngineLogSink([&](const char* line) { lines.emplace_back(line); });
    cache.attachFixtures(body, "dusk-barrel", true, 1.0f);
    engine::setEngineLogSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"dusk-barrel-flipX\""), std::string::npos) << lines[0];
}

TEST_F(ShapeCacheTest, BoundingCircleOfPoints) {
    b2Vec2 centre;
    // Starts at an impossible value so that the check for 0 proves the function wrote it for an
    // empty list.
    float radius = -1.0f;
    boundingCircleOfPoints({}, centre, radius);
    EXPECT_EQ(radius, 0.0f);
    // The first two points span a diameter of 2, which fixes the circle; the third lies 0.5 from
    // the centre, inside it, and must not move or enlarge it.
    boundingCircleOfPoints({{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.5f}}, centre, radius);
    EXPECT_EQ(centre, b2Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(radius, 1.0f);
    boundingCircleOfPoints({{0.0f, 0.0f}, {2.0f, 0.0f}, {1.0f, 3.0f}}, centre, radius);
    // Checks only that the circle covers its points, with a little room for rounding, not that it
    // is the smallest one.
    for (const b2Vec2& p : {b2Vec2(0.0f, 0.0f), b2Vec2(2.0f, 0.0f), b2Vec2(1.0f, 3.0f)}) {
        EXPECT_LE(b2Distance(p, centre), radius + 1e-5f);
    }
}

} // namespace

namespace {

// Polygons Box2D would stop the program on, each a fixture of its own body, and one it takes.
TEST(ShapeCacheRefusedPolygons, ArePassedOverWithALogLineInTheListAndWhenScaled) {
    // At 32 points per metre "coincident" has its points within about 0.0003 m, close enough for
    // Box2D to weld them into one. "flat" is about 3e-8 m high on a 2 m base, so its area falls
    // below b2_epsilon. "collinear" has no area at all, and "nan" has a coordinate that is no
    // number.
    struct Case {
        const char* name;
        const char* points;
        size_t fixtures;
    } cases[] = {
        {"collinear", "<string>{0,0}</string><string>{32,0}</string><string>{64,0}</string>", 0},
        {"coincident", "<string>{0,0}</string><string>{0,0}</string><string>{0,0.01}</string>", 0},
        {"flat", "<string>{0,0}</string><string>{64,0}</string><string>{32,0.000001}</string>", 0},
        {"nan", "<string>{0,0}</string><string>{nan,0}</string><string>{0,32}</string>", 0},
        {"triangle", "<string>{0,0}</string><string>{32,0}</string><string>{0,32}</string>", 1},
    };
    std::string list =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>bodies</key><dict>";
    for (const Case& c : cases) {
        list += std::string("<key>") + c.name +
                "</key><dict><key>fixtures</key><array><dict><key>density</key><real>1</real>"
                "<key>fixture_type</key><string>POLYGON</string><key>polygons</key><array><array>" +
                c.points + "</array></array></dict></array></dict>";
    }
    list += "</dict><key>metadata</key><dict><key>ptm_ratio</key><real>32</real></dict></dict></plist>";
    const auto path = std::filesystem::temp_directory_path() /
                      ("shape-cache-refused-" + std::to_string(::getpid()) + ".plist");
    std::ofstream(path) << list;
    std::vector<std::string> lines;
    // In place before loading, because the refusals are logged while the list is read.
    engine::setEngineLogSink([&](const char* line) { lines.emplace_back(line); });
    ShapeCache& cache = ShapeCache::instance();
    cache.clear();
    ASSERT_TRUE(cache.loadBodies(path.string(), ""));
    std::filesystem::remove(path);
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    // Dynamic, so that Box2D also works out a mass from the fixture's area and density; it skips
    // that for a static body.
    def.type = b2_dynamicBody;
    for (const Case& c : cases) {
        ASSERT_NE(cache.find(c.name), nullptr) << c.name;
        // A refused polygon costs the body its fixture but not its entry: the key is still found,
        // with an empty fixture list.
        EXPECT_EQ(cache.find(c.name)->fixtures.size(), c.fixtures) << c.name;
        EXPECT_EQ(cache.find(std::string(c.name) + "-flipX")->fixtures.size(), c.fixtures) << c.name;
        b2Body* body = world.CreateBody(&def);
        cache.attachFixtures(body, c.name, false, 1.0f);
        EXPECT_EQ(body->GetFixtureList() != nullptr, c.fixtures == 1) << c.name;
    }
    // Four refused polygons, each for the body and its twin, make 8. Attaching the emptied bodies
    // in the loop must add no line.
    EXPECT_EQ(lines.size(), 8u) << "one line per refused polygon and twin";

    // A scale that squeezes the good triangle flat leaves it out as well.
    lines.clear();
    b2Body* squeezed = world.CreateBody(&def);
    // The legs shrink from 1 m to 0.0001 m, so the corners weld together. The cached triangle
    // itself is good, which means the check has to run again on the scaled points when attaching.
    cache.attachFixtures(squeezed, "triangle", false, 1.0e-4f);
    EXPECT_EQ(squeezed->GetFixtureList(), nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("triangle"), std::string::npos);
    engine::setEngineLogSink(nullptr);
    cache.clear();
}

// Materials Box2D would stop the program on (or turn into bodies of no number): the value keeps
// Box2D's default (density 0, friction 0.2, restitution 0), and the log names the file and the body.
TEST(ShapeCacheRefusedMaterials, KeepTheDefaultWithALogLineNamingTheFile) {
    // expected holds density, friction and restitution in that order; refused is how many of the
    // three values the loader must turn down.
    struct Case {
        const char* name;
        const char* density;
        const char* friction;
        const char* restitution;
        float expected[3];
        size_t refused;
    } cases[] = {
        {"negative-density", "-1", "0.5", "0.25", {0.0f, 0.5f, 0.25f}, 1},
        {"nan-density", "nan", "0.5", "0.25", {0.0f, 0.5f, 0.25f}, 1},
        {"infinite-friction", "2", "inf", "0.25", {2.0f, 0.2f, 0.25f}, 1},
        {"negative-restitution", "2", "0.5", "-0.5", {2.0f, 0.5f, 0.0f}, 1},
        {"all-refused", "-inf", "-1", "nan", {0.0f, 0.2f, 0.0f}, 3},
        {"usable", "2", "0.5", "0.25", {2.0f, 0.5f, 0.25f}, 0},
    };
    std::string list =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>bodies</key><dict>";
    for (const Case& c : cases) {
        list += std::string("<key>") + c.name + "</key><dict><key>fixtures</key><array><dict>" +
                "<key>density</key><real>" + c.density + "</real><key>friction</key><real>" + c.friction +
                "</real><key>restitution</key><real>" + c.restitution + "</real>" +
                "<key>fixture_type</key><string>CIRCLE</string><key>circle</key><dict><key>radius</key>"
                "<real>16</real><key>position</key><string>{0,0}</string></dict></dict></array></dict>";
    }
    list += "</dict><key>metadata</key><dict><key>ptm_ratio</key><real>32</real></dict></dict></plist>";
    const auto path = std::filesystem::temp_directory_path() /
                      ("shape-cache-materials-" + std::to_string(::getpid()) + ".plist");
    std::ofstream(path) << list;
    std::vector<std::string> lines;
    engine::setEngineLogSink([&](const char* line) { lines.emplace_back(line); });
    ShapeCache& cache = ShapeCache::instance();
    cache.clear();
    ASSERT_TRUE(cache.loadBodies(path.string(), ""));
    std::filesystem::remove(path);
    engine::setEngineLogSink(nullptr);
    for (const Case& c : cases) {
        // The twin must carry the same materials as the body, whether read from the file or left
        // at the default.
        for (const std::string& key : {std::string(c.name), std::string(c.name) + "-flipX"}) {
            const BodyDefinition* body = cache.find(key);
            ASSERT_NE(body, nullptr) << key;
            ASSERT_EQ(body->fixtures.size(), 1u) << key;
            const b2FixtureDef& fixture = body->fixtures[0].fixture;
            EXPECT_FLOAT_EQ(fixture.density, c.expected[0]) << key;
            EXPECT_FLOAT_EQ(fixture.friction, c.expected[1]) << key;
            EXPECT_FLOAT_EQ(fixture.restitution, c.expected[2]) << key;
        }
        // A line per refused value, for the body and for its mirrored twin, naming the file.
        size_t named = 0;
        // Adds 1 for a line that has both the path and the name in quotes. The closing quote right
        // after the name means a twin's line counts only if it gives the plain name without
        // "-flipX". For "all-refused" that makes 2 * 3 = 6 lines, for "usable" none.
        for (const std::string& line : lines)
            named += line.find(path.string()) != std::string::npos &&
                     line.find(std::string("\"") + c.name + "\"") != std::string::npos;
        EXPECT_EQ(named, 2 * c.refused) << c.name;
    }
    cache.clear();
}

} // namespace
