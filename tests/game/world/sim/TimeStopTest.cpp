/*
 * Checks what stopping time does to a world: dynamic bodies turn static and later get their motion
 * back, while a tint fades in over the scene and out again after the resume. A test adds its
 * boxes, calls start() and then switches the stop on and off, running ticks in between. The hooks
 * in WorldServices, the flag in GameData and the count of live overlays are shared by the whole
 * program, so the fixture puts them back around each test. An overlay hook has to be set before
 * the stop, because the stop itself makes the overlay.
 */
#include "engine/scene/node/LayerColor.h"
#include "game/elements/scenery/Toner.h"
#include "game/world/core/TimeStopOverlay.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "platform/Clock.h"
#include "services/gamedata/GameData.h"
#include "services/util/GameTables.h"
#include "tests/support/GameDataFolder.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A physics object with a box body of half size 0.5 m; dynamic when asked.
class BoxObject : public tools::StandInBody {
public:
    // The base gets the same body type either way; the Dynamic flag is what tells the boxes apart.
    // Without it the box counts as not dynamic and its body is static in play.
    explicit BoxObject(bool dynamic) : StandInBody(q::ObjectType::Obstacle, b2_dynamicBody, 0.5f, 0.5f) {
        if (dynamic) {
            setFlags(flags() | q::ObjectFlag::Dynamic);
        }
    }
};

// Records what the world does to the tint; counts the live ones.
class FakeOverlay : public TimeStopOverlay {
public:
    // The count shows whether the world really deletes an overlay or merely lets go of it.
    FakeOverlay() { ++alive; }
    ~FakeOverlay() override { --alive; }
    void setColor(Color3B c) override { colour = c; }
    void setColorA(int32_t id) override { colourA = id; }
    void setColorB(int32_t id) override { colourB = id; }
    void setBlend(float t) override { blend = t; }
    void setBlendMode(int32_t m) override { mode = m; }
    void setBlendFunctions(uint32_t s, uint32_t d) override {
        source = s;
        destination = d;
    }
    void setOpacity(float o) override { alpha = o; }
    float opacity() const override { return alpha; }

    static inline int alive = 0;
    Color3B colour{};
    // The starting values here and below, -1 or 0, lie outside what the world sets, so a test can
    // tell that a setter has not been called yet. FadeTable relies on this.
    int32_t colourA = -1;
    int32_t colourB = -1;
    float blend = -1.0f;
    int32_t mode = -1;
    uint32_t source = 0;
    uint32_t destination = 0;
    float alpha = -1.0f;
};

class TimeStopTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldServices::clear();
        FakeOverlay::alive = 0;
        makeWorld(1);
    }
    void TearDown() override {
        // The world goes first, since destroying it must also delete a tint that is still showing;
        // the count at the end checks that.
        world.reset();
        WorldServices::clear();
        // The flag outlives the world, and a test that ends during a stop would hand it on to the
        // next test.
        GameData::instance()->timeScapePaused = false;
        EXPECT_EQ(FakeOverlay::alive, 0);
    }

    void makeWorld(int32_t timeOfDay) {
        // Destroys the old world before the new one is built, so that two never exist at once.
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo(timeOfDayFrom(timeOfDay)));
        // No test here advances this clock: time passes only through ticks the tests run or set
        // themselves.
        world->setStepClock(&clock);
        tools::addCheckpoints(*world, {10.0f});
    }

    // The pointer returned is for looking at the box; the tests never delete it. The boxes start 3
    // m up, at different x so that they don't overlap.
    BoxObject* addBox(float x, bool dynamic) {
        auto* box = new BoxObject(dynamic);
        box->setPlacementAll(q::Position{x, 3.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(box, true, false);
        return box;
    }

    // A world in play with its boxes woken around the camera.
    void start() {
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
    }

    bool frozenListHas(const q::GameObject* object) const {
        const ObjectList& list = world->timeStoppedObjects();
        return std::find(list.begin(), list.end(), object) != list.end();
    }

    NullWorldRenderer renderer;
    platform::FakeClock clock;
    // Declared after the renderer and the clock, whose addresses it is given, so that it is
    // destroyed before them.
    std::unique_ptr<World> world;
};

TEST_F(TimeStopTest, FrozenObjectsStandStillAndGoOnWithTheirVelocities) {
    BoxObject* moving = addBox(8.0f, true);
    BoxObject* resting = addBox(12.0f, true);
    BoxObject* fixed = addBox(14.0f, false);
    BoxObject* keeper = addBox(16.0f, true);
    // Has to be in place before the stop, which asks it which objects to leave running.
    WorldServices::runsDuringTimeStop = [keeper](const q::GameObject* object) { return object == keeper; };
    start();
    b2Body* body = moving->body();
    ASSERT_EQ(body->GetType(), b2_dynamicBody);
    // Set after start(), just before the stop. Box2D zeroes the velocities of a body that turns
    // static, so the stop must save them before it changes the type.
    body->SetLinearVelocity(b2Vec2(3.0f, 1.5f));
    body->SetAngularVelocity(2.0f);
    // Putting a body to sleep also zeroes its velocities, so this box has no motion to save. It is
    // still frozen and listed like the moving one.
    resting->body()->SetAwake(false);

    world->setTimeStopped(true);
    EXPECT_TRUE(world->m_timeStopped);
    EXPECT_TRUE(GameData::instance()->timeScapePaused);
    EXPECT_EQ(body->GetType(), b2_staticBody);
    EXPECT_TRUE(frozenListHas(moving));
    EXPECT_TRUE(frozenListHas(resting));
    EXPECT_FALSE(frozenListHas(fixed)) << "not dynamic: left alone";
    EXPECT_FALSE(frozenListHas(keeper)) << "runs on while time stands still";
    EXPECT_EQ(keeper->body()->GetType(), b2_dynamicBody);

    // A dynamic box would move on with its velocity in the ten ticks below, so an unchanged
    // position shows that the body is really held.
    const b2Vec2 frozenAt = body->GetPosition();
    for (int i = 0; i < 10; ++i) {
        world->tick();
    }
    EXPECT_EQ(body->GetPosition(), frozenAt);
    EXPECT_EQ(world->m_stoppedTicks, 10);

    world->setTimeStopped(false);
    EXPECT_FALSE(GameData::instance()->timeScapePaused);
    EXPECT_TRUE(world->timeStoppedObjects().empty());
    EXPECT_FALSE(world->holdsFrozenMotion());
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    // Exact comparison is right here: the velocities are saved and put back, not computed, and no
    // tick has run since the resume.
    EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(3.0f, 1.5f));
    EXPECT_EQ(body->GetAngularVelocity(), 2.0f);
    EXPECT_TRUE(body->IsAwake());
    EXPECT_EQ(resting->body()->GetType(), b2_dynamicBody);
    EXPECT_FALSE(resting->body()->IsAwake()) << "nothing to move with: not woken";
    // The resume makes dynamic only what the stop had frozen. Doing so for every object would set
    // the fixed box loose.
    EXPECT_FALSE(fixed->isDynamic());
    EXPECT_EQ(fixed->body()->GetType(), b2_staticBody);

    world->tick();
    EXPECT_GT(body->GetPosition().x, frozenAt.x);
    EXPECT_EQ(world->m_stoppedTicks, 10) << "counts only stopped ticks";
}

TEST_F(TimeStopTest, SettingTheSameStateAgainChangesNothing) {
    BoxObject* moving = addBox(8.0f, true);
    start();
    moving->body()->SetLinearVelocity(b2Vec2(-2.0f, 4.0f));

    world->setTimeStopped(false); // not stopped: nothing happens
    EXPECT_TRUE(world->timeStoppedObjects().empty());
    EXPECT_EQ(moving->body()->GetType(), b2_dynamicBody);

    world->setTimeStopped(true);
    // Moves the tick on so that a second stop, if it took effect, would show as stop tick 5
    // instead of 0.
    world->m_tick += 5;
    world->setTimeStopped(true); // a second stop would save the frozen body's zero velocity
    // A second entry for the same box would make this 2.
    EXPECT_EQ(world->timeStoppedObjects().size(), 1u);
    EXPECT_EQ(world->timeStopTick(), 0);

    world->setTimeStopped(false);
    EXPECT_EQ(moving->body()->GetLinearVelocity(), b2Vec2(-2.0f, 4.0f));
}

