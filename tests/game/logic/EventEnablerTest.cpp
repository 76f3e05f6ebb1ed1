/*
 * Checks that an enabler event switches each kind of target on, off or over, and that a restart
 * gives the start states back. Targets builds the objects and EnablerScene connects all of them to
 * one enabler. The tests choose a mode, call receive() and compare states(), a list of thirteen
 * flags in fixed order, with the expected list. Tests that restart call network.start() before the
 * enabler changes anything, so that the start states are the ones to return to. The last test
 * instead writes and reads the enabler's records.
 */
#include "EventTestSupport.h"

#include "game/logic/ValueSourceInputs.h"
#include "game/world/core/Joint.h"

#include <memory>

namespace logictest {
namespace {

// An empty subclass is enough here: the enabler needs just the enabled switch that the base class
// brings.
class TestJoint : public q::Joint {};

// The enabler's targets: one of every kind of switch it knows. The element types whose classes
// live above the level logic answer through their own switch (Block stands in for them).
struct Targets {
    explicit Targets(EventWorld& f) {
        event = f.add(new CountingEvent());
        toggle = f.add(new ValueSourceToggle());
        // Start value, current state and published value are set together, so the source begins
        // switched on without having sent a signal.
        toggle->initialValue = toggle->state = toggle->value = 1.0f;
        toggleListener = f.add(new CountingEvent());
        // The listener counts the signals the source sends, which tells a published change from a
        // quiet one.
        toggle->connect(0, toggleListener);
        joint = std::make_unique<TestJoint>();
        for (int32_t type :
             {q::ObjectType::Obstacle, q::ObjectType::Portal, q::ObjectType::Toner, q::ObjectType::Magnet,
              q::ObjectType::BlowVacuum, q::ObjectType::ObjectEmitter, q::ObjectType::GravityChanger,
              q::ObjectType::ForceObject, q::ObjectType::ParticleEffect}) {
            Block* element = f.add(new Block(0.0f, 0.0f, 0.0f, type));
            element->switchable = true;
            element->on = true;
            elements.push_back(element);
        }
        // This object stands for the world's time stop, so its state is read from m_timeStopped
        // and not from the Block.
        timeScape = f.add(new Block(0.0f, 0.0f, 0.0f, q::ObjectType::TimeScape));
        // Not marked switchable, so it must stay off whatever the enabler does.
        plain = f.add(new Block(0.0f, 0.0f, 0.0f, q::ObjectType::Edge));
        // A laser answers to its obstacle's switch only: named itself, it is left alone.
        laser = f.add(new Block(0.0f, 0.0f, 0.0f, q::ObjectType::Laser));
        laser->switchable = true;
        laser->on = true;
    }
    std::vector<q::GameObject*> all() const {
        std::vector<q::GameObject*> list{event, toggle, joint.get(), timeScape, plain, laser};
        list.insert(list.end(), elements.begin(), elements.end());
        return list;
    }
    // The states in the order of all(); the plain object has none.
    std::vector<bool> states(const World& world) const {
        // Index 3 is the world's time stop and indices 4 to 12 are the nine elements. Neither the
        // plain object nor the laser is in the list; the mode test checks their switches
        // separately.
        std::vector<bool> list{event->enabled, toggle->state != 0.0f, joint->enabled(), world.m_timeStopped};
        for (const Block* element : elements) {
            list.push_back(element->on);
        }
        return list;
    }

    CountingEvent* event = nullptr;
    ValueSourceToggle* toggle = nullptr;
    CountingEvent* toggleListener = nullptr;
    std::unique_ptr<TestJoint> joint;
    std::vector<Block*> elements;
    Block* timeScape = nullptr;
    Block* plain = nullptr;
    Block* laser = nullptr;
};

// Kept apart from the GoogleTest fixture so that the table tests can build a fresh scene for each
// case. Enabler joins the two for the tests that need a single one.
struct EnablerScene : EventWorld {
    EnablerScene() {
        // The hook is static and so shared by all enablers; the destructor sets it back to null
        // for the tests that follow.
        EventEnabler::setTimeStopped = [](World& w, bool on) { w.m_timeStopped = on; };
        for (q::GameObject* target : targets.all()) {
            enabler->addTarget(target);
        }
    }
    ~EnablerScene() {
        EventEnabler::setTimeStopped = nullptr;
        // The enabler leaves the world while its targets still exist. The joint belongs to the
        // targets member, which is destroyed before the world in the base class.
        world.removeObject(enabler, true);
    }
    std::vector<bool> states() const { return targets.states(world); }

