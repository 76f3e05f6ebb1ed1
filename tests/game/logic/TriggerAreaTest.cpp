/*
 * Drives a trigger area through a Box2D world and checks which contacts become signals, how its
 * body moves and how its record is read and written. In the contact cases a step places a ball,
 * runs the physics and then dispatches the contacts to the area, and a counting event on output 0
 * shows whether it fired. Only a new contact can fire, so a ball has to leave the area before it
 * can trigger it again. The record cases take no physics step: they feed hand-built bytes or the
 * area's own output to readSignalRecord and compare the fields.
 */
#include "LogicTestSupport.h"

#include "game/logic/TriggerArea.h"
#include "game/world/physics/ContactListener.h"
#include "services/bytes/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace logictest;

namespace {

struct TriggerAreaTest : ::testing::Test {
    TriggerAreaTest() { world.m_physicsWorld->SetContactListener(&listener); }
    // The listener is declared after the world's owner and is therefore destroyed first. Box2D
    // keeps a bare pointer to it and reports ended contacts when a body is destroyed, so it must
    // be unhooked before that.
    ~TriggerAreaTest() override {
        if (world.m_physicsWorld) {
            world.m_physicsWorld->SetContactListener(nullptr);
        }
    }

    // A 4 m square area at the origin, dynamic so that static bodies touch it too (Box2D makes no
    // contacts between two static bodies), not falling (nobody calls its update).
    TriggerArea* addArea(uint8_t mask, bool fireOnce) {
        auto* area = setup.add(new TriggerArea());
        area->triggerMask = mask;
        area->fireOnce = fireOnce;
        area->setDynamic(true);
        area->setFrozen(false);
        area->createBody(q::Position{0.0f, 0.0f, 0.0f}, 0.0f);
        area->start();
        return area;
    }
    // The ball starts 30 m away, well clear of the area, which reaches 2 m to each side, so
    // nothing touches before the first step. With inLevel false it counts as a spawned object and
    // not as one of the level's.
    Ball* addBall(int32_t type, bool dynamic, bool inLevel = true) {
        auto* ball = new Ball(type, dynamic);
        world.addObject(ball, inLevel, false);
        ball->createBody(q::Position{30.0f, 0.0f, 0.0f}, 0.0f);
        return ball;
    }
    // Puts the ball into the area (or far from it) and runs one physics step with its contacts.
    void step(q::GameObject* ball, bool inside) {
        // SetTransform only moves the body; Box2D finds the new or ended overlap during the Step
        // that follows.
        ball->body()->SetTransform(inside ? b2Vec2(1.0f, 0.5f) : b2Vec2(30.0f, 0.0f), 0.0f);
        world.m_physicsWorld->Step(1.0f / 60.0f, 8, 1);
        // Runs after Step has returned, when Box2D's world is no longer locked and a handler may
        // change bodies.
        listener.dispatch();
    }

