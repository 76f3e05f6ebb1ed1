// The beam's picture as plain geometry: which segments are drawn, where the glows go, how wide the
// band is, how a growing beam is revealed, and the tint while time stands still.
#include "engine/scene/sprites/Sprite.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/LaserBeamGeometry.h"
#include "game/elements/lasers/LaserBeamNode.h"
#include "tests/game/elements/ElementFixtures.h"
#include "tests/game/elements/lasers/LasersTestWorld.h"

#include <cmath>
#include <vector>

namespace {

using engine::Point;

// Measures a band's full width between two corners on opposite sides of the beam; callers halve
// it.
float distance(float ax, float ay, float bx, float by) {
    return std::hypot(bx - ax, by - ay);
}

TEST(LaserBeamGeometryTest, APortalPassDrawsTwoSegmentsWithGlowsOnlyAtTheEnds) {
    // Start, portal entry, the partner's centre, end (metres).
    const std::vector<b2Vec2> trace{{0, 0}, {0, 4}, {10, 0}, {10, -6}};
    // One mark per trace point. The portal entry and the partner's centre carry none, which leaves
    // glows at the start and the end.
    const std::vector<bool> marks{true, false, false, true};
    // Each flag belongs to the segment that ends at its point: the false at index 2 leaves out the
    // jump from the entry to the partner's centre.
    const std::vector<bool> drawn{true, true, false, true};
    q::BeamFrameInput input;
    input.current = &trace;
    // The same trace on both sides means there is no movement to blend, so the points come out
    // exactly.
    input.previous = &trace;
    input.hitMarks = &marks;
    input.drawn = &drawn;
    const q::BeamFrame frame = q::blendBeam(input);
    ASSERT_EQ(frame.glows.size(), 2u);
    EXPECT_EQ(frame.glows[0].y, 0.0f);
    // Points are scaled by 64 per metre: 10 m becomes 640, and -6 m becomes -384.
    EXPECT_EQ(frame.glows[1].x, 640.0f);
    EXPECT_EQ(frame.glows[1].y, -384.0f);

    const q::BeamQuads quads = q::buildBeamQuads(frame.points, frame.drawn, 0.0f, false);
    ASSERT_EQ(quads.segmentCount, 2);
    // A segment takes 16 floats: a narrow and a wide quad, each of four corners with x and y.
    ASSERT_EQ(quads.vertices.size(), 32u);
    // The second segment starts at the partner's centre, not at the entry.
    EXPECT_NEAR((quads.vertices[16] + quads.vertices[18]) / 2.0f, 640.0f, 1e-3f);
    // The first two corners of a quad lie on either side of the segment's start, so their midpoint
    // is the start itself.
    EXPECT_NEAR((quads.vertices[17] + quads.vertices[19]) / 2.0f, 0.0f, 1e-3f);
}

TEST(LaserBeamGeometryTest, HalfWidthsGrowWithTheFlickerAndTextureRunsAlongTheSegment) {
    const std::vector<Point> points{Point(0, 0), Point(100, 0)};
    struct Case {
        float flicker;
        float narrow;
        float wide;
    };
    // Both half widths grow by half the flicker: 8 x (1 + 0.999 / 2) = 11.996 and 16 x (1 + 0.999
    // / 2) = 23.992.
    for (const Case& c : {Case{0.0f, 8.0f, 16.0f}, Case{0.999f, 11.996f, 23.992f}}) {
        SCOPED_TRACE(c.flicker);
        const q::BeamQuads quads = q::buildBeamQuads(points, {true, true}, c.flicker, false);
        ASSERT_EQ(quads.vertices.size(), 16u);
        const std::vector<float>& v = quads.vertices;
        EXPECT_NEAR(distance(v[0], v[1], v[2], v[3]) / 2.0f, c.narrow, 1e-3f);
        // The wide quad follows the narrow one, so its corners begin at index 8.
        EXPECT_NEAR(distance(v[8], v[9], v[10], v[11]) / 2.0f, c.wide, 1e-3f);
    }
    // For a segment 100 long the plain texture runs along its second coordinate, from 100 at the
    // start to 0 at the end; the turned one runs along its first, from 0 to 100.
    const q::BeamQuads plain = q::buildBeamQuads(points, {true, true}, 0.0f, false);
    EXPECT_EQ(std::vector<float>(plain.texCoords.begin(), plain.texCoords.begin() + 8),
              (std::vector<float>{0, 100, 1, 100, 1, 0, 0, 0}));
    const q::BeamQuads turned = q::buildBeamQuads(points, {true, true}, 0.0f, true);
    EXPECT_EQ(std::vector<float>(turned.texCoords.begin(), turned.texCoords.begin() + 8),
              (std::vector<float>{0, 0, 0, 1, 100, 1, 100, 0}));
    // A segment of no length runs along x.
    const q::BeamQuads still = q::buildBeamQuads({Point(5, 5), Point(5, 5)}, {true, true}, 0.0f, false);
    ASSERT_EQ(still.segmentCount, 1);
    EXPECT_EQ(still.vertices[0], 5.0f);
    // With the direction taken as x, the width lies along y, so the first corner is the point
    // moved by the narrow half width: 5 + 8 = 13.
    EXPECT_EQ(still.vertices[1], 13.0f);
}

// Traces with different numbers of points have no matching pairs to blend, so the beam is
// lengthened along the new path instead.
TEST(LaserBeamGeometryTest, ABeamThatGainedABounceGrowsAlongItsPathInsteadOfBlending) {
    const std::vector<b2Vec2> before{{0, 0}, {0, 4}};
    const std::vector<b2Vec2> after{{0, 0}, {0, 4}, {4, 4}};
    const std::vector<bool> marks{true, true, true};
    const std::vector<bool> drawn{true, true, true};
    q::BeamFrameInput input;
    input.current = &after;
    input.previous = &before;
    input.hitMarks = &marks;
    input.drawn = &drawn;
    input.alpha = 0.5f;
    input.beta = 0.5f;
    const q::BeamFrame half = q::blendBeam(input);
    ASSERT_EQ(half.points.size(), 3u);
    // The old path is 4 m long and the new one 8 m. Halfway, 6 m are revealed, which ends 2 m into
    // the second segment.
    EXPECT_NEAR(half.points[2].x, 2.0f * 64.0f, 1e-3f);
    EXPECT_EQ(half.glows.size(), 2u) << "the new end has no glow until it is reached";

    // Blending: the same number of points moves between the two traces, unless the beam jumped.
    const std::vector<b2Vec2> moved{{0, 0}, {2, 4}};
    input.current = &moved;
    input.previous = &before;
    const q::BeamFrame blended = q::blendBeam(input);
    // Halfway between x = 0 and x = 2 m is 1 m, or 64.
    EXPECT_NEAR(blended.points[1].x, 64.0f, 1e-3f);
    // A beam marked as changed takes its current points straight away: 2 m, or 128, with no sweep
    // across the gap.
    input.changed = true;
    EXPECT_NEAR(q::blendBeam(input).points[1].x, 128.0f, 1e-3f);
}

class LaserBeamGraphicsTest : public laserstest::LasersTestWorld {};

TEST_F(LaserBeamGraphicsTest, TheBandIsTintedWhileTimeStandsStillAndGlowsFollowTheHitMarks) {
    // The glows are sprites that look up this frame in the shared cache, so it has to be there
    // before the beam is drawn.
    elementtest::addFrame("obstacles/lazer-hit.png", 32.0f, 32.0f);
    block(q::ObjectType::Edge, b2_staticBody, b2Vec2(0.0f, 5.1f), 2.0f, 0.1f);
    auto* laser = new q::Laser(World::instance(), q::Position{0.0f, 0.0f, 0.0f});
    laser->enabled = true;
    laser->range = 20.0f;
    world->addObject(laser, false, false);
    ASSERT_NE(laser->beamNode, nullptr);
    // The picture is built from traces, so one is made and the previous state stored before the
    // first redraw.
    laser->traceBeam(false);
    laser->storePreviousTransform();
    struct Case {
        bool stopped;
        uint8_t red;
        uint8_t blue;
    };
    for (const Case& c : {Case{false, 255, 255}, Case{true, 127, 255}}) {
        // Only the flag is set, so the tint has to be worked out anew at each redraw. Stopped time
        // halves red and green and leaves blue full.
        world->m_timeStopped = c.stopped;
        laser->updateBeamGraphics(1.0f, 0.0f);
        EXPECT_EQ(laser->beamNode->color[0], c.red);
        EXPECT_EQ(laser->beamNode->color[1], c.red);
        EXPECT_EQ(laser->beamNode->color[2], c.blue);
    }
    // One pair of sprites stands at each end of the single segment.
    EXPECT_EQ(laser->hitSpritePairs.size(), 2u);
    EXPECT_EQ(laser->beamNode->quads().segmentCount, 1);
    // Set by hand to give fixed sizes: at 0.5 the two sprites of a pair are scaled to 1.1 and 2.1.
    laser->flicker = 0.5f;
    laser->updateBeamGraphics(1.0f, 0.0f);
    EXPECT_NEAR(laser->hitSpritePairs[0].first->getScale(), 1.1f, 1e-5f);
    EXPECT_NEAR(laser->hitSpritePairs[0].second->getScale(), 2.1f, 1e-5f);
    // Switched off: no band and no glows at the next redraw.
    laser->enabled = false;
    // Switching off alone does not clear the picture here; a new trace and a redraw follow before
    // the band and glows are checked.
    laser->traceBeam(false);
    laser->updateBeamGraphics(1.0f, 0.0f);
    EXPECT_TRUE(laser->hitSpritePairs.empty());
    EXPECT_EQ(laser->beamNode->quads().segmentCount, 0);
    // The cache is shared by the whole process, so it is dropped to keep the frame added above out
    // of other tests.
    engine::SpriteFrameCache::destroyInstance();
}

} // namespace
