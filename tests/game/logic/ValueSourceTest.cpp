/*
 * Runs value sources in a small test world and checks what leaves them. A source computes one
 * float; publishValue compares it with the last one, hands a changed value to the property handler
 * of its targets and triggers the events on its output. The handler here is recordPush, so
 * pushes() holds what arrived, while CountingEvent counts the signals. A target may itself be a
 * source that then publishes in turn, so links form chains and one that would close a cycle is
 * refused. The later tests build signal records by hand or with the writer and read them back
 * through an object table.
 */
#include "ValueSourceTestSupport.h"

#include "game/objects/core/ObjectFactory.h"
#include "services/bytes/ByteBuffer.h"

#include <cmath>
#include <limits>

using namespace logictest;

namespace {

using q::SignalSystem::ValueSourceCurve;
using q::SignalSystem::ValueSourceFunction;
using q::SignalSystem::ValueSourceOperation;
using q::SignalSystem::ValueSourceRandom;

// An operation A + B feeding the recorded property of a thing.
struct Fed : ValueSourceFixture {
    Fed() {
        operation = add(new ValueSourceOperation());
        operation->operation = 0;
        // The operands give 1 + 2 = 3 until a test changes one. Connecting the target pushes
        // nothing yet, so the first push and the first signal both come from the test body.
        operation->operandA = 1.0f;
        operation->operandB = 2.0f;
        operation->addTarget(&thing, kRecordedProperty, false, false);
        signals = listen(*operation);
    }
    Thing thing;
    ValueSourceOperation* operation = nullptr;
    CountingEvent* signals = nullptr;
};

// Pushes and signals go together here: a value equal to the last one causes neither, and a new one
// causes exactly one of each.
TEST_F(Fed, PublishingSendsAndPushesOnlyAChangedValue) {
    operation->publishValue();
    ASSERT_EQ(pushes().size(), 1u);
    EXPECT_EQ(pushes()[0].object, &thing);
    EXPECT_FLOAT_EQ(pushes()[0].value, 3.0f);
    EXPECT_EQ(signals->runs, 1);

    operation->publishValue();                     // still 3
    q::applyPropertyValue({operation}, 145, 1.0f); // the same operand: not even stored
    EXPECT_EQ(pushes().size(), 1u);
    EXPECT_EQ(signals->runs, 1);

    // Property 145 writes operandA, so the result is 5 + 2 = 7. There is no publishValue call
    // after it: applying a changed operand publishes by itself.
    q::applyPropertyValue({operation}, 145, 5.0f);
    ASSERT_EQ(pushes().size(), 2u);
    EXPECT_FLOAT_EQ(pushes()[1].value, 7.0f);
    EXPECT_EQ(signals->runs, 2);
}

// A push hands the handler the one target it writes, never one written before it, push after push.
TEST_F(ValueSourceFixture, EachPushHandsTheHandlerOnlyTheTargetItWrites) {
    Thing a;
    Thing b;
    auto* operation = add(new ValueSourceOperation());
    operation->operation = 0;
    operation->operandA = 1.0f;
    operation->operandB = 2.0f;
    // The connections are made in the order a, b, b, a, so that grouping by object (a, a, b, b)
    // can be told apart from plain connection order.
    operation->addTarget(&a, kRecordedProperty, false, false);
    operation->addTarget(&b, kRecordedProperty, false, false);
    operation->addTarget(&b, kRecordedProperty, false, false);
    operation->addTarget(&a, kRecordedProperty, false, false);
    const struct {
        const char* name;
        float operandB;
    } pushesInTurn[] = {{"first", 2.0f}, {"second", 5.0f}, {"third", 9.0f}};
    // The three turns give 3, 6 and 10. Each differs from the one before, otherwise the unchanged
    // value would be held back and the turn would record no push.
    for (const auto& turn : pushesInTurn) {
        SCOPED_TRACE(turn.name);
        pushes().clear();
        operation->operandB = turn.operandB;
        operation->publishValue();
        // One record per object, its connections in the order made.
        ASSERT_EQ(pushes().size(), 4u);
        // recordPush adds one record for each member it is handed. A member list still holding an
        // earlier target would therefore raise the count above four or put the wrong object in a
        // slot.
        const q::GameObject* expected[] = {&a, &a, &b, &b};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(pushes()[i].object, expected[i]) << i;
            EXPECT_FLOAT_EQ(pushes()[i].value, 1.0f + turn.operandB);
        }
    }
}

// NaN compares unequal to everything, itself included, so the check for a changed value passes
// each time and two updates give two pushes and two signals.
TEST_F(Fed, ANaNPublishesOnEveryUpdate) {
    operation->operandA = std::numeric_limits<float>::quiet_NaN();
    operation->publishValue();
    operation->publishValue();
    EXPECT_EQ(pushes().size(), 2u);
    EXPECT_EQ(signals->runs, 2);
}

