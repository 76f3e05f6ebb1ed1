/*
 * Checks how an obstacle is written to a byte record and read back, for record versions 30 to 34,
 * and what becomes of the old motor obstacle with id 31. Current records come from writeRecord,
 * while older ones are laid out by hand in Fields; both go through readRecord, which gives 0 on
 * success. The first fixture reads into a loose obstacle and looks at its fields. The second
 * installs the game's wiring and reads into an obstacle that the world already holds, because the
 * conversion adds a group, a joint and logic objects to that world.
 */
#include "game/logic/EventSound.h"
#include "game/logic/LogicObject.h"
#include "game/logic/ValueSourceInputs.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/sim/GameRegistration.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "tests/game/elements/obstacles/ObstacleTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace {

using obstacletest::ObstacleTest;

// A logic object with an input, for the explosion's connection.
class TestEvent : public q::SignalSystem::LogicObject, public q::SignalSystem::SignalReceiver {
public:
    TestEvent() : SignalReceiver(this, this) {}
    ~TestEvent() override { SignalDispatcher::disconnectAll(); }
    q::SignalSystem::SignalReceiver* receiver() override { return this; }
    // No test here sends a signal; the event only serves as an address that an output and the
    // object table can both hold.
    uint8_t receive() override { return 0; }
};

// The flags a record keeps, each with the obstacle's field it lands in.
const uint32_t kRecordFlags[] = {
    q::ObstacleFlag::Mirrored,     q::ObstacleFlag::MotorAnchorDynamic, q::ObstacleFlag::Deadly,
    q::ObstacleFlag::Emitter,      q::ObstacleFlag::Explosive,          q::ObstacleFlag::Sticky,
    q::ObstacleFlag::SoundEnabled, q::ObstacleFlag::Destroyable,        q::ObstacleFlag::Reflective};

class ObstacleRecordTest : public ObstacleTest {
protected:
    // Reads the bytes as one record of the version into a new obstacle.
    std::unique_ptr<q::Obstacle> read(int32_t version, const ByteBuffer& bytes, int32_t expected = 0,
                                      const q::ObjectTable& objects = {}) {
        // A second buffer over the same bytes keeps the read position apart from the caller's
        // buffer.
        ByteBuffer in(bytes.data(), bytes.size());
        auto obstacle = std::make_unique<q::Obstacle>(World::instance());
        EXPECT_EQ(obstacle->readRecord(version, in, objects, {}), expected) << "version " << version;
        // Only a successful read must use up the record exactly. A refused one may stop anywhere,
        // so what is left over is not checked, and the obstacle is still returned for the caller
        // to inspect.
        if (expected == 0) {
            EXPECT_EQ(in.remaining(), 0u) << "version " << version;
        }
        return obstacle;
    }
};

// A record laid out field by field, as each version has it.
struct Fields {
    // Member order matters, because the tests fill this struct by position: Fields{2, false, nan}
    // sets the torque and leaves the speed at its default.
    int32_t id = 2;
    bool explosive = false;
    float torque = 55.0f;
    float speed = 1.5f;

