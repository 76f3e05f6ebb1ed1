#include "engine/scene/particles/ParticleRandom.h"
#include "game/elements/effects/DustParticleSystem.h"
#include "game/elements/effects/EndPipeParticleSystem.h"
#include "tests/support/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTick = 1.0f / 60.0f;

class CustomParticleSystemsTest : public FakeTextureTest {
protected:
    void SetUp() override {
        FakeTextureTest::SetUp();
        engine::ParticleRandom::seed(77);
    }
};

TEST_F(CustomParticleSystemsTest, DustMotesTwinkleTwiceInTheirLife) {
    auto* dust = q::DustParticleSystem::create();
    ASSERT_TRUE(dust->initDust(nullptr, 1.0f, engine::Rect(0, 0, 8, 8), 10.0f, 5.0f, 1.0f));
    EXPECT_EQ(dust->getTotalParticles(), 10u);
    // The first mote is born once 3/50 s of emission time passed; hidden, the system does not age
    // it in the step of its birth.
    dust->setVisible(false);
    for (int i = 0; i < 4 && dust->getParticleCount() == 0; ++i) {
        dust->update(kTick);
    }
    dust->setVisible(true);
    ASSERT_EQ(dust->getParticleCount(), 1u);
    const engine::ParticleRecord& mote = dust->particle(0);
    const float life = mote.radius;
    const float peak = mote.deltaRotation;
    ASSERT_GT(life, 1.9f);
    EXPECT_FLOAT_EQ(mote.color.a, 0.0f) << "invisible at birth";
    // Step the remaining life in small steps, watching the brightness at the quarters.
    // |sin(4 pi age / life)| x peak: bright at an eighth of the life, dark at the half, and dark
    // again towards death. The oldest mote stays at index 0 while it lives.
    const float step = life / 400.0f;
    float brightest = 0.0f;
    float atHalf = -1.0f;
    for (int i = 1; i <= 396; ++i) {
        dust->update(step);
        if (i <= 100) {
            brightest = std::max(brightest, dust->particle(0).color.a);
        }
        if (i == 200) {
            atHalf = dust->particle(0).color.a;
        }
    }
    EXPECT_NEAR(brightest, peak, 1e-3f);
    EXPECT_NEAR(atHalf, 0.0f, 1e-3f);
    // At 99 % of its life: |sin(0.04 pi)| of the peak.
    EXPECT_NEAR(dust->particle(0).color.a, 0.1253f * peak, 1e-2f * peak) << "fading out at death";
}

TEST_F(CustomParticleSystemsTest, DustWithoutAnAmountNeverEmits) {
    auto* dust = q::DustParticleSystem::create();
    ASSERT_TRUE(dust->initDust(nullptr, 1.0f, engine::Rect(0, 0, 8, 8), 0.0f, 5.0f, 1.0f));
    for (int i = 0; i < 60; ++i) {
        dust->update(kTick);
    }
    EXPECT_EQ(dust->getParticleCount(), 0u);
}

TEST_F(CustomParticleSystemsTest, EndPipeParticlesLiveAFixedTimeAndFillAtMostEighty) {
    auto* pipe = q::EndPipeParticleSystem::create();
    ASSERT_TRUE(pipe->initEndPipe(nullptr, engine::Rect(0, 0, 8, 8), 1.0f));
    for (int i = 0; i < 120; ++i) {
        pipe->update(kTick);
        ASSERT_LE(pipe->getParticleCount(), 80u);
    }
    // About 204 a second for 0.49 s each would be 100: the pool runs full, less the few that died
    // in the last step.
    EXPECT_GE(pipe->getParticleCount(), 75u);
    for (uint32_t i = 0; i < pipe->getParticleCount(); ++i) {
        const engine::ParticleRecord& p = pipe->particle(i);
        const float age = 0.49f - p.timeToLive;
        ASSERT_GE(age, -1e-4f);
        ASSERT_LE(age, 0.49f);
        // Every particle, also one in a slot that held another before, starts its turn at 0.
        EXPECT_NEAR(p.rotation, p.deltaRotation * age, 0.05f + p.deltaRotation * 1e-4f) << i;
        // Born invisible, its alpha grows towards 0.6 to 1.0 at the end of its life.
        EXPECT_GE(p.color.a, -1e-4f);
        EXPECT_LE(p.color.a, age / 0.49f + 1e-3f);
        const float endAlpha = p.deltaColor.a * 0.49f;
        EXPECT_GE(endAlpha, 0.6f - 1e-4f);
        EXPECT_LE(endAlpha, 1.0f + 1e-4f);
    }
}

TEST_F(CustomParticleSystemsTest, EndPipeBandTurnsWithTheNode) {
    auto* pipe = q::EndPipeParticleSystem::create();
    ASSERT_TRUE(pipe->initEndPipe(nullptr, engine::Rect(0, 0, 8, 8), 1.0f));
    pipe->setRotation(-90.0f);
    pipe->update(0.01f);
    ASSERT_GE(pipe->getParticleCount(), 1u);
    // Turned by -90 degrees on screen (a quarter turn counter-clockwise), the band 300 points to the
    // left of the pull point lies 300 points below it.
    const engine::ParticleRecord& p = pipe->particle(0);
    EXPECT_NEAR(p.position.y, -300.0f, 51.0f);
    EXPECT_NEAR(p.position.x, 0.0f, 201.0f);
}

} // namespace
