#include "game/elements/markers/EndPoint.h"
#include "game/objects/components/ObjectComponents.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ContactListener.h"
#include "platform/Clock.h"
#include "services/gamedata/GameDocuments.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The box from (x0, y0) to (x1, y1).
b2AABB simulationTestBox(float x0, float y0, float x1, float y1) {
    b2AABB made;
    made.lowerBound = b2Vec2(x0, y0);
    made.upperBound = b2Vec2(x1, y1);
    return made;
}

// A physics object with a dynamic box body of half size 0.5 m.
class BoxObject : public tools::StandInBody {
public:
    BoxObject() : StandInBody(q::ObjectType::Obstacle, b2_dynamicBody, 0.5f, 0.5f) {}
};

// A clock that jumps forward by a fixed amount every time it is read.
class JumpingClock : public platform::Clock {
public:
    explicit JumpingClock(uint64_t stepNs) : m_step(stepNs) {}
    uint64_t nowNanoseconds() const override { return m_now += m_step; }

private:
    uint64_t m_step;
    mutable uint64_t m_now = 0;
};

class WorldSimulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&stillClock);
        World::resetRunCounters();
        tools::addCheckpoints(*world, {10.0f, 60.0f, 120.0f});
    }

    BoxObject* addBox(float x, float y) {
        auto* box = new BoxObject();
        box->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(box, true, false);
        return box;
    }

    // Camera x after the reset: the start checkpoint's spawn x less 5.5 m.
    static constexpr float camX = 10.0f - 5.5f;

    NullWorldRenderer renderer;
    platform::FakeClock stillClock;
    std::unique_ptr<World> world;
};

TEST_F(WorldSimulationTest, FrameTimeTable) {
    struct Case {
        float dt;
        bool replay;
        float accumulatorBefore;
        int32_t ticks;
    } cases[] = {
        {1.0f, false, 0.0f, 5},         // a long frame is capped at five steps, the rest dropped
        {1.0f, true, 0.0f, 30},         // thirty in the replay
        {0.0f, false, 0.5f / 60.0f, 0}, // nothing to run
        {1.0f / 60.0f, false, 0.0f, 1}, {1.0f / 60.0f, false, 0.5f / 60.0f, 1},
        {2.5f / 60.0f, false, 0.0f, 2},
    };
    for (const Case& c : cases) {
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        world->replay().setPlaying(c.replay);
        world->m_stepAccumulator = c.accumulatorBefore;
        world->update(c.dt);
        EXPECT_EQ(world->m_tick, c.ticks) << "dt " << c.dt << " replay " << c.replay;
        if (c.dt == 1.0f) {
            EXPECT_FLOAT_EQ(world->m_stepAccumulator, 0.0f) << "what is past the cap is dropped";
        }
    }
}

TEST_F(WorldSimulationTest, ZeroFrameTimeStillInterpolatesWithTheRemainingFraction) {
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    world->m_killLineTarget = 6.0f;
    for (int i = 0; i < 40; ++i) {
        world->update(1.0f / 60.0f);
    }
    world->snapshotForInterpolation();
    world->tick(); // the wall moves on, the display stays between the two states
    world->m_stepAccumulator = 0.25f / 60.0f;
    world->update(0.0f);
    const float before = world->m_screenWall->previousPosition().x;
    const float now = world->m_screenWall->position().x;
    ASSERT_GT(now, before);
    EXPECT_NEAR(world->stepFraction(), 0.25f, 1e-4f);
    EXPECT_NEAR(world->m_cameraPointX, (before * 0.75f + now * 0.25f) * 64.0f, 1e-2f);
}

TEST_F(WorldSimulationTest, NoStepsInTheStatesThatHoldThePlay) {
    world->reset(ResetNewAttempt);
    EXPECT_EQ(world->playState().state(), PlayState::Ready);
    for (PlayState state : {PlayState::None, PlayState::Ready, PlayState::SkipOffer, PlayState::RestartFade,
                            PlayState::RoundFade, PlayState::Finished, PlayState::NextLevel,
                            PlayState::StartScreen, PlayState::CheckpointFlight}) {
        world->setState(state);
        world->update(1.0f);
        EXPECT_EQ(world->m_tick, 0) << "state " << static_cast<int32_t>(state);
    }
    world->setState(PlayState::Playing);
    world->playState().assignPaused(true);
    world->update(1.0f);
    EXPECT_EQ(world->m_tick, 0);
    world->playState().assignPaused(false);
    world->playState().setCountdown(1.0f);
    world->update(1.0f);
    EXPECT_EQ(world->m_tick, 0);
}

TEST_F(WorldSimulationTest, SpeedFactorConvergesByEightPercentPerFrameAndSnaps) {
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    world->m_speedFactor = 0.5f;
    float expected = 1.0f;
    int frames = 0;
    while (world->m_timeScale != 0.5f && frames < 200) {
        world->update(0.0f);
        expected += (0.5f - expected) * 0.08f;
        if (std::fabs(0.5f - expected) < 0.001f) {
            expected = 0.5f;
        }
        ASSERT_FLOAT_EQ(world->m_timeScale, expected) << "frame " << frames;
        ++frames;
    }
    EXPECT_EQ(world->m_timeScale, 0.5f);
    EXPECT_GT(frames, 50); // it takes many frames, not one tick's worth
    EXPECT_LT(frames, 100);
}