TEST_F(TimeStopTest, ObjectsLeavingTheWorldDuringAStopAreForgotten) {
    BoxObject* moving = addBox(8.0f, true);
    BoxObject* other = addBox(12.0f, true);
    start();
    other->body()->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    world->setTimeStopped(true);
    // The world has to take the box off the frozen list as well. From here on the pointer to it
    // must not be used.
    world->removeObject(moving, true);
    EXPECT_EQ(world->timeStoppedObjects(), ObjectList{other});
    world->setTimeStopped(false); // would touch the deleted object
    EXPECT_EQ(other->body()->GetLinearVelocity(), b2Vec2(1.0f, 0.0f));
}

TEST_F(TimeStopTest, ARestartDuringAStopGivesTheFrozenObjectsTheirMotionBack) {
    WorldServices::makeTimeStopOverlay = [](World&) { return new FakeOverlay(); };
    BoxObject* moving = addBox(8.0f, true);
    start();
    world->setTimeStopped(true);
    // The stop clears the object's own dynamic flag as well as changing the body type, so both
    // have to be given back.
    ASSERT_FALSE(moving->isDynamic());

    // Nobody calls setTimeStopped(false) here: the reset itself has to end the stop. The tint goes
    // at once, without its fade.
    world->reset(ResetRespawn);
    world->setState(PlayState::Playing);
    EXPECT_FALSE(world->m_timeStopped);
    EXPECT_TRUE(world->timeStoppedObjects().empty());
    EXPECT_TRUE(moving->isDynamic()) << "the flag the level file and the next start go by";
    EXPECT_EQ(moving->body()->GetType(), b2_dynamicBody);
    EXPECT_EQ(world->timeStopOverlay(), nullptr);
    EXPECT_TRUE(world->m_toners.empty());
    EXPECT_EQ(FakeOverlay::alive, 0);
}

TEST_F(TimeStopTest, TheTintFadesInWithTheStopAndIsGoneFiftyTicksAfterTheResume) {
    WorldServices::makeTimeStopOverlay = [](World&) { return new FakeOverlay(); };
    start();
    world->setTimeStopped(true);
    // The cast relies on the hook above, which makes nothing but FakeOverlay.
    auto* overlay = static_cast<FakeOverlay*>(world->timeStopOverlay());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(world->m_toners, ObjectList{overlay});
    EXPECT_EQ(overlay->alpha, 0.0f);
    EXPECT_EQ(overlay->mode, 2);
    // A channel holds at most 255, so the sum is reached only by pure white.
    EXPECT_EQ(overlay->colour.r + overlay->colour.g + overlay->colour.b, 3 * 255);

    for (int i = 0; i < 25; ++i) {
        world->tick();
    }
    // The first tick after the stop steps the tint at 0 ticks, so the 25th steps it at 24: 24 / 25
    // = 0.96.
    EXPECT_FLOAT_EQ(overlay->alpha, 24.0f / 25.0f);
    world->tick(); // 25 ticks after the stop
    EXPECT_FLOAT_EQ(overlay->blend, 1.0f);
    EXPECT_FLOAT_EQ(overlay->alpha, 0.19f);

    world->setTimeStopped(false);
    // 51 ticks step the fade from 0 to 50. At 50 the tint is invisible but still there; the next
    // tick, at 51, removes and deletes it.
    for (int i = 0; i <= 50; ++i) {
        world->tick();
    }
    EXPECT_EQ(world->timeStopOverlay(), overlay);
    EXPECT_FLOAT_EQ(overlay->alpha, 0.0f);
    world->tick();
    EXPECT_EQ(world->timeStopOverlay(), nullptr);
    EXPECT_TRUE(world->m_toners.empty());
    EXPECT_EQ(FakeOverlay::alive, 0);
}

