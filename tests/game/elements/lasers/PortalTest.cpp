// Portals: the pass with its turned angle and kept speed, transit, size limits and form changes,
// the one-way rim, switching, flashing, pairing and removal in the world's list, and the PORT
// record.
#include "game/elements/lasers/Portal.h"
#include "game/elements/machinery/MachineryWorld.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/world/physics/ContactListener.h"
#include "services/bytes/ByteBuffer.h"
#include "services/bytes/RandomGenerator.h"
#include "tests/game/elements/lasers/LasersTestWorld.h"

#include <cmath>
#include <memory>

namespace {

using laserstest::Block;

// Tests drive portals in two ways: step runs the physics and hands on its contacts, while
// touchPassage gives one portal a touch directly, without moving anything first. Tests with a case
// table call TearDown and SetUp themselves, so the pair must work more than once per test.
class PortalTest : public laserstest::LasersTestWorld {
protected:
    void SetUp() override {
        LasersTestWorld::SetUp();
        listener = std::make_unique<ContactListener>(world.get());
        world->m_physicsWorld->SetContactListener(listener.get());
    }
    void TearDown() override {
        // The physics world holds a plain pointer to the listener, and Box2D reports the end of a
        // touching contact to it when a body is destroyed. So the pointer is cleared before the
        // listener is freed and before the base takes the world down.
        if (world && world->m_physicsWorld) {
            world->m_physicsWorld->SetContactListener(nullptr);
        }
        listener.reset();
        LasersTestWorld::TearDown();
    }

    // Angle 0 faces up (+y) and b2_pi faces down. Partners come from the order of adding: a new
    // portal links to one still waiting, or waits itself, so a test that wants a lone portal calls
    // this once.
    q::Portal* portal(b2Vec2 at, float angle, int32_t kind = 0) {
        auto* object = new q::Portal(World::instance());
        object->enabled = true;
        object->kind = kind;
        object->setFrozen(true);
        object->createBody(q::Position{at.x, at.y, 0.0f}, angle);
        world->addObject(object, false, false);
        return object;
    }
    // Steps of the physics with the contacts handed to the objects, one world tick each.
    void step(int32_t ticks) {
        for (int32_t i = 0; i < ticks; ++i) {
            world->m_physicsWorld->Step(1.0f / 60.0f, 8, 3);
            // The contacts wait until Step is over, since Box2D locks the world during it and a
            // body could not be moved to the partner. The tick is raised last, so they are handled
            // under the number the step began with.
            listener->dispatch();
            ++world->m_tick;
        }
    }
    // What the contact handling gives the portal for a touch of its passage.
    static void touchPassage(q::Portal* portal, q::GameObject* other) {
        b2Fixture* passage = nullptr;
        for (b2Fixture* f = portal->body()->GetFixtureList(); f; f = f->GetNext()) {
            // The posts are no sensors and the exit zone carries 0x8000, which leaves the passage.
            // Choosing by these bits avoids relying on the order of the list, in which Box2D puts
            // the newest fixture first.
            if (f->IsSensor() && !(f->GetFilterData().categoryBits & 0x8000)) {
                passage = f;
            }
        }
        ASSERT_NE(passage, nullptr);
        b2Fixture* const mine[] = {passage};
        ContactRecord record;
        record.bodyA = portal->body();
        record.fixturesA = mine;
        record.bodyB = other->body();
        portal->handleContact(other, &record);
    }

