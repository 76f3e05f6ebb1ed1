/*
 * Runs the events that move, turn and scale their targets and checks where the targets end up. A
 * test places Blocks, attaches them to an event, starts the event or the whole network, then sets
 * the event's input and calls update() for each run. Starting comes before the first update()
 * because several modes measure from the start state or from the input applied last. Later tests
 * restart the level to see whether the work is undone or kept, and pass the settings through byte
 * records. Positions are compared with a small tolerance, except where a target must not move at
 * all.
 */
#include "EventTestSupport.h"

#include <cmath>

namespace logictest {
namespace {

// Radians. The float is only close to a true quarter turn, so its cosine is not exactly 0 and
// turned positions need the tolerance of expectAt().
constexpr float kQuarterTurn = 1.5707964f;

using Transforms = EventFixture;

// Runs the event once with the given offset, as a driven property and the tick do.
void moveBy(EventMover& mover, float x, float y) {
    // Both parts of the offset are set before the one update(), so a diagonal change is applied as
    // a single move.
    mover.offsetX = x;
    mover.offsetY = y;
    mover.update();
}

// The target moves by the difference between the new offset and the one applied last. Going from 2
// to 2 is a difference of 0, and going from 2 to 0 moves it back by 2, from x 3 to x 1.
TEST_F(Transforms, ARelativeMoverFollowsTheChangesOfItsOffset) {
    auto* target = add(new Block(1.0f, 1.0f));
    auto* mover = add(new EventMover());
    mover->addTarget(target);
    network.start();

    struct Step {
        float offsetX, offsetY, x, y;
    };
    const Step steps[] = {
        {2.0f, 0.0f, 3.0f, 1.0f}, // 2 m along x
        {2.0f, 0.0f, 3.0f, 1.0f}, // the same offset again moves nothing
        {0.0f, 0.0f, 1.0f, 1.0f}, // back
        {0.0f, -1.0f, 1.0f, 0.0f},
    };
    for (const Step& step : steps) {
        moveBy(*mover, step.offsetX, step.offsetY);
        expectAt(*target, step.x, step.y);
    }
}

TEST_F(Transforms, AnAbsoluteMoverPlacesFromTheStartPosition) {
    auto* target = add(new Block(1.0f, 1.0f));
    auto* mover = add(new EventMover());
    mover->absolute = true;
    mover->addTarget(target);
    network.start();

    moveBy(*mover, 2.0f, 0.0f);
    expectAt(*target, 3.0f, 1.0f);
    // The whole offset counts from the start: (1, 1) plus (3, 1) is (4, 2). Adding it to the (3,
    // 1) reached by the first move would give (6, 2).
    moveBy(*mover, 3.0f, 1.0f);
    expectAt(*target, 4.0f, 2.0f);
}

TEST_F(Transforms, AMoverInTheTargetsAxesTurnsTheOffsetByItsAngle) {
    // Both targets have the same angle, so the different results come from the movers' axes alone.
    // With axes 0 the offset (2, 0) is turned a quarter left into (0, 2); with axes 1 it stays
    // along the world's x and takes 5 to 7.
    auto* turned = add(new Block(0.0f, 0.0f, kQuarterTurn));
    auto* straight = add(new Block(5.0f, 0.0f, kQuarterTurn));
    auto* own = add(new EventMover());
    own->axes = 0;
    own->addTarget(turned);
    // This local hides the fixture's world member for the rest of the test.
    auto* world = add(new EventMover());
    world->axes = 1;
    world->addTarget(straight);
    network.start();

    moveBy(*own, 2.0f, 0.0f);
    moveBy(*world, 2.0f, 0.0f);
    expectAt(*turned, 0.0f, 2.0f);
    expectAt(*straight, 7.0f, 0.0f);
}

// The offset is turned by the target's angle at each move: a target turned between two moves takes
// the second in its new axes, and one turned back in its first ones again.
TEST_F(Transforms, AMoverInTheTargetsAxesFollowsTheTargetsTurnsBetweenMoves) {
    auto* target = add(new Block(0.0f, 0.0f));
    auto* mover = add(new EventMover());
    mover->axes = 0;
    mover->addTarget(target);
    network.start();

    struct Step {
        const char* name;
        float angle; // the target's angle before the move
        float offsetX;
        float x, y;
    };
    // The offset grows by 1 at each step, so each move is 1 m long and only its direction varies.
    // At the third step the change (1, 0) is turned into (0, 1), taking the target from (2, 0) to
    // (2, 1). Turning the whole offset of 3 instead would put it somewhere else.
    const Step steps[] = {
        {"upright", 0.0f, 1.0f, 1.0f, 0.0f},
        {"upright again", 0.0f, 2.0f, 2.0f, 0.0f},
        {"a quarter left", kQuarterTurn, 3.0f, 2.0f, 1.0f},
        {"still a quarter left", kQuarterTurn, 4.0f, 2.0f, 2.0f},
        {"back upright", 0.0f, 5.0f, 3.0f, 2.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        target->setAngle(step.angle);
        moveBy(*mover, step.offsetX, 0.0f);
        expectAt(*target, step.x, step.y);
    }
}

TEST_F(Transforms, ADisabledMoverDoesNothingButPassesSignals) {
    auto* target = add(new Block(1.0f, 1.0f));
    auto* mover = add(new EventMover());
    auto* next = add(new CountingEvent());
    mover->connect(0, next);
    mover->addTarget(target);
    mover->enabled = false;
    network.start();

    moveBy(*mover, 2.0f, 0.0f);
    // The mover is still disabled here. Sending on its output must reach the connected event all
    // the same, and the single run counted below shows that update() added none.
    mover->send(0, 0);
    expectAt(*target, 1.0f, 1.0f);
    EXPECT_EQ(next->runs, 1);
    // As with the other events, being disabled does not change the result of receive().
    EXPECT_EQ(mover->receive(), 1);
}

TEST_F(Transforms, AnOrbitingRotatorCarriesAndTurnsItsTargets) {
    auto* target = add(new Block(2.0f, 0.0f));
    auto* rotator = add(new EventRotator());
    // The rotator's own placement is the centre of the orbit, here 2 m from the target.
    rotator->setPlacement(q::Position{0.0f, 0.0f, 0.0f}, 0.0f);
    rotator->orbit = true;
    // Mode 2 adds the angle at every run, so an unchanged input keeps the target going round: (2,
    // 0), (0, 2), (-2, 0), (0, -2).
    rotator->rotateMode = 2;
    rotator->angle = kQuarterTurn;
    rotator->addTarget(target);
    network.start();

    struct Step {
        float x, y, angle;
    };
    const Step quarters[] = {
        {0.0f, 2.0f, kQuarterTurn}, {-2.0f, 0.0f, 2 * kQuarterTurn}, {0.0f, -2.0f, 3 * kQuarterTurn}};
    for (const Step& step : quarters) {
        rotator->update();
        expectAt(*target, step.x, step.y);
        // The target's angle grows with the orbit and is not wrapped: after three runs it is about
        // 4.71, not -1.57.
        EXPECT_NEAR(target->angle(), step.angle, 1e-4f);
    }
}

TEST_F(Transforms, ARotatorInPlaceByMode) {
    struct Case {
        const char* name;
        int32_t mode;
        float startAngle;
        float first, second, third; // the angle after runs with 0.5, then 0.75 twice
    };
    // From a start angle of 1, mode 0 adds 0.5, then the change of 0.25, then nothing. Mode 1
    // takes the input as the angle itself. Mode 2 adds the full input each time: 1.5, 2.25, 3.
    const Case cases[] = {
        {"follows the changes", 0, 1.0f, 1.5f, 1.75f, 1.75f},
        {"sets the angle", 1, 1.0f, 0.5f, 0.75f, 0.75f},
        {"adds at every run", 2, 1.0f, 1.5f, 2.25f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* target = add(new Block(3.0f, 4.0f, c.startAngle));
        auto* rotator = add(new EventRotator());
        rotator->rotateMode = c.mode;
        rotator->addTarget(target);
        // Starts this rotator alone, since those of the earlier cases are still in the same world.
        rotator->start();
        rotator->angle = 0.5f;
        rotator->update();
        EXPECT_NEAR(target->angle(), c.first, 1e-5f);
        rotator->angle = 0.75f;
        rotator->update();
        EXPECT_NEAR(target->angle(), c.second, 1e-5f);
        rotator->update();
        EXPECT_NEAR(target->angle(), c.third, 1e-5f);
        // Without orbit the target turns about its own position and must not travel.
        expectAt(*target, 3.0f, 4.0f);
    }
}

// A relative rotator run on an unchanged angle leaves its targets exactly where they are: carried
// round its far centre by no turn at all, a target must not creep by the rounding of the way there
// and back.
TEST_F(Transforms, ARelativeRotatorOnAnUnchangedAngleLeavesItsTargetsBe) {
    // The tiny coordinates and the far centre make rounding visible. Floats near 30 lie about 2e-6
    // apart, so 0.0013 carried to the centre's distance and back would lose its last digits.
    auto* target = add(new Block(0.0013f, 0.0007f, 0.3f));
    auto* rotator = add(new EventRotator());
    rotator->setPlacement(q::Position{30.3f, 70.7f, 0.0f}, 0.0f);
    rotator->orbit = true;
    rotator->addTarget(target);
    network.start();
    const b2Transform placed = target->body()->GetTransform();
    for (int run = 0; run < 3; ++run) {
        rotator->update();
        const b2Transform now = target->body()->GetTransform();
        // Compared exactly on purpose: the tolerance of expectAt() would hide a creep this small.
        EXPECT_EQ(now.p.x, placed.p.x);
        EXPECT_EQ(now.p.y, placed.p.y);
        EXPECT_EQ(now.q.s, placed.q.s);
        EXPECT_EQ(now.q.c, placed.q.c);
    }
}

TEST_F(Transforms, AScalerKeepsWithinTheTargetsLimits) {
    struct Case {
        int32_t mode;
        float scale;
        float expected;
    };
    // Relative scales multiply the start scale of 0.5; limits 0.3 and 0.8.
    const Case cases[] = {
        {0, 1.2f, 0.6f}, {0, 0.2f, 0.3f}, {0, 4.0f, 0.8f}, {1, 0.2f, 0.3f}, {1, 0.9f, 0.8f}, {1, 0.4f, 0.4f},
    };
    // A relative 1.2 gives 0.5 * 1.2 = 0.6. A relative 0.2 gives 0.1, raised to the lower limit
    // 0.3, and 4 gives 2, cut to 0.8. Mode 1 takes the scale as it is and applies the same limits.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " scale " << c.scale);
        auto* target = add(new Block());
        target->minimum = 0.3f;
        target->maximum = 0.8f;
        // Set before start(), because this is the scale that the relative cases multiply.
        target->setScale(0.5f);
        auto* scaler = add(new EventScaler());
        scaler->scaleMode = c.mode;
        scaler->scale = c.scale;
        scaler->addTarget(target);
        scaler->start();
        scaler->update();
        EXPECT_FLOAT_EQ(target->scale(), c.expected);
    }
}

// A mover, a rotator and a scaler that have done their work, then a restart.
struct RestartCase {
    const char* name;
    bool checkpointRestart;
    bool resetAtCheckpoint;
    bool kept; // the targets stay where the events put them
};

TEST_F(Transforms, RestartsUndoOrKeepTheWork) {
    const RestartCase cases[] = {
        {"a restart from the beginning", false, false, false},
        {"a checkpoint restart with resetAtCheckpoint", true, true, false},
        {"a checkpoint restart without it", true, false, true},
    };
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* moved = add(new Block(1.0f, 0.0f));
        auto* turned = add(new Block(0.0f, 5.0f));
        auto* scaled = add(new Block());
        // The placement scale is what reset() returns to. The call below applies it now, so the
        // scaler starts from 0.5 and the restart leads back to the same value.
        scaled->setPlacementScale(0.5f, 0.5f);
        scaled->reset();
        auto* mover = add(new EventMover());
        auto* rotator = add(new EventRotator());
        auto* scaler = add(new EventScaler());
        mover->addTarget(moved);
        rotator->addTarget(turned);
        scaler->addTarget(scaled);
        for (Event* event : std::initializer_list<Event*>{mover, rotator, scaler}) {
            event->resetAtCheckpoint = c.resetAtCheckpoint;
            // Started one by one, after the targets are attached and before any input is set, so
            // each event begins from the untouched placement.
            event->start();
        }
        moveBy(*mover, 2.0f, 0.0f);
        rotator->angle = 0.5f;
        rotator->update();
        scaler->scale = 1.5f;
        scaler->update();

        // This first resets the Blocks to their placement and then restarts the logic. In the kept
        // case the targets are therefore only where the events left them if the events put their
        // work back.
        restart(c.checkpointRestart);

        expectAt(*moved, c.kept ? 3.0f : 1.0f, 0.0f);
        EXPECT_NEAR(turned->angle(), c.kept ? 0.5f : 0.0f, 1e-5f);
        // The world's reset puts every scale back; the scaler keeps none.
        EXPECT_FLOAT_EQ(scaled->scale(), 0.5f);
        // The first run after a full restart applies the whole input again; after a kept one only
        // a change does.
        mover->update();
        // Both ways end at 3: after a full restart the target is at 1 and gets the whole offset of
        // 2, and after a kept one it is already at 3 and the change is 0.
        expectAt(*moved, 3.0f, 0.0f);
        // The next case's restart() would otherwise reset these objects and restart these events
        // as well.
        for (q::GameObject* object :
             std::initializer_list<q::GameObject*>{moved, turned, scaled, mover, rotator, scaler}) {
            world.removeObject(object, true);
        }
    }
}

TEST_F(Transforms, ATargetThatLeavesTheWorldTakesItsRecordWithIt) {
    // The target that leaves is the first in the list, so the other one moves up into its place. A
    // record left behind would then be matched with the wrong target.
    auto* leaving = add(new Block(0.0f, 0.0f));
    auto* staying = add(new Block(10.0f, 0.0f));
    auto* mover = add(new EventMover());
    mover->resetAtCheckpoint = false;
    mover->addTarget(leaving);
    mover->addTarget(staying);
    network.start();
    moveBy(*mover, 0.0f, 3.0f);
    world.removeObject(leaving, true);

    // A checkpoint restart with resetAtCheckpoint off keeps the work, so the mover has to go
    // through its records after the removal.
    restart(true);

    // Removing an object from the world also takes it out of the mover's target list, leaving no
    // pointer to it there.
    EXPECT_EQ(mover->targets, (std::vector<q::GameObject*>{staying}));
    expectAt(*staying, 10.0f, 3.0f);
}

TEST_F(Transforms, RecordsRoundTripAndOlderLayoutsCarryThePlacement) {
    auto* mover = add(new EventMover());
    mover->offsetX = 1.5f;
    mover->offsetY = -2.0f;
    mover->axes = 1;
    mover->absolute = true;
    auto* rotator = add(new EventRotator());
    rotator->angle = 0.25f;
    rotator->orbit = true;
    rotator->rotateMode = 2;
    auto* scaler = add(new EventScaler());
    scaler->scale = 0.75f;
    scaler->scaleMode = 1;

    // The tables can stay empty because these events have no connections or targets to look up.
    const q::SaveMap saveMap;
    const q::ObjectTable objects;
    const ReceiverMap receivers;
    {
        ByteBuffer buffer;
        mover->writeSignalRecord(buffer, saveMap);
        EventMover copy;
        // Reading into a fresh event shows that each value came from the buffer and not from the
        // event that wrote it.
        ASSERT_EQ(copy.readSignalRecord(42, buffer, objects, receivers), 0);
        EXPECT_EQ(copy.offsetX, 1.5f);
        EXPECT_EQ(copy.offsetY, -2.0f);
        EXPECT_EQ(copy.axes, 1);
        EXPECT_TRUE(copy.absolute);
    }
    {
        ByteBuffer buffer;
        rotator->writeSignalRecord(buffer, saveMap);
        EventRotator copy;
        ASSERT_EQ(copy.readSignalRecord(42, buffer, objects, receivers), 0);
        EXPECT_EQ(copy.angle, 0.25f);
        EXPECT_TRUE(copy.orbit);
        EXPECT_EQ(copy.rotateMode, 2);
    }
    {
        ByteBuffer buffer;
        scaler->writeSignalRecord(buffer, saveMap);
        EventScaler copy;
        ASSERT_EQ(copy.readSignalRecord(42, buffer, objects, receivers), 0);
        EXPECT_EQ(copy.scale, 0.75f);
        EXPECT_EQ(copy.scaleMode, 1);
    }
    // Version 25 frame (connections, runsOnSignal, resetAtCheckpoint, no targets), then x, y.
    ByteBuffer old;
    // Built byte by byte because writeSignalRecord() takes no version to write for. The order of
    // the appends is the layout, so it must not be rearranged.
    old.appendByte(1);
    old.appendByte(0);
    old.appendByte(0);
    old.appendByte(0);
    old.appendShort(0);
    old.appendFloat(7.0f);
    old.appendFloat(8.0f);
    // The scaler's own settings follow the position, beginning with the scale.
    old.appendFloat(0.5f);
    old.appendByte(1);
    EventScaler placed;
    ASSERT_EQ(placed.readSignalRecord(25, old, objects, receivers), 0);
    // The old layout holds a position of its own, and reading it must place the event there.
    expectAt(placed, 7.0f, 8.0f);
    EXPECT_EQ(placed.scale, 0.5f);

    ByteBuffer empty;
    EventMover refused;
    // With no bytes to read both calls answer 1, under an old version number and under the one
    // used for the round trips above.
    EXPECT_EQ(refused.readSignalRecord(24, empty, objects, receivers), 1);
    EXPECT_EQ(refused.readSignalRecord(42, empty, objects, receivers), 1);
}

} // namespace
} // namespace logictest