    void write(ByteBuffer& b, int32_t version) const {
        b.appendInt(id);
        b.appendByte(1); // mirrored
        // Version 30 has its own placement (x, y, angle, scale) and physics flags around the five
        // body values. That makes it 26 bytes longer here than version 31, which has only the five
        // values.
        if (version == 30) {
            b.appendFloat(4.0f);
            b.appendFloat(5.0f);
            b.appendFloat(0.25f);
            b.appendFloat(0.75f);
            for (int i = 0; i < 8; ++i) {
                b.appendByte(i == 0 ? 1 : 0); // dynamic, then the other physics flags
            }
            for (float value : {2.0f, 0.3f, 0.2f, 0.01f, 0.02f}) {
                b.appendFloat(value);
            }
            b.appendByte(0); // bullet
            b.appendByte(1); // round collision
        } else {
            for (float value : {2.0f, 0.3f, 0.2f, 0.01f, 0.02f}) {
                b.appendFloat(value);
            }
        }
        b.appendByte(0);     // anchor dynamic
        b.appendByte(1);     // deadly
        b.appendByte(2);     // autoAim
        b.appendFloat(9.0f); // start distance squared
        b.appendFloat(0.5f);
        b.appendInt(3);       // burst
        b.appendFloat(16.0f); // emission distance squared
        b.appendInt(40);      // reload
        b.appendInt(90);      // explosion timer
        b.appendByte(1);      // high speed
        b.appendFloat(6.0f);  // emitter force
        b.appendInt(11);
        b.appendInt(7); // interval
        b.appendByte(1);
        b.appendByte(1);
        b.appendFloat(20.0f);
        b.appendByte(explosive ? 1 : 0);
        b.appendFloat(5.0f);
        b.appendFloat(4.0f);
        b.appendFloat(50.0f);
        b.appendFloat(3.0f); // sticky force
        b.appendByte(0);
        b.appendFloat(torque);
        b.appendFloat(speed);
        b.appendInt(12); // pulse phase
        b.appendByte(2); // material
        b.appendByte(1);
        b.appendByte(1);
        b.appendFloat(80.0f);
        b.appendByte(0);
        b.appendFloat(2.5f);
        b.appendFloat(1.5f);
        // From version 32 on, three more floats follow. They bring the part before the connections
        // from 117 to 129 bytes, the size that writeRecord is held to below.
        if (version >= 32) {
            b.appendFloat(12.0f);
            b.appendFloat(0.5f);
            b.appendFloat(33.0f);
        }
        if (explosive) {
            // The connections carry a version of their own. From record version 33 on it is stored
            // as 42 ahead of them; before that nothing is stored and it follows from the record
            // version.
            if (version >= 33) {
                b.appendInt(42);
            }
            b.appendByte(1); // enabled
            // Record 33 gives 42 and record 32 gives 37, so both have the alwaysActive byte.
            // Records 31 and 30 keep their own number, fall below 37 and go without it.
            const int32_t connections = version >= 33 ? 42 : (version == 32 ? 37 : version);
            if (connections >= 37) {
                b.appendByte(0); // alwaysActive
            }
            // One connection in slot 0, followed by index 0 in the object table passed to the
            // read. A caller that reads an explosive record therefore has to supply a table with
            // an entry at 0.
            b.appendByte(1); // slot 0
            b.appendShort(0);
        }
    }
};

TEST_F(ObstacleRecordTest, EveryFlagCombinationComesBackAndTheWideValuesComeBackTruncated) {
    // Nine flags give 512 combinations, and each bit of the counter stands for one entry of
    // kRecordFlags. Combination 16, for example, has only bit 4 set and so makes an obstacle that
    // is Explosive and nothing else.
    for (uint32_t combination = 0; combination < (1u << std::size(kRecordFlags)); ++combination) {
        q::Obstacle original(World::instance());
        original.definition = GameData::instance()->obstacleNode(2);
        original.obstacleFlags = 0;
        for (size_t bit = 0; bit < std::size(kRecordFlags); ++bit) {
            if (combination & (1u << bit)) {
                original.obstacleFlags |= kRecordFlags[bit];
            }
        }
        original.emitterState.highSpeedAmmo = (combination & 1) != 0;
        original.emitterState.emitterEnabled = (combination & 2) != 0;
        // This field and materialType are each stored in one byte, so numbers above 255 lose their
        // upper bits: 300 comes back as 44 and 513 as 1.
        original.emitterState.autoAim = 300;
        original.materialType = 513;
        original.emitterState.burstAmmo = 4;
        original.emitterState.emissionInterval = 9;
        original.motor.speed = 2.5f;
        original.breakablePart.delay = 7.0f;
        original.breakablePart.damage = 66.0f;
        original.explosivePart.timerLength = 45;
        original.emitterState.energyDrain = -1.0f;
        ByteBuffer bytes;
        ASSERT_EQ(original.writeRecord(bytes, {}), 0);
        const bool explosive = original.hasFlag(q::ObstacleFlag::Explosive);
        // The 7 extra bytes of an explosive record are the connections with nothing connected: 4
        // for the version and one each for enabled, alwaysActive and the empty slot.
        ASSERT_EQ(bytes.size(), explosive ? 136u : 129u) << combination;
        auto copy = read(34, bytes);
        // AngularMotor is not one of the flags a record keeps, so it is masked out of the copy
        // before the comparison with the original.
        EXPECT_EQ(copy->obstacleFlags & ~q::ObstacleFlag::AngularMotor, original.obstacleFlags)
            << combination;
        EXPECT_EQ(copy->emitterState.highSpeedAmmo, original.emitterState.highSpeedAmmo);
        EXPECT_EQ(copy->emitterState.emitterEnabled, original.emitterState.emitterEnabled);
        EXPECT_EQ(copy->emitterState.autoAim, 300 & 0xFF);
        EXPECT_EQ(copy->materialType, 513 & 0xFF);
        EXPECT_EQ(copy->emitterState.burstAmmo, 4);
        // The original never had its ammo left set in this test; the read fills it from the burst
        // size.
        EXPECT_EQ(copy->emitterState.ammoLeft, 4);
        EXPECT_EQ(copy->emitterState.emissionInterval, 9);
        EXPECT_FLOAT_EQ(copy->motor.speed, 2.5f);
        EXPECT_FLOAT_EQ(copy->breakablePart.delay, 7.0f);
        EXPECT_FLOAT_EQ(copy->breakablePart.damage, 66.0f);
        EXPECT_EQ(copy->explosivePart.timerLength, 45);
        EXPECT_FLOAT_EQ(copy->emitterState.energyDrain, -1.0f);
        // Version 34 records come back with this set, while the older layouts in the test further
        // down give false.
        EXPECT_TRUE(copy->emitterState.scaleWithEmitter);
        EXPECT_EQ(copy->definitionId(), 2);
    }
}

