/*
 * Runs particle systems for a number of fixed time steps and checks what was emitted and how it
 * aged. A table drives the larger part: each row starts from the same plain emitter, changes a few
 * settings, takes its steps and then inspects the system through ParticleProbe. The plain emitter
 * has no variances, so counts and directions can be worked out by hand, a count being rate times
 * time. Separate tests build systems from dictionaries, where the unit scale and a zero life
 * change the outcome, and check how a reset clears the pool.
 */
#include "tests/engine/scene/particles/ParticleProbe.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A gravity emitter with no variances: life 5 s, 10 particles a second, size 10 (kept), speed 10 at
// angle 0, no gravity, a pool of 50, emitting for ever.
void plainEmitter(ParticleSystem* s) {
    // A life of 5 s at 10 particles a second levels off at about 50 live ones, which matches the
    // pool of 50.
    s->setLife(5.0f);
    s->setEmissionRate(10.0f);
    s->setStartSize(10.0f);
    s->setEndSize(ParticleSystem::kStartSizeEqualToEndSize);
    s->setSpeed(10.0f);
    s->setAngle(0.0f);
    s->setDuration(ParticleSystem::kDurationInfinity);
    s->setStartColor(Color4F{1, 1, 1, 1});
    s->setEndColor(Color4F{1, 1, 1, 1});
}

struct SimulationCase {
    std::string name;
    std::function<void(ParticleProbe*)> configure;
    int steps;
    float dt;
    std::function<void(ParticleProbe*)> check;
};

class ParticleSimulationTest : public ParticleTest, public ::testing::WithParamInterface<SimulationCase> {};

TEST_P(ParticleSimulationTest, Runs) {
    const SimulationCase& row = GetParam();
    ParticleProbe* system = ParticleProbe::create(50);
    plainEmitter(system);
    // Runs after the plain settings, so whatever the row sets replaces them.
    row.configure(system);
    for (int i = 0; i < row.steps; ++i)
        system->update(row.dt);
    row.check(system);
}

const SimulationCase kSimulationCases[] = {
    {"LifespanUnderAFifthOfASecondCreatesNone", [](ParticleProbe* s) { s->setLife(0.1f); }, 10, 0.1f,
     [](ParticleProbe* s) {
         EXPECT_EQ(s->getParticleCount(), 0u);
         // Tells particles that were tried and rejected from emission that never ran.
         EXPECT_TRUE(s->emitAttempted);
     }},
    {"StartAndEndSizeBelowTwoCreateNone",
     [](ParticleProbe* s) {
         s->setStartSize(1.0f);
         s->setEndSize(1.0f);
     },
     10, 0.1f, [](ParticleProbe* s) { EXPECT_EQ(s->getParticleCount(), 0u); }},
    {"EndSizeMinusOneKeepsASmallStartSize",
     [](ParticleProbe* s) {
         // A size of 1 is rejected in the row above, where the end size is 1 as well; with an end
         // size of -1 the same start size is accepted and kept.
         s->setStartSize(1.0f);
         s->setEndSize(-1.0f);
     },
     10, 0.1f,
     [](ParticleProbe* s) {
         ASSERT_GT(s->getParticleCount(), 0u);
         for (uint32_t i = 0; i < s->getParticleCount(); ++i)
             EXPECT_FLOAT_EQ(s->particle(i).size, 1.0f);
     }},
    {"AlternateDirectionStartsOpposite",
     [](ParticleProbe* s) {
         s->setAlternateDirection(true);
         s->setEmissionRate(40.0f);
     },
     1, 0.11f,
     [](ParticleProbe* s) {
         // 0.11 s at 40 a second is 4.4, so four particles are due. The reversal starts with the
         // very first one, so even indexes fly at -10 and odd ones at 10.
         ASSERT_EQ(s->getParticleCount(), 4u);
         for (uint32_t i = 0; i < 4; ++i) {
             EXPECT_FLOAT_EQ(s->particle(i).direction.x, i % 2 == 0 ? -10.0f : 10.0f) << i;
             EXPECT_NEAR(s->particle(i).direction.y, 0.0f, 1e-5f) << i;
         }
     }},
    {"EmissionAngleIsMeasuredAgainstTheEmittersRotation",
     [](ParticleProbe* s) {
         s->setRotation(90.0f);
         s->setAngle(90.0f);
     },
     1, 0.15f,
     [](ParticleProbe* s) {
         // 0.15 s at 10 a second emits one particle. Its angle of 90 less the rotation of 90 is 0,
         // which points along x at speed 10.
         ASSERT_EQ(s->getParticleCount(), 1u);
         EXPECT_NEAR(s->particle(0).direction.x, 10.0f, 1e-5f);
         EXPECT_NEAR(s->particle(0).direction.y, 0.0f, 1e-5f);
     }},
    {"DurationTwoAtRateTenMakesAboutTwentyThenStops",
     [](ParticleProbe* s) {
         // A life of 100 s outlasts the run of 60 * 0.05 = 3 s, so none dies and the count equals
         // the number emitted: 2 s at 10 a second, give or take one for rounding.
         s->setLife(100.0f);
         s->setDuration(2.0f);
     },
     60, 0.05f,
     [](ParticleProbe* s) {
         EXPECT_GE(s->getParticleCount(), 19u);
         EXPECT_LE(s->getParticleCount(), 21u);
         EXPECT_FALSE(s->isActive());
         // The run goes on for another second, but the elapsed time stays at the duration.
         EXPECT_FLOAT_EQ(s->getElapsed(), 2.0f);
     }},
    {"InvisibleSystemEmitsButDoesNotAge",
     [](ParticleProbe* s) {
         s->setVisible(false);
         s->setTotalParticles(5);
         s->setLife(1.0f);
     },
     20, 0.1f,
     [](ParticleProbe* s) {
         // Twice the life of 1 s has passed, yet the five particles that filled the pool are still
         // there with their full life.
         EXPECT_EQ(s->getParticleCount(), 5u);
         for (uint32_t i = 0; i < 5; ++i) {
             EXPECT_FLOAT_EQ(s->particle(i).timeToLive, 1.0f);
             EXPECT_FLOAT_EQ(s->particle(i).position.x, 0.0f);
         }
         // Once visible, ageing starts from the untouched life: 1 - 0.25 = 0.75.
         s->setVisible(true);
         s->update(0.25f);
         EXPECT_FLOAT_EQ(s->particle(0).timeToLive, 0.75f);
     }},
    // Rates for which the emission step would never end: infinite (a life of 0), negative, NaN, and
    // so large that subtracting its step leaves the counter unchanged.
    {"InfiniteRateEmitsNothing",
     [](ParticleProbe* s) { s->setEmissionRate(std::numeric_limits<float>::infinity()); }, 3, 0.1f,
     [](ParticleProbe* s) { EXPECT_EQ(s->getParticleCount(), 0u); }},
    {"NegativeRateEmitsNothing", [](ParticleProbe* s) { s->setEmissionRate(-5.0f); }, 3, 0.1f,
     [](ParticleProbe* s) { EXPECT_EQ(s->getParticleCount(), 0u); }},
    {"NaNRateEmitsNothing", [](ParticleProbe* s) { s->setEmissionRate(std::nanf("")); }, 3, 0.1f,
     [](ParticleProbe* s) { EXPECT_EQ(s->getParticleCount(), 0u); }},
    {"AttemptsOfOneStepAreBoundedWhenEveryParticleIsRejected",
     [](ParticleProbe* s) {
         // A life of 0.1 s gets each attempt rejected, so the pool never fills and cannot end the
         // loop. A limit on attempts has to, and the counter then goes to 0 instead of carrying
         // the backlog into the next step.
         s->setLife(0.1f);
         s->setEmissionRate(1e12f);
     },
     3, 1.0f,
     [](ParticleProbe* s) {
         EXPECT_EQ(s->getParticleCount(), 0u);
         EXPECT_FLOAT_EQ(s->getEmitCounter(), 0.0f);
     }},
    {"HugeRateFillsThePoolAndStops", [](ParticleProbe* s) { s->setEmissionRate(1e12f); }, 1, 1.0f,
     [](ParticleProbe* s) { EXPECT_EQ(s->getParticleCount(), 50u); }},
};

