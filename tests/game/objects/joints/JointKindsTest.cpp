/*
 * Runs the four joint kinds against a real Box2D world and checks both the settings each wrapper
 * reports and the Box2D joints it really creates. A joint wrapper has two connection slots. Once
 * one is filled it builds its Box2D joints, against an anchor body of its own while the other slot
 * is empty. Most tests place a joint through the fixture, connect blocks to it, change a setting
 * and then compare the wrapper's list with the world's. The record tests write and read joints
 * through byte buffers, where objects are stored as ids. Joints have to be destroyed before the
 * bodies they connect, and those before the world.
 */
#include "game/objects/joints/JointKinds.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"

#include "tests/support/GameDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A player seat with only its index set.
Player jointTestPlayer(int32_t index) {
    Player player;
    player.index = index;
    return player;
}

// A level object with a 1 m square body of its own.
class Block : public q::GameObject {
public:
    // SetAsBox takes half extents, so 0.5 gives the full metre, and density 1 makes a dynamic
    // block weigh 1 kg. The load test relies on that mass.
    Block(b2World* world, float x, float y, b2BodyType type) {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x, y);
        // Stores the object's address in the body, so that code holding just a b2Body can get back
        // to its owner.
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        m_body = world->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        m_body->CreateFixture(&box, 1.0f);
    }
};

// A player's avatar stand-in.
class JointAvatar : public Block {
public:
    using Block::Block;
    // The reported type is what sets this block apart as an avatar; its body and constructor are
    // those of Block.
    int32_t typeId() const override { return q::ObjectType::Avatar; }
};

// Gives each test its own world and owns the joints and blocks made through the helpers. The
// helpers return raw pointers, which stay valid while the vectors grow because the objects
// themselves are held by unique_ptr.
class JointTest : public testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<World>(nullptr, &renderer, nullptr);
        world->createPhysicsWorld();
        physics = world->m_physicsWorld;
    }
    // Joints go first because they refer to the blocks, and the blocks before the world in which
    // their bodies live. Default member destruction runs in reverse order of declaration and would
    // destroy the blocks before the joints.
    void TearDown() override {
        joints.clear();
        blocks.clear();
        world.reset();
    }
    Block* block(float x, float y, b2BodyType type = b2_dynamicBody) {
        blocks.push_back(std::make_unique<Block>(physics, x, y, type));
        return blocks.back().get();
    }
    // Places the joint before the caller can connect anything, since the anchor body is created at
    // the joint's position. The fixture owns the result until joints is cleared.
    template <typename T> T* joint(float x, float y) {
        auto* j = new T(world.get());
        j->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        joints.emplace_back(j);
        return j;
    }
    // Walks Box2D's own joint list instead of asking the wrappers, so a joint that a wrapper
    // dropped from its list without destroying it would still be counted.
    int physicsJointCount() const {
        int n = 0;
        for (const b2Joint* j = physics->GetJointList(); j; j = j->GetNext()) {
            ++n;
        }
        return n;
    }

    // Declared ahead of world, which is given its address, so that it is destroyed after it.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    // Borrowed from world, so it is valid only between SetUp and the reset in TearDown.
    b2World* physics = nullptr;
    std::vector<std::unique_ptr<q::Joint>> joints;
    std::vector<std::unique_ptr<Block>> blocks;
};