    // The order of these members matters: the reference needs the finished setup, and the listener
    // takes the address of the world behind it.
    LogicWorld setup;
    World& world = *setup.world;
    ContactListener listener{&world};
};

// Bit 0 lets players' avatars fire the area, bit 1 dynamic objects and bit 2 static ones. Being
// listed as a target replaces the bits for other objects, but not for a player's avatar: with mask
// 6 it stays silent even when listed. An avatar that belongs to no player is the reverse: mask 7
// does not help it, while being listed works with mask 0.
TEST_F(TriggerAreaTest, MaskTable) {
    // The rows use player indices up to 3, so the list needs its size before any avatar is added.
    world.m_players.resize(5);
    struct Case {
        const char* name;
        int32_t type;
        bool dynamic;
        int32_t player; // -1: no player's
        bool inLevel;
        bool listed;
        uint8_t mask;
        bool fires;
    } cases[] = {
        {"player's avatar, bit 0", 0, true, 0, true, false, 1, true},
        {"player 3's avatar, bit 0", 0, true, 3, true, false, 1, true},
        {"player's avatar without bit 0", 0, true, 0, true, false, 6, false},
        {"player's avatar without bit 0, listed", 0, true, 1, true, true, 6, false},
        {"neutral avatar, every bit", 0, true, -1, true, false, 7, false},
        {"neutral avatar, listed", 0, true, -1, true, true, 0, true},
        {"dynamic obstacle, bit 1", 2, true, -1, true, false, 2, true},
        {"dynamic obstacle, bit 2 only", 2, true, -1, true, false, 5, false},
        {"static obstacle, bit 2", 2, false, -1, true, false, 4, true},
        {"static obstacle, bit 1 only", 2, false, -1, true, false, 3, false},
        {"edge, bit 2", 3, false, -1, true, false, 4, true},
        {"edge, bits 0 and 1", 3, false, -1, true, false, 3, false},
        {"listed obstacle, no bits", 2, true, -1, true, true, 0, true},
        {"spawned object, not listed", 2, true, -1, false, false, 0, false},
    };
    for (const Case& c : cases) {
        TriggerArea* area = addArea(c.mask, false);
        auto* event = setup.add(new CountingEvent());
        area->connect(0, event);
        Ball* ball = addBall(c.type, c.dynamic, c.inLevel);
        if (c.player >= 0) {
            // This membership is what makes the ball a player's avatar; its type alone leaves it
            // neutral.
            world.m_players[static_cast<size_t>(c.player)].avatars.push_back(ball);
        }
        if (c.listed) {
            area->addTarget(ball);
        }
        step(ball, true);
        EXPECT_EQ(event->runs, c.fires ? 1 : 0) << c.name;
        // Every row puts its area at the origin, so the bodies of this row have to go before the
        // next one.
        area->destroyBody();
        ball->destroyBody();
    }
}

TEST_F(TriggerAreaTest, ASpawnedObjectFiresThroughAListedEmitter) {
    // The emitter gets no body, because it only has to be recognised as the origin of the copy and
    // never touches the area.
    auto* emitter = setup.add(new Ball(q::ObjectType::ObjectEmitter, false));
    Ball* copy = addBall(q::ObjectType::Obstacle, true, false);
    TriggerArea::spawnedBy = [&](const q::GameObject* e, const q::GameObject* o) {
        return e == emitter && o == copy;
    };
    TriggerArea* area = addArea(0, false);
    auto* event = setup.add(new CountingEvent());
    area->connect(0, event);
    step(copy, true);
    EXPECT_EQ(event->runs, 0) << "the emitter is not listed";
    // Leaving ends the overlap. If the ball stayed inside, listing the emitter would bring no new
    // contact to test.
    step(copy, false);
    area->addTarget(emitter);
    step(copy, true);
    EXPECT_EQ(event->runs, 1);
    // The hook is static and its lambda refers to locals of this case, so it must not outlive
    // them.
    TriggerArea::spawnedBy = nullptr;
}

TEST_F(TriggerAreaTest, FireOnceUntilARestartReArmsIt) {
    for (bool resetAtCheckpoint : {true, false}) {
        TriggerArea* area = addArea(4, true);
        area->resetAtCheckpoint = resetAtCheckpoint;
        auto* event = setup.add(new CountingEvent());
        area->connect(0, event);
        Ball* ball = addBall(q::ObjectType::Obstacle, false);
        // The ball is static, which is why the mask is 4; the contact exists because the area
        // itself is dynamic.
        step(ball, true);
        step(ball, false);
        step(ball, true);
        EXPECT_EQ(event->runs, 1) << "fired once";
        // Firing once works by switching the area off, and the restart re-arms it by switching it
        // on again.
        EXPECT_FALSE(area->enabled);
        area->resetAtRestart(true);
        EXPECT_EQ(area->enabled, resetAtCheckpoint) << "a checkpoint restart re-arms it only when asked";
        area->resetAtRestart(false);
        EXPECT_TRUE(area->enabled) << "a fresh start always re-arms it";
        step(ball, false);
        step(ball, true);
        // One run from before the restarts and one after them.
        EXPECT_EQ(event->runs, 2);

        // Without fireOnce every new contact fires.
        area->fireOnce = false;
        // The run just counted switched the area off again, so clearing fireOnce alone would not
        // let it fire. The two new contacts below take the count from 2 to 4.
        area->resetAtRestart(false);
        step(ball, false);
        step(ball, true);
        step(ball, false);
        step(ball, true);
        EXPECT_EQ(event->runs, 4);
        area->destroyBody();
        ball->destroyBody();
    }
}

TEST_F(TriggerAreaTest, NoContactFiresItWhileTimeIsStopped) {
    TriggerArea* area = addArea(4, false);
    auto* event = setup.add(new CountingEvent());
    area->connect(0, event);
    Ball* ball = addBall(q::ObjectType::Edge, false);
    world.m_timeStopped = true;
    step(ball, true);
    EXPECT_EQ(event->runs, 0);
    world.m_timeStopped = false;
    // The ball has to leave and come back, since its contact began during the stop. The final
    // count of 1 also shows that the earlier contact was not kept for later.
    step(ball, false);
    step(ball, true);
    EXPECT_EQ(event->runs, 1);
}

TEST_F(TriggerAreaTest, ADynamicAreaFallsUnderTheWorldsGravityAndAStaticOneStays) {
    for (bool dynamic : {true, false}) {
        auto* area = setup.add(new TriggerArea());
        area->setDynamic(dynamic);
        area->setFrozen(false);
        area->createBody(q::Position{0.0f, 0.0f, 0.0f}, 0.0f);
        // Set once before the first update, so the push acts during a single tick while gravity
        // acts in each of them.
        area->m_pendingForce = b2Vec2(0.0f, 1000.0f);
        area->update();
        EXPECT_EQ(area->m_pendingForce, b2Vec2(0.0f, 0.0f)) << "pending forces are used up either way";
        for (int32_t tick = 1; tick <= 60; ++tick) {
            world.m_physicsWorld->Step(1.0f / 60.0f, 8, 1);
            world.m_physicsWorld->ClearForces();
            // One update came before the loop and 59 more follow here, so each of the 60 steps has
            // exactly one update in front of it.
            if (tick < 60) {
                area->update();
            }
        }
        if (dynamic) {
            // One second of semi-implicit Euler steps from rest, plus the one tick of the pending
            // push (1000 N on its mass of 1 kg, the box having no density).
            const float g = 9.81f / 3600.0f;
            // Speed changes before position does, so tick k falls k times g, and the 60 ticks add
            // up to 1830 g, about 4.99 m. The push adds 1000 / 60 m/s in the first tick and so
            // carries 16.67 m, which leaves y near 11.68.
            const float expected = -g * 60.0f * 61.0f / 2.0f + 1000.0f / 3600.0f * 60.0f;
            EXPECT_NEAR(area->position().y, expected, 0.05f);
        } else {
            // Box2D does not integrate static bodies, so the comparison can be exact.
            EXPECT_EQ(area->position().y, 0.0f);
        }
        area->destroyBody();
    }
}

TEST_F(TriggerAreaTest, TheBoxIsASensorOfTheTriggersSize) {
    auto* area = setup.add(new TriggerArea());
    area->width = 6.0f;
    area->height = 2.0f;
    area->createBody(q::Position{1.0f, 2.0f, 0.0f}, 0.5f);
    b2Fixture* box = area->body()->GetFixtureList();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsSensor());
    EXPECT_EQ(box->GetFilterData().categoryBits, 0x4000);
    // This mask accepts all sixteen category bits, which leaves the choice of what fires to the
    // area's own checks.
    EXPECT_EQ(box->GetFilterData().maskBits, 0xFFFF);
    // The time stop turns a dynamic trigger static and back through the flag word; the box keeps
    // its filter.
    area->setDynamic(true);
    area->setDynamic(false);
    EXPECT_EQ(box->GetFilterData().categoryBits, 0x4000);
    EXPECT_EQ(box->GetFilterData().maskBits, 0xFFFF);
    EXPECT_TRUE(box->IsSensor());
    EXPECT_FLOAT_EQ(area->scale(), 0.5f);
    area->setScale(0.5f);
    EXPECT_EQ(area->body()->GetFixtureList(), box) << "the same scale changes nothing";
    // Going from 0.5 to 1.0 doubles both sides, from 6 by 2 to 12 by 4, and keeps their ratio.
    area->setScale(1.0f);
    EXPECT_FLOAT_EQ(area->width, 12.0f);
    EXPECT_FLOAT_EQ(area->height, 4.0f);
    EXPECT_FLOAT_EQ(area->angle(), 0.5f);
    // Asks the body for its fixture again, because the old pointer need not survive a change of
    // size. Turned by 0.5 rad, the 12 by 4 box spans about 12.4 m in x, while the old size would
    // span only about 6.2 m.
    const b2AABB bounds = area->body()->GetFixtureList()->GetAABB(0);
    EXPECT_GT(bounds.upperBound.x - bounds.lowerBound.x, 11.0f);
}