// A reset sends the value even though it is still 3, so targets are brought back in line with
// their source, but the signal count stays at the 1 from the ordinary publish.
TEST_F(Fed, AResetPushesWithoutASignal) {
    operation->publishValue();
    operation->resetAtRestart(false);
    ASSERT_EQ(pushes().size(), 2u);
    EXPECT_FLOAT_EQ(pushes()[1].value, 3.0f);
    EXPECT_EQ(signals->runs, 1);
}

// Whether a signal goes out depends on the editor mode, while the push and the label do not: mode
// 0 pushes 3 and redraws with no signal, and mode 2 sends the signal as well.
TEST_F(Fed, PlainEditingPushesAndShowsButSendsNoSignal) {
    edit(0);
    // The label is expected once the body has been created, and it reads 0.0 because nothing has
    // been published yet.
    operation->createBody(q::Position{}, 0.0f);
    ASSERT_TRUE(operation->valueLabel);
    EXPECT_EQ(*operation->valueLabel, "0.0");
    operation->publishValue();
    EXPECT_EQ(pushes().size(), 1u);
    EXPECT_EQ(signals->runs, 0);
    EXPECT_EQ(*operation->valueLabel, "3.0");

    *operation->valueLabel = "untouched";
    operation->publishValue(); // unchanged: no redraw
    EXPECT_EQ(*operation->valueLabel, "untouched");

    edit(2); // test play
    // The sum 1 + 2.25 = 3.25 is exact in binary and lies halfway between two one-decimal texts.
    // The label is expected to show 3.2, so formatting that rounds halves up would break this
    // test.
    operation->operandB = 2.25f;
    operation->publishValue();
    EXPECT_EQ(signals->runs, 1);
    EXPECT_EQ(*operation->valueLabel, "3.2");
}

// The first link, a to b, is accepted with 0; the one back is refused with 1. The refusal has to
// leave both directions of the bookkeeping alone: b gains no target, the network names no source
// for a, and the link from a to b survives.
TEST_F(ValueSourceFixture, ALinkThatClosesACycleIsRefusedWithoutTrace) {
    auto* a = add(new ValueSourceOperation());
    auto* b = add(new ValueSourceOperation());
    ASSERT_EQ(a->addTarget(b, 145, false, false), 0);
    EXPECT_EQ(b->addTarget(a, 145, true, false), 1);
    EXPECT_EQ(b->findTarget(a), nullptr);
    EXPECT_TRUE(b->targets.empty());
    EXPECT_EQ(network.valueSourceFor(a, 145), nullptr);
    EXPECT_EQ(network.valueSourceFor(b, 145), a);
    EXPECT_TRUE(a->hasTarget(b, 145));
}

TEST_F(ValueSourceFixture, ACurveFeedsAnOperationThatFeedsATargetOnTheSameTick) {
    auto* curve = add(new ValueSourceCurve());
    // With easing 0 the curve climbs evenly from 0 to 60 in 60 ticks, which is 1 per tick.
    // Operation 2 multiplies, so the thing receives 10 at tick 1, 20 at tick 2 and 30 at tick 3.
    curve->easing = 0;
    curve->from = 0.0f;
    curve->to = 60.0f;
    curve->duration = 60;
    curve->loop = curve->pingPong = curve->phaseShift = false;
    curve->delay = 0;
    auto* operation = add(new ValueSourceOperation());
    operation->operation = 2;
    operation->operandA = 0.0f;
    operation->operandB = 10.0f;
    Thing thing;
    curve->addTarget(operation, 145, false, false);
    operation->addTarget(&thing, kRecordedProperty, false, false);
    network.start();
    network.restart(false);
    // Drops whatever starting and restarting pushed, so that the size of the list equals the tick
    // number in the loop below.
    pushes().clear();
    for (int32_t tick = 1; tick <= 3; ++tick) {
        // The clock is moved by hand before the update. One updateActive call must carry the value
        // through both links: a tick of lag would give 0 instead of 10 at tick 1, and a double
        // publish would break the count.
        world.m_tick = tick;
        network.updateActive();
        ASSERT_EQ(pushes().size(), static_cast<size_t>(tick));
        EXPECT_FLOAT_EQ(pushes().back().value, 10.0f * static_cast<float>(tick)) << "tick " << tick;
    }
}

