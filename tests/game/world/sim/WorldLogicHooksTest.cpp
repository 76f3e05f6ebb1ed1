/*
 * Checks what the world's reset, interpolation and time stop do to logic triggers, using a trigger
 * that records the calls it receives. The fixture registers the logic library, builds a world with
 * three checkpoints, and the tests add their triggers to it. A trigger that needs a body is added
 * first, then gets the body, and is activated in the network before the snapshot and the
 * interpolation are run. Hooks, pause flag and object pool are shared by the whole process, so the
 * fixture clears them when it ends.
 */
#include "engine/core/base/PoolManager.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "platform/Clock.h"
#include "services/gamedata/GameData.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using q::SignalSystem::Trigger;

// A trigger of a given kind that counts its updates and notes the fractions its display is placed
// by; with a body (a dynamic ball of radius 0.5 m) when asked.
class TestTrigger : public Trigger {
public:
    TestTrigger(int32_t kind, bool withBody, bool recordPlacing)
        : Trigger(kind), m_withBody(withBody), m_recordPlacing(recordPlacing) {
        // The flag is set at construction, so the object is already marked dynamic when the world
        // takes it in.
        if (withBody) {
            setFlags(flags() | q::ObjectFlag::Dynamic);
        }
    }
    void createBody(const q::Position& p, float angle) override {
        if (!m_withBody) {
            Trigger::createBody(p, angle);
            return;
        }
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = b2Vec2(p.x, p.y);
        // The cast to GameObject comes before the conversion to an integer because the number must
        // turn back into the same pointer type; with several base classes the address of a
        // TestTrigger and of its GameObject part may differ.
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<q::GameObject*>(this));
        m_body = q::ObjectHost::current()->physicsWorld()->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        m_body->CreateFixture(&circle, 1.0f);
    }
    // The base update is not called, so counting is all that a pass does here.
    void update() override { ++updates; }
    // A recording trigger swallows the call and leaves its display where it was; the others pass
    // it on, so that the real placement can be checked.
    void interpolateDisplay(float fraction) override {
        if (m_recordPlacing) {
            fractions.push_back(fraction);
        } else {
            Trigger::interpolateDisplay(fraction);
        }
    }
    int32_t updates = 0;
    std::vector<float> fractions;

private:
    bool m_withBody;
    bool m_recordPlacing;
};

struct WorldLogicHooksTest : ::testing::Test {
    WorldLogicHooksTest() {
        // The hooks are static and would carry over from an earlier test, so they are cleared
        // before the world is built and again after it is gone.
        WorldServices::clear();
        q::SignalSystem::registerLogicLibrary();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&clock);
        tools::addCheckpoints(*world, {10.0f, 60.0f, 120.0f});
    }
    ~WorldLogicHooksTest() override {
        world.reset();
        WorldServices::clear();
        GameData::instance()->timeScapePaused = false;
        engine::PoolManager::purge();
    }
    q::SignalSystem::SignalNetwork& network() {
        // The cast is unchecked: it relies on m_logic being a SignalNetwork, for which the
        // constructor registers the logic library before it creates the world.
        return static_cast<q::SignalSystem::SignalNetwork&>(*world->m_logic);
    }
    template <typename T> T* add(T* object, float x) {
        // The placement is set before the object is added, so the world never holds it at a
        // default position.
        object->setPlacementAll(q::Position{x, 3.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, false);
        return object;
    }

    NullWorldRenderer renderer;
    platform::FakeClock clock;
    std::unique_ptr<World> world;
};

// The pass is expected when the level starts by itself at checkpoint index 0, and the editor's
// view suppresses it unless test play is asked for as well. Resuming at index 1 gives no update
// even though the level starts at once.
TEST_F(WorldLogicHooksTest, AResetThatSettlesRunsOneUpdatePassOfTheLogic) {
    struct Case {
        const char* name;
        bool autoStart;
        uint32_t flags;
        int32_t checkpointIndex;
        int32_t updates;
    } cases[] = {
        {"a level that starts at once", true, ResetNewAttempt, 0, 1},
        {"a level that waits for the player", false, ResetNewAttempt, 0, 0},
        {"resuming at a later checkpoint", true, ResetRespawn, 1, 0},
        {"the editor's view", true, ResetNewAttempt | ResetEditorView, 0, 0},
        {"the editor's test play", true, ResetNewAttempt | ResetEditorView | ResetEditorTestPlay, 0, 1},
    };
    for (const Case& c : cases) {
        auto* trigger = add(new TestTrigger(3, false, false), 12.0f);
        trigger->alwaysActive = true;
        world->levelInfo()->setSettingsFlag(c.autoStart);
        world->checkpoints().setIndex(c.checkpointIndex);
        world->reset(c.flags);
        EXPECT_EQ(trigger->updates, c.updates) << c.name;
        // Each case gets a new trigger and removes it again, so no count carries over to the next
        // reset.
        world->removeObject(trigger, true);
    }
}