TEST_F(ObstacleRecordTest, OnlyAnExplosiveRecordGoesOnWithItsConnections) {
    TestEvent event;
    q::Obstacle keg(World::instance());
    keg.definition = GameData::instance()->obstacleNode(3);
    keg.obstacleFlags |= q::ObstacleFlag::Explosive;
    keg.connect(0, &event);
    ByteBuffer bytes;
    // The map turns the connected object into the number that is stored. The read below does the
    // reverse with a table whose entry 0 is the same event.
    ASSERT_EQ(keg.writeRecord(bytes, {{&event, 0}}), 0);
    // The parts are the common record, the connections' version, the three single bytes and one
    // 2-byte object index, 138 bytes in all.
    ASSERT_EQ(bytes.size(), 129u + 4u + 3u + 2u);
    // Skipping the 129 common bytes lands exactly on the connections' version, which shows that
    // nothing else comes between the two parts.
    ByteBuffer tail(bytes.data() + 129, bytes.size() - 129);
    EXPECT_EQ(tail.readInt(), 42);
    auto copy = read(34, bytes, 0, {&event});
    EXPECT_EQ(copy->outputs[0], static_cast<q::SignalSystem::SignalReceiver*>(&event));
    // Both obstacles let go of the event here, while it is still alive.
    copy->disconnectAll();
    keg.disconnectAll();
}

TEST_F(ObstacleRecordTest, OlderRecordsReadWithTheirLayoutsAndFixUps) {
    // Each row gives the record's version, id and explosive flag, then the values expected after
    // the read. Up to version 31 the last three floats are missing, so delay and damage become 0
    // and 100, except that id 136 gets a delay of 30. Id 31 in those versions turns into
    // definition 3144 with torque 10000 and speed 7, whatever the record says.
    struct Case {
        int32_t version;
        int32_t id;
        bool explosive;
        int32_t definitionId;
        float torque;
        float speed;
        float deadDelay;
        float damage;
        bool scaleWithEmitter;
    } cases[] = {
        {33, 2, true, 2, 55.0f, 1.5f, 12.0f, 33.0f, false},
        {32, 2, true, 2, 55.0f, 1.5f, 12.0f, 33.0f, false},
        {31, 2, true, 2, 55.0f, 1.5f, 0.0f, 100.0f, false},
        {31, 31, false, 3144, 10000.0f, 7.0f, 0.0f, 100.0f, false},
        {31, 136, false, 136, 55.0f, 1.5f, 30.0f, 100.0f, false},
        {30, 31, false, 3144, 10000.0f, 7.0f, 0.0f, 100.0f, false},
        {32, 31, false, 1, 55.0f, 1.5f, 12.0f, 33.0f, false}, // no 31 from 32 on: the first definition
    };
    TestEvent event;
    for (const Case& c : cases) {
        ByteBuffer bytes;
        Fields{c.id, c.explosive}.write(bytes, c.version);
        auto copy = read(c.version, bytes, 0, {&event});
        EXPECT_EQ(copy->definitionId(), c.definitionId) << c.version << " " << c.id;
        EXPECT_FLOAT_EQ(copy->motor.maxTorque, c.torque);
        EXPECT_FLOAT_EQ(copy->motor.speed, c.speed);
        EXPECT_FLOAT_EQ(copy->breakablePart.delay, c.deadDelay);
        EXPECT_FLOAT_EQ(copy->breakablePart.damage, c.damage);
        EXPECT_EQ(copy->emitterState.scaleWithEmitter, c.scaleWithEmitter);
        EXPECT_EQ(copy->emitterState.autoAim, 2);
        EXPECT_EQ(copy->materialType, 2);
        EXPECT_TRUE(copy->hasFlag(q::ObstacleFlag::Mirrored));
        // An obstacle that is not explosive has no connections in its record, so its output must
        // stay empty even though the table offers the event.
        EXPECT_EQ(copy->outputs[0],
                  c.explosive ? static_cast<q::SignalSystem::SignalReceiver*>(&event) : nullptr);
        copy->disconnectAll();
    }
}