    // Declared before the enabler, so the targets exist first. Both are ready when the
    // constructor's body connects them.
    Targets targets{*this};
    EventEnabler* enabler = add(new EventEnabler());
};

struct Enabler : ::testing::Test, EnablerScene {};

const std::vector<bool> kAllOn(13, true);
// All switches start on except index 3: time is running, so the time stop is off.
const std::vector<bool> kStart = {true, true, true, false, true, true, true,
                                  true, true, true, true,  true, true};

TEST(EnablerModes, SwitchEveryKindOfTarget) {
    struct Case {
        const char* name;
        // 0 switches on, 2 switches over, and the other values tried here, 1 and 7, switch off.
        int32_t mode;
        int32_t runs;
        bool on; // every switch ends up so, the time stop included
        bool asAtStart;
    };
    const Case cases[] = {
        {"enable", 0, 1, true, false},
        {"disable", 1, 1, false, false},
        {"another mode disables", 7, 1, false, false},
        {"toggle twice leaves everything as it was", 2, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnablerScene fixture;
        fixture.enabler->mode = c.mode;
        for (int32_t run = 0; run < c.runs; ++run) {
            EXPECT_EQ(fixture.enabler->receive(), 1);
        }
        // Toggling twice has to end at kStart, not at thirteen equal flags, because the time stop
        // begins opposite to the rest.
        EXPECT_EQ(fixture.states(), c.asAtStart ? kStart : std::vector<bool>(13, c.on));
        // Holds in every mode: the plain object is not switched on, and the laser is not switched
        // off.
        EXPECT_FALSE(fixture.targets.plain->on);
        EXPECT_TRUE(fixture.targets.laser->on);
    }
}

TEST_F(Enabler, AToggleFlipsEachTargetFromItsOwnState) {
    enabler->mode = 2;
    enabler->receive();
    // The exact opposite of kStart, so the time stop is now on while everything else is off.
    const std::vector<bool> flipped = {false, false, false, true,  false, false, false,
                                       false, false, false, false, false, false};
    EXPECT_EQ(states(), flipped);
    // The toggle value source published its new state.
    EXPECT_EQ(targets.toggleListener->runs, 1);
}

TEST_F(Enabler, ADisabledEnablerSwitchesNothing) {
    enabler->mode = 1;
    enabler->enabled = false;
    // The signal still counts as handled and returns 1; a disabled enabler differs only in leaving
    // the targets alone.
    EXPECT_EQ(enabler->receive(), 1);
    EXPECT_EQ(states(), kStart);
}

TEST(EnablerRestarts, GiveTheStartStatesBack) {
    struct Case {
        const char* name;
        bool checkpointRestart;
        bool resetAtCheckpoint;
        bool kept;
    };
    const Case cases[] = {
        {"a restart from the beginning", false, false, false},
        {"a checkpoint restart with resetAtCheckpoint", true, true, false},
        {"a checkpoint restart without it keeps what the enabler set", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnablerScene fixture;
        fixture.enabler->resetAtCheckpoint = c.resetAtCheckpoint;
        // The start comes before the toggle, while all targets are still as kStart describes them.
        fixture.network.start();
        fixture.enabler->mode = 2;
        fixture.enabler->receive();

        // The logic object's own reset and a restart of the world's time stop do not come into it.
        fixture.targets.joint->setEnabled(false, false);
        // Taken after the toggle, as the expected result for the case that keeps what the enabler
        // set.
        const std::vector<bool> switched = fixture.states();
        // The states are kept in one combination only, a checkpoint restart with resetAtCheckpoint
        // off. The other two cases give the start states back.
        fixture.enabler->resetAtRestart(c.checkpointRestart);

        EXPECT_EQ(fixture.states(), c.kept ? switched : kStart);
        if (!c.kept) {
            for (const Block* element : fixture.targets.elements) {
                // A restore reaches the element marked as such, so it can tell it from an ordinary
                // switch.
                EXPECT_TRUE(element->lastSwitchWasRestore);
            }
        }
    }
}

TEST_F(Enabler, ATargetThatLeavesTheWorldTakesItsStateWithIt) {
    network.start();
    enabler->mode = 2;
    enabler->receive();
    // The event is removed after it was switched, so the enabler must drop what it remembered of
    // it instead of writing to a destroyed object at the restart.
    world.removeObject(targets.event, true);
    // Takes the place at index 0, so states() reads the new event and not the removed one.
    targets.event = add(new CountingEvent());

    enabler->resetAtRestart(false);

    std::vector<bool> expected = kStart;
    expected[0] = true; // the new event, never switched
    EXPECT_EQ(states(), expected);
}

// Mend: the restore of a toggle value source's state sends no signal while the level restarts.
TEST_F(Enabler, AToggleValueSourceComesBackQuietlyAtARestart) {
    network.start();
    enabler->mode = 1;
    enabler->receive();
    ASSERT_EQ(targets.toggle->state, 0.0f);
    // Counted after the enabler ran, because switching the source off may itself have signalled.
    // Only the restart lies between the two counts.
    const int32_t signalsBefore = targets.toggleListener->runs;

    restart(false);

    EXPECT_EQ(targets.toggle->state, 1.0f);
    EXPECT_EQ(targets.toggleListener->runs, signalsBefore);
}

TEST_F(Enabler, RecordsKeepTheModeFromVersion0) {
    const q::SaveMap saveMap;
    const q::ObjectTable objects;
    const ReceiverMap receivers;
    EventEnabler written;
    written.mode = 2;
    ByteBuffer buffer;
    // The enabler has no targets, so empty tables are enough for writing and reading.
    written.writeSignalRecord(buffer, saveMap);
    EventEnabler read;
    ASSERT_EQ(read.readSignalRecord(42, buffer, objects, receivers), 0);
    EXPECT_EQ(read.mode, 2);

    // Version 0: the connection record (enabled, mask), the target count, x and y, the mode.
    ByteBuffer old;
    // The reader goes by position alone, so the order and width of these fields are the format.
    // The place -3, 4 and the mode 1 at the end would come out wrong if any field before them were
    // read at another size.
    old.appendByte(1);
    old.appendByte(0);
    old.appendShort(0);
    old.appendFloat(-3.0f);
    old.appendFloat(4.0f);
    old.appendByte(1);
    EventEnabler oldest;
    ASSERT_EQ(oldest.readSignalRecord(0, old, objects, receivers), 0);
    EXPECT_EQ(oldest.mode, 1);
    expectAt(oldest, -3.0f, 4.0f);
}

} // namespace
} // namespace logictest
