/*
 * Checks the base game object alone and on real Box2D bodies: the collision filter made from its
 * flag word, the state it takes from a body, freezing, reset, parking, cloning and the byte layout
 * of its records. Tables of flag words and record versions drive the parameterised tests. The body
 * tests share a fixture that holds the physics world, and each test's objects are locals of the
 * test body, so they are destroyed before that world. The tests lean on the split between
 * placement, which a reset returns to, and the current transform, which moves freely in between.
 */
#include "game/objects/core/GameObject.h"
#include "services/bytes/ByteBuffer.h"

#include <gtest/gtest.h>

#include <memory>

using q::GameObject;

namespace {

// One row: the flag word going in and the two Box2D filter words expected out. The group index has
// no column because 0 is expected for every row.
struct FilterCase {
    uint32_t flags;
    uint16_t category;
    uint16_t mask;
};

class GameObjectFilterTest : public testing::TestWithParam<FilterCase> {};

// The object is made without a body here, so the filter has to come from the flag word alone.
TEST_P(GameObjectFilterTest, FlagWordGivesCategoryAndMask) {
    GameObject object;
    object.setFlags(GetParam().flags);
    const b2Filter filter = object.makeCollisionFilter();
    EXPECT_EQ(filter.categoryBits, GetParam().category);
    EXPECT_EQ(filter.maskBits, GetParam().mask);
    EXPECT_EQ(filter.groupIndex, 0);
}

// Rows are best read against 0x0, which gives category 0x0002 and mask 0xD001. Adding 0x20000
// turns the mask into 0xD021, and 0x10 clears its low bits to 0xD000 even when the default flags
// are set too. 0x8 gives category 0x0008, to which 0x100000 adds 0x0040, making 0x0048.
INSTANTIATE_TEST_SUITE_P(
    Flags, GameObjectFilterTest,
    testing::Values(FilterCase{0x1E2, 0x0002, 0xD01F},        // defaults
                    FilterCase{0x1E2 | 0x4, 0x0004, 0xD01F},  // dynamic
                    FilterCase{0x1E2 | 0x10, 0x0002, 0xD000}, // sensor ignores collide-with
                    FilterCase{0x10, 0x0002, 0xD000},
                    FilterCase{0x8 | 0x100000, 0x0048, 0xD001}, // 0x8 wins over dynamic
                    FilterCase{0x8 | 0x4, 0x0008, 0xD001}, FilterCase{0x20000, 0x0002, 0xD021},
                    FilterCase{0x0, 0x0002, 0xD001}));

// A Box2D world with one static body of one box fixture.
struct BodyFixture : testing::Test {
    // No test steps this world, so a body's transform changes only through explicit calls.
    b2World world{b2Vec2(0.0f, 0.0f)};
    // A default body definition gives a static body at the origin. Box2D clones the shape in
    // CreateFixture, so the local box may go out of scope afterwards. Half sizes of 1 and 2 put
    // the corners sqrt(5) from the centre, the radius expected further down.
    b2Body* makeBody(uint16_t category, bool sensor) {
        b2BodyDef def;
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(1.0f, 2.0f);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.isSensor = sensor;
        fixture.filter.categoryBits = category;
        body->CreateFixture(&fixture);
        return body;
    }
};

// Applying a filter merges it with what the fixture had: 0x4002 keeps its 0x4000, and its low part
// is replaced by the 0x0004 of the dynamic flag, giving 0x4004. The flag word has no 0x10, so only
// the high category explains why the first fixture is still a sensor; the second, at 0x0002, loses
// that state.
TEST_F(BodyFixture, AppliedFilterKeepsHighCategoryBitsAndSensorOfHighCategories) {
    GameObject object(makeBody(0x4002, true));
    object.setFlags(0x1E2 | 0x4);
    object.applyCollisionFilter(object.makeCollisionFilter());
    const b2Fixture* fixture = object.body()->GetFixtureList();
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x4004);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xD01F);
    EXPECT_TRUE(fixture->IsSensor()) << "categories from 0x2000 up keep their sensor state";

    GameObject low(makeBody(0x0002, true));
    low.applyCollisionFilter(low.makeCollisionFilter());
    EXPECT_FALSE(low.body()->GetFixtureList()->IsSensor()) << "below 0x2000 the sensor flag decides";
}

