/*
 * Tests how the triggers and events of a signal network are saved and loaded as one chunk of a
 * level, both byte by byte and through whole levels. References between objects travel as 16-bit
 * indices: writing looks an object up in a SaveMap and reading looks the index up in an
 * ObjectTable, so both sides must number the objects alike. The layout depends on the format
 * version handed to the reader. A return of 0 means the data was taken and 1 that it was refused;
 * an index that names no object is skipped, while a record that is cut short or out of range is
 * refused.
 */
#include "../world/core/LegacyLevelBuilder.h"
#include "LogicTestSupport.h"

#include "game/logic/Filter.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/TriggerButton.h"

#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "services/bytes/ByteBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace logictest;

namespace {

ByteBuffer bufferOf(const std::vector<uint8_t>& bytes) {
    return ByteBuffer(bytes.data(), bytes.size());
}

// Takes the whole buffer from its start, however much of it has been read; the round trip relies
// on this to compare a chunk it has already read to the end.
std::vector<uint8_t> bytesOf(const ByteBuffer& buffer) {
    return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

// The level objects as the reader hands them over: the table and the set of objects just read.
struct ReadObjects {
    // The position in this table is the index a record uses, so the order of the add calls decides
    // what each index in the byte lists means.
    q::ObjectTable table;
    q::ObjectSet created;
    void add(q::GameObject* object) {
        table.push_back(object);
        created.insert(object);
    }
};

// The end point every saved level has; its record is empty.
class TestEndPoint : public q::GameObject {
public:
    int32_t typeId() const override { return q::ObjectType::EndPoint; }
    int32_t writeRecord(ByteBuffer&, const q::SaveMap&) const override { return 0; }
    int32_t readRecord(int32_t, ByteBuffer&, const q::ObjectTable&, const q::ObjectSet&) override {
        return 0;
    }
};

struct SignChunkTest : ::testing::Test {
    SignChunkTest() {
        // Loading a saved level has to create its end point again, so the factory needs a creator
        // for that type before a test loads one.
        q::registerObjectCreator(q::ObjectType::EndPoint, [](World*, int32_t) { return new TestEndPoint(); });
    }
    // A level the writer takes: one with an end point.
    void addEndPoint() { setup.add(new TestEndPoint()); }
    // Declared first because world and network are references into it, bound in the order of
    // declaration.
    LogicWorld setup;
    World& world = *setup.world;
    SignalNetwork& network = setup.network();
};

// The mask tells which output slots follow, with one little-endian index for each set bit: 0b101
// with the indices 1 and 2 puts b in slot 0 and c_ in slot 2 and leaves slot 1 null. Version 37
// puts alwaysActive between enabled and the mask, so a reader that took the wrong version would
// use that byte as the mask. Flag bytes other than 0 count as true, as 0x07 and 0x02 show.
TEST_F(SignChunkTest, ConnectionRecordBytesBeforeAndFromVersion37) {
    auto* a = setup.add(new CountingEvent());
    auto* b = setup.add(new CountingEvent());
    auto* c_ = setup.add(new CountingEvent());
    ReadObjects objects;
    for (q::GameObject* object :
         {static_cast<q::GameObject*>(a), static_cast<q::GameObject*>(b), static_cast<q::GameObject*>(c_)}) {
        objects.add(object);
    }
    struct Case {
        int32_t version;
        std::vector<uint8_t> bytes;
        bool alwaysActive;
    } cases[] = {
        // enabled, mask 0b101, indices 1 and 2.
        {36, {0x01, 0x05, 0x01, 0x00, 0x02, 0x00}, false},
        // enabled, alwaysActive, mask, indices.
        {37, {0x01, 0x01, 0x05, 0x01, 0x00, 0x02, 0x00}, true},
        {42, {0x07, 0x02, 0x05, 0x01, 0x00, 0x02, 0x00}, true},
    };
    for (const Case& c : cases) {
        TriggerInterval reader;
        ByteBuffer buffer = bufferOf(c.bytes);
        EXPECT_EQ(reader.readConnections(c.version, buffer, objects.table, network.receiverOf), 0);
        // A reader that takes the wrong set of fields for a version leaves bytes over, even if the
        // flags happen to match.
        EXPECT_EQ(buffer.remaining(), 0u) << c.version;
        EXPECT_TRUE(reader.enabled);
        EXPECT_EQ(reader.alwaysActive, c.alwaysActive) << c.version;
        EXPECT_EQ(reader.outputs[0], static_cast<SignalReceiver*>(b));
        EXPECT_EQ(reader.outputs[1], nullptr);
        EXPECT_EQ(reader.outputs[2], static_cast<SignalReceiver*>(c_));
        reader.disconnectAll();
    }
    TriggerInterval writer;
    writer.alwaysActive = true;
    writer.connect(0, b);
    writer.connect(2, c_);
    ByteBuffer written;
    // Writing has no version argument and gives the newer form with alwaysActive, so the bytes are
    // compared with the version 37 case.
    writer.writeConnections(written, {{b, 1}, {c_, 2}});
    EXPECT_EQ(bytesOf(written), cases[1].bytes);
    writer.disconnectAll();
}

// Later versions add bytes between the connection mask and the target list, and a field missing
// from the record keeps its constructed value: runsOnSignal and resetAtCheckpoint true,
// alwaysActive false. The last four bytes are the same in each case, a count of 1 and the index 0.
// From version 37 alwaysActive is in the connection part and must not be read a second time here.
TEST_F(SignChunkTest, EventFrameByVersion) {
    auto* target = setup.add(new CountingEvent());
    ReadObjects objects;
    objects.add(target);
    struct Case {
        int32_t version;
        std::vector<uint8_t> bytes;
        bool runsOnSignal, resetAtCheckpoint, alwaysActive;
    } cases[] = {
        // enabled, mask; then the targets only.
        {3, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00}, true, true, false},
        // runsOnSignal from 4.
        {8, {0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, false, true, false},
        // resetAtCheckpoint from 9, alwaysActive in the event part in 36 only.
        {36, {0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00}, false, false, true},
        {42, {0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, false, false, true},
    };
    for (const Case& c : cases) {
        // The frame alone: the plain event, which adds no fields of a kind.
        Event event(8);
        ByteBuffer buffer = bufferOf(c.bytes);
        EXPECT_EQ(event.readSignalRecord(c.version, buffer, objects.table, network.receiverOf), 0)
            << c.version;
        EXPECT_EQ(buffer.remaining(), 0u) << c.version;
        EXPECT_EQ(event.runsOnSignal, c.runsOnSignal) << c.version;
        EXPECT_EQ(event.resetAtCheckpoint, c.resetAtCheckpoint) << c.version;
        EXPECT_EQ(event.alwaysActive, c.alwaysActive) << c.version;
        EXPECT_EQ(event.targets, (std::vector<q::GameObject*>{target})) << c.version;
    }
}

// Two checks back each other up: writing the loaded network again must give the same bytes, and
// single fields are compared too, because a field missing from both writer and reader would leave
// the bytes equal.
TEST_F(SignChunkTest, WriteThenReadGivesTheSameConnectionsFlagsAndTargets) {
    auto* interval = setup.add(new TriggerInterval());
    auto* hit = setup.add(new TriggerHit());
    auto* input = setup.add(new TriggerInput());
    auto* first = setup.add(new CountingEvent());
    auto* second = setup.add(new CountingEvent());
    interval->interval = 45;
    interval->limitFiring = true;
    interval->maxCount = 4;
    interval->initialDelay = 7;
    interval->resetAtCheckpoint = false;
    interval->connect(0, first);
    hit->sideMasks = {1, 4};
    hit->fireOnce = false;
    hit->addSideTarget(0, second);
    hit->connect(0, second);
    input->player = 3;
    input->connect(2, first);
    input->connect(1, second);
    first->runsOnSignal = false;
    first->alwaysActive = true;
    first->addTarget(interval);
    first->addTarget(second);
    first->connect(4, second);
    second->enabled = false;

    q::SaveMap saveMap;
    // An object's index is its position in the level's list. The copies below are made by walking
    // the same list, so index i names the counterpart of object i.
    for (size_t i = 0; i < world.m_levelObjects.size(); ++i) {
        saveMap[world.m_levelObjects[i]] = static_cast<int32_t>(i);
    }
    ByteBuffer chunk;
    ASSERT_EQ(network.writeChunk(chunk, saveMap), 0);

    LogicWorld other;
    ReadObjects objects;
    for (q::GameObject* object : world.m_levelObjects) {
        // Type and kind are enough to build the copy, and its settings come from the chunk. The
        // objects must exist before readChunk, which resolves indices through the table it is
        // given.
        q::GameObject* copy = q::objectFactoryCreate(other.world.get(), object->typeId(), object->kind());
        ASSERT_NE(copy, nullptr);
        other.world->addObject(copy, true, false);
        objects.add(copy);
    }
    ASSERT_EQ(other.network().readChunk(42, chunk, objects.table, objects.created), 0);
    EXPECT_EQ(chunk.remaining(), 0u);
    q::SaveMap readMap;
    for (size_t i = 0; i < objects.table.size(); ++i) {
        readMap[objects.table[i]] = static_cast<int32_t>(i);
    }
    ByteBuffer again;
    ASSERT_EQ(other.network().writeChunk(again, readMap), 0);
    EXPECT_EQ(bytesOf(again), bytesOf(chunk));
    // The table follows the order of the setup.add calls above: interval, hit, input, first,
    // second. The casts are unchecked, so a change of that order must be carried over here.
    auto* readInterval = static_cast<TriggerInterval*>(objects.table[0]);
    auto* readHit = static_cast<TriggerHit*>(objects.table[1]);
    auto* readFirst = static_cast<Event*>(objects.table[3]);
    auto* readSecond = static_cast<Event*>(objects.table[4]);
    EXPECT_EQ(readInterval->interval, 45);
    EXPECT_FALSE(readInterval->resetAtCheckpoint);
    EXPECT_EQ(readInterval->outputs[0], static_cast<SignalReceiver*>(readFirst));
    EXPECT_EQ(readHit->sideTargets[0], (std::vector<q::GameObject*>{readSecond}));
    EXPECT_EQ(static_cast<TriggerInput*>(objects.table[2])->player, 3);
    EXPECT_EQ(readFirst->targets, (std::vector<q::GameObject*>{readInterval, readSecond}));
    EXPECT_TRUE(readFirst->alwaysActive);
    EXPECT_FALSE(readFirst->runsOnSignal);
    EXPECT_FALSE(readSecond->enabled);
}

// The SaveMap decides what belongs to the group. A connection or target outside it is dropped
// without leaving a gap: slot 0 to outsideEvent loses its mask bit, which leaves 0b10 with one
// index, and the event's two targets shrink to a count of 1. The trigger outside is not written at
// all, so neither is its connection into the group.
TEST_F(SignChunkTest, AGroupWritesOnlyItsOwnRecordsAndConnections) {
    auto* inside = setup.add(new TriggerInterval());
    auto* outsideTrigger = setup.add(new TriggerInterval());
    auto* insideEvent = setup.add(new CountingEvent());
    auto* outsideEvent = setup.add(new CountingEvent());
    inside->interval = 60;
    inside->maxCount = 1;
    inside->connect(0, outsideEvent);
    inside->connect(1, insideEvent);
    insideEvent->addTarget(outsideTrigger);
    insideEvent->addTarget(inside);
    outsideTrigger->connect(0, insideEvent);
    ByteBuffer chunk;
    ASSERT_EQ(network.writeChunk(chunk, {{inside, 0}, {insideEvent, 1}}), 0);
    const std::vector<uint8_t> expected = {
        // interval trigger: enabled, alwaysActive, mask 0b10, index 1; resetAtCheckpoint; interval 60,
        // limitFiring 0, maxCount 1, initialDelay 0.
        0x01, 0x00, 0x02, 0x01, 0x00, 0x01, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00,
        // event: enabled, alwaysActive, mask 0; runsOnSignal, resetAtCheckpoint; one target, index 0;
        // its game-logic fields: mode 0, value 0, no achievement (hash 0).
        0x01, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00};
    EXPECT_EQ(bytesOf(chunk), expected);
}

TEST_F(SignChunkTest, ALevelWritesASignChunkOnlyWithLogicObjects) {
    // The tag SIGN lies in the file with its letters reversed. The level is saved uncompressed,
    // because the tag could not be searched for in compressed bytes.
    auto countSign = [&] {
        ByteBuffer level;
        EXPECT_EQ(LevelFile::save(world, world.m_levelObjects, level, false), 0);
        const std::vector<uint8_t> bytes = bytesOf(level);
        const std::vector<uint8_t> tag = {'N', 'G', 'I', 'S'};
        return std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()) != bytes.end();
    };
    addEndPoint();
    EXPECT_FALSE(countSign());
    setup.add(new TriggerInterval());
    EXPECT_TRUE(countSign());
}

// A player has to be within 0 to 3 and an interval at least 1; 0xFB followed by three 0xFF is -5
// as a little-endian 32-bit integer. The cut hit record ends after side A's list, before the mask
// of side B.
TEST_F(SignChunkTest, DamagedRecordsAreRefused) {
    auto* target = setup.add(new CountingEvent());
    ReadObjects objects;
    objects.add(target);
    struct Case {
        const char* name;
        int32_t kind;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"input player 4", 4, {0x01, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00}},
        {"input player -1", 4, {0x01, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"hit record cut short", 2, {0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00}},
        {"interval 0",
         3,
         {0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00}},
        {"interval -5",
         3,
         {0x01, 0x00, 0x00, 0x01, 0xFB, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00}},
        {"interval record cut short", 3, {0x01, 0x00, 0x00, 0x01, 0x3C, 0x00}},
        {"hit trigger before version 12", 2, {}},
    };
    for (const Case& c : cases) {
        auto* trigger = static_cast<Trigger*>(q::objectFactoryCreate(&world, q::ObjectType::Trigger, c.kind));
        ByteBuffer buffer = bufferOf(c.bytes);
        // An empty byte list marks the case that is read as version 11; the others are read as
        // version 42.
        const int32_t version = c.bytes.empty() ? 11 : 42;
        EXPECT_EQ(trigger->readSignalRecord(version, buffer, objects.table, network.receiverOf), 1) << c.name;
        // A record can fail after part of it has been read, so whatever was connected by then is
        // undone before the delete.
        trigger->disconnectAll();
        delete trigger;
    }
}

// A bad index costs its own entry and not the record. Its two bytes are still consumed, so the
// index after it keeps its place.
TEST_F(SignChunkTest, AnIndexThatNamesNoObjectIsSkipped) {
    auto* target = setup.add(new CountingEvent());
    ReadObjects objects;
    objects.add(target);
    // An interval trigger whose slot 0 names object 5 of 1, slot 1 object 0: slot 0 stays empty.
    auto* trigger = static_cast<Trigger*>(q::objectFactoryCreate(&world, q::ObjectType::Trigger, 3));
    // Mask 0b11 announces two indices, 5 and 0. Then come resetAtCheckpoint 0 and the interval
    // 0x1E = 30, which has to be valid, or the record would be refused for that instead.
    ByteBuffer connections = bufferOf({0x01, 0x00, 0x03, 0x05, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(trigger->readSignalRecord(42, connections, objects.table, network.receiverOf), 0);
    EXPECT_EQ(trigger->outputs[0], nullptr);
    EXPECT_EQ(trigger->outputs[1], static_cast<SignalReceiver*>(target));
    trigger->disconnectAll();
    delete trigger;

    // An event whose targets are object 2 of 1, then object 0: only the second is a target.
    CountingEvent event;
    // After the two event flags comes the count 2, then the indices 2 and 0. The last nine zero
    // bytes are the game-logic fields that follow the frame.
    ByteBuffer targets = bufferOf({0x01, 0x00, 0x00, 0x01, 0x01, 0x02, 0x00, 0x02, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(event.readSignalRecord(42, targets, objects.table, network.receiverOf), 0);
    EXPECT_EQ(event.targets, (std::vector<q::GameObject*>{target}));
    event.disconnectAll();
}

// A trigger's listed object whose index names no object of the file (beyond the objects read, or
// negative) is left out; the record and the rest of its list still count.
TEST_F(SignChunkTest, ATriggerTargetThatNamesNoObjectIsSkipped) {
    auto* target = setup.add(new CountingEvent());
    ReadObjects objects;
    objects.add(target);
    // An area trigger's record with the targets object 0 and object 0 again: the first index is
    // replaced by the row's.
    auto* written = setup.add(new TriggerArea());
    written->addTarget(target);
    ByteBuffer area;
    // The record ends with the target list, here the count 1 and the index 0 in four bytes, which
    // is why the list can be extended by appending to the record.
    ASSERT_EQ(written->writeSignalRecord(area, {{written, 1}, {target, 0}}), 0);
    std::vector<uint8_t> areaBytes = bytesOf(area);
    areaBytes.insert(areaBytes.end(), {0x00, 0x00});
    // The last six bytes are now the count and two indices, so size - 6 is the low byte of the
    // count; size - 4 and size - 3 below are the first index.
    areaBytes[areaBytes.size() - 6] = 0x02; // two targets
    // 9 lies beyond the table of one object; 0xFFFF and 0xFFFE are -1 and -2 as signed 16-bit
    // numbers.
    for (uint16_t index : {uint16_t{9}, uint16_t{0xFFFF}, uint16_t{0xFFFE}}) {
        SCOPED_TRACE(index);
        const auto low = static_cast<uint8_t>(index & 0xFF);
        const auto high = static_cast<uint8_t>(index >> 8);
        // Hit: side A lists the index and object 0, side B the index only.
        auto* hit = static_cast<TriggerHit*>(q::objectFactoryCreate(&world, q::ObjectType::Trigger, 2));
        // Mask 1 and count 2 open side A, mask 2 and count 1 open side B. The bad index stands
        // ahead of the good one, so reading has to go on past it.
        ByteBuffer hitRecord = bufferOf({0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x02, 0x00, low, high, 0x00,
                                         0x00, 0x02, 0x01, 0x00, low, high});
        EXPECT_EQ(hit->readSignalRecord(42, hitRecord, objects.table, network.receiverOf), 0);
        EXPECT_EQ(hit->sideTargets[0], (std::vector<q::GameObject*>{target}));
        EXPECT_TRUE(hit->sideTargets[1].empty());
        EXPECT_EQ(hit->sideMasks[1], 2);
        hit->disconnectAll();
        delete hit;

        std::vector<uint8_t> bytes = areaBytes;
        bytes[bytes.size() - 4] = low;
        bytes[bytes.size() - 3] = high;
        auto* read = static_cast<TriggerArea*>(q::objectFactoryCreate(&world, q::ObjectType::Trigger, 0));
        ByteBuffer areaRecord = bufferOf(bytes);
        EXPECT_EQ(read->readSignalRecord(42, areaRecord, objects.table, network.receiverOf), 0);
        EXPECT_EQ(read->targets, (std::vector<q::GameObject*>{target}));
        read->disconnectAll();
        delete read;
    }
}

// Chunks of the older format carry their version as one character, and at version 10 the records
// have no alwaysActive byte yet. The signal records name objects by their position in the OBJ
// chunk, which therefore comes first.
TEST_F(SignChunkTest, AnOlderFormatSigChunkIsReadWithItsVersionCharacter) {
    LegacyBytes objects;
    // Two objects of three bytes each: type 11 with kind 3 is the interval trigger, type 12 with
    // kind 10 the event. Their order gives them the indices 0 and 1.
    objects.i16(2).u8(11).u8(3).u8(0).u8(12).u8(10).u8(0);
    LegacyBytes signals;
    // The interval trigger at version 10 ('A'): enabled, mask 0b1 to object 1; resetAtCheckpoint;
    // x and y (before version 26); interval 30, limitFiring 1, maxCount 2, initial delay 5.
    signals.u8(1).u8(1).i16(1).u8(0).i32(0x40400000).i32(0x40800000).i32(30).u8(1).i32(2).i32(5);
    // The event (an enabler in these files): enabled, mask 0; runsOnSignal 0, resetAtCheckpoint 1;
    // no targets; x and y; mode 2.
    signals.u8(1).u8(0).u8(0).u8(1).i16(0).i32(0x40400000).i32(0x40800000).u8(2);
    const std::string bytes =
        LegacyLevelBuilder().chunk("OBJ", '2', objects).chunk("SIG", 'A', signals).end().bytes();
    ByteBuffer buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(world.m_level->load(buffer, false), 0);
    ASSERT_EQ(network.triggers.size(), 1u);
    ASSERT_EQ(network.events.size(), 1u);
    auto* trigger = static_cast<TriggerInterval*>(network.triggers[0]);
    EXPECT_EQ(trigger->interval, 30);
    EXPECT_EQ(trigger->maxCount, 2);
    EXPECT_EQ(trigger->initialDelay, 5);
    EXPECT_FALSE(trigger->resetAtCheckpoint);
    // 0x40400000 and 0x40800000 are the bits of the floats 3 and 4, so the placement comes from
    // the signal record and not from the three-byte OBJ entry.
    EXPECT_EQ(trigger->placementPosition(), (q::Position{3.0f, 4.0f, 0.0f}));
    EXPECT_EQ(trigger->outputs[0], static_cast<SignalReceiver*>(network.events[0]));
    EXPECT_FALSE(network.events[0]->runsOnSignal);

    // The same chunk cut one byte short reads past its end: a damaged level.
    signals.bytes.pop_back();
    const std::string cut =
        LegacyLevelBuilder().chunk("OBJ", '2', objects).chunk("SIG", 'A', signals).end().bytes();
    // A fresh world, since the first one already holds the objects of the good load. The byte that
    // is gone was the event's mode.
    LogicWorld other;
    ByteBuffer damaged(reinterpret_cast<const uint8_t*>(cut.data()), cut.size());
    EXPECT_EQ(other.world->m_level->load(damaged, false), 1);
}

// The records stay as they are and only the length in the chunk header is lowered by one. The
// reader therefore has to stop at the length the chunk states instead of reading on into the bytes
// behind it.
TEST_F(SignChunkTest, ASignChunkThatReadsPastItsEndIsADamagedLevel) {
    addEndPoint();
    auto* trigger = setup.add(new TriggerInterval());
    auto* event = setup.add(new CountingEvent());
    trigger->connect(0, event);
    ByteBuffer level;
    ASSERT_EQ(LevelFile::save(world, world.m_levelObjects, level, false), 0);
    std::vector<uint8_t> bytes = bytesOf(level);
    const std::vector<uint8_t> tag = {'N', 'G', 'I', 'S'};
    auto at =
        static_cast<size_t>(std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()) - bytes.begin());
    // A search without a hit returns the end, which makes at equal to the size; the change to the
    // header below would then write outside the vector.
    ASSERT_LT(at, bytes.size());
    {
        // The unchanged bytes must load first, otherwise the refusal below could have another
        // cause than the length.
        LogicWorld intact;
        ByteBuffer whole(bytes.data(), bytes.size());
        ASSERT_EQ(LevelFile::load(*intact.world, whole), 0);
        EXPECT_EQ(intact.network().triggers.size(), 1u);
    }
    // The chunk claims one byte less than its records take.
    bytes[at + 6] = static_cast<uint8_t>(bytes[at + 6] - 1);
    LogicWorld other;
    ByteBuffer damaged(bytes.data(), bytes.size());
    EXPECT_EQ(LevelFile::load(*other.world, damaged), 1);
}

// Writes levels with level logic for the level fuzz target into the folder named by
// QUILLOW_WRITE_FUZZ_SEEDS (fuzz/make-corpus.sh sets it).
TEST_F(SignChunkTest, WriteFuzzSeeds) {
    const char* folder = std::getenv("QUILLOW_WRITE_FUZZ_SEEDS");
    if (!folder) {
        GTEST_SKIP() << "QUILLOW_WRITE_FUZZ_SEEDS not set";
    }
    addEndPoint();
    auto* interval = setup.add(new TriggerInterval());
    auto* hit = setup.add(new TriggerHit());
    auto* input = setup.add(new TriggerInput());
    auto* first = setup.add(new CountingEvent());
    auto* second = setup.add(new CountingEvent());
    interval->connect(0, first);
    hit->connect(0, second);
    hit->addSideTarget(0, first);
    hit->sideMasks = {1, 6};
    input->connect(1, first);
    input->connect(2, second);
    // The two events feed each other, so the seeds contain a loop of connections.
    first->connect(0, second);
    second->connect(0, first);
    first->addTarget(interval);
    // The area and button triggers and the filters.
    auto* area = setup.add(new TriggerArea());
    auto* button = setup.add(new TriggerButton());
    auto* compare = setup.add(new FilterCompare());
    auto* delay = setup.add(new FilterDelay());
    auto* item = setup.add(new FilterItem());
    area->addTarget(second);
    area->triggerMask = 5;
    area->connect(0, compare);
    button->connect(0, delay);
    compare->connect(0, item);
    compare->connect(1, first);
    delay->delay = 3;
    delay->connect(0, second);
    item->itemKind = 10;
    item->amount = 1;
    item->connect(1, second);
    // Both files hold the same objects; the compressed one also takes a reader through
    // decompression.
    for (bool compress : {false, true}) {
        ByteBuffer level;
        ASSERT_EQ(LevelFile::save(world, world.m_levelObjects, level, compress), 0);
        std::ofstream out(std::string(folder) + (compress ? "/compressed-logic.dat" : "/plain-logic.dat"),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(level.data()), static_cast<std::streamsize>(level.size()));
    }
}

} // namespace
