// Gravity changers and time scapes in a running world: the level's gravity through the current
// changer, the time stop at the start of play and the pulsing overlays while time stands still.
#include "game/elements/forces/GravityChanger.h"
#include "game/elements/forces/TimeScape.h"
#include "tests/game/elements/forces/ForcesTestWorld.h"

#include <cmath>
#include <utility>

namespace {

constexpr float kPi = 3.14159265f;

// Each test places its markers, calls start() to begin an attempt and then reads the world's
// state. Changes made by switching a changer are checked before the next tick, and fades only
// after some ticks.
class GravityAndTimeTest : public ForcesTestWorld {
protected:
    // The angle is in radians and turns the changer's push from straight up towards the left: 0
    // gives gravity (0, 9.81) and kPi / 2 gives (-9.81, 0).
    q::GravityChanger* addChanger(float x, float angle) {
        return add(new q::GravityChanger(world.get()), x, 3.0f, angle);
    }

    // Compared with a tolerance because the sine and cosine of a float quarter turn do not come
    // out as exact zeros and ones.
    void expectGravity(float x, float y) {
        EXPECT_NEAR(world->m_gravity.x, x, 1e-4f);
        EXPECT_NEAR(world->m_gravity.y, y, 1e-4f);
    }

    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            world->tick();
        }
    }
};

TEST_F(GravityAndTimeTest, TheCurrentChangerTurnsGravityAtOnceAndNoneLeavesItDown) {
    q::GravityChanger* up = addChanger(9.0f, 0.0f);
    start();
    ticks(1);
    expectGravity(0.0f, -9.81f);
    // No tick lies between the switch and the check, so setEnabled itself has to write the world's
    // gravity.
    up->setEnabled(true);
    expectGravity(0.0f, 9.81f);
    EXPECT_TRUE(up->isEnabled());
    // A tick must leave the changer's gravity in place and not bring the downward default back.
    ticks(1);
    expectGravity(0.0f, 9.81f);
    up->setEnabled(false);
    expectGravity(0.0f, -9.81f);
    EXPECT_FALSE(up->isEnabled());
}

TEST_F(GravityAndTimeTest, EnablingASecondChangerSwitchesTheFirstOffAndTakesOverGravity) {
    q::GravityChanger* up = addChanger(9.0f, 0.0f);
    q::GravityChanger* left = addChanger(11.0f, kPi / 2.0f);
    start();
    up->setEnabled(true);
    // The first overlay needs time to fade in; at opacity 0 the later check that it is fading out
    // could not hold.
    ticks(20);
    EXPECT_GT(up->detailOpacity(), 0);
    // Nothing switches the first changer off by hand. Enabling the second has to do it, so that
    // one changer at most is in force.
    left->setEnabled(true);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(left->isEnabled());
    // The targets jump to 0 and 255 at once, while the opacity on show moves towards them tick by
    // tick.
    EXPECT_EQ(up->targetDetailOpacity(), 0);
    EXPECT_EQ(left->targetDetailOpacity(), 255);
    expectGravity(-9.81f, 0.0f);
    const uint8_t before = up->detailOpacity();
    ticks(5);
    EXPECT_LT(up->detailOpacity(), before);
}

TEST_F(GravityAndTimeTest, ARestartBringsBackTheInitialChanger) {
    q::GravityChanger* up = addChanger(9.0f, 0.0f);
    q::GravityChanger* left = addChanger(11.0f, kPi / 2.0f);
    // The cast gives both list entries the same pointer type, without which the loop's initializer
    // list could not be deduced.
    for (q::GravityChanger* initial : {static_cast<q::GravityChanger*>(nullptr), left}) {
        // This field names the changer an attempt begins with. Enabling another one in play must
        // not alter it, or the second start() below would keep gravity pointing up.
        world->m_currentGravityChanger = initial;
        start();
        expectGravity(initial ? -9.81f : 0.0f, initial ? 0.0f : -9.81f);
        up->setEnabled(true);
        expectGravity(0.0f, 9.81f);
        start();
        expectGravity(initial ? -9.81f : 0.0f, initial ? 0.0f : -9.81f);
        EXPECT_FALSE(up->isEnabled());
        if (initial) {
            // Read with no tick after start(): the initial changer's overlay begins fully shown
            // instead of fading in.
            EXPECT_EQ(initial->detailOpacity(), 255);
        }
    }
}