// The body is moved before the object is made, because the constructor is what copies the
// transform into the placement. It also links the body back to the object.
TEST_F(BodyFixture, ConstructionFromBodyTakesItsTransformAndRadius) {
    b2Body* body = makeBody(0x2, false);
    body->SetTransform(b2Vec2(3.0f, 4.0f), 0.5f);
    GameObject object(body);
    EXPECT_EQ(object.placementPosition(), (q::Position{3.0f, 4.0f, 0.0f}));
    EXPECT_FLOAT_EQ(object.placementAngle(), 0.5f);
    EXPECT_FLOAT_EQ(object.boundingRadius(), std::sqrt(5.0f));
    EXPECT_EQ(q::objectOfBody(body), &object);
}

TEST_F(BodyFixture, FixtureAnswersItsBodysObjectOnceTheBodyHasOne) {
    b2Body* first = makeBody(0x2, false);
    b2PolygonShape second;
    second.SetAsBox(0.5f, 0.5f);
    b2FixtureDef def;
    def.shape = &second;
    first->CreateFixture(&def);
    b2Body* other = makeBody(0x2, false);
    // Asking before there is an object matters: an empty answer given now must not be kept once
    // the body gets one.
    for (b2Fixture* fixture = first->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        EXPECT_EQ(q::objectOfFixture(fixture), nullptr) << "a body without an object yet";
    }
    GameObject object(first);
    GameObject otherObject(other);
    // The second round must repeat the first, so an answer remembered from the first ask has to be
    // the right one for each body.
    for (int ask = 0; ask < 2; ++ask) {
        for (b2Fixture* fixture = first->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            EXPECT_EQ(q::objectOfFixture(fixture), &object) << "ask " << ask;
        }
        EXPECT_EQ(q::objectOfFixture(other->GetFixtureList()), &otherObject) << "ask " << ask;
    }
}

// The body is dynamic only while the dynamic flag is set and the object is not frozen. Either
// change alone leaves it static, and freezing again makes it static with the flag still set.
TEST_F(BodyFixture, FrozenKeepsAStaticBodyAndUnfreezingNeedsTheDynamicFlag) {
    GameObject object(makeBody(0x2, false));
    object.setFrozen(false);
    EXPECT_EQ(object.body()->GetType(), b2_staticBody);
    object.setFrozen(true);
    object.setDynamic(true);
    EXPECT_EQ(object.body()->GetType(), b2_staticBody) << "a frozen object stays static";
    object.setFrozen(false);
    EXPECT_EQ(object.body()->GetType(), b2_dynamicBody);
    object.setFrozen(true);
    EXPECT_EQ(object.body()->GetType(), b2_staticBody);
}

TEST_F(BodyFixture, ResetPutsAMovedBodyBackAtRestAndAwake) {
    GameObject object(makeBody(0x2, false));
    object.setPlacementAll(q::Position{1.0f, 2.0f, 0.0f}, 0.25f, 0.5f, 0.5f);
    // Box2D ignores velocities set on a static body, so the object has to be dynamic and unfrozen
    // before the reset has any motion to clear.
    object.setDynamic(true);
    object.setFrozen(false);
    object.body()->SetTransform(b2Vec2(9.0f, 9.0f), 2.0f);
    object.body()->SetLinearVelocity(b2Vec2(3.0f, 1.0f));
    object.body()->SetAngularVelocity(2.0f);
    object.setScale(0.8f);
    object.reset();
    EXPECT_EQ(object.position(), (q::Position{1.0f, 2.0f, 0.0f}));
    EXPECT_FLOAT_EQ(object.angle(), 0.25f);
    EXPECT_EQ(object.body()->GetLinearVelocity(), b2Vec2_zero);
    EXPECT_EQ(object.body()->GetAngularVelocity(), 0.0f);
    // The scale returns to the 0.5 of the placement, not to the 0.8 set just before the reset.
    EXPECT_EQ(object.scale(), 0.5f);
    EXPECT_TRUE(object.frozen());
    EXPECT_EQ(object.previousPosition(), (q::Position{1.0f, 2.0f, 0.0f}));
}

