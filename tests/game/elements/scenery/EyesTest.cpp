/*
 * Steps eyes through blinks in a headless world and checks their timing, their records and the
 * physics body they get in the editor. Nothing here advances the clocks by itself: the tests raise
 * m_tick by hand after each blink step, so a blink is counted in exact ticks. Records go out
 * through recordOf and into a second object through readBack, which returns null when the bytes
 * are refused. The body test also loads a shape file into the shared ShapeCache, which it clears
 * before and after.
 */
#include "game/elements/scenery/Eyes.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/world/physics/ShapeCache.h"
#include "tests/game/elements/scenery/SceneryTestWorld.h"

#include <algorithm>

namespace {

class EyesTest : public SceneryTestWorld {
protected:
    // One world tick: the eyes' step, then the clocks move on as the tick moves them.
    void tick(q::Eyes& eyes) {
        // The step comes before the clocks move, so the eyes see the number of the tick being
        // played. In stopped time both counters rise together, which keeps m_tick minus
        // m_stoppedTicks still.
        eyes.blinkStep();
        ++world->m_tick;
        if (world->m_timeStopped) {
            ++world->m_stoppedTicks;
        }
    }

    // Ticks until the eyes begin to close; the tick count it took.
    int32_t tickUntilClosing(q::Eyes& eyes) {
        int32_t ticks = 0;
        // Watches the target, not the openness: the target drops to 0 on the tick that begins the
        // blink, while the eyes are still fully open. The limit ends the loop when no blink comes,
        // so a result of 1000 means none did, and callers assert less.
        while (eyes.targetOpenness() != 0.0f && ticks < 1000) {
            tick(eyes);
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(EyesTest, ABlinkClosesInNineTicksAndReopensOnTheThirdTickAfter) {
    q::Eyes eyes(World::instance(), q::Position{2.0f, 3.0f, 0.0f}, 0, 0);
    eyes.reset();
    ASSERT_LT(tickUntilClosing(eyes), 1000);
    ASSERT_EQ(eyes.openness(), 1.0f);
    std::vector<float> closing;
    // Starts at 1, for the tick that asked for closing has not moved the lids yet. Each pass
    // stores the openness after its tick, so closing[0] belongs to the first moving tick.
    while (eyes.openness() > 0.0f) {
        tick(eyes);
        closing.push_back(eyes.openness());
    }
    EXPECT_EQ(closing.size(), 9u);
    EXPECT_NEAR(closing.front(), 0.88f, 1e-6f);
    // Each tick takes off 0.12: after eight, 1 - 8 * 0.12 = 0.04 is left. The ninth would go to
    // -0.08 and has to stop at exactly 0, or the loop above would see no clean end. Rounding adds
    // up over the steps, hence the wider tolerance.
    EXPECT_NEAR(closing[7], 0.04f, 1e-5f);
    // The tick after reaching 0 notes the moment, the next asks for open eyes, the third opens them.
    tick(eyes);
    EXPECT_EQ(eyes.openness(), 0.0f);
    tick(eyes);
    EXPECT_EQ(eyes.openness(), 0.0f);
    EXPECT_EQ(eyes.targetOpenness(), 1.0f);
    tick(eyes);
    // Opening goes at the pace of closing, 0.12 a tick.
    EXPECT_NEAR(eyes.openness(), 0.12f, 1e-6f);
}

TEST_F(EyesTest, WhileTimeStandsStillABlinkEndsButNoneBegins) {
    q::Eyes eyes(World::instance(), q::Position{}, 0, 0);
    eyes.reset();
    world->m_timeStopped = true;
    for (int32_t i = 0; i < 600; ++i) {
        tick(eyes);
        ASSERT_EQ(eyes.targetOpenness(), 1.0f) << "no blink begins, tick " << i;
    }
    world->m_timeStopped = false;
    // The 600 stopped ticks went into m_tick and m_stoppedTicks alike; once time runs, the next
    // blink has to begin within 150 ticks.
    ASSERT_LT(tickUntilClosing(eyes), 151) << "blinking goes on when time runs again";
    // One tick into the closing, so that time stops in the middle of a blink and not before it.
    tick(eyes);
    ASSERT_NEAR(eyes.openness(), 0.88f, 1e-6f);

    world->m_timeStopped = true;
    // From 0.88, seven steps of 0.12 leave 0.04 and the eighth reaches 0, so the lids keep their
    // usual pace in stopped time.
    for (int32_t i = 0; i < 8; ++i) {
        tick(eyes);
    }
    EXPECT_EQ(eyes.openness(), 0.0f) << "the running blink ends";
}

TEST_F(EyesTest, EyesOfOneSeedResetAtOneTickBlinkAlike) {
    q::Eyes eyes(World::instance(), q::Position{}, 0, 3);
    // The record carries the seed over to the copy.
    auto copy = readBack<q::Eyes>(5, recordOf(eyes));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->blinkSeed(), eyes.blinkSeed());
    world->m_tick = 40;
    // Both resets happen at the same m_tick; blinks depend on the tick as well as on the seed, so
    // a tick in between could set the two apart.
    eyes.reset();
    copy->reset();
    int32_t blinks = 0;
    for (int32_t i = 0; i < 600; ++i) {
        // Not tick(), which would move the clock once for each object: both must step at the same
        // m_tick before it goes on.
        eyes.blinkStep();
        copy->blinkStep();
        ++world->m_tick;
        ASSERT_EQ(eyes.openness(), copy->openness()) << "tick " << i;
        // Counts ticks with closed eyes, not blinks; one blink stays at 0 for three ticks. A count
        // above 0 shows that the comparison covered more than eyes that stayed open.
        blinks += eyes.openness() == 0.0f ? 1 : 0;
    }
    EXPECT_GT(blinks, 0);
}

TEST_F(EyesTest, RecordsReadBackAndDamagedOnesBuildNothing) {
    q::Eyes eyes(World::instance(), q::Position{1.0f, 2.0f, 0.0f}, 0, 3);
    // Definition 3 gives 64 points, and 64 points make one metre.
    EXPECT_FLOAT_EQ(eyes.spacing(), 1.0f) << "64 points";
    ASSERT_NE(eyes.leftEye(), nullptr);
    // Flip and rotation are set on the sprites themselves, so the record has to collect them from
    // there.
    eyes.leftEye()->setFlipX(true);
    eyes.rightEye()->setRotation(30.0f);
    ByteBuffer five = recordOf(eyes);
    auto copy = readBack<q::Eyes>(5, five);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->definition(), eyes.definition());
    EXPECT_TRUE(copy->leftEye()->isFlipX());
    EXPECT_FLOAT_EQ(copy->rightEye()->getRotation(), 30.0f);
    // Each eye sits half the spacing from the centre: 64 / 2 = 32 points, to the left for this
    // one.
    EXPECT_FLOAT_EQ(copy->leftEye()->getPositionX(), -32.0f);

    // Version 4 carries the transform first; a seed past the range is brought into it.
    ByteBuffer four;
    four.appendFloat(7.0f);
    four.appendFloat(8.0f);
    four.appendFloat(0.0f);
    four.appendByte(0);
    four.appendFloat(0.5f);
    four.appendByte(0);
    four.appendInt(0);
    // Five past the range comes back as seed 5, not as a failed read.
    four.appendInt(q::Eyes::kSeedRange + 5);
    for (float scale : {1.0f, 1.0f}) {
        four.appendFloat(scale);
    }
    four.appendByte(0);
    four.appendByte(0);
    four.appendFloat(0.0f);
    four.appendFloat(0.0f);
    auto old = readBack<q::Eyes>(4, four);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->placementPosition(), (q::Position{7.0f, 8.0f, 0.0f}));
    EXPECT_EQ(old->blinkSeed(), 5);
    EXPECT_NE(old->definition(), nullptr) << "id 0 is the definition without an id";