// The sample data set's defaults: an enabled, rigid joint with one Box2D joint and a static anchor.
TEST(JointFactoryTest, KindsComeWithTheSampleDefaults) {
    GameDataFolder folder(std::string(QUILLOW_FIXTURES) + "/../../data/Resources");
    ASSERT_TRUE(folder.load()) << GameData::instance()->loadError();
    // The factory can build a joint only after its creators are registered, so this comes before
    // the loop.
    q::registerJointClasses();
    const char* names[] = {"joint-revolute.png", "joint-weld.png", "joint-prismatic.png",
                           "joint-distance.png"};
    // The kind number doubles as the index into names: 0 is revolute, 1 weld, 2 prismatic and 3
    // distance.
    for (int32_t kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        std::unique_ptr<q::GameObject> object(q::objectFactoryCreate(nullptr, q::ObjectType::Joint, kind));
        auto* joint = dynamic_cast<q::Joint*>(object.get());
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->kind(), kind);
        EXPECT_EQ(joint->name(), names[kind]);
        EXPECT_TRUE(joint->enabled());
        EXPECT_EQ(joint->jointCount(), 1);
        EXPECT_FALSE(joint->collideConnected());
        EXPECT_FALSE(joint->anchorDynamic());
        // Only the prismatic joint can be rotated: its sliding axis follows the placement angle,
        // as the version 2 record test shows.
        EXPECT_EQ(joint->canRotate(), kind == 2);
        EXPECT_FALSE(joint->canMirror());
        if (auto* weld = dynamic_cast<q::JointWeld*>(joint)) {
            EXPECT_FLOAT_EQ(weld->frequency(), 0.0f);
        }
    }
    // Kind 4 is one past the last registered kind, and the factory answers it with null.
    EXPECT_EQ(q::objectFactoryCreate(nullptr, q::ObjectType::Joint, 4), nullptr);
    // The creators are global state, so they are removed again for the tests that follow.
    q::clearObjectCreators();
}

// Grows and shrinks the number of parallel Box2D joints while both connections stay in place: 3,
// then 1, then 4.
TEST_F(JointTest, JointCountAddsAndRemovesFromTheEnd) {
    auto* j = joint<q::JointRevolute>(1.0f, 0.0f);
    // Setting the count before there are connections just stores it; the three joints appear once
    // there is something to connect.
    j->setJointCount(3);
    j->setConnectedObject(0, block(0.0f, 0.0f));
    j->setConnectedObject(1, block(2.0f, 0.0f));
    ASSERT_EQ(j->physicsJoints().size(), 3u);
    // Taken as a copy, because the wrapper's own list shrinks below and the old first pointer is
    // needed for comparison.
    const std::vector<b2Joint*> first = j->physicsJoints();

    j->setJointCount(1);
    ASSERT_EQ(j->physicsJoints().size(), 1u);
    // The same pointer shows that shrinking removes joints from the back and leaves the first one
    // alone instead of rebuilding the set.
    EXPECT_EQ(j->physicsJoints()[0], first[0]);
    EXPECT_EQ(physicsJointCount(), 1);

    j->setJointCount(4);
    EXPECT_EQ(j->physicsJoints().size(), 4u);
    EXPECT_EQ(physicsJointCount(), 4);
    for (b2Joint* p : j->physicsJoints()) {
        // Joints added later must also carry their wrapper's address, or code starting from a
        // b2Joint could not find its owner.
        EXPECT_EQ(p->GetUserData().pointer, reinterpret_cast<uintptr_t>(j));
    }
}

// Runs once with a static and once with a dynamic anchor. Both passes share one world, so the
// final count of zero also covers joints left over from the first pass.
TEST_F(JointTest, OneConnectionIsHeldByAnAnchorBodyAtTheJoint) {
    for (const bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic);
        auto* j = joint<q::JointWeld>(3.0f, 1.0f);
        // Set before the connection, so the anchor is created with the wanted body type.
        j->setAnchorDynamic(dynamic);
        Block* a = block(2.0f, 1.0f);
        j->setConnectedObject(0, a);
        b2Body* anchor = j->anchorBody();
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(anchor->GetType(), dynamic ? b2_dynamicBody : b2_staticBody);
        // Without a fixture the anchor has no shape and cannot collide with anything.
        EXPECT_EQ(anchor->GetFixtureList(), nullptr);
        EXPECT_FLOAT_EQ(anchor->GetPosition().x, 3.0f);
        EXPECT_FLOAT_EQ(anchor->GetPosition().y, 1.0f);
        ASSERT_EQ(j->physicsJoints().size(), 1u);
        // The object in slot 0 becomes body A and the anchor stands in as body B, the place the
        // second object takes over below.
        EXPECT_EQ(j->physicsJoints()[0]->GetBodyA(), a->body());
        EXPECT_EQ(j->physicsJoints()[0]->GetBodyB(), anchor);

        // The second connection replaces the anchor.
        Block* b = block(4.0f, 1.0f);
        j->setConnectedObject(1, b);
        EXPECT_EQ(j->anchorBody(), nullptr);
        // Still one joint: the one to the anchor has been replaced, not joined by another.
        ASSERT_EQ(j->physicsJoints().size(), 1u);
        EXPECT_EQ(j->physicsJoints()[0]->GetBodyB(), b->body());

        // Losing both lets every Box2D joint go.
        j->setConnectedObject(0, nullptr);
        j->setConnectedObject(1, nullptr);
        EXPECT_TRUE(j->physicsJoints().empty());
        EXPECT_EQ(j->anchorBody(), nullptr);
    }
    EXPECT_EQ(physicsJointCount(), 0);
}

