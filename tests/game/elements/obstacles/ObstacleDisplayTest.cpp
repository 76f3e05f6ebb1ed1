/*
 * Builds obstacles that have frames to draw and checks what reaches their sprites: the warning
 * light of a timed explosive, its place in the render layer, and the blend between two ticks. The
 * fixture adds the frames before an obstacle is made and replaces the layer hook with one that
 * records each filing. The blending tests store the old pose, move the body and only then
 * interpolate, because the blend needs both ends.
 */
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "tests/game/elements/obstacles/ObstacleTestWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Obstacles with pictures: the sprite frames of the ball, the block and the warning light, and the
// light's filing in the render layer recorded.
class ObstacleDisplayTest : public obstacletest::ObstacleTest {
protected:
    void SetUp() override {
        ObstacleTest::SetUp();
        for (const char* frame :
             {"obstacles/ball.png", "obstacles/block.png", "obstacles/small-red-light.png"}) {
            elementtest::addFrame(frame, 32.0f, 32.0f);
        }
        q::ComponentServices::addLayerSprite = [this](const q::GameObject*, engine::Sprite* sprite,
                                                      int32_t layer, int32_t z) {
            filed.push_back(Filed{sprite, layer, z});
        };
    }
    // The frame cache is a singleton that outlives the fixture, so it is destroyed here and the
    // next test starts without these frames.
    void TearDown() override {
        ObstacleTest::TearDown();
        engine::SpriteFrameCache::destroyInstance();
    }

    struct Filed {
        engine::Sprite* sprite;
        int32_t layer;
        int32_t z;
    };
    std::vector<Filed> filed;
};

TEST_F(ObstacleDisplayTest, OnlyATimedExplosiveCarriesAWarningLightFiledAboveItAndFlippedLikeIt) {
    struct Case {
        const char* name;
        int32_t id;
        bool mirrored;
        bool copied;
        bool light;
    } cases[] = {
        {"a timed explosive", 4, false, false, true},
        {"a timed explosive mirrored in place", 4, true, false, true},
        {"the mirrored copy of a timed explosive", 4, true, true, true},
        {"an explosive without a timer", 3, false, false, false},
        {"a plain block", 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filed.clear();
        q::Obstacle* obstacle = make(c.id, 1.0f, 2.0f);
        if (c.mirrored) {
            obstacle->toggleMirror();
        }
        if (c.copied) {
            // The copy is made after the flip, so it has to take the mirroring over from its
            // source; owned keeps it alive.
            owned.emplace_back(static_cast<q::Obstacle*>(obstacle->clone()));
            obstacle = owned.back().get();
        }
        engine::Sprite* light = obstacle->explosivePart.warningLight.sprite;
        ASSERT_EQ(light != nullptr, c.light);
        if (!c.light) {
            EXPECT_TRUE(filed.empty());
            continue;
        }
        ASSERT_FALSE(filed.empty());
        // A copy files a light of its own after its source has filed one, so the last record
        // belongs to the obstacle under test.
        EXPECT_EQ(filed.back().sprite, light);
        EXPECT_EQ(filed.back().layer, obstacle->layer());
        EXPECT_EQ(filed.back().z, obstacle->zOrder() + 1);
        ASSERT_NE(obstacle->sprite(), nullptr);
        EXPECT_EQ(light->isFlipX(), c.mirrored);
        EXPECT_EQ(light->isFlipX(), obstacle->sprite()->isFlipX());
        // The lamp is dark until the first blink.
        EXPECT_EQ(light->getOpacity(), 0);
    }
}

TEST_F(ObstacleDisplayTest, TheWarningLightBlendsItsBrightnessAndFollowsTheObstacle) {
    q::Obstacle* keg = run(4, 0.0f, 0.0f);
    engine::Sprite* light = keg->explosivePart.warningLight.sprite;
    ASSERT_NE(light, nullptr);
    // Must come before the body is moved: it fixes the start of the blend at the origin, and the
    // new transform is its end.
    keg->storePreviousTransform();
    keg->body()->SetTransform(b2Vec2(2.0f, 1.0f), 0.5f);
    // Opacity is the blended brightness times 255 with the fraction dropped: halfway from 1 to 0.5
    // is 0.75, which gives 191.25 and so 191.
    struct Case {
        float t;
        float previous;
        float now;
        int opacity;
    } cases[] = {
        {1.0f, 0.0f, 1.0f, 255},
        {0.25f, 0.0f, 1.0f, 63},
        {0.5f, 1.0f, 0.5f, 191},
        {0.0f, 0.5f, 1.0f, 127},
    };
    for (const Case& c : cases) {
        keg->explosivePart.previousBrightness = c.previous;
        keg->explosivePart.brightness = c.now;
        keg->interpolateDisplay(c.t, 1.0f - c.t);
        EXPECT_EQ(light->getOpacity(), c.opacity) << c.t;
        EXPECT_EQ(light->getPosition().x, keg->sprite()->getPosition().x) << c.t;
        EXPECT_EQ(light->getPosition().y, keg->sprite()->getPosition().y) << c.t;
        EXPECT_EQ(light->getRotation(), keg->sprite()->getRotation()) << c.t;
    }
    keg->setVisible(false);
    EXPECT_FALSE(light->isVisible());
    keg->setVisible(true);
    EXPECT_TRUE(light->isVisible());
}

TEST_F(ObstacleDisplayTest, TheWorldsInterpolationDrawsThePulse) {
    q::Obstacle* keg = run(3, 0.0f, 0.0f);
    ASSERT_NE(keg->sprite(), nullptr);
    // The world interpolates the obstacles in this list, so the keg is entered by hand, without a
    // tick to activate it.
    world->m_activeObstacles.push_back(keg);
    keg->storePreviousTransform();
    keg->body()->SetTransform(b2Vec2(1.0f, 0.0f), 0.0f);
    keg->previousPulseScale = 1.0f;
    keg->pulseScale = 1.05f;
    // One metre is 64 points on screen, so halfway through the move x is 32, and the scale halfway
    // from 1 to 1.05 is 1.025.
    struct Case {
        float alpha;
        float scale;
        float x;
    } cases[] = {
        {1.0f, 1.05f, 64.0f},
        {0.0f, 1.0f, 0.0f},
        {0.5f, 1.025f, 32.0f},
    };
    for (const Case& c : cases) {
        world->interpolateForRender(c.alpha, 1.0f - c.alpha);
        EXPECT_NEAR(keg->sprite()->getScale(), c.scale, 1e-5f) << c.alpha;
        EXPECT_NEAR(keg->sprite()->getPosition().x, c.x, 1e-3f) << c.alpha;
    }
    // The list holds a bare pointer, so it is emptied before the tear-down lets the keg go.
    world->m_activeObstacles.clear();
}

} // namespace