INSTANTIATE_TEST_SUITE_P(Simulation, ParticleSimulationTest, ::testing::ValuesIn(kSimulationCases),
                         [](const auto& info) { return info.param.name; });

class ParticleDictionaryRunTest : public ParticleTest {};

// A finish size of -1 is a length like any other, so with unit scale 2 it no longer means "keep the
// start size": the end size draws around -2, becomes 0, and particles shrink to nothing.
TEST_F(ParticleDictionaryRunTest, UnitScaleTwoTurnsFinishSizeMinusOneIntoShrinking) {
    auto* system = new ParticleProbe();
    ASSERT_TRUE(system->initWithDictionary(dictionaryOf({{"emitterType", "0"},
                                                         {"duration", "-1"},
                                                         {"particleLifespan", "1"},
                                                         {"maxParticles", "20"},
                                                         {"startParticleSize", "8"},
                                                         {"finishParticleSize", "-1"},
                                                         {"startColorAlpha", "1"}}),
                                           2.0f, 20));
    system->autorelease();
    EXPECT_FLOAT_EQ(system->getStartSize(), 16.0f);
    EXPECT_FLOAT_EQ(system->getEndSize(), -2.0f);
    // Neither setting has a key in the dictionary, so these are the values a system gets without
    // one.
    EXPECT_EQ(system->getPositionType(), ParticleSystem::Free);
    EXPECT_FALSE(system->isAutoRemoveOnFinish());
    for (int i = 0; i < 10; ++i)
        system->update(0.1f);
    ASSERT_GT(system->getParticleCount(), 0u);
    // Shrinking from 16 to 0 over a life of 1 s is -16 a second.
    for (uint32_t i = 0; i < system->getParticleCount(); ++i)
        EXPECT_FLOAT_EQ(system->particle(i).deltaSize, -16.0f) << i;
}

// A life of 0 makes the rate maxParticles / 0: the step returns at once and makes nothing.
TEST_F(ParticleDictionaryRunTest, LifespanZeroReturnsWithinOneUpdate) {
    auto* system = new ParticleSystemQuad();
    ASSERT_TRUE(system->initWithDictionary(
        dictionaryOf(
            {{"emitterType", "0"}, {"duration", "-1"}, {"particleLifespan", "0"}, {"maxParticles", "10"}}),
        1.0f, 10));
    system->autorelease();
    system->update(1.0f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    // A rate that cannot emit does not switch the system off.
    EXPECT_TRUE(system->isActive());
}

TEST_F(ParticleDictionaryRunTest, ResetKillsEveryParticleAtTheNextUpdate) {
    ParticleProbe* system = ParticleProbe::create(10);
    plainEmitter(system);
    system->update(0.55f);
    // 0.55 s at 10 a second is 5.5, so five whole particles.
    ASSERT_EQ(system->getParticleCount(), 5u);
    system->stopSystem();
    system->resetSystem();
    // Without new births the count can reach 0 only if the reset killed the five, whose life of 5
    // s is far from over.
    system->setEmissionRate(0.0f);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isActive());
}

} // namespace
