/*
 * Drives triggers and events by hand and compares what reached the recorders and counting events
 * wired to their outputs. Interval and input triggers are updated directly against a clock the
 * test sets; hit triggers get contacts either straight from the network or through a Box2D step
 * and the contact listener. The later tests run the network's own step, to pin down what is
 * updated while time is stopped and which objects stay active. Tests that install a static hook on
 * a trigger class clear it again, because it would outlast the fixture.
 */
#include "LogicTestSupport.h"

#include "game/world/physics/ContactListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace logictest;

namespace {

// The two references point into setup, which therefore has to stay declared first: members are
// initialised in the order of declaration.
struct TriggerTest : ::testing::Test {
    LogicWorld setup;
    World& world = *setup.world;
    SignalNetwork& network = setup.network();

    // Runs the trigger's update on ticks 0 to last of the signal clock.
    void runTicks(Trigger& trigger, int32_t first, int32_t last) {
        // The signal clock is the world tick less the stopped ticks, so the stopped ticks are
        // added back here. With 5 stopped ticks, t = 10 sets the world tick to 15. Both ends are
        // included: 0 to 200 makes 201 updates.
        for (int32_t t = first; t <= last; ++t) {
            world.m_tick = t + world.m_stoppedTicks;
            trigger.update();
        }
    }
};

// The expected ticks follow from interval and delay within ticks 0 to 200. A delay of 25 with an
// interval of 60 gives 25, 85 and 145; the next, 205, falls just outside. The last row shows that
// the limit takes effect after a firing, so a maximum of 0 still lets one through before the
// trigger is disabled.
TEST_F(TriggerTest, IntervalFiringTable) {
    struct Case {
        const char* name;
        int32_t interval, delay;
        bool limit;
        int32_t maxCount;
        std::vector<int32_t> fired;
        bool enabledAfter;
    } cases[] = {
        {"every 60 from the reset tick", 60, 0, false, 0, {0, 60, 120, 180}, true},
        {"an initial delay", 60, 25, false, 0, {25, 85, 145}, true},
        {"three firings, then disabled", 60, 0, true, 3, {0, 60, 120}, false},
        {"maxCount 0 fires once and disables", 60, 0, true, 0, {0}, false},
    };
    for (const Case& c : cases) {
        auto* trigger = setup.add(new TriggerInterval());
        auto* recorder = setup.add(new TickRecorder(world));
        trigger->connect(0, recorder);
        trigger->interval = c.interval;
        trigger->initialDelay = c.delay;
        trigger->limitFiring = c.limit;
        trigger->maxCount = c.maxCount;
        trigger->start();
        // The previous row left the clock at tick 200. It has to go back before the reset, because
        // the firing schedule counts from the tick of the reset.
        world.m_tick = 0;
        trigger->resetAtRestart(false);
        runTicks(*trigger, 0, 200);
        EXPECT_EQ(recorder->ticks, c.fired) << c.name;
        EXPECT_EQ(trigger->enabled, c.enabledAfter) << c.name;
    }
}

// Both rounds have fired twice, at 0 and 10, when the checkpoint restart comes at tick 15. With
// the flag set, the count returns to 0 and the schedule starts anew: 15, 25, 35. Without it, the
// count stays 2 and the old schedule goes on, which leaves a single firing at 20.
TEST_F(TriggerTest, IntervalCountSurvivesACheckpointRestartUnlessItResetsThere) {
    for (bool resetAtCheckpoint : {true, false}) {
        auto* trigger = setup.add(new TriggerInterval());
        auto* recorder = setup.add(new TickRecorder(world));
        trigger->connect(0, recorder);
        trigger->interval = 10;
        trigger->limitFiring = true;
        trigger->maxCount = 3;
        trigger->resetAtCheckpoint = resetAtCheckpoint;
        trigger->start();
        world.m_tick = 0;
        trigger->resetAtRestart(false);
        runTicks(*trigger, 0, 10); // fires at 0 and 10
        world.m_tick = 15;
        trigger->resetAtRestart(true);
        EXPECT_EQ(trigger->count, resetAtCheckpoint ? 0 : 2);
        runTicks(*trigger, 15, 100);
        if (resetAtCheckpoint) {
            EXPECT_EQ(recorder->ticks, (std::vector<int32_t>{0, 10, 15, 25, 35}));
        } else {
            EXPECT_EQ(recorder->ticks, (std::vector<int32_t>{0, 10, 20})) << "the count went on";
        }
        EXPECT_FALSE(trigger->enabled);
        // The trigger has used up its three firings and is disabled. A checkpoint restart enables
        // it again just where the flag lets it reset; otherwise it stays off.
        trigger->resetAtRestart(true);
        EXPECT_EQ(trigger->enabled, resetAtCheckpoint);
        trigger->resetAtRestart(false);
        EXPECT_TRUE(trigger->enabled) << "a fresh start always re-arms";
        EXPECT_EQ(trigger->count, 0);
    }
}

TEST_F(TriggerTest, InputPressHoldRelease) {
    std::array<bool, 4> down{};
    // The hook is static and captures a local array by reference, so it must be cleared before
    // this test returns.
    TriggerInput::actionDown = [&](World&, int32_t player) { return down[static_cast<size_t>(player)]; };
    for (int32_t player = 0; player < 4; ++player) {
        auto* trigger = setup.add(new TriggerInput());
        std::array<CountingEvent*, 3> outputs{};
        for (int32_t slot = 0; slot < 3; ++slot) {
            outputs[static_cast<size_t>(slot)] = setup.add(new CountingEvent());
            trigger->connect(slot, outputs[static_cast<size_t>(slot)]);
        }
        trigger->resetAtRestart(false);
        // The button goes down on the second update, stays down for three more and comes up on the
        // sixth. That makes one press, three holds and one release; the press itself does not
        // count as a hold, and the last update sends nothing.
        const std::vector<bool> script = {false, true, true, true, true, false, false};
        for (bool pressed : script) {
            // The trigger is not told a player number. One player at a time holds the button while
            // the other three are up, so the trigger has to answer to whichever of the four it is.
            down.fill(false);
            down[static_cast<size_t>(player)] = pressed;
            trigger->update();
        }
        EXPECT_EQ(outputs[0]->runs, 1) << "pressed, player " << player;
        EXPECT_EQ(outputs[1]->runs, 3) << "held, player " << player;
        EXPECT_EQ(outputs[2]->runs, 1) << "released, player " << player;
    }
    TriggerInput::actionDown = nullptr;
}

// In these rows mask 1 admits avatars on a player's list, and mask 4 admits edges and obstacles
// that are not dynamic. The mirrored rows swap the two contact partners and must give the same
// answer, so a side is not tied to the order in which the contact names its objects.
TEST_F(TriggerTest, HitSideTable) {
    world.m_players.resize(5);
    auto* avatar0 = setup.add(new Ball(q::ObjectType::Avatar, true));
    auto* avatar1 = setup.add(new Ball(q::ObjectType::Avatar, true));
    world.m_players[0].avatars.push_back(avatar0);
    world.m_players[1].avatars.push_back(avatar1);
    // This one has the avatar type but is put on no player's list, which is what keeps mask 1 from
    // matching it.
    auto* neutral = setup.add(new Ball(q::ObjectType::Avatar, true));
    auto* staticObstacle = setup.add(new Ball(q::ObjectType::Obstacle, false));
    auto* dynamicObstacle = setup.add(new Ball(q::ObjectType::Obstacle, true));
    auto* edge = setup.add(new Ball(q::ObjectType::Edge, false));
    struct Case {
        const char* name;
        uint8_t maskA, maskB;
        q::GameObject* a;
        q::GameObject* b;
        bool fires;
    } cases[] = {
        {"two player avatars, both sides avatars", 1, 1, avatar0, avatar1, true},
        {"avatar against a static obstacle", 1, 4, avatar0, staticObstacle, true},
        {"static obstacle against an avatar", 1, 4, staticObstacle, avatar0, true},
        {"avatar against an edge", 1, 4, avatar0, edge, true},
        {"edge against an avatar", 1, 4, edge, avatar0, true},
        {"a dynamic obstacle is not static", 1, 4, avatar0, dynamicObstacle, false},
        {"the neutral avatar is no player's", 1, 1, neutral, avatar0, false},
        {"both masks 0, lists empty", 0, 0, avatar0, avatar1, false},
        {"both masks 0 against obstacles", 0, 0, staticObstacle, dynamicObstacle, false},
    };
    for (const Case& c : cases) {
        auto* hit = setup.add(new TriggerHit());
        auto* event = setup.add(new CountingEvent());
        hit->connect(0, event);
        // With fireOnce off, a second firing for the same contact would show. The row with two
        // avatars fits both ways round and must still count 1.
        hit->fireOnce = false;
        hit->sideMasks = {c.maskA, c.maskB};
        // Replacing the list takes the triggers of earlier rows out of play, so a contact reaches
        // this row's trigger alone.
        network.activeHitTriggers = {hit};
        network.processHitContact(c.a, c.b);
        EXPECT_EQ(event->runs, c.fires ? 1 : 0) << c.name;
    }
}

TEST_F(TriggerTest, AnEmitterInASideListStandsForTheObjectsItSpawned) {
    struct Emitter : q::GameObject {
        // The type id is what marks this object as an emitter; the list of spawned objects is read
        // by the test's hook alone.
        int32_t typeId() const override { return q::ObjectType::ObjectEmitter; }
        std::vector<const q::GameObject*> spawned;
    };
    world.m_players.resize(5);
    auto* avatar = setup.add(new Ball(q::ObjectType::Avatar, true));
    world.m_players[0].avatars.push_back(avatar);
    auto* emitter = setup.add(new Emitter());
    auto* otherEmitter = setup.add(new Emitter());
    // Spawned during play: not in the level's list.
    auto* spawned = new Ball(q::ObjectType::Base, true);
    auto* otherSpawned = new Ball(q::ObjectType::Base, true);
    world.addObject(spawned, false, false);
    world.addObject(otherSpawned, false, false);
    auto* levelObject = setup.add(new Ball(q::ObjectType::Base, true));
    // The level object is put on the emitter's list on purpose. The hook would say yes for it, yet
    // the row for it expects no firing, so being in the level's list must rule an object out.
    emitter->spawned = {spawned, levelObject};
    otherEmitter->spawned = {otherSpawned};
    // The hook answers whether a side list's entry emitted the given object. The unchecked cast
    // relies on the entry being an Emitter, which holds because emitters are the sole targets
    // added to side lists here.
    Trigger::hasEmitted = [](const q::GameObject* entry, const q::GameObject* object) {
        const auto& list = static_cast<const Emitter*>(entry)->spawned;
        return std::find(list.begin(), list.end(), object) != list.end();
    };
    struct Case {
        const char* name;
        q::GameObject* a;
        q::GameObject* b;
        bool fires;
    } cases[] = {
        {"the emitter's spawn against an avatar", spawned, avatar, true},
        {"an avatar against the emitter's spawn", avatar, spawned, true},
        {"another emitter's spawn", otherSpawned, avatar, false},
        {"a level object is never a spawn", levelObject, avatar, false},
        {"the emitter itself is listed", emitter, avatar, true},
    };
    for (const Case& c : cases) {
        auto* hit = setup.add(new TriggerHit());
        auto* event = setup.add(new CountingEvent());
        hit->connect(0, event);
        hit->fireOnce = false;
        // Mask 0 leaves side 0 with nothing but its listed emitter, while side 1 takes a player's
        // avatar. A firing therefore proves that the other object was matched through the emitter.
        hit->sideMasks = {0, 1};
        hit->addSideTarget(0, emitter);
        network.activeHitTriggers = {hit};
        network.processHitContact(c.a, c.b);
        EXPECT_EQ(event->runs, c.fires ? 1 : 0) << c.name;
    }
    // The same pair as in the first row is offered again, now without the hook. The hook is the
    // difference that turns the result from one run to none.
    Trigger::hasEmitted = nullptr;
    auto* hit = setup.add(new TriggerHit());
    auto* event = setup.add(new CountingEvent());
    hit->connect(0, event);
    hit->sideMasks = {0, 1};
    hit->addSideTarget(0, emitter);
    network.activeHitTriggers = {hit};
    network.processHitContact(spawned, avatar);
    EXPECT_EQ(event->runs, 0) << "without emitters an emitter stands for nothing";
}

// Takes a hit trigger through the full route: a physics step reports the contact to the listener,
// and dispatch hands it on to the active triggers. To fire, the trigger has to be enabled, be on
// the network's active list and meet the contact while time runs.
TEST_F(TriggerTest, HitFiresOnceFromARealContactAndNotWhileTimeStands) {
    world.m_players.resize(5);
    auto* avatar0 = setup.add(new Ball(q::ObjectType::Avatar, true));
    auto* avatar1 = setup.add(new Ball(q::ObjectType::Avatar, true));
    world.m_players[0].avatars.push_back(avatar0);
    world.m_players[1].avatars.push_back(avatar1);
    avatar0->createBody(q::Position{0.0f, 0.0f, 0.0f}, 0.0f);
    avatar1->createBody(q::Position{0.9f, 0.0f, 0.0f}, 0.0f);
    ContactListener listener(&world);
    world.m_physicsWorld->SetContactListener(&listener);
    auto* hit = setup.add(new TriggerHit());
    auto* event = setup.add(new CountingEvent());
    hit->connect(0, event);
    hit->sideMasks = {1, 1};
    hit->fireOnce = true;
    hit->start();
    network.activate(hit);
    // The bodies already touch in this step, so the contact reaches the listener while time is
    // stopped. Dispatching it must not fire the trigger, nor use up its one firing.
    world.m_timeStopped = true;
    world.m_physicsWorld->Step(1.0f / 60.0f, 8, 1);
    listener.dispatch();
    EXPECT_EQ(event->runs, 0) << "contacts fire nothing while time is stopped";
    world.m_timeStopped = false;
    for (int i = 0; i < 3; ++i) {
        // Putting the body back undoes whatever the solver did to push the two apart, so the
        // contact is there again on each of the three steps. One run after three contacts shows
        // that the trigger disabled itself.
        avatar1->body()->SetTransform(b2Vec2(0.9f, 0.0f), 0.0f);
        world.m_physicsWorld->Step(1.0f / 60.0f, 8, 1);
        listener.dispatch();
    }
    EXPECT_EQ(event->runs, 1);
    EXPECT_FALSE(hit->enabled);
    EXPECT_TRUE(hit->fired);
    hit->resetAtRestart(false);
    EXPECT_TRUE(hit->enabled) << "re-armed";
    // Out of play, the contacts find no taker (and the dispatch stops offering them); back in play,
    // the next contact fires it again.
    network.activeHitTriggers.clear();
    auto touch = [&] {
        avatar1->body()->SetTransform(b2Vec2(0.9f, 0.0f), 0.0f);
        world.m_physicsWorld->Step(1.0f / 60.0f, 8, 1);
        listener.dispatch();
    };
    touch();
    // The trigger is enabled again at this point but not on the active list, so the count stays at
    // 1.
    EXPECT_EQ(event->runs, 1);
    network.activate(hit);
    touch();
    EXPECT_EQ(event->runs, 2) << "an active hit trigger again hears the contacts";
    // The listener is a local, while the physics world belongs to the fixture and outlives it.
    // Detaching it keeps the world from calling a destroyed listener.
    world.m_physicsWorld->SetContactListener(nullptr);
}

TEST_F(TriggerTest, StepWithTimeStoppedUpdatesOnlyButtonTriggers) {
    // A button trigger stands in until its kind exists.
    struct CountingTrigger : Trigger {
        // The kind is passed in so that one class can stand on either side of the rule under test:
        // kind 1 is updated while time is stopped, kind 3 is not.
        explicit CountingTrigger(int32_t kind) : Trigger(kind) {}
        void update() override { ++updates; }
        int32_t updates = 0;
    };
    auto* button = setup.add(new CountingTrigger(1));
    auto* interval = setup.add(new CountingTrigger(3));
    auto* source = setup.add(new TestValueSource("V"));
    for (q::GameObject* object : {static_cast<q::GameObject*>(button), static_cast<q::GameObject*>(interval),
                                  static_cast<q::GameObject*>(source)}) {
        object->setFrozen(false);
        object->setActive(true);
        network.activate(object);
    }
    // The steps below get empty sets, so the two triggers must not depend on being inside a window
    // to stay active.
    button->alwaysActive = interval->alwaysActive = true;
    world.m_timeStopped = true;
    network.step({}, {});
    network.updateActive();
    // One update comes from step and one from updateActive; both paths must let the button trigger
    // through and hold the others back.
    EXPECT_EQ(button->updates, 2);
    EXPECT_EQ(interval->updates, 0);
    EXPECT_EQ(source->updates, 0);
    world.m_timeStopped = false;
    network.step({}, {});
    EXPECT_EQ(button->updates, 3);
    EXPECT_EQ(interval->updates, 1);
    EXPECT_EQ(source->updates, 1);
}

TEST_F(TriggerTest, OnlyAlwaysActiveEventsStayActiveOutsideTheKeepWindow) {
    auto* plain = setup.add(new CountingEvent());
    auto* always = setup.add(new CountingEvent());
    always->alwaysActive = true;
    for (Event* event : {static_cast<Event*>(plain), static_cast<Event*>(always)}) {
        world.activateLayerObject(event);
    }
    ASSERT_EQ(network.activeEvents.size(), 2u);
    // The set names the plain event alone. The other event stays active through its flag, so both
    // are still there after this step.
    const WorldLogic::KeepSet keep(KeepSet::Layer, {plain});
    network.step({}, keep);
    EXPECT_EQ(network.activeEvents.size(), 2u) << "both inside or always active";
    // The test looks again after three steps with nothing to keep. It requires the plain event to
    // be asleep by then and does not say on which step that happens.
    for (int i = 0; i < 3; ++i) {
        network.step({}, {});
    }
    EXPECT_EQ(network.activeEvents, (std::vector<Event*>{always}));
    EXPECT_FALSE(plain->isActive());
    // Asleep: in the layer's dormant tree only, where the camera's window wakes it again.
    struct Collector {
        const b2DynamicTree* tree;
        std::vector<const q::GameObject*> found;
        // Box2D calls this with the proxy of each box that overlaps the query. Returning true lets
        // the search go on; false would end it at the first find.
        bool QueryCallback(int32 proxy) {
            found.push_back(static_cast<const q::GameObject*>(tree->GetUserData(proxy)));
            return true;
        }
    };
    b2AABB everywhere;
    everywhere.lowerBound = b2Vec2(-1000.0f, -1000.0f);
    everywhere.upperBound = b2Vec2(1000.0f, 1000.0f);
    WorldLayer& layer = world.layerRecord(plain->layer());
    Collector active{layer.activeTree.get(), {}};
    layer.activeTree->Query(&active, everywhere);
    // Checking both trees shows that an event is in exactly one of them: the flagged one in the
    // active tree, the sleeping one in the dormant tree.
    EXPECT_EQ(active.found, (std::vector<const q::GameObject*>{always}));
    Collector dormant{layer.dormantTree.get(), {}};
    layer.dormantTree->Query(&dormant, everywhere);
    EXPECT_EQ(dormant.found, (std::vector<const q::GameObject*>{plain}));
}

TEST_F(TriggerTest, AnEventThatDoesNotRunOnSignalPassesSignalsOnAndRunsEachTick) {
    auto* source = setup.add(new TriggerInterval());
    auto* event = setup.add(new CountingEvent());
    auto* after = setup.add(new CountingEvent());
    event->runsOnSignal = false;
    source->connect(0, event);
    event->connect(0, after);
    // The signal goes from the source through the event to the one behind it. The event itself
    // does not run, yet its output must still carry the signal on.
    source->send(0, 0);
    EXPECT_EQ(event->runs, 0);
    EXPECT_EQ(after->runs, 1);
    event->alwaysActive = true;
    world.activateLayerObject(event);
    // No signal is sent this time. The single run comes from the network's step, which the event
    // needs to be active for.
    network.step({}, {});
    EXPECT_EQ(event->runs, 1);
}

} // namespace
