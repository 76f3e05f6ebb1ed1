// What the editor and the level logic do with lasers and portals through the world: the laser of
// a placed emitter, copies of emitters and portal pairs, the lasers left without an emitter after
// a load, and the enabler's switch.
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "tests/game/elements/lasers/LasersTestWorld.h"

#include <vector>

namespace {

using laserstest::Block;

// Adds a rule for what counts as an emitter to the shared world, so that placing and copying can
// be tried on plain blocks. Its helpers put emitters and portals in the world, and the tests then
// call the same world functions as the editor and the level logic.
class LasersEditingTest : public laserstest::LasersTestWorld {
protected:
    void SetUp() override {
        LasersTestWorld::SetUp();
        // Only obstacles are emitters here, their beam origin 0.5 m up.
        q::LaserHooks::emitterOffset = [](const q::GameObject* object, b2Vec2& offset) {
            // Filled in for every object; it is the returned value that says whether the object is
            // an emitter.
            offset = b2Vec2(0.0f, 0.5f);
            return object->typeId() == q::ObjectType::Obstacle;
        };
    }
    Block* emitterAt(b2Vec2 at) { return block(q::ObjectType::Obstacle, b2_staticBody, at, 0.3f, 0.3f); }
    // Added as a level object. Two calls in a row give a linked pair.
    q::Portal* portalAt(float x) {
        auto* portal = new q::Portal(World::instance(), q::Position{x, 1.0f, 0.0f});
        world->addObject(portal, true, true);
        return portal;
    }
};

// The laser takes its place from the emitter and the hook: (2, 1) plus (0, 0.5) is (2, 1.5).
TEST_F(LasersEditingTest, APlacedEmitterGetsItsLaserSwitchedAsAsked) {
    for (bool on : {true, false}) {
        Block* emitter = emitterAt(b2Vec2(2.0f, 1.0f));
        q::Laser* laser = q::placeEmitterLaser(*world, emitter, on);
        ASSERT_NE(laser, nullptr);
        EXPECT_EQ(laser->attachedObject, emitter);
        EXPECT_EQ(laser->enabled, on);
        EXPECT_NEAR(laser->placementPosition().x, 2.0f, 1e-5f);
        EXPECT_NEAR(laser->placementPosition().y, 1.5f, 1e-5f);
        EXPECT_EQ(laser->previousPosition().y, laser->placementPosition().y) << "placed where it starts";
        EXPECT_EQ(q::findLaserAttachedTo(*world, emitter), laser);
        EXPECT_EQ(world->m_levelObjects.back(), laser) << "a level object, saved with the level";
        // Also clears the ground for the second round, which expects its own laser to be the only
        // one.
        world->removeObject(emitter, true);
        EXPECT_TRUE(world->m_lasers.all.empty());
    }
    // The hook returns false for an item, so no laser is made and none is left behind in the
    // world's list.
    Block* item = block(q::ObjectType::Item, b2_staticBody, b2Vec2(0.0f, 0.0f), 0.3f, 0.3f);
    EXPECT_EQ(q::placeEmitterLaser(*world, item, true), nullptr);
    EXPECT_TRUE(world->m_lasers.all.empty());
}

TEST_F(LasersEditingTest, CopiesOfEmittersAndPortalPairsGetTheirOwnLasersAndPartners) {
    Block* emitter = emitterAt(b2Vec2(2.0f, 1.0f));
    // Switched off, and given a range and a count below, so that the copy's laser can be seen to
    // take over all three.
    q::Laser* source = q::placeEmitterLaser(*world, emitter, false);
    ASSERT_NE(source, nullptr);
    source->setRange(7.0f);
    source->setMaxReflections(4);
    // An emitter without a laser. Copying it must not create one, although the hook accepts it as
    // an emitter.
    Block* bare = emitterAt(b2Vec2(5.0f, 1.0f));
    q::Portal* a = portalAt(8.0f);
    q::Portal* b = portalAt(12.0f);
    ASSERT_EQ(a->linkedPortal, b);

    // The editor adds the copies, then has the world move their references over.
    Block* emitterCopy = emitterAt(b2Vec2(2.0f, 4.0f));
    Block* bareCopy = emitterAt(b2Vec2(5.0f, 4.0f));
    auto* aCopy = static_cast<q::Portal*>(a->clone());
    auto* bCopy = static_cast<q::Portal*>(b->clone());
    world->addObject(aCopy, true, true);
    world->addObject(bCopy, true, true);
    // Sources and copies correspond by index, so both lists need the same order. All of them go in
    // one call, as each portal's copy must find its partner's copy.
    world->remapObjectReferences({emitter, bare, a, b}, {emitterCopy, bareCopy, aCopy, bCopy});

    q::Laser* copy = q::findLaserAttachedTo(*world, emitterCopy);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_FALSE(copy->enabled);
    EXPECT_EQ(copy->range, 7.0f);
    EXPECT_EQ(copy->maxReflections, 4);
    // The copy stands at y = 4, and the offset of 0.5 makes 4.5: the laser is placed by its own
    // emitter and not by the source.
    EXPECT_NEAR(copy->placementPosition().y, 4.5f, 1e-5f);
    EXPECT_EQ(q::findLaserAttachedTo(*world, bareCopy), nullptr) << "its source carried no laser";
    // The source's laser and its copy, with none for the bare emitter or its copy.
    EXPECT_EQ(world->m_lasers.all.size(), 2u);
    EXPECT_EQ(aCopy->linkedPortal, bCopy);
    EXPECT_EQ(bCopy->linkedPortal, aCopy);
    EXPECT_EQ(a->linkedPortal, b) << "the sources keep their own pair";
}

TEST_F(LasersEditingTest, AfterALoadLasersWithoutAnEmitterGo) {
    Block* emitter = emitterAt(b2Vec2(2.0f, 1.0f));
    q::Laser* kept = q::placeEmitterLaser(*world, emitter, true);
    // Never attached to anything, like a laser whose emitter was not found on loading.
    auto* detached = new q::Laser(World::instance(), q::Position{0.0f, 0.0f, 0.0f});
    world->addObject(detached, true, true);
    // Besides what its name says, this call removes the lasers that have no emitter. The attached
    // one stays.
    world->addMissingMarkers();
    EXPECT_EQ(world->m_lasers.all, (ObjectList{kept}));
}

TEST_F(LasersEditingTest, TheEnablerSwitchesALaserAndBothPortalsOfAPair) {
    q::Portal* a = portalAt(8.0f);
    q::Portal* b = portalAt(12.0f);
    a->enabled = b->enabled = true;
    // A tick other than zero, so that the partner's lastChangeTick shows when it was switched.
    world->m_tick = 40;
    EXPECT_EQ(a->logicSwitch(), std::optional<bool>(true));
    // Switched through the first portal and read from the second; the next switch goes the other
    // way, so neither of the two is the leading one.
    a->setLogicSwitch(false, false);
    EXPECT_EQ(b->logicSwitch(), std::optional<bool>(false)) << "a pair switches together";
    EXPECT_EQ(b->lastChangeTick, 40);
    b->setLogicSwitch(true, true);
    EXPECT_EQ(a->logicSwitch(), std::optional<bool>(true));

    q::Laser* laser = q::placeEmitterLaser(*world, emitterAt(b2Vec2(2.0f, 1.0f)), true);
    ASSERT_NE(laser, nullptr);
    laser->setLogicSwitch(false, false);
    EXPECT_EQ(laser->logicSwitch(), std::optional<bool>(false));
    // The logic switch acts on the beam itself: a trace in play leaves no points while it is off.
    laser->traceBeam(true);
    EXPECT_TRUE(laser->beamPoints.empty());
    laser->setLogicSwitch(true, true);
    EXPECT_EQ(laser->logicSwitch(), std::optional<bool>(true));
}

} // namespace
