// The records of magnets, fans, force objects, gravity changers and time scapes: what each version
// holds, what a damaged record does, and what a record names.
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/forces/GravityChanger.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/forces/TimeScape.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/LevelFile.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/game/elements/forces/ForcesTestWorld.h"
#include "tools/common/StandInAvatar.h"

#include <cmath>
#include <functional>

namespace {

using Write = std::function<void(ByteBuffer&)>;

// Builds a record by hand: the callback appends the fields in file order to an empty buffer, so a
// test can produce old layouts and broken records that writeRecord would not give it.
ByteBuffer bytes(const Write& write) {
    ByteBuffer buffer;
    write(buffer);
    return buffer;
}

// Adds to the forces world one obstacle that records can link to, plus a reader that turns bytes
// back into an object. Links are written as numbers through saveMap and resolved through table, so
// the two must agree on each index.
class ForceRecordsTest : public ForcesTestWorld {
protected:
    void SetUp() override {
        ForcesTestWorld::SetUp();
        leader = add(new Pushed(q::ObjectType::Obstacle, 0.5f, false), 5.0f, 3.0f);
        // The table has this single entry, so reference 0 means leader and every higher index lies
        // past its end. The damaged-link cases below depend on that.
        table = {leader};
        saveMap = {{leader, 0}};
    }

    // Reads the bytes into a new object of the type; the result and the object.
    template <typename T> std::pair<int32_t, std::unique_ptr<T>> read(int32_t version, ByteBuffer buffer) {
        // The buffer came in by value, so a caller can read the same written record several times,
        // under different version numbers, without one read affecting the next.
        auto object = std::make_unique<T>(world.get());
        // The placement is set before reading so that tests can tell where a position came from: a
        // record without one leaves x at 1 and the angle at 0.5, an older one overwrites them.
        object->setPlacementAll(q::Position{1.0f, 2.0f, 0.0f}, 0.5f, 1.0f, 1.0f);
        const int32_t result = object->readRecord(version, buffer, table, {});
        return {result, std::move(object)};
    }

