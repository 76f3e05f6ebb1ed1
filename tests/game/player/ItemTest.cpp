// The power-up items in a world of their own: the pickup flight and its effect, the pull of nearby
// avatars, welds, sparks, the laser's hit and the ITEM record.
#include "game/elements/lasers/LaserHooks.h"
#include "game/objects/items/ItemDefinitions.h"
#include "game/objects/items/ItemEffects.h"
#include "game/player/Avatar.h"
#include "game/player/ItemKinds.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "game/world/sim/WorldItems.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/game/elements/ElementFixtures.h"
#include "tests/game/player/ItemTestSupport.h"
#include "tests/game/world/sim/FlowFakes.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using itemtest::ItemWorld;

// Tests put a few avatars and items into a world made by makeWorld() and move time by hand,
// raising m_tick before an item's step(); the physics step and the world's own tick() are called
// where a test needs them. startEffects() comes after the avatars are added, and heavyStack() then
// reads what a pickup gave a player. collect() merely starts a flight and later step() calls end
// it, so the state in between can be looked at tick by tick.
class ItemTest : public ItemWorld {};

TEST_F(ItemTest, TheEffectComesOnTheThirdTickAfterTheTouchAndOnlyOnce) {
    struct Case {
        const char* name;
        bool secondTouch;
        bool secondAvatar;
    } cases[] = {{"one touch", false, false}, {"touched twice", true, false}, {"two avatars", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld();
        q::GameObject* first = addAvatar(0, 5.0f, 5.0f);
        q::GameObject* second = addAvatar(1, 5.0f, 6.0f);
        q::Item* item = addItem(0, 4.0f, 5.0f);
        startEffects();
        // The flight is timed from this tick: touched at 40, the item is still flying at 41 and 42
        // and takes effect at 43.
        world->m_tick = 40;
        item->collect(first);
        if (c.secondTouch) {
            item->collect(first);
        }
        if (c.secondAvatar) {
            item->collect(second);
        }
        EXPECT_EQ(item->collector, first) << "the first touch wins";
        EXPECT_EQ(item->collectTick, 40);
        // The share of the three ticks that is left, to the power 1.5: about 0.544 after one tick
        // and 0.192 after two.
        const float expectedScale[] = {std::pow(2.0f / 3.0f, 1.5f), std::pow(1.0f / 3.0f, 1.5f)};
        for (int32_t tick = 1; tick <= 2; ++tick) {
            ++world->m_tick;
            item->step();
            EXPECT_EQ(heavyStack(0), 0) << "tick " << tick;
            EXPECT_FALSE(item->pickedUp);
            EXPECT_FLOAT_EQ(item->displayScale, expectedScale[tick - 1]);
        }
        ++world->m_tick;
        item->step();
        EXPECT_EQ(heavyStack(0), 1);
        EXPECT_TRUE(item->pickedUp);
        EXPECT_TRUE(item->consumed);
        EXPECT_TRUE(item->countsForPlayer);
        ++world->m_tick;
        item->step();
        // By now the item is spent, so a fresh touch by the other avatar must start no second
        // flight.
        item->collect(second);
        ++world->m_tick;
        item->step();
        EXPECT_EQ(heavyStack(0), 1) << "never a second time";
        // Holds in the case of two avatars as well: the later touch neither takes the item over
        // nor shares in it.
        EXPECT_EQ(heavyStack(1), 0);
    }
}

TEST_F(ItemTest, AFlightWhoseCollectorLeftPlayEndsWithoutAnEffect) {
    struct Case {
        const char* name;
        bool reported; // the world tells the items before it lets the avatar go
    } cases[] = {{"reported by the world", true}, {"gone unannounced", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld();
        q::GameObject* avatar = addAvatar(0, 5.0f, 5.0f);
        q::Item* item = addItem(0, 4.0f, 5.0f);
        startEffects();
        item->collect(avatar);
        ++world->m_tick;
        item->step();
        if (c.reported) {
            // The world's notice spends the item at once. Without it the item has to find out in a
            // later step() that its collector is gone.
            releaseItemsCollectedBy(*world, avatar);
            EXPECT_TRUE(item->consumed);
        }
        auto& avatars = world->m_players[0].avatars;
        // The player's list holds plain pointers, so the entry goes before the world lets go of
        // the avatar.
        avatars.erase(std::find(avatars.begin(), avatars.end(), avatar));
        world->removeObject(avatar, true);
        // With the step already made, these three run past the third tick after the touch, the one
        // on which the effect would have come.
        for (int32_t tick = 0; tick < 3; ++tick) {
            ++world->m_tick;
            item->step();
        }
        // pickedUp tells that the flight is over, not that anyone gained by it; the stack below
        // stays at 0.
        EXPECT_TRUE(item->pickedUp);
        EXPECT_TRUE(item->consumed);
        EXPECT_EQ(item->collector, nullptr);
        EXPECT_EQ(heavyStack(0), 0);
    }
}

TEST_F(ItemTest, TheNeutralPlayersPickupDoesNotCountForThePlayers) {
    makeWorld();
    // Player 4 is the neutral one. Its flight lasts the same three ticks and sets pickedUp, but
    // not countsForPlayer.
    q::GameObject* avatar = addAvatar(4, 5.0f, 5.0f);
    q::Item* item = addItem(0, 4.0f, 5.0f);
    startEffects();
    item->collect(avatar);
    for (int32_t tick = 0; tick < 3; ++tick) {
        ++world->m_tick;
        item->step();
    }
    EXPECT_TRUE(item->pickedUp);
    EXPECT_FALSE(item->countsForPlayer);
}

TEST_F(ItemTest, ThePullIsAtMostOneHundredAndFifteenTimesTheMassAtTheRim) {
    struct Case {
        const char* name;
        float reach;
        float distanceSquared;
        float mass;
        float force;
    } cases[] = {
        {"at the rim", 2.0f, 4.0f, 0.5f, 7.5f},
        {"half way in", 2.0f, 1.0f, 0.5f, 30.0f},
        {"close in: the limit", 2.0f, 0.01f, 0.5f, 100.0f},
        {"at the centre", 2.0f, 0.0f, 0.5f, 100.0f},
        {"a massless body at the centre", 2.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(q::Item::attractionForce(c.reach, c.distanceSquared, c.mass), c.force) << c.name;
    }
}

TEST_F(ItemTest, AStaticItemHangsUntilAnAvatarComesNearAndThenStaysDynamic) {
    makeWorld();
    q::Item* item = addItem(0, 10.0f, 5.0f);
    // An item without the Dynamic flag hangs in place until it is pulled. The flag has to be gone
    // before the reset below, after which the body is expected to be static.
    item->setFlags(item->flags() & ~q::ObjectFlag::Dynamic);
    q::GameObject* avatar = addAvatar(0, 20.0f, 5.0f);
    // As a level start leaves it: reset, asleep, then reached by the camera.
    item->reset();
    world->deactivateObject(item);
    world->activateObject(item, false, false);
    world->wakeObject(item, false);
    ASSERT_EQ(item->body()->GetType(), b2_staticBody);
    // Half a second of real physics steps, time enough for a body that was dynamic after all to
    // drop visibly.
    for (int32_t tick = 0; tick < 30; ++tick) {
        ++world->m_tick;
        item->step();
        world->m_physicsWorld->Step(1.0f / 60.0f, 8, 1);
    }
    EXPECT_EQ(item->body()->GetType(), b2_staticBody);
    EXPECT_FLOAT_EQ(item->position().y, 5.0f) << "no gravity while static";
    // Within the item's radius, the avatar's and 1.5 m.
    const float reach = item->boundingRadius() + avatar->boundingRadius() + 1.5f;
    // The avatar goes 0.05 m inside the reach and level with the item; its height is set too,
    // since the physics steps above may have changed it.
    avatar->body()->SetTransform(b2Vec2(10.0f + reach - 0.05f, 5.0f), 0.0f);
    ++world->m_tick;
    item->step();
    EXPECT_EQ(item->body()->GetType(), b2_dynamicBody);
    // The time stop's freeze and thaw keep it dynamic; only a reset makes it hang again.
    item->setFrozen(true);
    // The Dynamic flag is still cleared here, so the thaw cannot go by the flag alone: it has to
    // respect that the item was pulled loose.
    item->setFrozen(false);
    EXPECT_EQ(item->body()->GetType(), b2_dynamicBody);
    item->reset();
    // The same thaw as before now gives a static body, which shows that the reset forgot the
    // earlier pull.
    item->setFrozen(false);
    EXPECT_EQ(item->body()->GetType(), b2_staticBody);
}

// The world's item step reads the avatars once for all its items. An item stepped after a pickup
// that moved an avatar, or on its own after that step, feels the avatar where it is now.
TEST_F(ItemTest, AnItemFeelsTheAvatarsWhereTheyAreWhenItsStepComes) {
    for (const bool byPickup : {true, false}) {
        SCOPED_TRACE(byPickup ? "moved by an earlier item's pickup" : "moved after the item step");
        makeWorld();
        // The avatar starts beside the clone item and 20 m from the hanging one, out of its reach
        // until it is moved.
        q::GameObject* avatar = addAvatar(0, 30.0f, 5.0f);
        q::Item* clone = addItem(10, 30.5f, 5.0f);
        q::Item* hanging = addItem(0, 10.0f, 5.0f);
        hanging->setFlags(hanging->flags() & ~q::ObjectFlag::Dynamic);
        hanging->reset();
        ASSERT_EQ(hanging->body()->GetType(), b2_staticBody);
        startEffects();
        // The clone's award brings the avatar next to the hanging item.
        static q::GameObject* moved;
        moved = avatar;
        // The lambda captures nothing, so it reaches the avatar through a static that is set anew
        // on each pass. Instead of making clones it puts the avatar 0.5 m from the hanging item.
        q::ItemEffectServices::distributeCloneSpawns = [](World*, Player&, q::GameObject*, int32_t) {
            moved->body()->SetTransform(b2Vec2(10.5f, 5.0f), 0.0f);
        };
        // The order matters: the clone item is stepped first, so its pickup has already moved the
        // avatar when the hanging item's turn comes.
        world->m_activeItems = {clone, hanging};
        if (byPickup) {
            world->m_tick = 40;
            clone->collect(avatar);
            // The flight goes by the clock and not by the number of steps: from 40 to 43 is the
            // full three ticks, so the single step that follows pays out.
            world->m_tick = 43;
        }
        stepWorldItems(*world);
        // In the second case the world's item step saw the avatar at 30. The item's own step one
        // tick later must not rely on that reading.
        if (!byPickup) {
            EXPECT_EQ(hanging->body()->GetType(), b2_staticBody) << "far from the avatar";
            avatar->body()->SetTransform(b2Vec2(10.5f, 5.0f), 0.0f);
            ++world->m_tick;
            hanging->step();
        }
        EXPECT_EQ(hanging->body()->GetType(), b2_dynamicBody);
        // The hook is shared by the whole program and outlives this world, so it is taken out
        // again for the tests that follow.
        q::ItemEffectServices::distributeCloneSpawns = nullptr;
    }
}

TEST_F(ItemTest, AWeldHoldsTwoTicksWhateverTheLoadAndAWeldedItemLeavesNoTrail) {
    makeWorld();
    auto* ledge = new tools::BoxBlock(false, 2.0f);
    ledge->setPlacementAll(q::Position{10.0f, 4.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world->addObject(ledge, true, false);
    ledge->createBody(ledge->placementPosition(), 0.0f);
    q::Item* item = addItem(0, 10.0f, 4.75f);
    world->m_tick = 100;
    // Welded at tick 100, the item holds at 101 and 102 however it is pulled; 103 is the first
    // tick on which the pull may break the weld.
    item->weldToRestingObject(ledge);
    ASSERT_EQ(item->welds.size(), 1u);
    q::GameObject* avatar = addAvatar(0, 10.5f, 4.75f); // pulling from the first tick on
    for (int32_t tick = 1; tick <= 2; ++tick) {
        ++world->m_tick;
        item->step();
        EXPECT_EQ(item->welds.size(), 1u) << "tick " << tick;
        // In effect the interval is endless: no particle comes due while it is set.
        EXPECT_EQ(item->trailInterval, 10000000) << "a welded item never emits";
    }
    ++world->m_tick;
    item->step();
    EXPECT_TRUE(item->welds.empty()) << "the pull breaks it";
    // The step that breaks the weld also gives the item an ordinary interval again.
    EXPECT_LT(item->trailInterval, 10000000);
    (void)avatar;
}

// Box2D destroys a body's joints along with the body and reports them to the destruction listener.
// The item keeps its joints in welds, so one that went without word would leave a dangling pointer
// there for the next step.
TEST_F(ItemTest, ABrokenWeldJointLeavesTheList) {
    makeWorld();
    auto* ledge = new tools::BoxBlock(false, 2.0f);
    world->addObject(ledge, true, false);
    ledge->createBody(q::Position{10.0f, 4.0f, 0.0f}, 0.0f);
    q::Item* item = addItem(0, 10.0f, 4.75f);
    item->weldToRestingObject(ledge);
    ASSERT_EQ(item->welds.size(), 1u);
    // The ledge's body goes, and its joints with it: the world's listener tells the item.
    ledge->destroyBody();
    EXPECT_TRUE(item->welds.empty());
}

TEST_F(ItemTest, TheWorldLettingGoOfTheLedgeOrTheCollectorLeavesNoItemHoldingIt) {
    // The wiring is global, so the clear() calls at the end take it down again for the tests that
    // follow.
    q::installElementWiring();
    makeWorld();
    auto* ledge = new tools::BoxBlock(false, 2.0f);
    ledge->setPlacementAll(q::Position{10.0f, 4.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world->addObject(ledge, true, false);
    ledge->createBody(ledge->placementPosition(), 0.0f);
    q::Item* resting = addItem(0, 10.0f, 4.75f);
    q::Item* flying = addItem(1, 14.0f, 4.75f);
    // The resting object and the weld are separate things: the pointer is set by hand here and the
    // joint is made by the call below, and both have to go when the ledge does.
    resting->restingObject = ledge;
    resting->restingPosition = ledge->position();
    resting->weldToRestingObject(ledge);
    q::GameObject* avatar = addAvatar(0, 14.5f, 4.75f);
    flying->collect(avatar);
    ASSERT_TRUE(flying->collecting);

    world->removeObject(ledge, true);
    EXPECT_EQ(resting->restingObject, nullptr);
    EXPECT_TRUE(resting->welds.empty());
    world->m_players[0].avatars.clear();
    world->removeObject(avatar, true);
    EXPECT_EQ(flying->collector, nullptr);
    // A collector that leaves spends the flying item; it does not fall back into play.
    EXPECT_TRUE(flying->consumed);

    // The next attempt's welds, the record and the steps meet no freed object.
    weldRestingItems(*world);
    EXPECT_TRUE(resting->welds.empty());
    ByteBuffer out;
    // An empty map is enough for an item that no longer rests on anything, and the record is still
    // written.
    ASSERT_EQ(resting->writeRecord(out, q::SaveMap{}), 0);
    // Four ticks go past the third one after the touch, when the flight would have paid out to the
    // removed avatar.
    for (int32_t tick = 0; tick < 4; ++tick) {
        ++world->m_tick;
        resting->step();
        flying->step();
    }
    ElementLists::clear();
    q::AvatarServices::clear();
    q::LaserHooks::clear();
}

// Above 100, each ten or part of ten gives a spark: 100.5 gives 1, 110 still gives 1 and 120 gives
// 2. Negative impulses and NaN give 0. A huge impulse stops at 100000, so the count fits its
// integer.
TEST_F(ItemTest, ImpactSparksAreOnePerTenAboveOneHundred) {
    struct Case {
        float impulse;
        int32_t sparks;
    } cases[] = {{0.0f, 0},   {100.0f, 0}, {100.5f, 1},        {110.0f, 1},
                 {120.0f, 2}, {-5.0f, 0},  {std::nanf(""), 0}, {1e30f, 100000}};
    for (const Case& c : cases) {
        EXPECT_EQ(q::Item::sparkCount(c.impulse), c.sparks) << c.impulse;
    }
}

TEST_F(ItemTest, ATrailWithoutAParticleSystemIsSkipped) {
    makeWorld();
    useTrailWithoutSystem();
    q::Item* item = addItem(0, 4.0f, 5.0f);
    ASSERT_NE(item->trail, nullptr);
    // Makes sure of the state under test: the trail object exists but its system does not, so
    // checking the trail pointer alone is not enough in the calls below.
    ASSERT_EQ(item->trail->particleSystem(), nullptr);
    world->m_tick = 10;
    for (int32_t tick = 0; tick < 5; ++tick) {
        ++world->m_tick;
        item->step(); // gravity alone pulls: a particle would be due every tick
    }
    // From here on nothing is compared; the test passes if a contact without a partner, a thaw and
    // a reset all return.
    item->handleContact(nullptr, nullptr);
    item->setFrozen(false);
    item->reset();
    SUCCEED();
}

TEST_F(ItemTest, AnItemOutOfPlayFarBehindTheCameraStopsItsTrail) {
    makeWorld();
    useTrailWithoutSystem();
    // The items' radius is 0.25 m; the camera is at 10, so the trails stop left of 7.25.
    struct Case {
        const char* what;
        float x;
        bool active;
        bool stopped;
    } cases[] = {
        {"far behind, out of play", 6.0f, false, true},
        {"within its extent of the line", 7.5f, false, false},
        {"far behind but still in play", 6.0f, true, false},
    };
    // The line for these items is 7.25: 6.0 lies left of it and 7.5 does not. Being out of play is
    // a second condition, so the item at 6.0 that is still active keeps its trail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q::Item* item = addItem(0, c.x, 5.0f);
        ASSERT_NE(item->trail, nullptr);
        item->setActive(c.active);
        stopTrailsBehindCamera(*world, 10.0f);
        EXPECT_EQ(item->trailStopped, c.stopped);
        // Until the next attempt.
        item->reset();
        EXPECT_FALSE(item->trailStopped);
        // One world serves all the cases, so each item leaves before the next is added.
        world->removeObject(item, true);
    }
}

// A save that counts the missed clone power-ups.
class MissedPowerUpSave : public FakeSave {
public:
    // Only the number of calls is kept, so a test sees how many items were reported but not which.
    void countClonePowerupMissed() override { ++missed; }
    int32_t missed = 0;
};

TEST_F(ItemTest, ACloneItemLostInCoopWhileAPlayerIsOutCountsAsMissed) {
    struct Case {
        const char* what;
        int32_t mode;
        bool playerOut;
        bool replay;
        bool kept;
        int32_t missed;
    } cases[] = {
        {"co-op, a player out", 2, true, false, false, 2},  {"co-op, everyone in", 2, false, false, false, 0},
        {"single player", 0, true, false, false, 0},        {"a replay", 2, true, true, false, 0},
        {"still in the keep set", 2, true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeWorld();
        MissedPowerUpSave save;
        world->m_save = &save;
        world->levelInfo()->setMode(gameModeFrom(c.mode));
        world->replay().setPlaying(c.replay);
        addAvatar(0, 3.0f, 5.0f);
        // A player is out here by having no avatar; player 0 is in play in each case.
        if (!c.playerOut) {
            addAvatar(1, 3.0f, 5.0f);
        }
        KeepSet keep(KeepSet::Physics);
        // Starts from an empty set, so that membership is down to the add() calls below.
        keep.clear();
        // Kinds 10 and 11 are the clone items and account for the expected 2; kinds 0 and 2 are
        // lost along with them and must not count.
        for (int32_t kind : {10, 11, 0, 2}) {
            q::Item* item = addItem(kind, 4.0f + static_cast<float>(kind), 5.0f);
            world->m_activeItems.push_back(item);
            keep.add(item);
        }
        // An item spent this tick is no loss.
        q::Item* spent = addItem(10, 20.0f, 5.0f);
        spent->consumed = true;
        world->m_activeItems.push_back(spent);
        // The spent item was not added to the keep set, so even in the last case it takes its
        // consumed flag to leave it out of the count.
        countMissedClonePowerUps(*world, c.kept ? keep : KeepSet());
        EXPECT_EQ(save.missed, c.missed);
        // save ends with this pass of the loop, so the world must not hold its address any longer.
        world->m_save = nullptr;
        world->m_activeItems.clear();
    }
}

TEST_F(ItemTest, ALaserSpendsTheItemWithoutItsEffect) {
    makeWorld();
    addAvatar(0, 20.0f, 5.0f);
    q::Item* item = addItem(0, 4.0f, 5.0f);
    startEffects();
    // The laser spends the item at once: consumed is set with no step() in between, and pickedUp
    // stays false, unlike after a flight.
    item->onLaserHit();
    EXPECT_TRUE(item->consumed);
    EXPECT_FALSE(item->pickedUp);
    EXPECT_EQ(heavyStack(0), 0);
    // Being spent lasts until the reset, which brings the item back.
    item->reset();
    EXPECT_FALSE(item->consumed);
}

TEST_F(ItemTest, AvatarsPassThroughItems) {
    makeWorld();
    // The avatar, the item and the ledge share one spot, so the physics step finds them
    // overlapping.
    q::GameObject* avatar = addAvatar(0, 4.0f, 5.0f);
    q::Item* item = addItem(0, 4.0f, 5.0f);
    auto* ledge = new tools::BoxBlock(false, 2.0f);
    world->addObject(ledge, true, false);
    ledge->createBody(q::Position{4.0f, 5.0f, 0.0f}, 0.0f);
    world->m_physicsWorld->Step(1.0f / 60.0f, 8, 1); // the contacts are made
    int32_t checked = 0;
    for (b2Contact* contact = world->m_physicsWorld->GetContactList(); contact;
         contact = contact->GetNext()) {
        q::GameObject* a = q::objectOfBody(contact->GetFixtureA()->GetBody());
        q::GameObject* b = q::objectOfBody(contact->GetFixtureB()->GetBody());
        // Picks the item's partner whichever side of the contact it is on. A contact that does not
        // involve the item, such as avatar against ledge, gives null and is passed over.
        q::GameObject* other = a == item ? b : (b == item ? a : nullptr);
        if (!other) {
            continue;
        }
        // A listener may have switched the contact off during the step. Switching it on first
        // makes the check show what this preSolve() call does.
        contact->SetEnabled(true);
        item->preSolve(other, contact, nullptr);
        EXPECT_EQ(contact->IsEnabled(), other != avatar) << other->typeId();
        ++checked;
    }
    // One contact with the avatar and one with the ledge; without this count, a loop that met no
    // contact would pass.
    EXPECT_EQ(checked, 2);
}

TEST_F(ItemTest, TheWorldHidesASpentItemAndFilesItAsCollected) {
    makeWorld();
    tools::addCheckpoints(*world, {2.0f, 60.0f});
    q::Item* kept = addItem(0, 6.0f, 5.0f);
    q::Item* taken = addItem(2, 7.0f, 5.0f);
    world->reset(ResetNewAttempt | ResetLevelLoad);
    q::GameObject* avatar = addAvatar(0, 7.0f, 5.0f);
    startEffects();
    world->setState(PlayState::Playing);
    world->tick();
    ASSERT_NE(std::find(world->m_activeItems.begin(), world->m_activeItems.end(), taken),
              world->m_activeItems.end());
    // Touched as if in the contacts of the last tick: the effect comes with the third tick after.
    --world->m_tick;
    // With the clock at T the touch is dated T - 1, which makes the item due at T + 2, the third
    // tick() below. The clock is put right again before the world runs on.
    taken->collect(avatar);
    ++world->m_tick;
    for (int32_t tick = 0; tick < 3; ++tick) {
        // Checked ahead of each tick, so the pickup may not come before the third one.
        EXPECT_FALSE(taken->pickedUp) << tick;
        world->tick();
    }
    EXPECT_EQ(std::find(world->m_activeItems.begin(), world->m_activeItems.end(), taken),
              world->m_activeItems.end());
    EXPECT_NE(std::find(world->m_activeItems.begin(), world->m_activeItems.end(), kept),
              world->m_activeItems.end());
    EXPECT_FALSE(taken->isVisible());
    EXPECT_EQ(world->m_attemptSets[World::ItemsCollected], (std::vector<const q::GameObject*>{taken}));
    // The item still lies near the start, so the world has ten more ticks in which it could
    // wrongly activate it.
    for (int32_t tick = 0; tick < 10; ++tick) {
        world->tick();
    }
    EXPECT_EQ(std::find(world->m_activeItems.begin(), world->m_activeItems.end(), taken),
              world->m_activeItems.end())
        << "not woken again";
}

// Heavy items with their main sprite, so that hiding shows.
class ItemRestartTest : public ItemWorld {
protected:
    void SetUp() override {
        ItemWorld::SetUp();
        // Registered before the test makes its worlds, so that the heavy items find their image.
        elementtest::addFrame("item-heavy.png", 32.0f, 32.0f);
    }
    void TearDown() override {
        // As the sprites of its items use the cached frames, the world goes first.
        world.reset();
        engine::SpriteFrameCache::destroyInstance();
        ItemWorld::TearDown();
    }
};

// A respawn at a checkpoint keeps out of play the items collected before the checkpoint was
// reached and brings back the ones collected since; a new attempt brings back all. The power-ups'
// effects start afresh either way.
TEST_F(ItemRestartTest, ARestartKeepsOutOnlyTheItemsCollectedBeforeTheCheckpoint) {
    // What decides is ResetNewAttempt: the respawn without it keeps the earlier pickup, and where
    // both flags are set the new attempt wins.
    struct Case {
        const char* name;
        uint32_t flags;
        bool beforeStaysCollected;
    } cases[] = {
        {"respawn at the checkpoint", ResetRespawn | ResetLevelLoad, true},
        {"restart of the level", ResetNewAttempt | ResetRespawn | ResetLevelLoad, false},
        {"new attempt", ResetNewAttempt | ResetLevelLoad, false},
    };
    // Looks world up at each call, so it keeps working after makeWorld() has replaced the world
    // for the next case.
    const auto isActive = [this](const q::Item* item) {
        return std::find(world->m_activeItems.begin(), world->m_activeItems.end(), item) !=
               world->m_activeItems.end();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld();
        tools::addCheckpoints(*world, {2.0f, 20.0f, 60.0f, 80.0f});
        // Both lie inside the activation window of either start.
        q::Item* before = addItem(0, 8.0f, 5.0f);
        q::Item* after = addItem(0, 25.0f, 5.0f);
        ASSERT_TRUE(before->isVisible());
        world->reset(ResetNewAttempt | ResetLevelLoad);
        q::GameObject* avatar = addAvatar(0, 8.0f, 5.0f);
        startEffects();
        world->setState(PlayState::Playing);
        world->tick();
        const auto pickUp = [&](q::Item* item) {
            // Touched as if in the contacts of the last tick.
            --world->m_tick;
            // Dated one tick back, so that the three world ticks below complete the flight.
            item->collect(avatar);
            ++world->m_tick;
            for (int32_t tick = 0; tick < 3; ++tick) {
                world->tick();
            }
            // A failed ASSERT leaves only this lambda; the test itself goes on after the call.
            ASSERT_TRUE(item->pickedUp);
        };
        // Collected while the first checkpoint still holds. The avatar then goes to 24, past the
        // checkpoint at 20 but short of the one at 60, and the next tick moves the index to 1.
        pickUp(before);
        // Past the second checkpoint, then the second item.
        avatar->body()->SetTransform(b2Vec2(24.0f, 5.0f), 0.0f);
        world->tick();
        ASSERT_EQ(world->checkpoints().index(), 1);
        // Collected after the index moved to 1, so a respawn there has to give this item back.
        pickUp(after);
        ASSERT_EQ(heavyStack(0), 2);
        ASSERT_EQ(world->m_attemptSets[World::ItemsCollected].size(), 2u);

        world->reset(c.flags);
        world->setState(PlayState::Playing);
        // A few ticks give the world the chance to activate what belongs in play before the lists
        // are looked at.
        for (int32_t tick = 0; tick < 5; ++tick) {
            world->tick();
        }
        EXPECT_EQ(before->pickedUp, c.beforeStaysCollected);
        EXPECT_EQ(before->isVisible(), !c.beforeStaysCollected);
        EXPECT_EQ(isActive(before), !c.beforeStaysCollected) << "a collected item is never activated";
        EXPECT_FALSE(after->pickedUp);
        EXPECT_TRUE(after->isVisible());
        EXPECT_TRUE(isActive(after));
        // The respawn keeps the earlier pickup on file and drops the later one; a new attempt
        // empties the set.
        EXPECT_EQ(world->m_attemptSets[World::ItemsCollected].size(), c.beforeStaysCollected ? 1u : 0u);
        EXPECT_EQ(heavyStack(0), 0) << "the effects start afresh";
    }
}

// ITEM records. Version 6: byte mirrored, int16 resting object index, five float32 body values.
// Version 5 puts x, y and angle first and reads the flag bytes with the body values.
TEST_F(ItemTest, RecordsOfBothVersions) {
    makeWorld();
    auto* ledge = new tools::BoxBlock(false, 2.0f);
    world->addObject(ledge, true, false);
    // The ledge is object 0, the one index that can be resolved here. Index 9 lies beyond the
    // table and 0xFFFF is -1 as an int16; both read as no resting object, not as an error.
    const q::ObjectTable objects{ledge};
    // The floats are little-endian: 0, 0, 0, 0x40 is 0x40000000, which is 2.0. Five of them make
    // 20 bytes, so a version 6 record has 1 + 2 + 20 = 23.
    const std::vector<uint8_t> params = {
        /*density 2*/ 0,     0, 0,    0x40, /*friction 0.5*/ 0, 0, 0,    0x3F,
        /*restitution 0*/ 0, 0, 0,    0,    /*linear 0.25*/ 0,  0, 0x80, 0x3E,
        /*angular 1*/ 0,     0, 0x80, 0x3F};
    // head is taken by value, so the list passed in stays as it was and the extended copy is
    // returned.
    auto join = [](std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Version 5's flags: dynamic, gravity, sensor, category, collide 1, 2, 3, 0; then after the
    // body values bullet and round collision.
    const std::vector<uint8_t> v5Flags = {1, 0, 0, 1, 1, 1, 1, 1};
    // The version 5 record has 12 bytes for place and angle, 3 for mirror and index, 8 flags, 20
    // for the body values and 2 more flags, 45 in all. A result of 0 means the record was read; 1
    // refuses one that is cut short or has a version other than 5 or 6.
    struct Case {
        const char* name;
        int32_t version;
        std::vector<uint8_t> bytes;
        int32_t result;
        bool mirrored;
        q::GameObject* resting;
        float x;
    } cases[] = {
        {"version 6 on the ledge, mirrored", 6, join({1, 0, 0}, params), 0, true, ledge, 3.0f},
        {"version 6 without a resting object", 6, join({0, 0xFF, 0xFF}, params), 0, false, nullptr, 3.0f},
        {"version 6 naming an object that was not read", 6, join({0, 9, 0}, params), 0, false, nullptr, 3.0f},
        {"version 5", 5,
         join(join({/*x 8*/ 0, 0, 0, 0x41, /*y 1*/ 0, 0, 0x80, 0x3F, /*angle 0*/ 0, 0, 0, 0, /*mirror*/ 0, 0,
                    0},
                   v5Flags),
              join(params, {0, 0})),
         0, false, ledge, 8.0f},
        {"version 6 cut short", 6, {1, 0}, 1, false, nullptr, 3.0f},
        {"version 4", 4, join({0, 0xFF, 0xFF}, params), 1, false, nullptr, 3.0f},
        {"version 7", 7, join({0, 0xFF, 0xFF}, params), 1, false, nullptr, 3.0f},
    };
    // Every item read counts towards the level's item total (what "collect every power-up" asks).
    int32_t read = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made for the world, as the level file's reader makes it.
        std::unique_ptr<q::Item> item(q::createItemOfKind(0));
        item->setWorld(world.get());
        // A version 6 record holds no position, so this placement stays in force and x is 3;
        // version 5 brings its own x of 8.
        item->setPlacementAll(q::Position{3.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        ByteBuffer buffer(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(item->readRecord(c.version, buffer, objects, {}), c.result);
        if (c.result != 0) {
            // A refused record must leave the total alone, or the level would count an item that
            // was not read.
            EXPECT_EQ(world->m_missionTotals[World::ItemsCollected], read);
            continue;
        }
        EXPECT_EQ(world->m_missionTotals[World::ItemsCollected], ++read);
        EXPECT_EQ(item->mirrored(), c.mirrored);
        EXPECT_EQ(item->restingObject, c.resting);
        EXPECT_FLOAT_EQ(item->bodyParam(0), 2.0f);
        EXPECT_FLOAT_EQ(item->bodyParam(3), 0.25f);
        ASSERT_NE(item->body(), nullptr);
        EXPECT_FLOAT_EQ(item->position().x, c.x);
        // The body does not get the 0.25 of the record: its damping is 15, while the recorded
        // value stays in bodyParam(3) and is written back below.
        EXPECT_FLOAT_EQ(item->body()->GetLinearDamping(), 15.0f);
        // What is read is written back as version 6.
        q::SaveMap saveMap{{ledge, 0}};
        ByteBuffer out;
        ASSERT_EQ(item->writeRecord(out, saveMap), 0);
        std::vector<uint8_t> expected = {static_cast<uint8_t>(c.mirrored ? 1 : 0)};
        expected.push_back(c.resting ? 0 : 0xFF);
        expected.push_back(c.resting ? 0 : 0xFF);
        expected.insert(expected.end(), params.begin(), params.end());
        // The same 23 bytes are expected after a version 5 record, so its position and flag bytes
        // are not carried over.
        EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()), expected);
    }
}

} // namespace

namespace {

// What a run leaves: every item's place and turn, and the next value of the level's generator.
struct RunState {
    std::vector<float> values;
    // Catches an extra or missing draw that happened to move no item.
    uint32_t nextRandom = 0;
    // The floats are compared exactly, since a tolerance would hide the small drift that the test
    // is there to find.
    bool operator==(const RunState&) const = default;
};

// Plays one fixed level from nothing at each call of run(): a new world, the same items and
// avatar, then 600 full world ticks in which items, avatar and physics act on one another.
// Whatever one run left behind in shared state would show as a difference in the next.
class ItemRunTest : public ItemWorld {
protected:
    RunState run() {
        makeWorld();
        tools::addCheckpoints(*world, {2.0f, 80.0f});
        // One item of each kind on the ground ahead, the clone kinds twice.
        auto* ground = new tools::BoxBlock(false, 40.0f);
        ground->setPlacementAll(q::Position{30.0f, -0.5f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(ground, true, false);
        // The modulo takes the last two passes round to kinds 0 and 1, so 14 items stand in the
        // row, from x = 4 to x = 23.5, each 0.1 higher than the one before.
        for (int32_t kind = 0; kind < q::kItemKindCount + 2; ++kind) {
            addItem(kind % q::kItemKindCount, 4.0f + 1.5f * static_cast<float>(kind), 1.0f + 0.1f * kind);
        }
        world->reset(ResetNewAttempt | ResetLevelLoad);
        addAvatar(0, 6.0f, 1.0f);
        world->setState(PlayState::Playing);
        for (int32_t tick = 0; tick < 600; ++tick) {
            world->tick();
        }
        RunState state;
        // The values follow the order of m_items, so two runs must agree on that order too.
        for (q::GameObject* item : world->m_items) {
            state.values.push_back(item->position().x);
            state.values.push_back(item->position().y);
            state.values.push_back(item->angle());
        }
        state.nextRandom = world->m_random.nextRaw();
        return state;
    }
};

TEST_F(ItemRunTest, TheSameLevelAndSeedGiveTheSameRun) {
    const RunState first = run();
    const RunState second = run();
    // 14 items with three values each make 42. Without this check, two runs that left no items at
    // all would also compare equal.
    ASSERT_EQ(first.values.size(), 3u * (q::kItemKindCount + 2));
    EXPECT_EQ(first, second);
}

} // namespace
