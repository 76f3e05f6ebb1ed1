/*
 * Runs the events that act on a list of targets: one computes a variable's value, one shows or
 * hides graphics, one switches bodies between dynamic and static. The table tests build fresh
 * objects for each case, attach them with addTarget(), run the event through receive() and read
 * the result off the targets. The cases of a test share one world, so what a case adds stays there
 * unless it is removed. The last test needs no world and passes the events' settings through a
 * byte buffer.
 */
#include "EventTestSupport.h"

#include "game/logic/ValueSourceState.h"

namespace logictest {
namespace {

using TargetEvents = EventFixture;

// Each case starts from 6, so subtracting 2 gives 4 and dividing by 2 gives 3. A signal is due
// only when the result differs from 6, which is why dividing by 0 publishes (6 becomes 0) and
// adding 0 does not.
TEST_F(TargetEvents, SetValueChangesItsVariablesAndPublishesOnlyAChange) {
    struct Case {
        const char* name;
        int32_t operation;
        float operand;
        float expected;
        int32_t signals;
    };
    const Case cases[] = {
        {"set", 0, 3.0f, 3.0f, 1},
        {"add", 1, 2.0f, 8.0f, 1},
        {"subtract", 2, 2.0f, 4.0f, 1},
        {"multiply", 3, 2.0f, 12.0f, 1},
        {"divide", 4, 2.0f, 3.0f, 1},
        {"divide by 0 gives 0", 4, 0.0f, 0.0f, 1},
        {"add 0 publishes nothing", 1, 0.0f, 6.0f, 0},
        {"set the same value publishes nothing", 0, 6.0f, 6.0f, 0},
        {"an unknown operation leaves it alone", 7, 2.0f, 6.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* variable = add(new ValueSourceVariable());
        variable->target = 6.0f;
        // Brings the published value up to 6 before the listener is connected, so the listener
        // counts only what the event publishes.
        variable->publishValue();
        auto* listener = add(new CountingEvent());
        variable->connect(0, listener);
        auto* other = add(new Block());
        auto* event = add(new EventSetValue());
        event->operation = c.operation;
        event->operand = c.operand;
        // A target that is no variable is skipped.
        event->addTarget(other);
        // Added after the Block, so the case also proves that the event goes on past a target it
        // cannot use.
        event->addTarget(variable);

        // The result is 1 even when the operation is unknown or nothing changes, so it does not
        // tell whether a value was set.
        EXPECT_EQ(event->receive(), 1);
        EXPECT_EQ(variable->target, c.expected);
        EXPECT_EQ(variable->value, c.expected);
        EXPECT_EQ(listener->runs, c.signals);
    }
}

TEST_F(TargetEvents, SetValueDisabledChangesNothing) {
    auto* variable = add(new ValueSourceVariable());
    auto* event = add(new EventSetValue());
    event->operation = 0;
    event->operand = 5.0f;
    event->addTarget(variable);
    event->enabled = false;
    // A disabled event still answers 1; only the untouched target shows that the 5 was not set.
    EXPECT_EQ(event->receive(), 1);
    EXPECT_EQ(variable->target, 0.0f);
}

TEST_F(TargetEvents, VisibilitySwitchesOnlyTheGraphics) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t runs;
        bool first, second; // the graphics' states after the runs (they start shown and hidden)
    };
    // Toggling flips each graphic by its own state: shown and hidden become hidden and shown, and
    // a second run swaps them back. A mode outside 0 to 2 acts as hide.
    const Case cases[] = {
        {"show", 0, 1, true, true},
        {"hide", 1, 1, false, false},
        {"another mode hides", 5, 1, false, false},
        {"toggle", 2, 1, false, true},
        {"toggle twice is no change", 2, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* first = add(new Graphic(true));
        auto* between = add(new Block());
        // Without this the Block would ignore setLogicSwitch(), and the check that it stays off
        // could not fail.
        between->switchable = true;
        auto* second = add(new Graphic(false));
        auto* event = add(new EventVisibility());
        event->mode = c.mode;
        for (q::GameObject* target : std::initializer_list<q::GameObject*>{first, between, second}) {
            event->addTarget(target);
        }
        for (int32_t run = 0; run < c.runs; ++run) {
            event->receive();
        }
        EXPECT_EQ(first->shown, c.first);
        EXPECT_EQ(second->shown, c.second);
        EXPECT_FALSE(between->on);
    }
}

TEST_F(TargetEvents, RestartsGiveVisibilityAndDynamicsBack) {
    struct Case {
        const char* name;
        bool checkpointRestart;
        bool resetAtCheckpoint;
        bool kept;
    };
    const Case cases[] = {
        {"a restart from the beginning", false, false, false},
        {"a checkpoint restart with resetAtCheckpoint", true, true, false},
        {"a checkpoint restart without it", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* shown = add(new Graphic(true));
        auto* hidden = add(new Graphic(false));
        auto* still = add(new Block());
        auto* moving = add(new Block());
        moving->setDynamic(true);
        auto* visibility = add(new EventVisibility());
        visibility->mode = 2;
        visibility->addTarget(shown);
        visibility->addTarget(still); // not a graphic: takes no saved state
        // Stands behind the skipped Block, so a restore that paired saved states with targets by
        // plain list position would miss this graphic.
        visibility->addTarget(hidden);
        auto* dynamic = add(new EventDynamic());
        dynamic->mode = 2;
        dynamic->addTarget(still);
        dynamic->addTarget(moving);
        visibility->resetAtCheckpoint = dynamic->resetAtCheckpoint = c.resetAtCheckpoint;
        network.start();
        visibility->receive();
        dynamic->receive();
        // Proves that the toggles took effect; otherwise the cases that expect the starting states
        // back would pass without any restoring.
        ASSERT_TRUE(still->isDynamic());
        ASSERT_FALSE(moving->isDynamic());

        restart(c.checkpointRestart);

        EXPECT_EQ(shown->shown, c.kept ? false : true);
        EXPECT_EQ(hidden->shown, c.kept ? true : false);
        EXPECT_EQ(still->isDynamic(), c.kept);
        EXPECT_EQ(moving->isDynamic(), !c.kept);
        // The world outlives the case and restart() goes through every object in it, so the case's
        // objects are taken out before the next one.
        for (q::GameObject* object :
             std::initializer_list<q::GameObject*>{shown, hidden, still, moving, visibility, dynamic}) {
            world.removeObject(object, true);
        }
    }
}

// Mode 0 makes the target dynamic, 1 makes it static and 2 flips it. Any other mode, here 3,
// leaves it as it was, unlike the visibility event, which hides.
TEST_F(TargetEvents, DynamicByMode) {
    struct Case {
        int32_t mode;
        bool startDynamic;
        bool expected;
    };
    const Case cases[] = {{0, false, true}, {1, true, false},  {2, true, false},
                          {2, false, true}, {3, false, false}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.startDynamic ? " dynamic" : " static"));
        auto* target = add(new Block());
        target->setDynamic(c.startDynamic);
        auto* event = add(new EventDynamic());
        event->mode = c.mode;
        event->addTarget(target);
        event->receive();
        EXPECT_EQ(target->isDynamic(), c.expected);
    }
}

TEST_F(TargetEvents, RecordsRoundTripFromTheirFirstVersions) {
    const q::SaveMap saveMap;
    const q::ObjectTable objects;
    const ReceiverMap receivers;
    EventSetValue setValue;
    setValue.operation = 3;
    setValue.operand = -2.5f;
    EventVisibility visibility;
    visibility.mode = 2;
    EventDynamic dynamic;
    dynamic.mode = 1;
    ByteBuffer buffer;
    // The three records go into one buffer and are read back in the same order, so a reader that
    // takes a byte too many or too few also spoils the record after it.
    setValue.writeSignalRecord(buffer, saveMap);
    visibility.writeSignalRecord(buffer, saveMap);
    dynamic.writeSignalRecord(buffer, saveMap);

    EventSetValue setValueCopy;
    EventVisibility visibilityCopy;
    EventDynamic dynamicCopy;
    ASSERT_EQ(setValueCopy.readSignalRecord(42, buffer, objects, receivers), 0);
    ASSERT_EQ(visibilityCopy.readSignalRecord(42, buffer, objects, receivers), 0);
    ASSERT_EQ(dynamicCopy.readSignalRecord(42, buffer, objects, receivers), 0);
    EXPECT_EQ(setValueCopy.operation, 3);
    EXPECT_EQ(setValueCopy.operand, -2.5f);
    EXPECT_EQ(visibilityCopy.mode, 2);
    EXPECT_EQ(dynamicCopy.mode, 1);

    ByteBuffer empty;
    // A read answers 0 when it succeeds and 1 when it is refused, as here, where the buffer has no
    // bytes to give.
    EXPECT_EQ(EventVisibility().readSignalRecord(25, empty, objects, receivers), 1);
    EXPECT_EQ(EventDynamic().readSignalRecord(0, empty, objects, receivers), 1);
}

} // namespace
} // namespace logictest