TEST_F(ObstacleRecordTest, AVersion30RecordCarriesItsOwnPlacementAndTheOlderBodyLayout) {
    ByteBuffer bytes;
    Fields{}.write(bytes, 30);
    // The obstacle has been given no placement beforehand, so the position, angle and scale
    // checked below can only come from the record.
    auto copy = read(30, bytes);
    EXPECT_FLOAT_EQ(copy->placementPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(copy->placementPosition().y, 5.0f);
    EXPECT_FLOAT_EQ(copy->placementAngle(), 0.25f);
    EXPECT_FLOAT_EQ(copy->scale(), 0.75f);
    EXPECT_TRUE(copy->isDynamic());
    EXPECT_TRUE(copy->flags() & q::ObjectFlag::RoundCollision);
    EXPECT_FLOAT_EQ(copy->bodyParam(0), 2.0f);
    EXPECT_FLOAT_EQ(copy->bodyParam(4), 0.02f);
    ASSERT_NE(copy->body(), nullptr);
    // The physics body has to stand at the recorded position too, not just the obstacle's
    // placement.
    EXPECT_FLOAT_EQ(copy->body()->GetPosition().x, 4.0f);
}

TEST_F(ObstacleRecordTest, TheOldMotorObstacleIsConvertedWhenReadIntoALevelOnly) {
    // Conversion needs three things at once: a version up to 31, id 31 and no merging. Each row
    // that expects 0 fails exactly one of them.
    struct Case {
        int32_t version;
        int32_t id;
        bool merging;
        int32_t conversions;
    } cases[] = {
        {31, 31, false, 1}, {30, 31, false, 1}, {31, 31, true, 0}, {31, 136, false, 0}, {32, 31, false, 0}};
    for (const Case& c : cases) {
        int32_t conversions = 0;
        // The hook is set again on each pass because it counts into that pass's own variable.
        q::ObstacleHooks::convertLegacyMotor = [&](q::Obstacle& obstacle) {
            ++conversions;
            // The hook may rely on the body: it is called only once the body exists, which the
            // conversion needs to attach its joint.
            EXPECT_NE(obstacle.body(), nullptr);
        };
        q::ObstacleHooks::merging = [&] { return c.merging; };
        ByteBuffer bytes;
        Fields{c.id}.write(bytes, c.version);
        read(c.version, bytes);
        EXPECT_EQ(conversions, c.conversions) << c.version << " " << c.id << " " << c.merging;
    }
}

TEST_F(ObstacleRecordTest, ADamagedRecordIsRefusedWithoutABody) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        int32_t version;
        Fields fields;
        size_t cut;
    } cases[] = {
        {"a newer version", 35, Fields{}, 0},
        {"an older version", 29, Fields{}, 0},
        {"cut short", 34, Fields{}, 10},
        {"a torque that is no number", 34, Fields{2, false, nan}, 0},
        {"a speed that is no number", 34, Fields{2, false, 1.0f, nan}, 0},
    };
    for (const Case& c : cases) {
        ByteBuffer bytes;
        // Versions 35 and 29 get a complete version 33 layout, so those rows differ from a
        // readable record only in the version number handed to the read.
        c.fields.write(bytes, c.version == 34 ? 34 : 33);
        // Cutting 10 of the 129 bytes leaves 119, so the data ends 2 bytes into the first of the
        // three closing floats.
        ByteBuffer shortened(bytes.data(), bytes.size() - c.cut);
        auto copy = read(c.version, shortened, 1);
        EXPECT_EQ(copy->body(), nullptr) << c.what;
    }
}

} // namespace