    // Good bytes under a version on either side of 4 and 5 are refused, as is a record that lacks
    // its last byte.
    EXPECT_FALSE(readBack<q::Eyes>(3, five));
    EXPECT_FALSE(readBack<q::Eyes>(6, five));
    EXPECT_FALSE(readBack<q::Eyes>(5, ByteBuffer(five.data(), five.size() - 1)));

    ByteBuffer other;
    // Swaps the id, which is the first byte, and keeps the rest. An unknown id does not fail the
    // read, so code that uses definition() must allow for null.
    other.appendByte(42);
    other.appendBytes(five.data() + 1, five.data() + five.size());
    auto none = readBack<q::Eyes>(5, other);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->definition(), nullptr) << "no definition has id 42";
}

} // namespace

namespace {

// The eye's shape: one circle of 8 points, 8 points right of the eye's centre, so that the mirrored
// shape (its circle 8 points to the left) tells itself apart.
const char* const kOffCentreEye =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>bodies</key><dict>"
    "<key>eye</key><dict><key>anchorpoint</key><string>{0.5,0.5}</string><key>fixtures</key><array><dict>"
    "<key>density</key><real>1</real><key>filter_categoryBits</key><integer>2</integer>"
    "<key>filter_maskBits</key><integer>65535</integer><key>isSensor</key><integer>1</integer>"
    "<key>fixture_type</key><string>CIRCLE</string><key>circle</key><dict><key>radius</key><real>8</real>"
    "<key>position</key><string>{8,0}</string></dict></dict></array></dict></dict>"
    "<key>metadata</key><dict><key>ptm_ratio</key><real>64</real></dict></dict></plist>\n";

TEST_F(EyesTest, TheEditorBodyHasOneCircleAnEyeOfTheShapeMirroredAsTheEyes) {
    scenery.data.write("eye-shapes.plist", kOffCentreEye);
    // The cache is shared by the whole process; shapes left by other tests must not mix with the
    // one loaded here.
    ShapeCache::instance().clear();
    ASSERT_TRUE(ShapeCache::instance().loadBodies(scenery.data.tree.path("eye-shapes.plist"), ""));
    // Editor mode and the physics world have to be in place before the eyes are read back below,
    // since their bodies are made in that world.
    world->m_editor = true;
    world->createPhysicsWorld();
    // Definition 3 puts the eyes 1 m apart; the mirrored byte follows the id and the spacing.
    const ByteBuffer written = recordOf(q::Eyes(World::instance(), q::Position{1.0f, 2.0f, 0.0f}, 0, 3));
    // Expected circle centres in metres from the body's origin. The eyes stand at -0.5 and 0.5 and
    // the circle is 8 / 64 = 0.125 off centre, which gives -0.375 and 0.625 as drawn, -0.625 and
    // 0.375 mirrored.
    const struct {
        const char* name;
        uint8_t mirrored;
        float left;
        float right;
    } cases[] = {
        {"as drawn", 0, -0.5f + 0.125f, 0.5f + 0.125f},
        {"mirrored", 1, -0.5f - 0.125f, 0.5f - 0.125f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(written.data(), written.data() + written.size());
        // One byte of id and four of spacing come first, so the mirrored byte has index 5.
        bytes[5] = c.mirrored;
        auto eyes = readBack<q::Eyes>(5, ByteBuffer(bytes.data(), bytes.size()));
        ASSERT_TRUE(eyes);
        ASSERT_NE(eyes->body(), nullptr);
        std::vector<float> centres;
        for (const b2Fixture* fixture = eyes->body()->GetFixtureList(); fixture;
             fixture = fixture->GetNext()) {
            // Has to stop the test on another type, because the cast below is unchecked.
            ASSERT_EQ(fixture->GetShape()->GetType(), b2Shape::e_circle);
            centres.push_back(static_cast<const b2CircleShape*>(fixture->GetShape())->m_p.x);
        }
        // Box2D puts new fixtures at the head of the list, so its order is not left to right;
        // sorting makes index 0 the left eye.
        std::sort(centres.begin(), centres.end());
        ASSERT_EQ(centres.size(), 2u);
        EXPECT_NEAR(centres[0], c.left, 1e-5f);
        EXPECT_NEAR(centres[1], c.right, 1e-5f);
    }
    ShapeCache::instance().clear();
}

} // namespace