    std::unique_ptr<ContactListener> listener;
};

// With the exit turned by half a circle, what enters moving down leaves moving down, so the
// object's 0.7 rad stays. Of the velocity only the length is kept, the square root of 1 + 9 or
// about 3.16 m/s.
TEST_F(PortalTest, HeadOnPortalsKeepTheAngleAndSendTheObjectOutAlongTheExitAtItsSpeed) {
    q::Portal* entry = portal(b2Vec2(0.0f, 0.0f), 0.0f);
    q::Portal* exit = portal(b2Vec2(20.0f, 0.0f), b2_pi);
    ASSERT_EQ(entry->linkedPortal, exit);
    Block* box = block(q::ObjectType::Item, b2_dynamicBody, b2Vec2(0.3f, 0.8f), 0.15f, 0.0f, 0.7f);
    box->body()->SetLinearVelocity(b2Vec2(-1.0f, -3.0f));
    const float speed = box->body()->GetLinearVelocity().Length();
    // Ends with the first tick that finds the object past the halfway mark, so the checks see it
    // just as it came out.
    for (int32_t i = 0; i < 30 && box->position().x < 10.0f; ++i) {
        step(1);
    }
    ASSERT_GT(box->position().x, 10.0f) << "the object came out of the partner";
    EXPECT_NEAR(box->position().x, 20.0f, 0.1f);
    EXPECT_NEAR(std::remainder(box->angle() - 0.7f, 2.0f * b2_pi), 0.0f, 1e-4f);
    // Out along the exit's facing, straight down, at the old speed.
    EXPECT_NEAR(box->body()->GetLinearVelocity().x, 0.0f, 1e-4f);
    EXPECT_NEAR(box->body()->GetLinearVelocity().y, -speed, 1e-3f);
    EXPECT_EQ(exit->transitTick(box), -1);
    EXPECT_EQ(exit->lastChangeTick, entry->lastChangeTick);
}

TEST_F(PortalTest, AnObjectThatCameOutIsNotSentBackUntilFiveTicksAfterItLeftTheExitZone) {
    q::Portal* entry = portal(b2Vec2(0.0f, 0.0f), 0.0f);
    q::Portal* exit = portal(b2Vec2(20.0f, 0.0f), b2_pi);
    Block* box = block(q::ObjectType::Item, b2_dynamicBody, b2Vec2(20.0f, -0.1f), 0.15f, 0.0f);
    // Sets up what a pass leaves behind, without a trip through the entry: -1 means the object is
    // still in the exit zone.
    exit->transitTicks.emplace_back(box, -1);
    touchPassage(exit, box);
    EXPECT_NEAR(box->position().x, 20.0f, 1e-4f) << "in transit: not sent back";
    // Out of the exit zone (its far edge 1.17 m below the centre).
    box->body()->SetLinearVelocity(b2Vec2(0.0f, -6.0f));
    // At 6 m/s the object moves 0.1 m a tick, and its 0.15 m radius must clear the edge too, so it
    // leaves about 1.32 m below the centre after some 13 ticks. The 40 only bounds the wait.
    for (int32_t i = 0; i < 40 && exit->transitTick(box) == -1; ++i) {
        step(1);
    }
    const int32_t left = exit->transitTick(box);
    ASSERT_GE(left, 0);
    // The tick of the step in which it left (the world counts the tick after its step).
    EXPECT_EQ(left, world->m_tick - 1);
    // Setting the tick by hand tests the limit without moving the object: had it left at tick 20,
    // a touch at 24 would be refused and one at 25 would send it on.
    world->m_tick = left + 4;
    touchPassage(exit, box);
    EXPECT_NEAR(box->position().x, 20.0f, 1e-4f) << "four ticks later it stays";
    world->m_tick = left + 5;
    touchPassage(exit, box);
    EXPECT_NEAR(box->position().x, entry->position().x, 1e-4f) << "five ticks later it passes";
}

// The radius is both the circle's and the block's bounding radius. Kinds 0 and 1 take 1 m but not
// 1.5 m; kind 2 takes 1.5 m but not 4.5 m.
TEST_F(PortalTest, SizeLimitsAndFormChangesByKind) {
    struct Case {
        const char* name;
        int32_t kind;
        float radius;
        bool passes;
        bool cube;
    };
    const Case cases[] = {
        {"normal, 1 m", 0, 1.0f, true, false},
        {"normal, 1.5 m", 0, 1.5f, false, false},
        {"cube, 1 m: the avatar becomes a cube", 1, 1.0f, true, true},
        {"cube, 1.5 m", 1, 1.5f, false, false},
        {"loop, 1.5 m", 2, 1.5f, true, false},
        {"loop, 4.5 m", 2, 4.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a world without the objects of the one before. The fixture's SetUp has
        // already run, so a round starts with TearDown and the last world is left for the fixture.
        TearDown();
        SetUp();
        q::Portal* entry = portal(b2Vec2(0.0f, 0.0f), 0.0f, c.kind);
        portal(b2Vec2(30.0f, 0.0f), b2_pi, c.kind);
        Block* avatar = block(q::ObjectType::Avatar, b2_dynamicBody, b2Vec2(0.0f, 0.0f), c.radius, 0.0f);
        // The avatar starts in the form that the pass must change, so a pass that leaves the form
        // alone fails: a cube for the passing normal and loop cases, not a cube for kind 1.
        avatar->cubeForm = !c.cube && c.kind != 1 && c.passes; // a normal or loop portal turns it back
        touchPassage(entry, avatar);
        EXPECT_EQ(avatar->position().x > 15.0f, c.passes);
        if (c.passes) {
            EXPECT_EQ(avatar->cubeForm, c.cube);
        }
    }
}

// Each case takes away one condition for a pass and keeps the other two, so a failure names the
// condition that was ignored.
TEST_F(PortalTest, NothingPassesASwitchedOffOrUnpairedPortalOrWhileTimeStandsStill) {
    struct Case {
        const char* name;
        bool enabled;
        bool paired;
        bool timeStopped;
    };
    const Case cases[] = {
        {"switched off", false, true, false},
        {"unpaired", true, false, false},
        {"time stopped", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        q::Portal* entry = portal(b2Vec2(0.0f, 0.0f), 0.0f);
        if (c.paired) {
            portal(b2Vec2(30.0f, 0.0f), b2_pi);
        }
        // Written to the field, because setEnabled would switch the partner as well.
        entry->enabled = c.enabled;
        world->m_timeStopped = c.timeStopped;
        Block* box = block(q::ObjectType::Item, b2_dynamicBody, b2Vec2(0.0f, 0.0f), 0.2f, 0.0f);
        touchPassage(entry, box);
        EXPECT_NEAR(box->position().x, 0.0f, 1e-5f);
    }
}

TEST_F(PortalTest, TheRimLetsObjectsThroughFromTheFrontOnly) {
    struct Case {
        const char* name;
        float startY;
        float velocityY;
        bool through;
    };
    const Case cases[] = {
        {"from the front", 1.0f, -5.0f, true},
        {"from behind", -1.0f, 5.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Alone, so that its passage sends nothing anywhere; the right post spans x 0.39 to 0.55.
        portal(b2Vec2(0.0f, 0.0f), 0.0f);
        Block* box = block(q::ObjectType::Item, b2_dynamicBody, b2Vec2(0.5f, c.startY), 0.1f, 0.0f);
        box->body()->SetLinearVelocity(b2Vec2(0.0f, c.velocityY));
        // At 5 m/s, 40 ticks cover 3.3 m, so an unhindered object from the front ends near 1 - 3.3
        // = -2.3, well past the mark at -0.5. One stopped by the post stays on the side it came
        // from.
        step(40);
        const bool crossed = c.startY > 0.0f ? box->position().y < -0.5f : box->position().y > 0.5f;
        EXPECT_EQ(crossed, c.through);
    }
}

TEST_F(PortalTest, SwitchingOnePortalSwitchesItsPartnerAndBothFlash) {
    q::Portal* a = portal(b2Vec2(0.0f, 0.0f), 0.0f);
    q::Portal* b = portal(b2Vec2(10.0f, 0.0f), b2_pi);
    world->m_tick = 100;
    world->m_stoppedTicks = 10;
    a->setEnabled(false);
    EXPECT_FALSE(a->enabled);
    EXPECT_FALSE(b->enabled);
    // The stamp is the tick less the stopped ticks, 100 - 10 = 90, and the partner gets the same
    // one although only the first portal was told to switch.
    EXPECT_EQ(a->lastChangeTick, 90);
    EXPECT_EQ(b->lastChangeTick, 90);
    // The three values fit an even fade from full at 6 ticks to nothing at 26. Stepping the
    // partner shows that it flashes without a switch call of its own.
    for (const auto& [after, glow] : {std::pair{6, 1.0f}, std::pair{16, 0.5f}, std::pair{26, 0.0f}}) {
        world->m_tick = 100 + after;
        b->step();
        EXPECT_NEAR(b->glowLevel, glow, 1e-5f) << after << " ticks after the switch";
    }
}

TEST_F(PortalTest, PortalsPairInTheOrderTheyAreAddedAndGoTogether) {
    q::Portal* a = portal(b2Vec2(0.0f, 0.0f), 0.0f);
    q::Portal* b = portal(b2Vec2(5.0f, 0.0f), 0.0f);
    q::Portal* c = portal(b2Vec2(10.0f, 0.0f), 0.0f);
    EXPECT_EQ(a->linkedPortal, b);
    EXPECT_EQ(b->linkedPortal, a);
    EXPECT_EQ(c->linkedPortal, nullptr);

    // The odd portal gets a phase of its own; one number per pair.
    world->m_random.seed(5);
    // A second generator with the same seed foretells the draws, one for the pair and one for the
    // odd portal, each modulo 100. That both then agree on the next raw number shows the reset
    // drew exactly two.
    RandomGenerator expected(5);
    q::resetPortals(*world);
    const auto first = static_cast<int32_t>(expected.nextRaw() % 100u);
    const auto second = static_cast<int32_t>(expected.nextRaw() % 100u);
    EXPECT_EQ(a->lightPhase, first);
    EXPECT_EQ(b->lightPhase, first);
    EXPECT_EQ(c->lightPhase, second);
    EXPECT_EQ(world->m_random.nextRaw(), expected.nextRaw());

    q::Portal* d = portal(b2Vec2(15.0f, 0.0f), 0.0f);
    EXPECT_EQ(c->linkedPortal, d);
    EXPECT_EQ(d->linkedPortal, c);

    // Removal works from either end of a pair: the first portal takes its later partner along, and
    // the last one its earlier partner.
    world->removeObject(a, true);
    EXPECT_EQ(world->m_portals.all, (ObjectList{c, d}));
    world->removeObject(d, true);
    EXPECT_TRUE(world->m_portals.all.empty());
}

// These portals are never added to the world, so none of them pairs. A read returns 0 for success
// and 1 for a record it refuses.
TEST_F(PortalTest, RecordsRoundTripInBothVersionsAndOtherVersionsAreDamaged) {
    q::Portal source(World::instance());
    source.enabled = false;
    source.kind = 2;
    source.setBodyParam(0, 2.5f);
    source.setBodyParam(4, 0.25f);
    ByteBuffer written;
    ASSERT_EQ(source.writeRecord(written, {}), 0);
    // Five body parameters of 4 bytes, then one byte each for enabled and kind: 20 + 2 = 22.
    EXPECT_EQ(written.size(), 22u);

    // Version 4: x, y, angle, eight flag bytes, the body parameters, two flag bytes, then the two
    // fields.
    ByteBuffer v4;
    for (float value : {3.0f, 4.0f, 0.5f}) {
        v4.appendFloat(value);
    }
    for (uint8_t flag : {1, 0, 0, 0, 1, 1, 1, 0}) {
        v4.appendByte(flag);
    }
    for (float value : {2.5f, 0.0f, 0.0f, 0.0f, 0.25f}) {
        v4.appendFloat(value);
    }
    v4.appendByte(1);
    v4.appendByte(0);
    v4.appendByte(0);
    v4.appendByte(2);

    struct Case {
        const char* name;
        int32_t version;
        const ByteBuffer* bytes;
        size_t cut;
        int32_t result;
    };
    const Case cases[] = {
        {"version 5", 5, &written, 0, 0},
        {"version 4 with its placement and flags first", 4, &v4, 0, 0},
        {"version 3", 3, &written, 0, 1},
        {"a record cut short", 5, &written, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q::Portal read(World::instance());
        ByteBuffer bytes(c.bytes->data(), c.bytes->size() - c.cut);
        ASSERT_EQ(read.readRecord(c.version, bytes, {}, {}), c.result);
        if (c.result != 0) {
            continue;
        }
        EXPECT_FALSE(read.enabled);
        EXPECT_EQ(read.kind, 2);
        EXPECT_EQ(read.bodyParam(0), 2.5f);
        EXPECT_EQ(read.bodyParam(4), 0.25f);
        // The 22 bytes of version 5 leave no room for a placement, so these checks apply to
        // version 4 alone.
        if (c.version == 4) {
            EXPECT_EQ(read.placementPosition().x, 3.0f);
            EXPECT_EQ(read.placementAngle(), 0.5f);
            EXPECT_TRUE(read.flags() & q::ObjectFlag::Dynamic);
        }
    }
}

// Copies must not pair by the order of adding, but as their originals do: with the other copy if
// the partner is in the template, otherwise with nothing. Both cases share one world, so each must
// remove what it added.
TEST_F(PortalTest, AnObjectEmitterCopiesPortalsWithoutTouchingTheLevelsPair) {
    struct Case {
        const char* what;
        bool bothInTemplate;
    } cases[] = {{"both portals of the pair: the copies link to each other", true},
                 {"one portal: its copy has no partner", false}};
    q::registerMachineryClasses();
    for (const Case& c : cases) {
        q::Portal* a = portal(b2Vec2(0.0f, 0.0f), 0.0f);
        q::Portal* b = portal(b2Vec2(5.0f, 0.0f), 0.0f);
        ASSERT_EQ(a->linkedPortal, b);
        auto* emitter = new q::ObjectEmitter(world.get(), q::Position{20.0f, 0.0f, 0.0f});
        world->addObject(emitter, true, false);
        emitter->setInstanceCount(1);
        emitter->setTemplate(a, false);
        if (c.bothInTemplate) {
            emitter->addTemplateMember(b);
        }
        // Each emission replaces the one set of copies: the older copies go, the template stays.
        for (int32_t emission = 0; emission < 3; ++emission) {
            emitter->emit(*world);
            const std::vector<q::GameObject*> copies = emitter->instance(0);
            ASSERT_EQ(copies.size(), c.bothInTemplate ? 2u : 1u) << c.what;
            auto* first = static_cast<q::Portal*>(copies[0]);
            if (c.bothInTemplate) {
                EXPECT_EQ(first->linkedPortal, copies[1]) << c.what;
                EXPECT_EQ(static_cast<q::Portal*>(copies[1])->linkedPortal, first) << c.what;
            } else {
                EXPECT_EQ(first->linkedPortal, nullptr) << c.what;
            }
            // Four portals with the pair in the template and three with one, after every emission;
            // a copy left behind would raise the count from the second emission on.
            EXPECT_EQ(world->m_portals.all.size(), 2u + copies.size()) << c.what << ", emission " << emission;
            EXPECT_EQ(a->linkedPortal, b) << c.what;
            EXPECT_EQ(b->linkedPortal, a) << c.what;
        }
        // Leaving the level takes the copies the same way.
        emitter->clearInstances();
        EXPECT_EQ(world->m_portals.all, (ObjectList{a, b})) << c.what;
        world->removeObject(emitter, true);
        // The partner goes with it, so b needs no removal of its own.
        world->removeObject(a, true);
        EXPECT_TRUE(world->m_portals.all.empty()) << c.what;
    }
}

} // namespace