TEST_F(WorldSimulationTest, ThreeSlowStepsRestartFromTheCheckpoint) {
    world->reset(ResetNewAttempt);
    world->checkpoints().setIndex(1);
    world->reset(ResetRespawn);
    world->setState(PlayState::Playing);
    world->tick();
    world->tick();
    ASSERT_EQ(world->m_tick, 2);
    JumpingClock slow(600u * 1000000u); // every step seems to take 600 ms
    world->setStepClock(&slow);
    world->tick();
    world->tick();
    EXPECT_EQ(World::slowPhysicsSteps(), 2);
    EXPECT_EQ(world->playState().state(), PlayState::Playing) << "two slow steps are not yet a stall";
    world->tick();
    EXPECT_EQ(World::slowPhysicsSteps(), 0);
    EXPECT_EQ(world->playState().state(), PlayState::Ready) << "restarted";
    EXPECT_EQ(world->checkpoints().index(), 1);
    EXPECT_EQ(world->m_checkpointRestarts, 2);
    world->setStepClock(&stillClock);
}

TEST_F(WorldSimulationTest, CheckpointChoiceByFlags) {
    struct Case {
        int32_t before;
        uint32_t flags;
        int32_t after;
    } cases[] = {
        {0, ResetPreviousCheckpoint, 0},
        {1, ResetPreviousCheckpoint, 0},
        {1, ResetSkipCheckpoint, 1}, // never past n - 2
        {0, ResetSkipCheckpoint, 1},
        {0, ResetLastCheckpoint, 1},
        {0, ResetEndCheckpoint, 2},
        {1, ResetNewAttempt, 0},
        {1, ResetNewAttempt | ResetEditorView, 1},
    };
    for (const Case& c : cases) {
        world->checkpoints().setIndex(c.before);
        world->reset(c.flags);
        EXPECT_EQ(world->checkpoints().index(), c.after) << std::hex << c.flags << " from " << c.before;
    }
}

TEST_F(WorldSimulationTest, ActivationWindowReachesJustShortOf31Point5) {
    // Each case alone: an activated object moves the activation frontier to its own x, which
    // would take its neighbours along. Boxes of half size 0.5 with Box2D's skin of 0.01 are
    // indexed with the tree's margin of 0.1: the indexed box starts at x - 0.61.
    for (const auto& [offset, active] : {std::pair{31.4f, true}, std::pair{31.6f, false}}) {
        SetUp();
        BoxObject* box = addBox(camX + offset + 0.61f, 5.0f);
        world->reset(ResetNewAttempt);
        EXPECT_EQ(box->isActive(), active) << offset;
        EXPECT_TRUE(box->frozen()) << "past the run window it does not run yet";
    }
}

TEST_F(WorldSimulationTest, ObjectsLeavingTheKeepSetGoBackToSleep) {
    BoxObject* behind = addBox(camX + 2.0f, 5.0f);
    BoxObject* ahead = addBox(camX + 20.0f, 5.0f);
    world->reset(ResetNewAttempt);
    ASSERT_TRUE(behind->isActive());
    EXPECT_FALSE(behind->frozen()) << "within the run window";
    world->setState(PlayState::Playing);
    // The camera moves on by 12 m: the box behind leaves the keep set (camX - 8.25).
    world->m_screenWall->body()->SetTransform(b2Vec2(camX + 12.0f, 0.0f), 0.0f);
    world->tick();
    EXPECT_FALSE(behind->isActive());
    EXPECT_GE(behind->dormantProxy(), 0);
    EXPECT_TRUE(ahead->isActive());
    EXPECT_EQ(std::count(world->m_activeObstacles.begin(), world->m_activeObstacles.end(), behind), 0);
}

// The window reads the broad phase's leaves in node order: a body whose proxy lies past nodes that
// were freed below it (a temporary body's, made and destroyed in between) is found all the same.
TEST_F(WorldSimulationTest, TheWindowFindsAProxyThatLiesPastFreedNodes) {
    BoxObject* first = addBox(camX + 2.0f, 5.0f);
    BoxObject* later = addBox(camX + 4.0f, 5.0f);
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    ASSERT_TRUE(later->isActive());
    later->body()->SetEnabled(false);
    b2BodyDef def;
    def.position.Set(camX + 6.0f, 5.0f);
    b2Body* temporary = world->m_physicsWorld->CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(0.5f, 0.5f);
    temporary->CreateFixture(&shape, 1.0f);
    later->body()->SetEnabled(true);
    world->m_physicsWorld->DestroyBody(temporary);
    for (int i = 0; i < 2; ++i) {
        world->tick();
        EXPECT_TRUE(first->isActive()) << i;
        EXPECT_TRUE(later->isActive()) << i;
    }
}

// A static box of half size 0.5 m.
class StaticBox : public tools::StandInBody {
public:
    StaticBox() : StandInBody(q::ObjectType::Obstacle, b2_staticBody, 0.5f, 0.5f) {}
};