// An object whose class makes a box body of half size 1 x 2 m in the fixture's world.
class BoxMaker : public GameObject {
public:
    explicit BoxMaker(b2World& world) : m_world(world) {}
    // The pointer is cast to GameObject before it becomes an integer, so that it can be turned
    // back as that same type. The radius is computed last because it is measured on the fixture.
    void createBody(const q::Position& p, float angle) override {
        b2BodyDef def;
        def.position = b2Vec2(p.x, p.y);
        def.angle = angle;
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
        m_body = m_world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(1.0f, 2.0f);
        m_body->CreateFixture(&box, 1.0f);
        computeBoundingRadius();
        ++made;
    }
    // Counts the bodies made, which shows whether a call really built one or only kept the
    // request.
    int made = 0;

private:
    b2World& m_world;
};

TEST_F(BodyFixture, AParkedBodyIsMadeAgainWhereItsObjectWasMovedWithItsTag) {
    BoxMaker object(world);
    object.setPlacementAll(q::Position{1.0f, 2.0f, 0.0f}, 0.25f, 1.0f, 1.0f);
    object.reset();
    // Tags are asked for by body, yet the body made after parking is a new one. The 7 must
    // therefore be carried over to it.
    object.setTag(object.body(), 7);
    object.parkBody();
    EXPECT_TRUE(object.bodyParked());
    EXPECT_EQ(object.body(), nullptr);
    EXPECT_EQ(world.GetBodyCount(), 0);
    EXPECT_FALSE(object.isActive());
    EXPECT_EQ(object.position(), (q::Position{1.0f, 2.0f, 0.0f}));
    EXPECT_FLOAT_EQ(object.angle(), 0.25f);
    EXPECT_FLOAT_EQ(object.computeBoundingRadius(), std::sqrt(5.0f)) << "measured on the body it had";

    // Moves while parked are the parked body's; a rebuild waits for the body to be made.
    object.setPosition(q::Position{3.0f, 4.0f, 0.0f});
    object.setAngle(1.0f);
    object.rebuildBody();
    EXPECT_EQ(object.made, 1);
    EXPECT_EQ(object.position(), (q::Position{3.0f, 4.0f, 0.0f}));
    EXPECT_FLOAT_EQ(object.angle(), 1.0f);
    EXPECT_EQ(object.placementPosition(), (q::Position{1.0f, 2.0f, 0.0f})) << "the placement stays";

    EXPECT_TRUE(object.unparkBody());
    // The second call finds nothing parked and returns false, so the count stays at 2.
    EXPECT_FALSE(object.unparkBody());
    ASSERT_NE(object.body(), nullptr);
    EXPECT_EQ(object.made, 2);
    EXPECT_EQ(object.body()->GetPosition(), b2Vec2(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(object.body()->GetAngle(), 1.0f);
    EXPECT_EQ(object.tag(object.body()), 7);

    // Destroying the body or resetting the object ends the parking: back to the placement.
    object.parkBody();
    // There is no body to destroy at this point. What goes is the parked state, and with it the
    // moved position (3, 4), so the object answers with its placement (1, 2) again.
    object.destroyBody();
    EXPECT_FALSE(object.bodyParked());
    EXPECT_EQ(object.position(), (q::Position{1.0f, 2.0f, 0.0f}));
    object.reset();
    object.parkBody();
    object.setPosition(q::Position{8.0f, 8.0f, 0.0f});
    object.reset();
    EXPECT_FALSE(object.bodyParked());
    ASSERT_NE(object.body(), nullptr);
    EXPECT_EQ(object.body()->GetPosition(), b2Vec2(1.0f, 2.0f));
}

TEST(GameObjectTest, NewObjectAndCloneDefaults) {
    GameObject object;
    EXPECT_EQ(object.flags(), 0x1E2u);
    EXPECT_TRUE(object.frozen());
    EXPECT_EQ(object.dormantProxy(), -1);
    EXPECT_EQ(object.activeProxy(), -1);
    EXPECT_EQ(object.boundingRadius(), 0.0f);
    EXPECT_EQ(object.position(), q::Position{});
    EXPECT_EQ(object.currentScale(), q::Scale{});
    GameObject next;
    EXPECT_EQ(next.serial(), object.serial() + 1);

    object.setFlags(0x1E6);
    object.setLayer(2, false);
    object.setZOrder(7);
    // The object has no body, so the tag is stored and later read under a null body.
    object.setTag(nullptr, 12);
    object.setPlacementAll(q::Position{1.0f, 2.0f, 3.0f}, 0.5f, 0.7f, 0.7f);
    object.setDormantProxy(4);
    std::unique_ptr<GameObject> copy(object.clone());
    EXPECT_GT(copy->serial(), next.serial());
    EXPECT_EQ(copy->flags(), 0x1E6u);
    EXPECT_EQ(copy->layer(), 2);
    EXPECT_EQ(copy->zOrder(), 7);
    EXPECT_EQ(copy->tag(nullptr), 12);
    EXPECT_EQ(copy->placementPosition(), (q::Position{1.0f, 2.0f, 3.0f}));
    // The proxy 4 stays with the original; the copy starts with none, just as it starts without
    // body and sprite.
    EXPECT_EQ(copy->dormantProxy(), -1);
    EXPECT_EQ(copy->body(), nullptr);
    EXPECT_EQ(copy->sprite(), nullptr);
}

// The result is what readCommon returns, and consumed is where the buffer's cursor must stand
// afterwards.
struct CommonCase {
    int32_t version;
    int32_t result;
    int32_t consumed;
};

class CommonRecordTest : public testing::TestWithParam<CommonCase> {};

TEST_P(CommonRecordTest, VersionDecidesWhatIsRead) {
    GameObject written;
    written.setFlags(0x1E6);
    written.setPlacementAll(q::Position{1.5f, -2.0f, 0.0f}, 0.5f, 1.0f, 1.0f);
    // Set apart from the placement's 1.0, so reading back 0.75 shows that the record holds the
    // current scale.
    written.setScale(0.75f);
    written.setLayer(3, false);
    ByteBuffer buffer;
    written.writeCommon(buffer);
    // The consumed counts in the table rest on this length, so the test stops here if it changes.
    ASSERT_EQ(buffer.size(), 21u);

    GameObject read;
    EXPECT_EQ(read.readCommon(GetParam().version, buffer), GetParam().result);
    EXPECT_EQ(buffer.cursor(), GetParam().consumed);
    // Versions 4 and 5 read the whole record. Versions 2 and 3 take one byte and still succeed,
    // while 1 and 6 are refused with nothing read, so values are compared only after a full read.
    if (GetParam().consumed == 21) {
        EXPECT_EQ(read.flags(), 0x1E6u);
        EXPECT_EQ(read.placementPosition(), (q::Position{1.5f, -2.0f, 0.0f}));
        EXPECT_EQ(read.scale(), 0.75f);
        EXPECT_EQ(read.placementAngle(), 0.5f);
        EXPECT_EQ(read.layer(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, CommonRecordTest,
                         testing::Values(CommonCase{5, 0, 21}, CommonCase{4, 0, 21}, CommonCase{3, 0, 1},
                                         CommonCase{2, 0, 1}, CommonCase{1, 1, 0}, CommonCase{6, 1, 0}));

TEST(GameObjectTest, BodyFlagsAndParamsByteOrder) {
    // 0x4, 0x2, 0x10, 0x8, 0x40, 0x80, 0x100, 0x20, five floats, then 0x1 and 0x200.
    ByteBuffer buffer;
    for (uint8_t b : {1, 0, 1, 0, 0, 1, 0, 1}) {
        buffer.appendByte(b);
    }
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {
        buffer.appendFloat(f);
    }
    buffer.appendByte(1);
    buffer.appendByte(0);
    GameObject object;
    // Starting with 0x200 set shows that a 0 byte clears its flag: the last byte is 0, and the
    // expected word lacks 0x200.
    object.setFlags(0x200);
    EXPECT_EQ(object.readBodyFlagsAndParams(buffer), 0);
    EXPECT_EQ(object.flags(), 0x4u | 0x10u | 0x80u | 0x20u | 0x1u);
    EXPECT_EQ(object.bodyParam(4), 5.0f);
}

} // namespace