namespace {

using q::SignalSystem::EventSound;
using q::SignalSystem::ValueSourceObjectInfo;
using q::SignalSystem::ValueSourceOperation;

// Finds the first member of the given type in group order, or null if there is none. The operation
// counts only for ValueSourceOperation, because a converted group holds two of those and the type
// alone cannot tell them apart.
template <typename T> T* memberOf(const q::ObjectGroup& group, int32_t operation = -1) {
    for (q::GameObject* member : group.members()) {
        auto* found = dynamic_cast<T*>(member);
        // The check has to be settled at compile time, since the other types asked for need not
        // have an operation member.
        if constexpr (std::is_same_v<T, ValueSourceOperation>) {
            if (found && found->operation != operation) {
                continue;
            }
        }
        if (found) {
            return found;
        }
    }
    return nullptr;
}

// The wiring of the game's libraries, with a sounds list that has the motor's entry.
class LegacyMotorTest : public ObstacleRecordTest {
protected:
    void SetUp() override {
        ObstacleRecordTest::SetUp();
        // The text is a member because the parser works inside this buffer and its nodes keep
        // pointing into it. It has to stay unchanged until the document is cleared.
        soundsText = R"(<sounds><sound id="78" path="Quillow/objects/motor"/></sounds>)";
        soundsDocument.parse<0>(soundsText.data());
        q::installElementWiring();
    }
    void TearDown() override {
        // The flag is static and outlives the fixture, so it is put back for whichever test runs
        // next.
        LevelFile::sMergingObjects = false;
        // The document goes first, while the text its nodes point into still exists.
        soundsDocument.clear();
        ObstacleRecordTest::TearDown();
    }
    // Reads the record into an obstacle the world owns, as a level load does.
    q::Obstacle* readIntoWorld(int32_t version, const Fields& fields) {
        ByteBuffer bytes;
        fields.write(bytes, version);
        ByteBuffer in(bytes.data(), bytes.size());
        auto* obstacle = new q::Obstacle(World::instance());
        // Records from version 31 on carry no placement, so it is set before the read; a version
        // 30 record brings its own.
        obstacle->setPlacementAll(q::Position{3.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        // The obstacle joins the world before the read, because the conversion runs during
        // readRecord and puts its new objects around it.
        world->addObject(obstacle, true, false);
        EXPECT_EQ(obstacle->readRecord(version, in, {}, {}), 0);
        return obstacle;
    }
    std::string soundsText;
};

TEST_F(LegacyMotorTest, AnOldMotorObstacleBecomesAHiddenLogicGroup) {
    Fields fields{31};
    q::Obstacle* obstacle = readIntoWorld(31, fields);
    ASSERT_EQ(obstacle->definitionId(), 3144);
    EXPECT_FLOAT_EQ(obstacle->motor.maxTorque, 10000.0f);
    EXPECT_FLOAT_EQ(obstacle->motor.speed, 7.0f);
    EXPECT_FLOAT_EQ(obstacle->breakablePart.delay, 0.0f);
    EXPECT_FLOAT_EQ(obstacle->breakablePart.minimumSpin, 1.0f);

    const auto& groups = world->m_groups->groups();
    ASSERT_EQ(groups.size(), 1u);
    q::ObjectGroup& group = *groups[0];
    // The six are the obstacle itself, the joint, the sound, the value source and the two
    // operations.
    EXPECT_EQ(group.members().size(), 6u);
    EXPECT_EQ(group.members()[0], obstacle);
    const q::Position at = obstacle->placementPosition();

    auto* pin = memberOf<q::JointRevolute>(group);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->objectA(), obstacle);
    EXPECT_FLOAT_EQ(pin->maxMotorTorque(), 10000.0f);
    // The record's speed of 7 changes its sign because Fields always writes the mirrored byte as
    // 1.
    EXPECT_FLOAT_EQ(pin->motorSpeed(), -7.0f); // the record is mirrored
    EXPECT_TRUE(pin->motorEnabled());
    EXPECT_FALSE(pin->limitEnabled());
    EXPECT_FALSE(pin->collideConnected());
    EXPECT_FALSE(pin->anchorDynamic());
    ASSERT_EQ(pin->physicsJoints().size(), 1u);
    EXPECT_EQ(pin->physicsJoints()[0]->GetBodyA(), obstacle->body());

    auto* sound = memberOf<EventSound>(group);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->soundId(), 78);
    EXPECT_EQ(sound->followedObject, obstacle);