    Pushed* leader = nullptr;
    q::ObjectTable table;
    // The writing side of table: object to index here, index to object there. An object missing
    // from it has no index to be written with.
    q::SaveMap saveMap;
};

// Round-trips the current layout, then feeds hand-built older versions and damaged records.
// Reading reports success as 0 and any refusal as another value.
TEST_F(ForceRecordsTest, MagnetRecordsOfEveryVersion) {
    q::Magnet magnet(world.get());
    magnet.strength = 150.0f;
    magnet.radius = 3.0f;
    magnet.setEnabled(true);
    magnet.setShowEffect(false);
    magnet.setLinkedObject(leader);
    ByteBuffer written;
    ASSERT_EQ(magnet.writeRecord(written, saveMap), 0);
    // Two floats, two one-byte switches and a two-byte link: 8 + 2 + 2 = 12. The position is not
    // among them.
    EXPECT_EQ(written.size(), 12u);
    auto [result, back] = read<q::Magnet>(5, written);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(back->strength, 150.0f);
    EXPECT_EQ(back->radius, 3.0f);
    EXPECT_TRUE(back->enabled());
    EXPECT_EQ(back->linkedObject(), leader);
    // Still the x that read() set beforehand, which shows that a version 5 record leaves the
    // placement alone.
    EXPECT_FLOAT_EQ(back->position().x, 1.0f);

    // Versions 3 and 4 put the position first; 3 has no effect switch.
    const bool showDefault = q::propertyDefaultValue(202) != 0.0f;
    for (const int32_t version : {3, 4}) {
        ByteBuffer old = bytes([version, showDefault](ByteBuffer& b) {
            b.appendFloat(7.0f);
            b.appendFloat(8.0f);
            b.appendFloat(20.0f);
            b.appendFloat(2.0f);
            // Any non-zero byte has to count as enabled, hence 5 rather than 1.
            b.appendByte(5);
            if (version == 4) {
                // Stores the opposite of the default, so a reader that skipped this byte or fell
                // back to the default would fail the check below.
                b.appendByte(showDefault ? 0 : 1);
            }
            b.appendShort(-1);
        });
        auto [oldResult, oldMagnet] = read<q::Magnet>(version, old);
        ASSERT_EQ(oldResult, 0) << version;
        EXPECT_FLOAT_EQ(oldMagnet->position().x, 7.0f) << version;
        EXPECT_FLOAT_EQ(oldMagnet->position().y, 8.0f) << version;
        EXPECT_TRUE(oldMagnet->enabled()) << version;
        EXPECT_EQ(oldMagnet->linkedObject(), nullptr) << version;
        ByteBuffer rewritten;
        oldMagnet->writeRecord(rewritten, saveMap);
        // The effect switch is taken from the rewritten record: strength and radius fill bytes 0
        // to 7, enabled is byte 8, the switch byte 9. Version 3 must show the property default,
        // version 4 the stored opposite.
        const uint8_t show = rewritten.data()[9];
        EXPECT_EQ(show != 0, version == 3 ? showDefault : !showDefault) << version;
    }

    // Each entry must be refused. The two version cases use a complete, valid record, so the
    // version number alone can be the cause; the others use version 5 with bad contents.
    const struct {
        const char* name;
        int32_t version;
        Write write;
    } damaged[] = {
        {"version 6", 6, [&](ByteBuffer& b) { magnet.writeRecord(b, saveMap); }},
        {"version 2", 2, [&](ByteBuffer& b) { magnet.writeRecord(b, saveMap); }},
        {"cut short", 5, [](ByteBuffer& b) { b.appendFloat(1.0f); }},
        {"linked past the table", 5,
         [](ByteBuffer& b) {
             b.appendFloat(1.0f);
             b.appendFloat(1.0f);
             b.appendByte(1);
             b.appendByte(1);
             // Index 4 in a table of one entry: the reader must reject it rather than index past
             // the end.
             b.appendShort(4);
         }},
        {"radius not a number", 5,
         [](ByteBuffer& b) {
             b.appendFloat(1.0f);
             // The record has its full length and a valid empty link, so only the NaN radius can
             // make the read fail.
             b.appendFloat(NAN);
             b.appendByte(1);
             b.appendByte(1);
             b.appendShort(-1);
         }},
    };
    for (const auto& c : damaged) {
        EXPECT_NE(read<q::Magnet>(c.version, bytes(c.write)).first, 0) << c.name;
    }
}

TEST_F(ForceRecordsTest, FanRecordsOfEveryVersion) {
    q::BlowVacuum fan(world.get());
    fan.blowStrength = -40.0f;
    fan.blowHeight = 6.0f;
    fan.blowWidth = 2.5f;
    fan.setEnabled(true);
    fan.setEffectVisible(false);
    fan.setLinkedObject(leader);
    ByteBuffer written;
    ASSERT_EQ(fan.writeRecord(written, saveMap), 0);
    // Three floats, two switches and the link: 12 + 2 + 2 = 16.
    EXPECT_EQ(written.size(), 16u);
    auto [result, back] = read<q::BlowVacuum>(2, written);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(back->blowStrength, -40.0f);
    EXPECT_EQ(back->blowHeight, 6.0f);
    EXPECT_EQ(back->blowWidth, 2.5f);
    EXPECT_TRUE(back->blowing());
    EXPECT_FALSE(back->effectVisible());
    EXPECT_EQ(back->linkedObject(), leader);

    const bool visibleDefault = q::propertyDefaultValue(264) != 0.0f;
    // The part that versions 0, 1 and 2 share: strength, height, width and the blowing switch, 13
    // bytes. Version 0 puts position and angle in front, and version 2 has the effect switch
    // before the link.
    auto fields = [](ByteBuffer& b) {
        b.appendFloat(10.0f);
        b.appendFloat(4.0f);
        b.appendFloat(3.0f);
        b.appendByte(1);
    };
    auto [v1Result, v1] = read<q::BlowVacuum>(1, bytes([&](ByteBuffer& b) {
                                                  fields(b);
                                                  b.appendShort(-1);
                                              }));
    ASSERT_EQ(v1Result, 0);
    // Version 1 has no effect switch, so the fan must take the property's default.
    EXPECT_EQ(v1->effectVisible(), visibleDefault);
    EXPECT_FLOAT_EQ(v1->position().x, 1.0f);
    auto [v0Result, v0] = read<q::BlowVacuum>(0, bytes([&](ByteBuffer& b) {
                                                  b.appendFloat(-3.0f);
                                                  b.appendFloat(4.0f);
                                                  b.appendFloat(1.25f);
                                                  fields(b);
                                                  // Link 0 is the first table entry, leader. The
                                                  // version 1 record above used −1, which stands for
                                                  // no link.
                                                  b.appendShort(0);
                                              }));
    ASSERT_EQ(v0Result, 0);
    EXPECT_FLOAT_EQ(v0->position().x, -3.0f);
    EXPECT_FLOAT_EQ(v0->angle(), 1.25f);
    EXPECT_EQ(v0->linkedObject(), leader);
    EXPECT_NE(read<q::BlowVacuum>(3, written).first, 0);
    // The 13 shared bytes end before the effect switch and the link, so version 2 runs out of
    // data.
    EXPECT_NE(read<q::BlowVacuum>(2, bytes(fields)).first, 0) << "cut short";
}

TEST_F(ForceRecordsTest, ForceObjectRecordsAndTheirAvatarReferences) {
    q::ForceObject force(world.get());
    force.forceStrength = 12.0f;
    force.torque = -3.0f;
    force.enabled = true;
    force.applyAtPosition = true;
    force.fixedDirection = false;
    force.setTargetObject(leader);
    ByteBuffer written;
    ASSERT_EQ(force.writeRecord(written, saveMap), 0);
    // A mode byte, two floats, three switches and the target: 1 + 8 + 3 + 2 = 14.
    EXPECT_EQ(written.size(), 14u);
    auto [result, back] = read<q::ForceObject>(1, written);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(back->mode(), q::ForceObject::Linear);
    EXPECT_EQ(back->forceStrength, 12.0f);
    EXPECT_EQ(back->torque, -3.0f);
    EXPECT_TRUE(back->enabled);
    EXPECT_TRUE(back->applyAtPosition);
    EXPECT_FALSE(back->fixedDirection);
    EXPECT_EQ(back->targetObject(), leader);
    // Version 0 accepts the same bytes as version 1; the first unknown version is 2.
    EXPECT_EQ(read<q::ForceObject>(0, written).first, 0);
    EXPECT_NE(read<q::ForceObject>(2, written).first, 0);

    // Makes a record whose mode byte 1 means Angular and whose only varying field is the target
    // reference, which sits at bytes 12 and 13.
    auto aimedAt = [](int16_t reference) {
        return bytes([reference](ByteBuffer& b) {
            b.appendByte(1);
            b.appendFloat(0.0f);
            b.appendFloat(2.0f);
            b.appendByte(1);
            b.appendByte(0);
            b.appendByte(0);
            b.appendShort(reference);
        });
    };
    EXPECT_NE(read<q::ForceObject>(1, aimedAt(1)).first, 0) << "past the table";
    // A negative reference is not a table index, so it is not out of range like 1 above; −7
    // matches no avatar here and the target stays null.
    EXPECT_EQ(read<q::ForceObject>(1, aimedAt(-7)).second->targetObject(), nullptr);

    // Reference −3 names player 1's first avatar when two players take part, none with one.
    World::setAvatarMaker([](World&, Player&) { return new tools::StandInAvatar(); });
    // Two players come first, so the same reference resolves once and then must come back null,
    // with the read still succeeding, when that player no longer takes part.
    for (const int32_t players : {2, 1}) {
        world->setupPlayersInOrder(players);
        // The avatars must exist before the record is read, since the reference is resolved during
        // the read.
        world->spawnPlayerAvatars();
        auto [aimedResult, aimed] = read<q::ForceObject>(1, aimedAt(-3));
        ASSERT_EQ(aimedResult, 0);
        EXPECT_EQ(aimed->mode(), q::ForceObject::Angular);
        q::GameObject* expected = players == 2 ? world->m_activePlayers[1]->avatars.front() : nullptr;
        EXPECT_EQ(aimed->targetObject(), expected) << players;
        if (expected) {
            // Written without an index, the avatar is named by its player again.
            ByteBuffer again;
            aimed->writeRecord(again, saveMap);
            // The avatar is not in saveMap, so its player reference is written. As a little-endian
            // short, −3 is the bytes FD FF, which join to 0xFFFD.
            EXPECT_EQ(again.data()[12] | (again.data()[13] << 8), 0xFFFD);
            // Drops the pointer to the avatar before the next pass sets the players up again.
            aimed->setTargetObject(nullptr);
        }
    }
}

TEST_F(ForceRecordsTest, GravityChangerAndTimeScapeRecordsOfEveryVersion) {
    q::GravityChanger changer(world.get());
    for (int i = 0; i < 5; ++i) {
        // Gives 0.5, 1.5, 2.5, 3.5 and 4.5; with distinct values a shifted or swapped parameter
        // shows up, and the last one must read back as 4.5.
        changer.setBodyParam(i, 0.5f + static_cast<float>(i));
    }
    ByteBuffer written;
    ASSERT_EQ(changer.writeRecord(written, saveMap), 0);
    EXPECT_EQ(written.size(), 20u);
    auto [result, back] = read<q::GravityChanger>(1, written);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(back->bodyParam(4), 4.5f);
    // read() creates no body itself, so this one was made while reading the record.
    EXPECT_NE(back->body(), nullptr);
    EXPECT_FLOAT_EQ(back->angle(), 0.5f);
    // The version 0 layout, used for both changer and time scape: position and angle, eight bytes,
    // the five parameters and two more bytes, 42 in all.
    auto older = [](ByteBuffer& b) {
        b.appendFloat(3.0f);
        b.appendFloat(4.0f);
        b.appendFloat(1.0f);
        for (int i = 0; i < 8; ++i) {
            b.appendByte(0);
        }
        for (int i = 0; i < 5; ++i) {
            b.appendFloat(2.0f);
        }
        b.appendByte(1);
        b.appendByte(0);
    };
    auto [v0Result, v0] = read<q::GravityChanger>(0, bytes(older));
    ASSERT_EQ(v0Result, 0);
    EXPECT_FLOAT_EQ(v0->position().x, 3.0f);
    EXPECT_FLOAT_EQ(v0->angle(), 1.0f);
    EXPECT_NE(read<q::GravityChanger>(2, written).first, 0);

    q::TimeScape scape(world.get());
    scape.stopTimeAtStart = true;
    ByteBuffer scapeBytes;
    ASSERT_EQ(scape.writeRecord(scapeBytes, saveMap), 0);
    // The changer's 20 bytes of parameters plus one byte for stopTimeAtStart.
    EXPECT_EQ(scapeBytes.size(), 21u);
    auto [scapeResult, scapeBack] = read<q::TimeScape>(2, scapeBytes);
    ASSERT_EQ(scapeResult, 0);
    EXPECT_TRUE(scapeBack->stopTimeAtStart);
    // The changer's record doubles as a version 1 time scape, because both are just five floats.
    // The missing switch must then come from the property default.
    auto [v1Result, v1] = read<q::TimeScape>(1, written);
    ASSERT_EQ(v1Result, 0);
    EXPECT_EQ(v1->stopTimeAtStart, q::propertyDefaultValue(387) != 0.0f);
    EXPECT_EQ(read<q::TimeScape>(0, bytes(older)).first, 0);
    EXPECT_NE(read<q::TimeScape>(3, scapeBytes).first, 0);
    // The same 20 bytes fail as version 2, which needs the switch as byte 21.
    EXPECT_NE(read<q::TimeScape>(2, written).first, 0) << "cut short";
}

// A level with two of each element keeps them in their list order, their links and the changer
// marked current at level start.
TEST_F(ForceRecordsTest, ALevelKeepsItsElementsTheirLinksAndItsInitialGravityChanger) {
    // The fixture's set-up registers the force classes, while this level also holds checkpoints,
    // border markers and an end point.
    q::registerMarkerClasses();
    world->removeObject(leader, true);
    add(new q::LevelBorderMarker(World::instance()), 0.0f, 5.0f);
    auto* first = add(new q::Checkpoint(World::instance()), 5.0f, 2.0f);
    first->role = q::Checkpoint::Start;
    add(new q::Checkpoint(world.get()), 150.0f, 2.0f)->role = q::Checkpoint::End;
    add(new q::EndPoint(world.get()), 150.0f, 5.0f);
    add(new q::LevelBorderMarker(world.get()), 160.0f, 5.0f);
    q::GravityChanger* changers[2] = {add(new q::GravityChanger(world.get()), 20.0f, 3.0f),
                                      add(new q::GravityChanger(world.get()), 30.0f, 3.0f)};
    for (int i = 0; i < 2; ++i) {
        auto* magnet = add(new q::Magnet(world.get()), 40.0f + i, 3.0f);
        magnet->strength = 10.0f + i;
        // Magnet i links to changer i, while force i below targets changer 1 − i. The crossed
        // links reveal a loader that pairs elements by position instead of by the stored
        // reference.
        magnet->setLinkedObject(changers[i]);
        auto* fan = add(new q::BlowVacuum(world.get()), 50.0f + i, 3.0f);
        fan->blowStrength = 20.0f + i;
        auto* force = add(new q::ForceObject(world.get()), 60.0f + i, 3.0f);
        force->forceStrength = 30.0f + i;
        force->setTargetObject(changers[1 - i]);
        add(new q::TimeScape(world.get()), 70.0f + i, 3.0f)->stopTimeAtStart = i == 1;
    }
    // The second changer is marked, so a loader that simply took the first one would be caught.
    world->m_currentGravityChanger = changers[1];
    ByteBuffer level;
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, level, false), 0);
    // Loads into the world that was just saved. From here on the checks look elements up in the
    // world's lists instead of using the pointers from before.
    ASSERT_EQ(LevelFile::load(*world, level), 0);

    // Two and not four: loading replaces the old elements rather than adding to them. It also
    // guards the access to loaded[1].
    ASSERT_EQ(world->m_gravityChangers.all.size(), 2u);
    const ObjectList& loaded = world->m_gravityChangers.all;
    EXPECT_EQ(world->m_currentGravityChanger, loaded[1]);
    for (size_t i = 0; i < 2; ++i) {
        auto* magnet = dynamic_cast<q::Magnet*>(world->m_magnets.all.at(i));
        auto* fan = dynamic_cast<q::BlowVacuum*>(world->m_blowVacuums.all.at(i));
        auto* force = dynamic_cast<q::ForceObject*>(world->m_forces.all.at(i));
        auto* scape = dynamic_cast<q::TimeScape*>(world->m_timeScapes.all.at(i));
        // A cast gives null when a list holds another type, so the test stops here before any of
        // the four is dereferenced.
        ASSERT_TRUE(magnet && fan && force && scape);
        EXPECT_EQ(magnet->strength, 10.0f + static_cast<float>(i));
        EXPECT_EQ(magnet->linkedObject(), loaded[i]);
        EXPECT_EQ(fan->blowStrength, 20.0f + static_cast<float>(i));
        EXPECT_EQ(force->forceStrength, 30.0f + static_cast<float>(i));
        EXPECT_EQ(force->targetObject(), loaded[1 - i]);
        EXPECT_EQ(scape->stopTimeAtStart, i == 1);
    }
    // Without a changer marked, the chunk ends with −1 and none is read back.
    world->m_currentGravityChanger = nullptr;
    ByteBuffer none;
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, none, false), 0);
    ASSERT_EQ(LevelFile::load(*world, none), 0);
    EXPECT_EQ(world->m_currentGravityChanger, nullptr);
}

} // namespace