// A box asked about in one tick is answered "untouched" in the next only when no fixture proxy's
// box touches it: neither one the window read at the tick's start, nor one moved or made later in
// that tick (before the step), which the window could not have seen. The question is asked and
// answered by an element hook, which runs between the window and the step; the answer does not
// outlast the step.
TEST_F(WorldSimulationTest, ABoxIsUntouchedOnlyWhenNoProxyWasOrCameIntoIt) {
    const std::vector<ElementLists::Hooks> installed = ElementLists::installed();
    const auto box = simulationTestBox;
    const b2AABB asked = box(camX + 20.0f, 30.0f, camX + 21.0f, 32.0f);
    auto staticBody = [](World& w, b2Vec2 at) {
        b2BodyDef def;
        def.position = at;
        b2Body* body = w.m_physicsWorld->CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(0.25f, 0.25f);
        body->CreateFixture(&shape, 1.0f);
        return body;
    };
    const b2Vec2 inside(camX + 20.5f, 31.0f);
    const b2Vec2 away(camX + 25.0f, 31.0f);
    struct Case {
        const char* name;
        // Before the first tick, between the two ticks, and in the second tick after the window.
        std::function<void(World&, b2Body*&)> before, between, inTick;
        b2AABB second; // the box the second tick asks about
        bool untouched;
    };
    auto nothing = [](World&, b2Body*&) {};
    const Case cases[] = {
        {"nothing near", [&](World& w, b2Body*& b) { b = staticBody(w, away); }, nothing, nothing, asked,
         true},
        {"a body lies in it", [&](World& w, b2Body*& b) { b = staticBody(w, inside); }, nothing, nothing,
         asked, false},
        {"a body moved into it between the ticks", [&](World& w, b2Body*& b) { b = staticBody(w, away); },
         [&](World&, b2Body*& b) { b->SetTransform(inside, 0.0f); }, nothing, asked, false},
        {"a body moved into it after the window", [&](World& w, b2Body*& b) { b = staticBody(w, away); },
         nothing, [&](World&, b2Body*& b) { b->SetTransform(inside, 0.0f); }, asked, false},
        {"a body made in it after the window", nothing, nothing,
         [&](World& w, b2Body*& b) { b = staticBody(w, inside); }, asked, false},
        {"a body made and gone again after the window", nothing, nothing,
         [&](World& w, b2Body*&) { w.m_physicsWorld->DestroyBody(staticBody(w, inside)); }, asked, true},
        {"another box than the one asked about", nothing, nothing, nothing,
         box(camX + 20.0f, 30.0f, camX + 21.0f, 32.5f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        b2Body* body = nullptr;
        c.before(*world, body);
        int32_t tick = 0;
        int32_t question = -1;
        bool answer = false;
        ElementLists::Hooks hooks;
        hooks.order = 1000;
        hooks.tick = [&](World& w, const KeepSet&, const KeepSet&) {
            ++tick;
            const b2AABB& box = tick == 1 ? asked : c.second;
            if (tick == 2) {
                c.inTick(w, body);
                answer = w.boxUntouched(question, box);
            }
            question = w.askAboutBox(box);
            EXPECT_GE(question, 0);
        };
        ElementLists::install(hooks);
        world->tick();
        const int32_t firstQuestion = question;
        c.between(*world, body);
        world->tick();
        EXPECT_EQ(answer, c.untouched);
        EXPECT_FALSE(world->boxUntouched(firstQuestion, asked)) << "the step ends the answers";
        ElementLists::clear();
        for (const ElementLists::Hooks& h : installed) {
            ElementLists::install(h);
        }
        if (body) {
            world->m_physicsWorld->DestroyBody(body);
        }
    }
}

// Of several boxes asked about in one tick, each is answered by the proxies in it alone: a box many
// proxies touch counts once, and a box only a proxy read after those touches is not left untouched.
TEST_F(WorldSimulationTest, EachOfSeveralBoxesIsAnsweredByTheProxiesInIt) {
    const std::vector<ElementLists::Hooks> installed = ElementLists::installed();
    const auto box = simulationTestBox;
    auto staticBody = [&](b2Vec2 at) {
        b2BodyDef def;
        def.position = at;
        b2Body* body = world->m_physicsWorld->CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(0.1f, 0.1f);
        body->CreateFixture(&shape, 1.0f);
        return body;
    };
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    // Many bodies in the first box, made before the one in the second.
    std::vector<b2Body*> bodies;
    for (int i = 0; i < 6; ++i) {
        bodies.push_back(staticBody(b2Vec2(camX + 10.2f + 0.3f * static_cast<float>(i), 31.0f)));
    }
    bodies.push_back(staticBody(b2Vec2(camX + 15.5f, 31.0f)));
    const struct {
        const char* name;
        b2AABB box;
        bool untouched;
    } asked[] = {
        {"many bodies", box(camX + 10.0f, 30.0f, camX + 12.0f, 32.0f), false},
        {"empty", box(camX + 13.0f, 30.0f, camX + 14.0f, 32.0f), true},
        {"one body", box(camX + 15.0f, 30.0f, camX + 16.0f, 32.0f), false},
        {"empty too", box(camX + 17.0f, 30.0f, camX + 18.0f, 32.0f), true},
    };
    int32_t tick = 0;
    std::vector<int32_t> questions;
    std::vector<bool> answers;
    ElementLists::Hooks hooks;
    hooks.order = 1000;
    hooks.tick = [&](World& w, const KeepSet&, const KeepSet&) {
        ++tick;
        if (tick == 2) {
            for (size_t i = 0; i < questions.size(); ++i) {
                answers.push_back(w.boxUntouched(questions[i], asked[i].box));
            }
        }
        questions.clear();
        for (const auto& a : asked) {
            questions.push_back(w.askAboutBox(a.box));
        }
    };
    ElementLists::install(hooks);
    world->tick();
    world->tick();
    ASSERT_EQ(answers.size(), std::size(asked));
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i], asked[i].untouched) << asked[i].name;
    }
    ElementLists::clear();
    for (const ElementLists::Hooks& h : installed) {
        ElementLists::install(h);
    }
    for (b2Body* body : bodies) {
        world->m_physicsWorld->DestroyBody(body);
    }
}

