#include "game/elements/scenery/Eyes.h"

#include "engine/scene/sprites/Sprite.h"
#include "tests/game/elements/scenery/SceneryTestWorld.h"

namespace {

class EyesTest : public SceneryTestWorld {
protected:
    // One world tick: the eyes' step, then the clocks move on as the tick moves them.
    void tick(q::Eyes& eyes) {
        eyes.blinkStep();
        ++world->m_tick;
        if (world->m_timeStopped) {
            ++world->m_stoppedTicks;
        }
    }

    // Ticks until the eyes begin to close; the tick count it took.
    int32_t tickUntilClosing(q::Eyes& eyes) {
        int32_t ticks = 0;
        while (eyes.targetOpenness() != 0.0f && ticks < 1000) {
            tick(eyes);
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(EyesTest, ABlinkClosesInNineTicksAndReopensOnTheThirdTickAfter) {
    q::Eyes eyes(q::Position{2.0f, 3.0f, 0.0f}, 0, 0);
    eyes.reset();
    ASSERT_LT(tickUntilClosing(eyes), 1000);
    ASSERT_EQ(eyes.openness(), 1.0f);
    std::vector<float> closing;
    while (eyes.openness() > 0.0f) {
        tick(eyes);
        closing.push_back(eyes.openness());
    }
    EXPECT_EQ(closing.size(), 9u);
    EXPECT_NEAR(closing.front(), 0.88f, 1e-6f);
    EXPECT_NEAR(closing[7], 0.04f, 1e-5f);
    // The tick after reaching 0 notes the moment, the next asks for open eyes, the third opens them.
    tick(eyes);
    EXPECT_EQ(eyes.openness(), 0.0f);
    tick(eyes);
    EXPECT_EQ(eyes.openness(), 0.0f);
    EXPECT_EQ(eyes.targetOpenness(), 1.0f);
    tick(eyes);
    EXPECT_NEAR(eyes.openness(), 0.12f, 1e-6f);
}

TEST_F(EyesTest, WhileTimeStandsStillABlinkEndsButNoneBegins) {
    q::Eyes eyes(q::Position{}, 0, 0);
    eyes.reset();
    world->m_timeStopped = true;
    for (int32_t i = 0; i < 600; ++i) {
        tick(eyes);
        ASSERT_EQ(eyes.targetOpenness(), 1.0f) << "no blink begins, tick " << i;
    }
    world->m_timeStopped = false;
    ASSERT_LT(tickUntilClosing(eyes), 151) << "blinking goes on when time runs again";
    tick(eyes);
    ASSERT_NEAR(eyes.openness(), 0.88f, 1e-6f);

    world->m_timeStopped = true;
    for (int32_t i = 0; i < 8; ++i) {
        tick(eyes);
    }
    EXPECT_EQ(eyes.openness(), 0.0f) << "the running blink ends";
}

TEST_F(EyesTest, EyesOfOneSeedResetAtOneTickBlinkAlike) {
    q::Eyes eyes(q::Position{}, 0, 3);
    auto copy = readBack<q::Eyes>(5, recordOf(eyes));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->blinkSeed(), eyes.blinkSeed());
    world->m_tick = 40;
    eyes.reset();
    copy->reset();
    int32_t blinks = 0;
    for (int32_t i = 0; i < 600; ++i) {
        eyes.blinkStep();
        copy->blinkStep();
        ++world->m_tick;
        ASSERT_EQ(eyes.openness(), copy->openness()) << "tick " << i;
        blinks += eyes.openness() == 0.0f ? 1 : 0;
    }
    EXPECT_GT(blinks, 0);
}

TEST_F(EyesTest, RecordsReadBackAndDamagedOnesBuildNothing) {
    q::Eyes eyes(q::Position{1.0f, 2.0f, 0.0f}, 0, 3);
    EXPECT_FLOAT_EQ(eyes.spacing(), 1.0f) << "64 points";
    ASSERT_NE(eyes.leftEye(), nullptr);
    eyes.leftEye()->setFlipX(true);
    eyes.rightEye()->setRotation(30.0f);
    ByteBuffer five = recordOf(eyes);
    auto copy = readBack<q::Eyes>(5, five);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->definition(), eyes.definition());
    EXPECT_TRUE(copy->leftEye()->isFlipX());
    EXPECT_FLOAT_EQ(copy->rightEye()->getRotation(), 30.0f);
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

    EXPECT_FALSE(readBack<q::Eyes>(3, five));
    EXPECT_FALSE(readBack<q::Eyes>(6, five));
    EXPECT_FALSE(readBack<q::Eyes>(5, ByteBuffer(five.data(), five.size() - 1)));

    ByteBuffer other;
    other.appendByte(42);
    other.appendBytes(five.data() + 1, five.data() + five.size());
    auto none = readBack<q::Eyes>(5, other);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->definition(), nullptr) << "no definition has id 42";
}

} // namespace