// Box2D fixes this flag when a joint is created and offers no setter, so changing it means
// destroying and recreating the joints.
TEST_F(JointTest, CollideConnectedRebuildsEveryJoint) {
    auto* j = joint<q::JointDistance>(0.0f, 0.0f);
    j->setJointCount(2);
    j->setConnectedObject(0, block(0.0f, 0.0f));
    j->setConnectedObject(1, block(3.0f, 0.0f));
    ASSERT_EQ(j->physicsJoints().size(), 2u);
    EXPECT_FALSE(j->physicsJoints()[0]->GetCollideConnected());

    j->setCollideConnected(true);
    ASSERT_EQ(j->physicsJoints().size(), 2u);
    for (b2Joint* p : j->physicsJoints()) {
        EXPECT_TRUE(p->GetCollideConnected());
    }
    // Two and not four: the old pair has left the physics world as well as the wrapper's list.
    EXPECT_EQ(physicsJointCount(), 2);
}

TEST_F(JointTest, DisablingDropsTheJointsButKeepsTheAnchor) {
    auto* j = joint<q::JointRevolute>(0.0f, 0.0f);
    j->setConnectedObject(0, block(1.0f, 0.0f));
    b2Body* anchor = j->anchorBody();
    j->setEnabled(false, true);
    EXPECT_TRUE(j->physicsJoints().empty());
    // The same pointer as before means the anchor was kept and not recreated, so enabling needs to
    // build just the joint again.
    EXPECT_EQ(j->anchorBody(), anchor);
    j->setEnabled(true, true);
    EXPECT_EQ(j->physicsJoints().size(), 1u);
}

// Box2D destroys the joints attached to a body along with the body. The wrapper has to forget its
// pointers at that moment, or later calls would reach freed memory.
TEST_F(JointTest, BodyDestroyedWithItsJointsLeavesNoStaleJoint) {
    auto* j = joint<q::JointRevolute>(1.0f, 0.0f);
    j->setJointCount(2);
    j->setConnectedObject(0, block(0.0f, 0.0f));
    Block* b = block(2.0f, 0.0f);
    j->setConnectedObject(1, b);
    b->destroyBody();
    EXPECT_TRUE(j->physicsJoints().empty());
    // With no Box2D joint left to ask, the angle reads as 0.
    EXPECT_FLOAT_EQ(j->referenceAngle(), 0.0f);
}