TEST_F(TimeStopTest, AStopWhileTheTintFadesOutTakesTheSameTintUp) {
    WorldServices::makeTimeStopOverlay = [](World&) { return new FakeOverlay(); };
    start();
    world->setTimeStopped(true);
    q::GameObject* first = world->timeStopOverlay();
    world->setTimeStopped(false);
    // Stays inside the 50 tick fade, so the tint still exists. Its last step was at 29, with
    // opacity (50 - 29) / 25 = 0.84.
    for (int i = 0; i < 30; ++i) {
        world->tick();
    }
    world->setTimeStopped(true);
    EXPECT_EQ(world->timeStopOverlay(), first);
    EXPECT_EQ(world->m_toners, ObjectList{first}) << "listed once";
    EXPECT_EQ(FakeOverlay::alive, 1);
    // The tint is used again but starts over from 0, not from the opacity it had reached.
    EXPECT_EQ(static_cast<FakeOverlay*>(first)->alpha, 0.0f);
}

TEST_F(TimeStopTest, FadeTable) {
    constexpr uint32_t oneMinusConstantAlpha = TimeStopOverlay::kOneMinusConstantAlpha;
    constexpr uint32_t sourceAlpha = TimeStopOverlay::kSourceAlpha;
    struct Case {
        bool night;
        bool stopped;
        int32_t s; // ticks since the last change
        // While stopping, alpha is s / 25 up to 25; then the blend falls as 1 - (s - 25) / 25, not
        // below 0, so s = 30 gives 0.8. By day alpha then stays 0.19; by night it follows the
        // blend from 1 to 0.34. While resuming, the blend is s / 25 up to 25 and then stays 1, as
        // alpha falls as (50 - s) / 25: 0.6 at s = 35.
        float alpha, blend;
        // -1 here, like a source of 0 or a blend of -1, means that the overlay has not been given
        // the value by then.
        int32_t colourA;
        uint32_t source;
    } cases[] = {
        // Stopping: the tint comes up over 25 ticks, then takes the time of day's look.
        {false, true, 0, 0.0f, -1.0f, -1, 0},
        {false, true, 10, 0.4f, -1.0f, -1, 0},
        {false, true, 25, 0.19f, 1.0f, 4, oneMinusConstantAlpha},
        {false, true, 30, 0.19f, 0.8f, 4, oneMinusConstantAlpha},
        {false, true, 80, 0.19f, 0.0f, 4, oneMinusConstantAlpha},
        {true, true, 25, 1.0f, 1.0f, 1, sourceAlpha},
        {true, true, 30, 0.8f + 0.2f * 0.34f, 0.8f, 1, sourceAlpha},
        {true, true, 80, 0.34f, 0.0f, 1, sourceAlpha},
        // Resuming: the blend comes back, then the white tint fades out.
        {false, false, 10, 0.0f, 0.4f, -1, 0},
        {false, false, 25, 1.0f, 1.0f, -1, 0},
        {false, false, 35, 0.6f, 1.0f, -1, 0},
        {false, false, 50, 0.0f, 1.0f, -1, 0},
        {true, false, 10, 0.6f * 0.34f + 0.4f, 0.4f, -1, 0},
    };
    for (const Case& c : cases) {
        // A new world for each case, so that no tint or tick count carries over. Time of day 3 is
        // the night case, 1 the day case.
        makeWorld(c.night ? 3 : 1);
        WorldServices::makeTimeStopOverlay = [](World&) { return new FakeOverlay(); };
        start();
        world->setTimeStopped(true);
        if (!c.stopped) {
            // Resumes in the same tick as the stop, so no step of the stop has run. That is why
            // the resumed rows expect no colour and no source.
            world->setTimeStopped(false);
        }
        auto* overlay = static_cast<FakeOverlay*>(world->timeStopOverlay());
        const int32_t from = world->m_tick;
        // The tint's step of every tick up to s.
        for (int32_t s = 0; s <= c.s; ++s) {
            // Sets the tick by hand and steps the tint alone, leaving the physics out. Passing
            // through each tick matters: the rows for 30 and 80 also check the look taken on at
            // 25.
            world->m_tick = from + s;
            world->stepTimeStopOverlay();
        }
        SCOPED_TRACE(testing::Message()
                     << (c.night ? "night " : "day ") << (c.stopped ? "stopped" : "resumed") << " s " << c.s);
        // The values are computed in floats, so a small tolerance is allowed.
        EXPECT_NEAR(overlay->alpha, c.alpha, 1e-5f);
        EXPECT_NEAR(overlay->blend, c.blend, 1e-5f);
        EXPECT_EQ(overlay->colourA, c.colourA);
        EXPECT_EQ(overlay->source, c.source);
        // Without a source the time of day's look was never applied, so there is no second colour
        // or destination to check.
        if (c.source != 0) {
            EXPECT_EQ(overlay->colourB, 7);
            EXPECT_EQ(overlay->destination, TimeStopOverlay::kDestinationColor);
        }
        if (!c.stopped && c.s >= 25) {
            EXPECT_EQ(overlay->mode, 2);
            EXPECT_EQ(overlay->colour.b, 255);
        }
    }
}