// Follows one frame's interpolation from snapshot to display. The area trigger uses the real
// placement, while the button and interval triggers only note whether they were asked and with
// what fraction.
TEST_F(WorldLogicHooksTest, AreaAndButtonTriggersKeepAndInterpolateTheirPlacement) {
    world->reset(ResetNewAttempt);
    auto* area = add(new TestTrigger(0, true, false), 12.0f);
    auto* button = add(new TestTrigger(1, true, true), 13.0f);
    auto* interval = add(new TestTrigger(3, true, true), 14.0f);
    for (Trigger* trigger :
         {static_cast<Trigger*>(area), static_cast<Trigger*>(button), static_cast<Trigger*>(interval)}) {
        trigger->createBody(trigger->placementPosition(), 0.0f);
        network().activate(trigger);
    }
    engine::Sprite* sprite = engine::Sprite::create();
    ASSERT_NE(sprite, nullptr);
    area->setSprite(sprite);
    // Each body one metre on from its placement (where the previous transform still stands).
    for (Trigger* trigger :
         {static_cast<Trigger*>(area), static_cast<Trigger*>(button), static_cast<Trigger*>(interval)}) {
        trigger->body()->SetTransform(b2Vec2(trigger->placementPosition().x + 1.0f, 3.0f), 0.0f);
    }
    // The snapshot copies the body's position into the previous one: the area goes from 12 to 13
    // and the button from 13 to 14. The interval trigger's body is at 15, yet its previous
    // position stays at 14.
    world->snapshotForInterpolation();
    EXPECT_FLOAT_EQ(area->previousPosition().x, 13.0f);
    EXPECT_FLOAT_EQ(button->previousPosition().x, 14.0f);
    EXPECT_FLOAT_EQ(interval->previousPosition().x, 14.0f) << "only kinds 0 and 1 keep it";
    // From 13 to 17 at a fraction of 0.25 gives 13 + 0.25 * 4 = 14. The angle goes from 0 to 0.4,
    // so 0.1 radians, which the sprite shows in degrees with the sign turned.
    area->body()->SetTransform(b2Vec2(17.0f, 3.0f), 0.4f);
    world->interpolateForRender(0.25f, 0.75f);
    EXPECT_FLOAT_EQ(area->displayPosition().x, 14.0f);
    EXPECT_NEAR(sprite->getRotation(), -0.1f * q::radiansToDegrees, 1e-3f);
    EXPECT_EQ(button->fractions, std::vector<float>{0.25f});
    EXPECT_TRUE(interval->fractions.empty());
}

// The triggers have bodies but are not activated in the network; the time stop has to reach the
// other trigger without that. A frozen object is listed and its body turned static, while the
// button stays off the list and dynamic.
TEST_F(WorldLogicHooksTest, ButtonTriggersRunOnWhileTimeStandsStill) {
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    auto* button = add(new TestTrigger(1, true, false), 12.0f);
    auto* other = add(new TestTrigger(0, true, false), 13.0f);
    for (Trigger* trigger : {static_cast<Trigger*>(button), static_cast<Trigger*>(other)}) {
        trigger->createBody(trigger->placementPosition(), 0.0f);
    }
    world->setTimeStopped(true);
    const ObjectList& frozen = world->timeStoppedObjects();
    EXPECT_EQ(std::count(frozen.begin(), frozen.end(), button), 0);
    EXPECT_EQ(button->body()->GetType(), b2_dynamicBody);
    EXPECT_EQ(std::count(frozen.begin(), frozen.end(), other), 1);
    EXPECT_EQ(other->body()->GetType(), b2_staticBody);
    world->setTimeStopped(false);
}

} // namespace