// A setter clamps the value it is given against the opposite limit and leaves that limit where it
// is. With upper at 0.5, a lower of 0.8 becomes 0.5; with lower at -1, an upper of -2 becomes -1.
TEST_F(JointTest, LimitsKeepLowerAtMostUpper) {
    auto* r = joint<q::JointRevolute>(1.0f, 0.0f);
    r->setConnectedObject(0, block(0.0f, 0.0f));
    r->setConnectedObject(1, block(2.0f, 0.0f));
    r->setUpperAngle(0.5f);
    r->setLowerAngle(0.8f);
    EXPECT_FLOAT_EQ(r->lowerAngle(), 0.5f);
    r->setLowerAngle(-1.0f);
    r->setUpperAngle(-2.0f);
    EXPECT_FLOAT_EQ(r->upperAngle(), -1.0f);
    // The clamped pair must also reach the live Box2D joint, whose SetLimits asserts that lower
    // does not exceed upper.
    auto* box2d = static_cast<b2RevoluteJoint*>(r->physicsJoints()[0]);
    EXPECT_FLOAT_EQ(box2d->GetLowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(box2d->GetUpperLimit(), -1.0f);

    // This joint has no connections, so the clamping is shown to work on the stored values alone:
    // 3 becomes 2.
    auto* p = joint<q::JointPrismatic>(0.0f, 0.0f);
    p->setUpperTranslation(2.0f);
    p->setLowerTranslation(3.0f);
    EXPECT_FLOAT_EQ(p->lowerTranslation(), 2.0f);
}

// Records: writes the joint, reads the bytes into a fresh joint of the kind and writes that again.
TEST_F(JointTest, VersionThreeRecordsRoundTrip) {
    Block* a = block(0.0f, 0.0f);
    Block* b = block(2.0f, 0.0f);
    // The writer turns objects into ids through this map and the reader turns ids back through the
    // table, so both must agree: a is 0 and b is 1.
    const q::SaveMap saved{{a, 0}, {b, 1}};
    const q::ObjectTable table{a, b};
    struct Case {
        std::function<q::Joint*()> make;
        // Expected record length in bytes. For the revolute joint, 26 fits two 2-byte ids, four
        // single bytes and 18 bytes of limit and motor settings.
        size_t size;
    };
    const std::vector<Case> cases = {
        {[] {
             // The lambda captures nothing and so cannot reach the fixture's world; it gets the
             // current one from World::instance().
             auto* r = new q::JointRevolute(World::instance());
             r->setUpperAngle(1.5f);
             r->setLowerAngle(-0.5f);
             r->setLimitEnabled(true);
             r->setMotorSpeed(2.0f);
             r->setMaxMotorTorque(30.0f);
             r->setMotorEnabled(true);
             return r;
         },
         26},
        {[] {
             auto* w = new q::JointWeld(World::instance());
             w->setSpring(4.0f, 0.7f);
             return w;
         },
         16},
        {[] {
             auto* p = new q::JointPrismatic(World::instance());
             p->setUpperTranslation(3.0f);
             p->setMaxMotorForce(100.0f);
             return p;
         },
         26},
        {[] {
             auto* d = new q::JointDistance(World::instance());
             // Frequency 0 makes the joint rigid, yet the damping ratio must still survive the
             // round trip.
             d->setSpring(0.0f, 0.25f);
             return d;
         },
         16},
    };
    for (const Case& c : cases) {
        std::unique_ptr<q::Joint> original(c.make());
        SCOPED_TRACE(original->kind());
        original->setJointCount(2);
        original->setCollideConnected(true);
        original->setAnchorDynamic(true);
        // Connected crosswise, b in slot 0 and a in slot 1, so the ids are written as 1 and 0 and
        // a mix-up of slots would show.
        original->setConnectedObject(0, b);
        original->setConnectedObject(1, a);
        ByteBuffer bytes;
        ASSERT_EQ(original->writeRecord(bytes, saved), 0);
        EXPECT_EQ(bytes.size(), c.size);

        std::unique_ptr<q::Joint> copy(c.make());
        // Starts the copy at a count other than the recorded 2, so the check below proves that the
        // value came from the record.
        copy->setJointCount(1);
        ASSERT_EQ(copy->readRecord(3, bytes, table, {}), 0);
        // Nothing may be left over: the reader has to consume exactly as many bytes as the writer
        // produced.
        EXPECT_EQ(bytes.remaining(), 0u);
        EXPECT_EQ(copy->objectA(), b);
        EXPECT_EQ(copy->objectB(), a);
        EXPECT_EQ(copy->jointCount(), 2);
        EXPECT_TRUE(copy->collideConnected());
        EXPECT_TRUE(copy->anchorDynamic());
        ByteBuffer again;
        copy->writeRecord(again, saved);
        // Builds the strings with explicit lengths because the records contain zero bytes, which
        // would otherwise end the comparison early.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data()), again.size()),
                  std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
}

TEST_F(JointTest, OlderRecordsCarryThePositionAndThePrismaticAngleFromVersionTwo) {
    Block* a = block(0.0f, 0.0f);
    const q::ObjectTable table{a};
    // Builds the start shared by the older records: position (4, -2), the two object ids and four
    // single bytes, the first of which is the joint count, 3.
    auto common = [](int16_t idA, int16_t idB) {
        ByteBuffer buffer;
        buffer.appendFloat(4.0f);
        buffer.appendFloat(-2.0f);
        buffer.appendShort(idA);
        buffer.appendShort(idB);
        for (uint8_t v : {3, 0, 1, 0}) {
            buffer.appendByte(v);
        }
        return buffer;
    };
    // Appends the limit and motor block of 18 bytes. The checks below read -1 back as the lower
    // limit, 50 as the motor's maximum and 0.5 as its speed.
    auto limits = [](ByteBuffer& buffer) {
        buffer.appendByte(1);
        for (float v : {-1.0f, 1.0f, 50.0f, 0.5f}) {
            buffer.appendFloat(v);
        }
        buffer.appendByte(1);
    };

    {
        SCOPED_TRACE("prismatic v2");
        ByteBuffer buffer = common(0, 7); // 7 lies beyond the objects read: no object
        // In version 2 the prismatic angle sits between the shared start and the limits.
        buffer.appendFloat(0.75f);
        limits(buffer);
        q::JointPrismatic joint(world.get());
        // While a level is read, connections are only stored; the level's reset makes the joints.
        world->m_level->loading = true;
        ASSERT_EQ(joint.readRecord(2, buffer, table, {}), 0);
        world->m_level->loading = false;
        EXPECT_EQ(buffer.remaining(), 0u);
        EXPECT_FLOAT_EQ(joint.placementAngle(), 0.75f);
        EXPECT_FLOAT_EQ(joint.placementPosition().x, 4.0f);
        EXPECT_FLOAT_EQ(joint.placementPosition().y, -2.0f);
        EXPECT_EQ(joint.objectA(), a);
        EXPECT_EQ(joint.objectB(), nullptr);
        EXPECT_EQ(joint.jointCount(), 3);
        EXPECT_TRUE(joint.limitEnabled());
        EXPECT_FLOAT_EQ(joint.maxMotorForce(), 50.0f);
        ASSERT_EQ(joint.physicsJoints().size(), 0u);
        // Up to here the connections were just stored, hence the zero above. The reset turns them
        // into the three joints the record asks for.
        joint.reset();
        ASSERT_EQ(joint.physicsJoints().size(), 3u);
        // The axis follows the angle.
        auto* box2d = static_cast<b2PrismaticJoint*>(joint.physicsJoints()[0]);
        // The block is not rotated, so its local axis equals the world direction. Angle 0 would
        // give (0, -1), straight down; 0.75 gives about (0.68, -0.73).
        const b2Vec2 axis = box2d->GetLocalAxisA();
        EXPECT_NEAR(axis.x, std::sin(0.75f), 1e-5f);
        EXPECT_NEAR(axis.y, -std::cos(0.75f), 1e-5f);
    }
    {
        SCOPED_TRACE("prismatic v1");
        // A version 1 prismatic record ends after the shared start, so settings it does not hold
        // keep their values: the 9 set beforehand stays. The id -1 means no object.
        ByteBuffer buffer = common(0, -1);
        q::JointPrismatic joint(World::instance());
        joint.setMaxMotorForce(9.0f);
        ASSERT_EQ(joint.readRecord(1, buffer, table, {}), 0);
        EXPECT_EQ(buffer.remaining(), 0u);
        EXPECT_FLOAT_EQ(joint.maxMotorForce(), 9.0f);
        EXPECT_FALSE(joint.limitEnabled());
    }
    {
        SCOPED_TRACE("revolute v1");
        // Unlike the prismatic joint, the revolute joint already has its limits in version 1. The
        // ids are swapped here, so the block lands in slot B.
        ByteBuffer buffer = common(-1, 0);
        limits(buffer);
        q::JointRevolute joint(World::instance());
        ASSERT_EQ(joint.readRecord(1, buffer, table, {}), 0);
        EXPECT_EQ(buffer.remaining(), 0u);
        EXPECT_EQ(joint.objectB(), a);
        EXPECT_FLOAT_EQ(joint.lowerAngle(), -1.0f);
        EXPECT_FLOAT_EQ(joint.motorSpeed(), 0.5f);
    }
    {
        SCOPED_TRACE("version 0 holds nothing");
        ByteBuffer buffer;
        q::JointWeld joint(World::instance());
        EXPECT_EQ(joint.readRecord(0, buffer, table, {}), 0);
        // The buffer is empty, so any attempt to read from it would have marked it as failed.
        EXPECT_FALSE(buffer.failed());
    }
}

// Under gravity and a sideways push, a joint at frequency 0 holds; a springy one gives way (which
// shows the measurement would catch a joint that enforces nothing).
TEST_F(JointTest, FrequencyZeroIsRigidUnderLoad) {
    // Gravity pulls the 1 kg block down with 10 N, while the loop below pushes it sideways with 5
    // N.
    physics->SetGravity(b2Vec2(0.0f, -10.0f));
    struct Case {
        const char* name;
        bool weld;
        float frequency;
        bool rigid;
    };
    for (const Case& c :
         {Case{"distance rigid", false, 0.0f, true}, Case{"distance spring", false, 1.0f, false},
          Case{"weld rigid", true, 0.0f, true}, Case{"weld spring", true, 1.0f, false}}) {
        SCOPED_TRACE(c.name);
        Block* hung = block(2.0f, -1.0f);
        q::Joint* j = nullptr;
        if (c.weld) {
            auto* w = joint<q::JointWeld>(0.0f, 0.0f);
            w->setSpring(c.frequency, 0.1f);
            j = w;
        } else {
            auto* d = joint<q::JointDistance>(0.0f, 0.0f);
            d->setSpring(c.frequency, 0.1f);
            j = d;
        }
        // With one slot filled, the block hangs from the static anchor at the origin.
        j->setConnectedObject(0, hung);
        ASSERT_EQ(j->physicsJoints().size(), 1u);
        const b2Vec2 start = hung->body()->GetPosition();
        // As the anchor sits at the origin, the block's distance from it is the length of its
        // position: the square root of 5, about 2.236.
        const float length = start.Length();
        float worstLength = 0.0f;
        float worstMove = 0.0f;
        float worstTurn = 0.0f;
        // 600 steps of 1/60 s make ten simulated seconds. The force is applied anew each time
        // because Box2D clears forces after a step.
        for (int tick = 0; tick < 600; ++tick) {
            hung->body()->ApplyForceToCenter(b2Vec2(5.0f, 0.0f), true);
            physics->Step(1.0f / 60.0f, 8, 3);
            const b2Vec2 p = hung->body()->GetPosition();
            // Keeps the largest deviation of the whole run, since a spring may happen to be near
            // its start when the run ends.
            worstLength = std::max(worstLength, std::abs(p.Length() - length));
            worstMove = std::max(worstMove, (p - start).Length());
            worstTurn = std::max(worstTurn, std::abs(hung->body()->GetAngle()));
        }
        // A weld must hold both position and angle. A distance joint lets the block swing freely,
        // so only its length is judged.
        if (c.weld) {
            EXPECT_EQ(worstMove < 0.01f && worstTurn < 0.01f, c.rigid) << worstMove << " " << worstTurn;
        } else {
            EXPECT_EQ(worstLength < 0.001f, c.rigid) << worstLength;
        }
        // Drops this case's joint before the next one is made; the blocks stay until TearDown.
        joints.clear();
    }
}

TEST_F(JointTest, CloneCopiesSettingsAndConnections) {
    auto* r = joint<q::JointRevolute>(1.0f, 0.0f);
    Block* a = block(0.0f, 0.0f);
    r->setConnectedObject(0, a);
    r->setUpperAngle(0.5f);
    r->setJointCount(2);
    // The clone belongs to this local pointer and not to the fixture, so it is destroyed when the
    // test body ends, before TearDown.
    std::unique_ptr<q::GameObject> copy(r->clone());
    auto* c = static_cast<q::JointRevolute*>(copy.get());
    EXPECT_EQ(c->objectA(), a);
    EXPECT_EQ(c->jointCount(), 2);
    EXPECT_FLOAT_EQ(c->upperAngle(), 0.5f);
    // The clone builds two Box2D joints of its own instead of sharing those of the original.
    EXPECT_EQ(c->physicsJoints().size(), 2u);
    // Cloning also registers the new joint, so the block now counts both the original and the
    // clone.
    EXPECT_EQ(world->m_joints->jointsOf(a).size(), 2u);
}

// Avatars are not in the table of level objects, so a record names one by its player, using a
// negative id.
TEST_F(JointTest, AvatarsAreWrittenByPlayerAndResolvedOnlyForActivePlayers) {
    world->m_players.clear();
    for (int32_t i = 0; i < 4; ++i) {
        world->m_players.push_back(jointTestPlayer(i));
    }
    JointAvatar avatar(physics, 0.0f, 0.0f, b2_dynamicBody);
    world->m_players[2].avatars.push_back(&avatar);
    auto* j = joint<q::JointWeld>(1.0f, 0.0f);
    j->setConnectedObject(1, &avatar);
    ByteBuffer bytes;
    // The empty map shows that the avatar's id does not come from the saved objects.
    j->writeRecord(bytes, {});
    ByteBuffer ids(bytes.data(), 4);
    EXPECT_EQ(ids.readShort(), -1);
    // Player index 2 is written as -4, which fits -2 minus the index and keeps clear of -1, the
    // mark of an empty slot.
    EXPECT_EQ(ids.readShort(), -4);

    // With two active players, indexes 0 and 1, player 2 is left out and the connection reads as
    // null; with three it resolves to the avatar.
    for (const size_t active : {2u, 3u}) {
        SCOPED_TRACE(active);
        world->m_activePlayers.clear();
        for (size_t i = 0; i < active; ++i) {
            world->m_activePlayers.push_back(&world->m_players[i]);
        }
        ByteBuffer again(bytes.data(), bytes.size());
        q::JointWeld copy(world.get());
        copy.readRecord(3, again, {}, {});
        EXPECT_EQ(copy.objectB(), active == 3 ? &avatar : nullptr);
    }
    // The avatar is a local that is gone before TearDown runs, so the joint and the player's
    // pointer to it must be released here.
    joints.clear();
    world->m_players[2].avatars.clear();
}

// Builds the chain avatar, first, b, second, c and expects every member to be linked to the avatar
// itself, not to its neighbour in the chain.
TEST_F(JointTest, ObjectsJoinedToAnAvatarFollowIt) {
    world->m_players.clear();
    world->m_players.push_back(jointTestPlayer(0));
    JointAvatar avatar(physics, 0.0f, 0.0f, b2_dynamicBody);
    // The player's avatar belongs to the world, as every avatar the world spawns does.
    avatar.setWorld(world.get());
    world->m_players[0].avatars.push_back(&avatar);
    Block* b = block(2.0f, 0.0f);
    Block* c = block(4.0f, 0.0f);
    auto* first = joint<q::JointRevolute>(1.0f, 0.0f);
    auto* second = joint<q::JointRevolute>(3.0f, 0.0f);
    // Joined before the avatar comes in, so the later connection has to spread through a chain
    // that already exists. Without an avatar there are no links at all.
    second->setConnectedObject(0, b);
    second->setConnectedObject(1, c);
    EXPECT_TRUE(world->m_links->links().empty());

    first->setConnectedObject(0, &avatar);
    first->setConnectedObject(1, b);
    std::vector<const q::GameObject*> followers;
    for (const auto& link : world->m_links->links()) {
        EXPECT_EQ(link.leader, &avatar);
        followers.push_back(link.follower);
    }
    // The joints are followers too, not just the blocks they connect.
    for (const q::GameObject* member :
         {static_cast<q::GameObject*>(first), static_cast<q::GameObject*>(b),
          static_cast<q::GameObject*>(second), static_cast<q::GameObject*>(c)}) {
        EXPECT_NE(std::find(followers.begin(), followers.end(), member), followers.end());
    }

    // Cutting the tie to the avatar lets the rest go.
    first->setConnectedObject(0, nullptr);
    EXPECT_TRUE(world->m_links->links().empty());
    // Released while the local avatar still exists, for the same reason as in the test above.
    joints.clear();
    world->m_players[0].avatars.clear();
}

} // namespace