TEST_F(ValueSourceFixture, RemovingAnObjectDropsItsTargetsAndLinks) {
    auto* operation = add(new ValueSourceOperation());
    auto* distance = add(new q::SignalSystem::ValueSourceDistance());
    auto* thing = add(new Thing(1.0f, 0.0f));
    Thing kept;
    operation->addTarget(thing, kRecordedProperty, false, false);
    operation->addTarget(&kept, kRecordedProperty, false, false);
    // Link 0 is the one kept in objectA, which has to become null once the thing is removed.
    distance->setLink(0, thing);
    world.removeObject(thing, true);
    ASSERT_EQ(operation->targets.size(), 1u);
    EXPECT_EQ(operation->targets[0].object, &kept);
    EXPECT_EQ(distance->objectA, nullptr);
    // This time the source goes and the target stays, so the lookup from target to source must
    // forget the operation too.
    world.removeObject(operation, true);
    EXPECT_EQ(network.valueSourceFor(&kept, kRecordedProperty), nullptr);
}

// Records: bytes written by hand for the older layouts, the writer's for the current one.
struct Records : ValueSourceFixture {
    // These nine bytes (operation, operandA, operandB) close the hand-written records, after the
    // part shared by all sources. The values 2, 3 and 4 let a test notice a shifted read.
    void appendOperationFields(ByteBuffer& buffer) {
        buffer.appendByte(2);
        buffer.appendFloat(3.0f);
        buffer.appendFloat(4.0f);
    }
    Thing thing;
    // Records name objects by their index in this table. The thing is index 0, and index 1 is
    // already out of range.
    q::ObjectTable table{&thing};
};

TEST_F(Records, AVersion1RecordHasNoConnectionPart) {
    auto* operation = add(new ValueSourceOperation());
    // Starts as false so that the true expected at the end can only come from reading the record.
    operation->alwaysActive = false;
    ByteBuffer buffer;
    buffer.appendShort(1); // one target
    buffer.appendShort(0); // the thing
    // The number of property ids that follow for this object, here one.
    buffer.appendShort(1);
    buffer.appendShort(kRecordedProperty);
    buffer.appendFloat(5.0f); // x and y of the older layout
    buffer.appendFloat(6.0f);
    appendOperationFields(buffer);
    ASSERT_EQ(operation->readSignalRecord(1, buffer, table, network.receiverOf), 0);
    EXPECT_TRUE(operation->hasTarget(&thing, kRecordedProperty));
    EXPECT_FLOAT_EQ(operation->position().x, 5.0f);
    EXPECT_FLOAT_EQ(operation->position().y, 6.0f);
    EXPECT_EQ(operation->operation, 2);
    EXPECT_FLOAT_EQ(operation->operandB, 4.0f);
    EXPECT_TRUE(operation->alwaysActive);
}

TEST_F(Records, AlwaysActiveIsForcedUpToVersion36) {
    struct Case {
        int32_t version;
        bool alwaysActive;
    } cases[] = {{36, true}, {37, false}};
    for (const Case& c : cases) {
        auto* operation = add(new ValueSourceOperation());
        operation->alwaysActive = false;
        ByteBuffer buffer;
        buffer.appendByte(1); // enabled
        // The byte exists from version 37 on. Writing it for version 36 would shift the fields
        // after it by one byte.
        if (c.version >= 37) {
            buffer.appendByte(0); // alwaysActive
        }
        buffer.appendByte(0);  // no outputs
        buffer.appendShort(0); // no targets
        appendOperationFields(buffer);
        ASSERT_EQ(operation->readSignalRecord(c.version, buffer, table, network.receiverOf), 0) << c.version;
        EXPECT_EQ(operation->alwaysActive, c.alwaysActive) << c.version;
    }
}

// A refused record returns 1 and leaves no target behind, not even one read before the damage was
// found.
TEST_F(Records, DamagedRecordsAreRefused) {
    struct Case {
        const char* name;
        int32_t version;
        int32_t targetIndex, propertyId;
    } cases[] = {
        {"negative version", -1, 0, kRecordedProperty},
        {"a property id beyond the table", 42, 0, 415},
        {"the largest property id", 42, 0, 65535},
        {"an object index beyond the objects read", 42, 1, kRecordedProperty},
    };
    for (const Case& c : cases) {
        auto* operation = add(new ValueSourceOperation());
        ByteBuffer buffer;
        buffer.appendByte(1);
        buffer.appendByte(1);
        buffer.appendByte(0);
        buffer.appendShort(1);
        buffer.appendShort(static_cast<int16_t>(c.targetIndex));
        buffer.appendShort(1);
        // 65535 becomes -1 as a 16-bit signed value with the same bits, so the id must be refused
        // whichever way it is read.
        buffer.appendShort(static_cast<int16_t>(c.propertyId));
        appendOperationFields(buffer);
        EXPECT_EQ(operation->readSignalRecord(c.version, buffer, table, network.receiverOf), 1) << c.name;
        EXPECT_TRUE(operation->targets.empty()) << c.name;
        operation->publishValue(); // nothing is called through the table
    }
    // Two of the cases carry the recorded property, so a connection left over from them would show
    // up here as a push.
    EXPECT_TRUE(pushes().empty());
}