// The level elements' toner as the tint: its colour layer takes the colours and the blend functions
// that the stop asks for, as the world's display shows them.
TEST_F(TimeStopTest, TheTonerAsTheTintTakesTheColoursAndBlendFunctions) {
    GameDataFolder data;
    // 4 and 7 are the two colours the tint asks for by day. Colour 7 leaves out b, which is read
    // as 0, hence {200, 100, 0} below.
    data.write("tools.xml",
               "<tools><general><toner>"
               "<color id=\"4\" r=\"40\" g=\"50\" b=\"60\"/><color id=\"7\" r=\"200\" g=\"100\"/>"
               "</toner></general></tools>");
    ASSERT_TRUE(data.load());
    WorldServices::makeTimeStopOverlay = &q::Toner::makeTimeStopOverlay;
    start();
    world->setTimeStopped(true);
    auto* tint = dynamic_cast<q::Toner*>(world->timeStopOverlay());
    // The cast gives null if the hook made something other than a toner.
    ASSERT_NE(tint, nullptr);
    engine::LayerColor* layer = tint->colorLayer();
    ASSERT_NE(layer, nullptr);
    // A stop first puts the tint in blend mode 2, so its layer starts with that mode's pair of
    // functions.
    const BlendFunc preset = blendFuncForMode(2);
    EXPECT_EQ(layer->getBlendFunc(), (engine::BlendFunc{preset.source, preset.destination}));

    // 26 ticks take the tint through steps 0 to 25, and the last one applies the day look.
    for (int i = 0; i < 26; ++i) {
        world->tick();
    }
    // The layer is read after a snapshot and then an interpolation at the full step, the way a
    // rendered frame would show it.
    world->snapshotForInterpolation();
    world->interpolateForRender(1.0f, 0.0f);
    EXPECT_EQ(layer->getBlendFunc(), (engine::BlendFunc{TimeStopOverlay::kOneMinusConstantAlpha,
                                                        TimeStopOverlay::kDestinationColor}));
    EXPECT_EQ(layer->getColor(), (engine::Color3B{200, 100, 0})) << "all the way to the second colour";
    // 0.19 * 255 is 48.45 and the cast cuts it to 48; a rounding up would not match.
    EXPECT_EQ(layer->getOpacity(), static_cast<uint8_t>(0.19f * 255.0f));

    world->setTimeStopped(false);
    // Again 26 ticks, so the last step is at 25: the tint is back to white with the functions of
    // mode 2, and its fade out is only beginning.
    for (int i = 0; i < 26; ++i) {
        world->tick();
    }
    world->snapshotForInterpolation();
    world->interpolateForRender(1.0f, 0.0f);
    EXPECT_EQ(layer->getBlendFunc(), (engine::BlendFunc{preset.source, preset.destination}));
    EXPECT_EQ(layer->getColor(), (engine::Color3B{255, 255, 255}));
}

} // namespace