TEST_F(GravityAndTimeTest, WhileTimeStandsStillTheOverlayHoldsButGravityFollowsTheCurrentChanger) {
    q::GravityChanger* changer = addChanger(9.0f, 0.0f);
    start();
    changer->setEnabled(true);
    ticks(3);
    world->setTimeStopped(true);
    // Taken after the stop and before the ticks, so a fade that went on while time stands still
    // would show as a difference.
    const uint8_t held = changer->detailOpacity();
    // Level logic turns the changer a quarter to the left: gravity turns with it.
    changer->body()->SetTransform(changer->body()->GetPosition(), kPi / 2.0f);
    ticks(5);
    EXPECT_EQ(changer->detailOpacity(), held);
    expectGravity(-9.81f, 0.0f);
}

TEST_F(GravityAndTimeTest, ARemovedChangerIsNeitherCurrentNorInitial) {
    q::GravityChanger* changer = addChanger(9.0f, 0.0f);
    // Made the initial changer so that start() also puts it in play; the removal then has two
    // pointers to clear.
    world->m_currentGravityChanger = changer;
    start();
    world->removeObject(changer, true);
    EXPECT_EQ(world->m_gravityChangerInPlay, nullptr);
    EXPECT_EQ(world->m_currentGravityChanger, nullptr);
    // Another attempt after the removal must manage without the changer and fall back to gravity
    // straight down.
    start();
    expectGravity(0.0f, -9.81f);
}

TEST_F(GravityAndTimeTest, ATimeScapeThatStopsTimeAtStartDoesSoAtEveryAttemptWithItsOverlayShown) {
    auto* scape = add(new q::TimeScape(world.get()), 9.0f, 3.0f);
    scape->stopTimeAtStart = true;
    // The first attempt ends with time running again, so the second one passes only if start()
    // stops time anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        start();
        EXPECT_TRUE(world->m_timeStopped) << attempt;
        EXPECT_TRUE(scape->isEnabled()) << attempt;
        EXPECT_EQ(scape->detailOpacity(), 255) << attempt;
        // Switching the scape off sets time going again at once, without a tick.
        scape->setEnabled(false);
        EXPECT_FALSE(world->m_timeStopped) << attempt;
    }
    scape->stopTimeAtStart = false;
    start();
    EXPECT_FALSE(world->m_timeStopped);
    EXPECT_EQ(scape->detailOpacity(), 0);
}

TEST_F(GravityAndTimeTest, StoppedTimeMakesTheOverlaysPulseAndRunningTimeFadesThemOut) {
    auto* scape = add(new q::TimeScape(world.get()), 9.0f, 3.0f);
    scape->stopTimeAtStart = false;
    start();
    ticks(2);
    world->setTimeStopped(true);
    // The targets are checked on every tick, because a pulse that leaves its range for a moment
    // would be missed by a look at the end alone.
    for (int i = 0; i < 200; ++i) {
        world->tick();
        EXPECT_GE(scape->targetDetailOpacity(), 163) << i;
        EXPECT_LE(scape->targetDetailOpacity(), 214) << i;
        EXPECT_GE(scape->targetPulseScale(), 0.92f) << i;
        EXPECT_LE(scape->targetPulseScale(), 1.0215f) << i;
    }
    // The opacity on show trails its moving target, so the bound lies a little below the pulse's
    // lower limit of 163.
    EXPECT_GT(scape->detailOpacity(), 150);
    world->setTimeStopped(false);
    ticks(100);
    EXPECT_EQ(scape->targetDetailOpacity(), 0);
    // The target is already 0, but the shown value only approaches it, hence a small remainder is
    // allowed.
    EXPECT_LT(scape->detailOpacity(), 10);
    EXPECT_NEAR(scape->pulseScale(), 1.0f, 1e-3f);
}

// A changer and a time scape build their bodies in the world they are made for, not in the world
// made last.
TEST_F(GravityAndTimeTest, AMarkerBuildsItsBodyInTheWorldItIsMadeFor) {
    // The newer world goes first; the markers go with the test's world, which holds them.
    {
        // Declared before the world that holds a pointer to it, so it is destroyed after that
        // world.
        NullWorldRenderer none;
        World newer(nullptr, &none, new LevelInfo(TimeOfDay::Day));
        const std::pair<const char*, q::GameObject*> cases[] = {
            {"a gravity changer", new q::GravityChanger(world.get(), q::Position{20.0f, 3.0f, 0.0f})},
            {"a time scape", new q::TimeScape(world.get(), q::Position{24.0f, 3.0f, 0.0f})},
        };
        for (const auto& [name, marker] : cases) {
            world->addObject(marker, true, false);
            // An assertion that ends the test, since the next line goes through the body pointer.
            ASSERT_NE(marker->body(), nullptr) << name;
            EXPECT_EQ(marker->body()->GetWorld(), world->m_physicsWorld) << name;
            EXPECT_EQ(marker->world(), world.get()) << name;
        }
    }
}

} // namespace