// The bytes of a float, little-endian.
std::vector<uint8_t> f32(float value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Appends the parts in the order given, so a call reads like the layout of the record.
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST_F(TriggerAreaTest, RecordsByVersion) {
    auto* first = setup.add(new CountingEvent());
    auto* second = setup.add(new CountingEvent());
    const q::ObjectTable table = {first, second};
    // The five body parameters in index order; the 0.25 at index 3 is the one checked after
    // reading.
    const std::vector<uint8_t> params = join({f32(1.0f), f32(0.5f), f32(0.0f), f32(0.25f), f32(0.0f)});
    // Flag bytes of the older layout: dynamic, gravity, sensor, category 8, collide with 1, 2, 3, 0;
    // after the parameters: bullet and round collision.
    const std::vector<uint8_t> flagBytes = {1, 0, 1, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> lateFlags = {0, 0};
    // Targets 0, 1 and 0 again.
    const std::vector<uint8_t> targets = {0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Connections without slots (enabled, then alwaysActive from version 37, slot mask 0), then
    // resetAtCheckpoint 0.
    auto older = [&](float width) {
        return join({{0x01, 0x00, 0x00},
                     f32(3.0f),
                     f32(-2.0f),
                     f32(0.25f),
                     f32(width),
                     f32(2.0f),
                     {0x00},
                     flagBytes,
                     params,
                     lateFlags,
                     {0x05},
                     targets});
    };
    // This layout has no position, angle or flag bytes. The caller passes the connection bytes
    // because version 42 has one more of them, for alwaysActive.
    auto current = [&](std::vector<uint8_t> connections) {
        return join({connections, {0x00}, f32(6.0f), f32(2.0f), {0x00}, params, {0x05}, targets});
    };
    struct Case {
        const char* name;
        int32_t version;
        std::vector<uint8_t> record;
        // 0 when the record was read and 1 when it was refused; the fields after it are compared
        // only for 0.
        int32_t result;
        q::Position position;
        float angle;
        bool dynamic;
    } cases[] = {
        {"version 17 is not readable", 17, older(6.0f), 1, {}, 0.0f, false},
        {"version 18, the older layout", 18, older(6.0f), 0, {3.0f, -2.0f, 0.0f}, 0.25f, true},
        {"version 25, the older layout", 25, older(6.0f), 0, {3.0f, -2.0f, 0.0f}, 0.25f, true},
        {"version 25 with a width that is no number", 25, older(nan), 1, {}, 0.0f, false},
        {"version 26, the common record's place",
         26,
         current({0x01, 0x00}),
         0,
         {7.0f, 8.0f, 0.0f},
         0.5f,
         false},
        {"version 42", 42, current({0x01, 0x01, 0x00}), 0, {7.0f, 8.0f, 0.0f}, 0.5f, false},
        {"version 42 cut short", 42, std::vector<uint8_t>{0x01, 0x01, 0x00, 0x00, 0x00}, 1, {}, 0.0f, false},
    };
    for (const Case& c : cases) {
        auto* area = setup.add(new TriggerArea());
        // Has to come before reading, since the newer layout creates its body at this placement.
        // The older one replaces it with the place from its record.
        area->setPlacement(q::Position{7.0f, 8.0f, 0.0f}, 0.5f);
        ByteBuffer buffer(c.record.data(), c.record.size());
        ASSERT_EQ(area->readSignalRecord(c.version, buffer, table, {}), c.result) << c.name;
        // Refused records stop here: version 17, the width that is not a number, and the record
        // that ends after the first byte of its width.
        if (c.result != 0) {
            continue;
        }
        ASSERT_NE(area->body(), nullptr) << c.name;
        EXPECT_EQ(area->position(), c.position) << c.name;
        EXPECT_FLOAT_EQ(area->angle(), c.angle) << c.name;
        EXPECT_EQ(area->placementPosition(), c.position) << c.name;
        EXPECT_FLOAT_EQ(area->width, 6.0f) << c.name;
        EXPECT_FLOAT_EQ(area->height, 2.0f) << c.name;
        EXPECT_FALSE(area->fireOnce) << c.name;
        EXPECT_FALSE(area->resetAtCheckpoint) << c.name;
        EXPECT_EQ(area->triggerMask, 5) << c.name;
        EXPECT_FLOAT_EQ(area->bodyParam(3), 0.25f) << c.name;
        EXPECT_EQ(area->isDynamic(), c.dynamic) << c.name;
        EXPECT_EQ(area->targets, (std::vector<q::GameObject*>{first, second}))
            << c.name << ": listed twice, kept once";
    }
}

TEST_F(TriggerAreaTest, ARecordWrittenIsReadBackAndTargetsOutsideTheSaveAreLeftOut) {
    auto* kept = setup.add(new CountingEvent());
    auto* left = setup.add(new CountingEvent());
    auto* area = setup.add(new TriggerArea());
    area->width = 3.0f;
    area->height = 5.0f;
    area->fireOnce = false;
    area->triggerMask = 6;
    area->setBodyParam(3, 0.125f);
    // The target that will be left out is added first, so the writer has to skip it and still
    // reach the one behind it.
    area->addTarget(left);
    area->addTarget(kept);
    area->connect(0, kept);
    // Only these objects have an index in the save. left has none, so it cannot be written as a
    // target.
    const q::SaveMap saveMap = {{area, 0}, {kept, 1}};
    ByteBuffer buffer;
    ASSERT_EQ(area->writeSignalRecord(buffer, saveMap), 0);
    // The tail: mask 6, one target (index 1).
    ASSERT_GE(buffer.size(), 5u);
    // One byte of mask, a two-byte count and one two-byte index. The count is 1 although the area
    // has two targets, so it covers only what is written.
    EXPECT_EQ(std::vector<uint8_t>(buffer.data() + buffer.size() - 5, buffer.data() + buffer.size()),
              (std::vector<uint8_t>{0x06, 0x01, 0x00, 0x01, 0x00}));

    auto* copy = setup.add(new TriggerArea());
    // Repeats the indices of the save map, with the copy in the area's place at 0, so that the
    // written index 1 leads back to kept.
    const q::ObjectTable table = {copy, kept};
    // Outputs point at signal receivers and not at game objects, so reading them back takes a map
    // of its own.
    const ReceiverMap receivers = {{kept, kept}};
    ByteBuffer reading(buffer.data(), buffer.size());
    ASSERT_EQ(copy->readSignalRecord(42, reading, table, receivers), 0);
    EXPECT_FLOAT_EQ(copy->width, 3.0f);
    EXPECT_FLOAT_EQ(copy->height, 5.0f);
    EXPECT_FALSE(copy->fireOnce);
    EXPECT_EQ(copy->triggerMask, 6);
    EXPECT_FLOAT_EQ(copy->bodyParam(3), 0.125f);
    EXPECT_EQ(copy->targets, (std::vector<q::GameObject*>{kept}));
    EXPECT_EQ(copy->outputs[0], kept);
}

TEST_F(TriggerAreaTest, ARemovedObjectLeavesTheTargetList) {
    auto* area = setup.add(new TriggerArea());
    Ball* ball = addBall(q::ObjectType::Obstacle, true);
    Ball* other = addBall(q::ObjectType::Obstacle, true);
    area->addTarget(ball);
    area->addTarget(other);
    // The first entry is the one removed, so the entry behind it must be kept.
    world.removeObject(ball, true);
    EXPECT_EQ(area->targets, (std::vector<q::GameObject*>{other}));
}

} // namespace