    auto* info = memberOf<ValueSourceObjectInfo>(group);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->infoKind, 1);
    EXPECT_EQ(info->infoObject, obstacle);

    auto* scale = memberOf<ValueSourceOperation>(group, 3);
    auto* spread = memberOf<ValueSourceOperation>(group, 2);
    ASSERT_NE(scale, nullptr);
    ASSERT_NE(spread, nullptr);
    EXPECT_FLOAT_EQ(scale->operandB, 7.0f);
    // The value is only held to a range, with a little slack for rounding at the lower end.
    EXPECT_GT(spread->operandB, 95.0f - 1e-4f);
    EXPECT_LE(spread->operandB, 100.0f);

    struct Placed {
        const q::GameObject* object;
        // Offsets are from the obstacle's own position. With it at (3, 2), info is expected at (3,
        // 3), scale at (3, 1) and spread at (4, 2), while the joint and the sound sit right on it.
        float dx, dy;
    } placed[] = {{pin, 0, 0}, {sound, 0, 0}, {info, 0, 1}, {scale, 0, -1}, {spread, 1, 0}};
    for (const Placed& p : placed) {
        EXPECT_NEAR(p.object->placementPosition().x, at.x + p.dx, 1e-4f) << p.object->typeId();
        EXPECT_NEAR(p.object->placementPosition().y, at.y + p.dy, 1e-4f) << p.object->typeId();
        EXPECT_FALSE(p.object->isVisible()) << p.object->typeId();
        EXPECT_NE(std::find(group.hidden().begin(), group.hidden().end(), p.object), group.hidden().end());
        EXPECT_NE(std::find(world->m_levelObjects.begin(), world->m_levelObjects.end(), p.object),
                  world->m_levelObjects.end());
    }
    for (const q::SignalSystem::ValueSource* source :
         {static_cast<q::SignalSystem::ValueSource*>(info), static_cast<q::SignalSystem::ValueSource*>(scale),
          static_cast<q::SignalSystem::ValueSource*>(spread)}) {
        EXPECT_FALSE(source->alwaysActive);
    }
    // The values flow in a chain from info through spread and scale to the sound. A missing link
    // would cut the sound off from the obstacle.
    EXPECT_TRUE(info->hasTarget(spread, 145));
    EXPECT_TRUE(spread->hasTarget(scale, 145));
    EXPECT_TRUE(scale->hasTarget(sound, 163));

    const auto& bindings = group.bindings();
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].member, obstacle);
    EXPECT_EQ(bindings[0].properties, (std::vector<uint16_t>{0}));
    EXPECT_EQ(bindings[1].member, pin);
    EXPECT_EQ(bindings[1].properties, (std::vector<uint16_t>{55, 56}));
}

TEST_F(LegacyMotorTest, OnlyOldRecordsReadIntoALevelAreConverted) {
    struct Case {
        int32_t version;
        int32_t id;
        bool merging;
        bool converted;
    } cases[] = {
        {31, 31, false, true}, {30, 31, false, true},  {31, 31, true, false},
        {30, 31, true, false}, {32, 31, false, false}, {31, 136, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.id << " " << c.merging);
        // The world stays the same for all rows, so groups from the row before are removed to make
        // the count below belong to this row alone.
        world->m_groups->clear();
        LevelFile::sMergingObjects = c.merging;
        q::Obstacle* obstacle = readIntoWorld(c.version, Fields{c.id});
        // Merging applies only to the read itself and is switched off again before the results are
        // looked at.
        LevelFile::sMergingObjects = false;
        EXPECT_EQ(world->m_groups->groups().size(), c.converted ? 1u : 0u);
        EXPECT_EQ(world->m_groups->findGroupOf(obstacle) != nullptr, c.converted);
    }
}

} // namespace