class TestAvatar : public tools::StandInBody {
public:
    TestAvatar() : StandInBody(q::ObjectType::Avatar, 0.5f) {}
};

// Worlds with avatars and the gameplay settings of a data folder ("killLineVelX" 2.4 m/s and
// "safePosFactor" 0.6 unless a case parses others).
class WorldPlayTest : public WorldSimulationTest {
protected:
    void SetUp() override {
        World::setAvatarMaker([](World&, Player&) { return new TestAvatar(); });
        useSettings(R"(<gameplay><general safePosFactor="0.6" killLineVelX="2.4"/></gameplay>)");
        WorldSimulationTest::SetUp();
    }
    void TearDown() override {
        world.reset();
        World::setAvatarMaker(nullptr);
        gameplayDocument.clear();
        q::ComponentServices::clear();
    }

    // Parses the text as the gameplay settings; an empty text leaves none.
    void useSettings(const std::string& text) {
        gameplayDocument.clear();
        settings = text;
        if (!settings.empty()) {
            gameplayDocument.parse<0>(settings.data());
        }
    }

    q::GameObject* avatar() { return world->m_activePlayers.at(0)->avatars.at(0); }

    std::string settings;
};

TEST_F(WorldPlayTest, TheResetTakesTheKillLineAndTheSafePositionFromTheGameplaySettings) {
    struct Case {
        const char* text;
        float safePosFactor, killLineTarget;
    } cases[] = {
        {R"(<gameplay><general safePosFactor="0.6" killLineVelX="2.4"/></gameplay>)", 0.6f, 2.4f},
        {R"(<gameplay><general safePosFactor="0.8" killLineVelX="-1"/></gameplay>)", 0.8f, -1.0f},
        // Absent settings: the camera does not move by itself and the safe position is 15 m ahead.
        {"", 1.0f, 0.0f},
        {R"(<gameplay><general/></gameplay>)", 1.0f, 0.0f},
        // Values that are not numbers would reach the camera's body: they count as absent.
        {R"(<gameplay><general safePosFactor="nan" killLineVelX="inf"/></gameplay>)", 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        useSettings(c.text);
        world->m_killLineTarget = 9.0f;
        world->m_safePosFactor = 9.0f;
        world->reset(ResetNewAttempt);
        EXPECT_EQ(world->m_safePosFactor, c.safePosFactor) << c.text;
        EXPECT_EQ(world->m_killLineTarget, c.killLineTarget) << c.text;
    }
}

TEST_F(WorldPlayTest, TheCameraRunsAtTheKillLineAndActivatesWhatLiesAhead) {
    StaticBox* ahead = new StaticBox();
    ahead->setPlacementAll(q::Position{camX + 60.0f, 5.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world->addObject(ahead, true, false);
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    ASSERT_FALSE(ahead->isActive());
    // The avatar stays put, behind the safe position: only the kill line moves the camera.
    b2Body* body = avatar()->body();
    for (int i = 0; i < 900; ++i) {
        body->SetTransform(b2Vec2(camX, 5.0f), 0.0f);
        body->SetLinearVelocity(b2Vec2_zero);
        world->update(1.0f / 60.0f);
    }
    ASSERT_EQ(world->m_tick, 900);
    EXPECT_NEAR(world->m_killLineSpeed, 2.4f, 0.1f);
    EXPECT_EQ(world->m_leadSpeed, 0.0f);
    // Fifteen seconds at up to 2.4 m/s, the first ones slower while the kill line eases in.
    const float travelled = world->m_screenWall->position().x - camX;
    EXPECT_GT(travelled, 25.0f);
    EXPECT_LT(travelled, 36.0f);
    EXPECT_TRUE(ahead->isActive()) << "the activation window reached the box";
}

TEST_F(WorldPlayTest, LeadSpeedTable) {
    // One tick with the avatar at the safe position + ahead and moving at speed. The kill line
    // keeps its speed on the first tick after a reset, so the lead's target is
    // (ahead / 2)^2 * killLine + (speed - lead - killLine) * ahead / room when the avatar outruns
    // the camera, with room = 12 - 15 * safePosFactor; the lead speed takes 5 % of the way to a
    // higher target and 20 % to a lower one.
    struct Case {
        const char* name;
        float safePosFactor, ahead, speed, killLine, leadBefore;
        float expected;
    } cases[] = {
        {"outruns the camera", 0.6f, 2.0f, 5.0f, 2.4f, 0.0f,
         0.05f * (1.0f * 2.4f + (5.0f - 2.4f) * 2.0f / 3.0f)},
        {"slower than the camera", 0.6f, 2.0f, 1.0f, 2.4f, 0.0f, 0.05f * 2.4f},
        {"behind the safe position", 0.6f, -3.0f, 9.0f, 2.4f, 0.0f, 0.0f},
        {"the target falls", 0.6f, 0.0f, 0.0f, 2.4f, 3.0f, 3.0f - 0.2f * 3.0f},
        {"lead counts against the pull", 0.6f, 2.0f, 5.0f, 2.4f, 1.0f,
         1.0f + 0.05f * (2.4f + (5.0f - 1.0f - 2.4f) * 2.0f / 3.0f - 1.0f)},
        // The safe position 12 m ahead of the camera leaves no room to divide by: no pull.
        {"no room", 0.8f, 2.0f, 5.0f, 2.4f, 0.0f, 0.05f * 2.4f},
        {"safe position past the room", 1.0f, 2.0f, 5.0f, 2.4f, 0.0f, 0.05f * 2.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        world->m_safePosFactor = c.safePosFactor;
        world->m_killLineSpeed = c.killLine;
        world->m_killLineTarget = c.killLine;
        world->m_leadSpeed = c.leadBefore;
        const float safeX = camX + 15.0f * c.safePosFactor;
        b2Body* body = avatar()->body();
        body->SetTransform(b2Vec2(safeX + c.ahead, 5.0f), 0.0f);
        body->SetLinearVelocity(b2Vec2(c.speed, 0.0f));
        world->tick();
        EXPECT_NEAR(world->m_leadSpeed, c.expected, 1e-5f);
        EXPECT_TRUE(std::isfinite(world->m_screenWall->position().x));
    }
}

TEST_F(WorldPlayTest, EveryBodyHasATagOfItsOwn) {
    addBox(camX + 3.0f, 5.0f);
    addBox(camX + 6.0f, 5.0f);
    world->setupPlayersInOrder(2);
    for (uint32_t flags : {uint32_t{ResetNewAttempt}, uint32_t{ResetRespawn}}) {
        world->reset(flags);
        std::set<int32_t> tags;
        int32_t bodies = 0;
        for (b2Body* body = world->m_physicsWorld->GetBodyList(); body; body = body->GetNext()) {
            const q::GameObject* object = q::objectOfBody(body);
            ASSERT_NE(object, nullptr);
            tags.insert(object->tag(body));
            ++bodies;
        }
        EXPECT_EQ(bodies, 5) << "the wall, two avatars and two boxes";
        EXPECT_EQ(static_cast<int32_t>(tags.size()), bodies) << "flags " << flags;
        EXPECT_EQ(world->m_bodyCounter, bodies);
    }
}

TEST_F(WorldPlayTest, SettleStepTable) {
    // A level whose auto-start setting is on settles for a step and starts playing at once, unless
    // play resumes at a checkpoint, the editor shows it, or the level, its pack or its mode wants
    // the countdown.
    struct Case {
        const char* name;
        bool autoStart, startFlag;
        uint32_t flags;
        int32_t checkpoint, mode, level, pack;
        bool testPlay, editor;
        PlayState state;
        // A multiplayer start waits for the start screen's countdown.
        float countdown;
    } cases[] = {
        {"story level", true, false, ResetNewAttempt, 0, 0, 40, 1, false, false, PlayState::Playing, 0.0f},
        {"no auto-start", false, false, ResetNewAttempt, 0, 0, 40, 1, false, false, PlayState::Ready, 0.0f},
        {"started, no auto-start", false, true, ResetNewAttempt, 0, 0, 40, 1, false, false, PlayState::Ready,
         0.0f},
        {"co-op", true, false, ResetNewAttempt, 0, 2, 40, 1, false, false, PlayState::Playing, 0.0f},
        {"multiplayer", true, false, ResetNewAttempt, 0, 1, 40, 1, false, false, PlayState::Ready, 4.0f},
        {"level 1740", true, false, ResetNewAttempt, 0, 0, 1740, 1, false, false, PlayState::Ready, 0.0f},
        {"level 1756", true, false, ResetNewAttempt, 0, 0, 1756, 1, false, false, PlayState::Ready, 0.0f},
        {"pack 4", true, false, ResetNewAttempt, 0, 0, 40, 4, false, false, PlayState::Ready, 0.0f},
        {"resumes at a checkpoint", true, false, ResetRespawn, 1, 0, 40, 1, false, false, PlayState::Ready,
         0.0f},
        {"editor view", true, false, ResetEditorView | ResetNewAttempt, 0, 0, 40, 1, false, true,
         PlayState::Ready, 0.0f},
        {"test play", true, false, ResetEditorTestPlay | ResetEditorView | ResetNewAttempt, 0, 0, 40, 1, true,
         true, PlayState::Ready, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&stillClock);
        tools::addCheckpoints(*world, {10.0f, 60.0f, 120.0f});
        LevelInfo& info = *world->levelInfo();
        info.setSettingsFlag(c.autoStart);
        info.setStartFlag(c.startFlag);
        info.setMode(gameModeFrom(c.mode));
        info.setPackId(c.pack);
        world->setEditorTestPlay(c.testPlay);
        world->m_editor = c.editor;
        world->m_level->levelNumber = c.level;
        world->checkpoints().setIndex(c.checkpoint);
        world->reset(c.flags);
        EXPECT_EQ(world->playState().state(), c.state);
        EXPECT_EQ(world->playState().countdown(), c.countdown);
    }
}

TEST_F(WorldPlayTest, AReplayOfAnAutoStartLevelWaitsPaused) {
    world->levelInfo()->setSettingsFlag(true);
    world->reset(ResetNewAttempt);
    ASSERT_EQ(world->playState().state(), PlayState::Playing);
    world->update(1.0f / 60.0f);
    world->reset(ResetReplay);
    EXPECT_EQ(world->playState().state(), PlayState::Playing);
    EXPECT_TRUE(world->replay().playing());
    EXPECT_TRUE(world->playState().paused());
}

TEST_F(WorldPlayTest, TheCameraPastTheRightBorderEndsTheLevel) {
    struct Case {
        PlayState state;
        bool editor, multiplayer;
        PlayState after;
    } cases[] = {
        {PlayState::Playing, false, false, PlayState::Finished},
        {PlayState::Dying, false, false, PlayState::Finished},
        {PlayState::Done, false, false, PlayState::Finished},
        // A multiplayer round ends by its players; the editor holds the camera at the border.
        {PlayState::Playing, false, true, PlayState::Playing},
        {PlayState::Playing, true, false, PlayState::Playing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "state " << static_cast<int32_t>(c.state) << " editor " << c.editor);
        SetUp();
        auto* border = new q::LevelBorderMarker(World::instance());
        border->setPlacementAll(q::Position{40.0f, 5.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(border, true, false);
        world->checkpoints().setBorderRight(border);
        world->levelInfo()->setMode(gameModeFrom(c.multiplayer ? 1 : 0));
        world->m_editor = c.editor;
        world->reset(ResetNewAttempt);
        world->setState(c.state);
        b2Body* wall = world->m_screenWall->body();
        wall->SetTransform(b2Vec2(40.5f, 0.0f), 0.0f);
        world->tick();
        EXPECT_EQ(world->playState().state(), c.state) << "not yet past the border + 1 m";
        wall->SetTransform(b2Vec2(41.5f, 0.0f), 0.0f);
        wall->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
        world->tick();
        EXPECT_EQ(world->playState().state(), c.after);
        if (c.editor) {
            EXPECT_NEAR(world->m_screenWall->position().x, 41.0f, 0.01f) << "held, then driven one step";
        }
    }
}

// The components reach the world they are given, even while another world is current (a scratch
// world the editor reads a level into); without a world the clock stands and the camera is far left.
TEST_F(WorldPlayTest, TheObstaclesComponentsReachTheWorld) {
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    for (int i = 0; i < 30; ++i) {
        world->tick();
    }
    ASSERT_TRUE(q::ComponentServices::tick && q::ComponentServices::screenWallX &&
                q::ComponentServices::addShake);
    World scratch(nullptr, &renderer, new LevelInfo());
    EXPECT_EQ(q::ComponentServices::tick(world.get()), 30);
    EXPECT_EQ(q::ComponentServices::screenWallX(world.get()), world->m_screenWall->position().x);
    world->m_shake = 0.0f;
    q::ComponentServices::addShake(world.get(), 2.0f);
    EXPECT_EQ(std::fabs(world->m_shake), 2.0f);
    EXPECT_EQ(q::ComponentServices::tick(nullptr), 0);
    EXPECT_EQ(q::ComponentServices::screenWallX(nullptr), -FLT_MAX);
    q::ComponentServices::addShake(nullptr, 2.0f);
}

// Records what each object is told, in order; its type can be set.
class ContactProbe : public BoxObject {
public:
    int32_t typeId() const override { return type; }
    void handleContact(q::GameObject* other, void* record) override {
        auto* r = static_cast<ContactRecord*>(record);
        calls.push_back({other, r->points.size(), r->totalImpulsePerSecond(), r->fixturesA.size()});
    }
    struct Call {
        q::GameObject* other;
        size_t samples;
        float total;
        size_t fixturesA;
    };
    std::vector<Call> calls;
    int32_t type = q::ObjectType::Obstacle;
};

class ContactListenerTest : public ::testing::Test {
protected:
    ContactListenerTest() : physics(b2Vec2(0.0f, 0.0f)), listener(nullptr) {
        physics.SetContactListener(&listener);
    }

    b2Body* body(q::GameObject* object, float x, int fixtures = 1) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = b2Vec2(x, 0.0f);
        def.userData.pointer = reinterpret_cast<uintptr_t>(object);
        b2Body* b = physics.CreateBody(&def);
        for (int i = 0; i < fixtures; ++i) {
            b2PolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f, b2Vec2(0.0f, 0.1f * static_cast<float>(i)), 0.0f);
            b->CreateFixture(&shape, 1.0f);
        }
        if (object) {
            object->setTag(b, tagCounter++);
        }
        return b;
    }

    b2World physics;
    ContactListener listener;
    int32_t tagCounter = 0;
};

TEST_F(ContactListenerTest, OnePairPerStepReachesBothObjectsAfterTheStep) {
    ContactProbe a;
    ContactProbe b;
    a.type = q::ObjectType::Avatar;
    b2Body* bodyA = body(&a, 0.0f, 2);
    body(&b, 0.9f);
    bodyA->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    physics.Step(1.0f / 60.0f, 8, 1);
    ASSERT_EQ(listener.records().size(), 1u) << "two fixtures against one body make one record";
    EXPECT_TRUE(a.calls.empty()) << "nothing is told during the step";
    const ContactRecord* record = listener.records().front();
    EXPECT_EQ(record->fixturesA.size() + record->fixturesB.size(), 3u);
    EXPECT_GT(record->deepestPenetration, 0.0f);
    listener.dispatch();
    ASSERT_EQ(a.calls.size(), 1u);
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(a.calls[0].other, &b);
    EXPECT_EQ(b.calls[0].other, &a);
    EXPECT_TRUE(listener.records().empty());
}

TEST_F(ContactListenerTest, SamplesAndImpulsesPerSecond) {
    ContactProbe a;
    ContactProbe b;
    b2Body* bodyA = body(&a, 0.0f);
    body(&b, 5.0f);
    // Fake reports through the recording entry on a real contact.
    bodyA->SetTransform(b2Vec2(4.2f, 0.0f), 0.0f);
    physics.Step(1.0f / 60.0f, 8, 1);
    listener.dispatch();
    b2Contact* contact = physics.GetContactList();
    ASSERT_NE(contact, nullptr);
    const int32 points = contact->GetManifold()->pointCount;
    ASSERT_EQ(points, 2);
    struct Case {
        float first;
        float second;
        size_t samples;
    } cases[] = {
        {0.005f, 0.02f, 1}, // the second point counts on a two-point manifold
        {0.005f, 0.005f, 0},
        {0.03f, 0.0f, 1},
    };
    // Each case is a step of its own: what an earlier step worked out and kept of its record and
    // samples (whose room the next step takes again) counts for nothing.
    for (const Case& c : cases) {
        b2ContactImpulse impulse{};
        impulse.count = 2;
        impulse.normalImpulses[0] = c.first;
        impulse.normalImpulses[1] = c.second;
        listener.recordContact(contact, nullptr); // begin only: no sample
        listener.recordContact(contact, &impulse);
        listener.recordContact(contact, &impulse);
        ASSERT_EQ(listener.records().size(), 1u);
        auto* record = const_cast<ContactRecord*>(listener.records().front());
        EXPECT_EQ(record->points.size(), 2 * c.samples);
        const float total = c.samples ? 2.0f * (c.first + c.second) / (1.0f / 60.0f) : 0.0f;
        EXPECT_NEAR(record->totalImpulsePerSecond(), total, 1e-3f);
        const float peak = c.samples ? std::max(c.first, c.second) / (1.0f / 60.0f) : 0.0f;
        EXPECT_NEAR(record->peakImpulsePerSecond(), peak, 1e-3f);
        for (ContactPoint* point : record->points) {
            EXPECT_NEAR(point->peakImpulsePerSecond(), peak, 1e-3f);
        }
        listener.dispatch();
    }
}

// Only the avatar reads a pair's depth: a pair with an avatar on either side keeps it over every
// report, with a sample or without; the other pairs leave it at 0.
TEST_F(ContactListenerTest, APairWithAnAvatarKeepsItsDepthOverEveryReport) {
    ContactProbe a;
    ContactProbe b;
    body(&a, 0.0f);
    body(&b, 0.8f);
    physics.Step(1.0f / 60.0f, 8, 1);
    listener.dispatch();
    b2Contact* contact = physics.GetContactList();
    ASSERT_NE(contact, nullptr);
    ASSERT_GT(contact->GetManifold()->pointCount, 0);
    const float depth = contactPenetration(contact);
    ASSERT_GT(depth, 0.0f);
    auto* first = static_cast<ContactProbe*>(q::objectOfBody(contact->GetFixtureA()->GetBody()));
    auto* second = static_cast<ContactProbe*>(q::objectOfBody(contact->GetFixtureB()->GetBody()));
    const struct {
        int32_t first;
        int32_t second;
        float depth;
    } cases[] = {
        {q::ObjectType::Avatar, q::ObjectType::Obstacle, depth},
        {q::ObjectType::Obstacle, q::ObjectType::Avatar, depth},
        {q::ObjectType::Obstacle, q::ObjectType::Obstacle, 0.0f},
    };
    for (const auto& c : cases) {
        first->type = c.first;
        second->type = c.second;
        listener.recordContact(contact, nullptr); // a begin report: no sample
        const std::vector<const ContactRecord*> records = listener.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(records.front()->points.empty());
        EXPECT_EQ(records.front()->deepestPenetration, c.depth) << c.first << " against " << c.second;
        listener.dispatch();
    }
}

// Reports of two pairs come interleaved (and more arrive after the lists were read once): each
// record lists only its own samples and fixtures, in the order they arrived.
TEST_F(ContactListenerTest, InterleavedReportsKeepEachPairsSamplesAndFixturesInArrivalOrder) {
    ContactProbe a;
    ContactProbe b;
    ContactProbe c;
    ContactProbe d;
    b2Body* bodyA = body(&a, 0.0f, 2);
    b2Body* bodyB = body(&b, 0.9f);
    b2Body* bodyC = body(&c, 10.0f);
    body(&d, 10.9f);
    physics.Step(1.0f / 60.0f, 8, 1);
    listener.dispatch();
    std::vector<b2Contact*> ab;
    std::vector<b2Contact*> cd;
    for (b2Contact* contact = physics.GetContactList(); contact; contact = contact->GetNext()) {
        const b2Body* first = contact->GetFixtureA()->GetBody();
        (first == bodyA || first == bodyB ? ab : cd).push_back(contact);
    }
    ASSERT_EQ(ab.size(), 2u) << "each of a's fixtures touches b";
    ASSERT_EQ(cd.size(), 1u);
    for (b2Contact* contact : {ab[0], ab[1], cd[0]}) {
        ASSERT_GT(contact->GetManifold()->pointCount, 0);
    }
    auto report = [&](b2Contact* contact, float impulse) {
        b2ContactImpulse sample{};
        sample.count = 1;
        sample.normalImpulses[0] = impulse;
        listener.recordContact(contact, &sample);
    };
    auto recordOf = [&](const b2Body* of) -> const ContactRecord* {
        for (const ContactRecord* record : listener.records()) {
            if (record->bodyA == of || record->bodyB == of) {
                return record;
            }
        }
        return nullptr;
    };
    auto samplesOf = [&](const b2Body* of) {
        std::vector<float> impulses;
        if (const ContactRecord* record = recordOf(of)) {
            for (const ContactPoint* point : record->points) {
                impulses.push_back(point->normalImpulses[0]);
            }
        }
        return impulses;
    };
    auto fixtureOfA = [&](b2Contact* contact) {
        return contact->GetFixtureA()->GetBody() == bodyA ? contact->GetFixtureA() : contact->GetFixtureB();
    };

    // Two steps of the same reports: the second takes the room of the first one's records, samples
    // and fixtures again.
    for (int step = 0; step < 2; ++step) {
        const struct {
            b2Contact* contact;
            float impulse;
        } reports[] = {{ab[0], 1.0f}, {cd[0], 2.0f}, {ab[1], 3.0f}, {cd[0], 4.0f}, {ab[0], 5.0f}};
        for (size_t i = 0; i < 3; ++i) {
            report(reports[i].contact, reports[i].impulse);
        }
        EXPECT_EQ(listener.records().size(), 2u);
        EXPECT_EQ(samplesOf(bodyA), (std::vector<float>{1.0f, 3.0f}));
        EXPECT_EQ(samplesOf(bodyC), (std::vector<float>{2.0f}));
        for (size_t i = 3; i < 5; ++i) {
            report(reports[i].contact, reports[i].impulse);
        }
        EXPECT_EQ(samplesOf(bodyA), (std::vector<float>{1.0f, 3.0f, 5.0f}));
        EXPECT_EQ(samplesOf(bodyC), (std::vector<float>{2.0f, 4.0f}));

        const ContactRecord* pair = recordOf(bodyA);
        ASSERT_NE(pair, nullptr);
        const std::span<b2Fixture* const> ofA = pair->bodyA == bodyA ? pair->fixturesA : pair->fixturesB;
        const std::span<b2Fixture* const> ofB = pair->bodyA == bodyA ? pair->fixturesB : pair->fixturesA;
        EXPECT_EQ(std::vector<b2Fixture*>(ofA.begin(), ofA.end()),
                  (std::vector<b2Fixture*>{fixtureOfA(ab[0]), fixtureOfA(ab[1])}));
        EXPECT_EQ(ofB.size(), 1u) << "b's one fixture, once";
        const ContactRecord* other = recordOf(bodyC);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->fixturesA.size() + other->fixturesB.size(), 2u);
        listener.dispatch();
        EXPECT_TRUE(listener.records().empty());
    }
}

// One object touching many: each pair keeps one record for all its reports of a step, and the
// next step starts every pair afresh (more pairs than the listener had room for, so that its
// lookup grows while the step records).
TEST_F(ContactListenerTest, ManyPairsOfOneObjectEachKeepOneRecordPerStep) {
    ContactProbe hub;
    b2BodyDef def;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&hub);
    b2Body* ground = physics.CreateBody(&def);
    b2PolygonShape floor;
    floor.SetAsBox(100.0f, 0.5f);
    ground->CreateFixture(&floor, 0.0f);
    hub.setTag(ground, tagCounter++);
    constexpr size_t kBoxes = 80;
    std::vector<std::unique_ptr<ContactProbe>> boxes;
    for (size_t i = 0; i < kBoxes; ++i) {
        boxes.push_back(std::make_unique<ContactProbe>());
        b2Body* box = body(boxes.back().get(), -90.0f + 2.0f * static_cast<float>(i));
        box->SetTransform(b2Vec2(box->GetPosition().x, 0.9f), 0.0f);
    }
    physics.Step(1.0f / 60.0f, 8, 1);
    listener.dispatch();
    hub.calls.clear();
    std::vector<b2Contact*> contacts;
    for (b2Contact* contact = physics.GetContactList(); contact; contact = contact->GetNext()) {
        if (contact->IsTouching()) {
            contacts.push_back(contact);
        }
    }
    ASSERT_EQ(contacts.size(), kBoxes);
    // A listener of its own, fresh: the step above made the fixture's one large enough.
    ContactListener fresh(nullptr);
    b2ContactImpulse impulse{};
    impulse.count = 1;
    impulse.normalImpulses[0] = 1.0f;
    for (size_t reports : {2u, 1u}) {
        for (size_t i = 0; i < reports; ++i) {
            for (b2Contact* contact : contacts) {
                fresh.recordContact(contact, &impulse);
            }
        }
        const std::vector<const ContactRecord*> records = fresh.records();
        ASSERT_EQ(records.size(), kBoxes) << reports << " reports a pair";
        std::set<const b2Body*> others;
        for (const ContactRecord* record : records) {
            EXPECT_EQ(record->points.size(), reports);
            others.insert(record->bodyA == ground ? record->bodyB : record->bodyA);
        }
        EXPECT_EQ(others.size(), kBoxes) << "every box has its own record";
        fresh.dispatch();
    }
    EXPECT_EQ(hub.calls.size(), 2 * kBoxes) << "told once a pair a step";
}

TEST_F(ContactListenerTest, BodyWithoutObjectIsSkipped) {
    ContactProbe a;
    body(&a, 0.0f);
    b2Body* temporary = body(nullptr, 0.5f);
    physics.Step(1.0f / 60.0f, 8, 1);
    EXPECT_TRUE(listener.records().empty());
    listener.dispatch();
    EXPECT_TRUE(a.calls.empty());
    physics.DestroyBody(temporary); // end-contact with a missing object
}

} // namespace