TEST_F(Records, ATargetOnAPlayersAvatarIsLeftOutOfTheFile) {
    // The world owns its players' avatars.
    auto* avatar = new Thing(0.0f, 0.0f, 0.0f, q::ObjectType::Avatar);
    world.m_players[0].avatars.push_back(avatar);
    auto* operation = add(new ValueSourceOperation());
    operation->addTarget(avatar, kRecordedProperty, false, false);
    operation->addTarget(&thing, kRecordedProperty, false, false);
    operation->addTarget(&thing, 145, false, false);
    ByteBuffer buffer;
    // The index map lists the thing but not the avatar, and writing still succeeds because the
    // avatar is skipped rather than looked up as an error.
    ASSERT_EQ(operation->writeSignalRecord(buffer, {{&thing, 0}}), 0);
    ByteBuffer expected;
    for (int b : {1, 1, 0}) { // enabled, always active, no outputs
        expected.appendByte(static_cast<uint8_t>(b));
    }
    // The target count is 1, not 2: it must be taken after the avatar is left out, or the reader
    // would expect another object. Both properties of the thing share a single entry.
    expected.appendShort(1);
    expected.appendShort(0);
    expected.appendShort(2);
    expected.appendShort(kRecordedProperty);
    expected.appendShort(145);
    // Then the operation's own fields.
    expected.appendByte(static_cast<uint8_t>(operation->operation));
    expected.appendFloat(operation->operandA);
    expected.appendFloat(operation->operandB);
    EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size()),
              std::vector<uint8_t>(expected.data(), expected.data() + expected.size()));
}

TEST_F(Records, EveryKindReadsBackWhatItWrote) {
    q::SignalSystem::registerLogicLibrary();
    for (int32_t kind = 0; kind <= 9; ++kind) {
        auto* original =
            static_cast<ValueSource*>(q::objectFactoryCreate(&world, q::ObjectType::ValueSource, kind));
        ASSERT_NE(original, nullptr) << kind;
        add(original);
        original->addTarget(&thing, kRecordedProperty, false, false);
        ByteBuffer buffer;
        ASSERT_EQ(original->writeSignalRecord(buffer, {{&thing, 0}}), 0) << kind;
        auto* copy =
            add(static_cast<ValueSource*>(q::objectFactoryCreate(&world, q::ObjectType::ValueSource, kind)));
        // Reading uses a separate buffer, which leaves the first one whole for the comparison.
        // Comparing the bytes of two writes covers each kind without naming its fields.
        ByteBuffer again(buffer.data(), buffer.size());
        ASSERT_EQ(copy->readSignalRecord(42, again, table, network.receiverOf), 0) << kind;
        ByteBuffer rewritten;
        copy->writeSignalRecord(rewritten, {{&thing, 0}});
        EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size()),
                  std::vector<uint8_t>(rewritten.data(), rewritten.data() + rewritten.size()))
            << kind;
    }
}

TEST_F(Records, ShortTimesAreTakenAsOneTick) {
    auto* curve = add(new ValueSourceCurve());
    // Assigning the field directly goes around the limit that applyPropertyValue enforces at the
    // end of this test, so the one-tick minimum is checked on the reading side.
    curve->duration = 0;
    ByteBuffer buffer;
    curve->writeSignalRecord(buffer, {});
    auto* copy = add(new ValueSourceCurve());
    ASSERT_EQ(copy->readSignalRecord(42, buffer, table, network.receiverOf), 0);
    EXPECT_EQ(copy->duration, 1);
    copy->loop = true;
    copy->resetAtRestart(false);
    runTo(*copy, 3); // a completed pass every tick, no division by zero

    auto* random = add(new ValueSourceRandom());
    random->interval = -5;
    ByteBuffer randomBytes;
    random->writeSignalRecord(randomBytes, {});
    auto* randomCopy = add(new ValueSourceRandom());
    ASSERT_EQ(randomCopy->readSignalRecord(42, randomBytes, table, network.receiverOf), 0);
    EXPECT_EQ(randomCopy->interval, 1);
    // runTo counts to an absolute world tick. The curve already moved the clock to 3, so this
    // makes three updates, not six.
    runTo(*randomCopy, 6);

    // Properties 16 and 25 set the duration and the interval. Both are 1 by now, so the checks
    // show that 0 and -3 are raised to 1 instead of being stored.
    q::applyPropertyValue({copy}, 16, 0.0f);
    q::applyPropertyValue({randomCopy}, 25, -3.0f);
    EXPECT_EQ(copy->duration, 1);
    EXPECT_EQ(randomCopy->interval, 1);
}

} // namespace
