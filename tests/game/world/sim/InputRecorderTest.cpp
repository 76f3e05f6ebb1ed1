/*
 * Steps an InputRecorder by hand inside a real World and checks what reaches its stream and the
 * players' avatars. The tests write the input table, and stepAt sets the world's tick before a
 * step, so the recorder can be put at any tick without simulating those between. While recording,
 * values run from the table to the stream and the probes; in playback they run from the stream to
 * the probes. Tests that record inputs first need the reset made by recorder(), since a new
 * recorder is idle.
 */
#include "game/world/sim/InputRecorder.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "tools/common/StandInAvatar.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// An avatar that is never given a body: it keeps what the recorder writes and nothing more.
using InputProbe = tools::StandInAvatar;

// The recorder of a world with n active players, each with one probe (owned by the world).
class InputRecorderTest : public ::testing::Test {
protected:
    void SetUp() override { world = std::make_unique<World>(nullptr, &renderer, new LevelInfo()); }

    // Readies the world for n players and leaves the recorder in recording mode with an empty
    // stream. It may be called again within a test: probes then holds the new avatars alone, so
    // that probes[i] belongs to the player at position i of the latest call.
    InputRecorder& recorder(int32_t players) {
        world->setupPlayersInOrder(players);
        probes.clear();
        for (Player* player : world->m_activePlayers) {
            probes.push_back(new InputProbe());
            player->avatars.push_back(probes.back());
        }
        InputRecorder& r = world->inputRecorder();
        r.reset(77);
        return r;
    }
    // Sets a group's slots (held, pulse, second held) of a player position.
    static void setGroup(InputRecorder& r, int32_t group, int32_t position, float a, float pulse, float b) {
        // The table is indexed by slot first and player position second; group 2, for example, has
        // slots 6, 7 and 8.
        r.input(3 * group, position) = a;
        r.input(3 * group + 1, position) = pulse;
        r.input(3 * group + 2, position) = b;
    }
    void stepAt(InputRecorder& r, int32_t tick) {
        world->m_tick = tick;
        r.step();
    }

    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    std::vector<InputProbe*> probes;
};

// A new recorder's stream has a size of initialRoom although nothing was recorded, so its size
// says nothing until the first reset. The reset brings the size to 0 but keeps the capacity, which
// spares the recording early reallocations.
TEST_F(InputRecorderTest, StartsIdleWithItsRoomAndResetEmptiesTheStream) {
    InputRecorder& r = world->inputRecorder();
    EXPECT_EQ(r.mode(), InputRecorder::Idle);
    EXPECT_EQ(r.stream().size(), InputRecorder::initialRoom);
    r.step();
    EXPECT_EQ(r.stream().size(), InputRecorder::initialRoom) << "an idle recorder records nothing";
    r.reset(5);
    EXPECT_EQ(r.mode(), InputRecorder::Recording);
    EXPECT_TRUE(r.stream().empty());
    EXPECT_GE(r.stream().capacity(), InputRecorder::initialRoom) << "the room is kept";
    EXPECT_EQ(r.seed(), 5u);
}

// A frame is five values, and the frames run by tick and then by position: (tick * players +
// position) * 5. For two players, tick 10 and position 1 that is (10 * 2 + 1) * 5 = 105.
TEST_F(InputRecorderTest, FrameOfAPlayerStartsAtTickTimesPlayersPlusPositionTimesFive) {
    struct Case {
        int32_t players;
        int32_t tick;
        int32_t position;
        size_t start;
    } cases[] = {
        {2, 10, 1, 105}, {1, 0, 0, 0}, {1, 7, 0, 35}, {3, 5, 0, 75}, {4, 3, 2, 70}, {4, 3, 3, 75},
    };
    for (const Case& c : cases) {
        // The last two cases differ in position alone, so the inputs of the case before must be
        // gone: a leftover at position 2 would show up outside the frame of position 3.
        InputRecorder& r = recorder(c.players);
        // Distinct values per group, so that the frame's order shows.
        setGroup(r, InputRecorder::Action, c.position, 1.0f, 0.0f, 0.0f);
        setGroup(r, InputRecorder::Left, c.position, 0.25f, 0.0f, 0.0f);
        setGroup(r, InputRecorder::Right, c.position, 0.5f, 0.0f, 0.0f);
        setGroup(r, InputRecorder::Up, c.position, 0.75f, 0.0f, 0.0f);
        setGroup(r, InputRecorder::Down, c.position, 0.125f, 0.0f, 0.0f);
        stepAt(r, c.tick);
        const std::vector<float>& s = r.stream();
        // One step at a late tick grows the stream to the end of that tick for all players, (10 +
        // 1) * 2 * 5 = 110 values in the first case, and the skipped ticks are filled with zeros.
        ASSERT_EQ(s.size(), static_cast<size_t>((c.tick + 1) * c.players * 5)) << "players " << c.players;
        const std::vector<float> frame(s.begin() + static_cast<long>(c.start),
                                       s.begin() + static_cast<long>(c.start) + 5);
        EXPECT_EQ(frame, (std::vector<float>{1.0f, 0.5f, 0.25f, 0.75f, 0.125f}))
            << "action, +horizontal, -horizontal, +vertical, -vertical; players " << c.players;
        for (size_t k = 0; k < s.size(); ++k) {
            if (k < c.start || k >= c.start + 5) {
                ASSERT_EQ(s[k], 0.0f) << "value " << k << " belongs to another frame";
            }
        }
        const InputProbe& probe = *probes[static_cast<size_t>(c.position)];
        EXPECT_FLOAT_EQ(probe.horizontal, 0.25f);
        EXPECT_FLOAT_EQ(probe.vertical, 0.625f);
        EXPECT_EQ(probe.action, 1.0f);
    }
}

// The three slots let a hold, a pulse and a second hold act on one group in the same tick. The cap
// keeps their sum within the range a saved recording may hold, as readInputRecording refuses a
// value above 1.
TEST_F(InputRecorderTest, GroupValueIsTheSumOfItsSlotsCappedAtOne) {
    struct Case {
        float a, pulse, b;
        float value;
    } cases[] = {
        {1.0f, 1.0f, 0.0f, 1.0f}, // held and pulsed in the same tick: 1, not 2
        {1.0f, 0.0f, 1.0f, 1.0f}, {0.25f, 0.0f, 0.5f, 0.75f},
        {0.0f, 0.5f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        InputRecorder& r = recorder(1);
        setGroup(r, InputRecorder::Action, 0, c.a, c.pulse, c.b);
        stepAt(r, 0);
        EXPECT_FLOAT_EQ(r.stream()[0], c.value) << c.a << " + " << c.pulse << " + " << c.b;
    }
    // A horizontal input of +1 and -0.5 steers by 0.5.
    InputRecorder& r = recorder(1);
    setGroup(r, InputRecorder::Right, 0, 1.0f, 0.0f, 0.0f);
    setGroup(r, InputRecorder::Left, 0, 0.0f, 0.0f, 0.5f);
    stepAt(r, 0);
    EXPECT_FLOAT_EQ(probes[0]->horizontal, 0.5f);
}

TEST_F(InputRecorderTest, ClearPulsesZeroesOnlyTheMiddleSlots) {
    InputRecorder& r = recorder(2);
    for (int32_t group = 0; group < 5; ++group) {
        setGroup(r, group, 1, 1.0f, 1.0f, 0.5f);
    }
    r.clearPulses();
    for (int32_t group = 0; group < 5; ++group) {
        EXPECT_EQ(r.input(3 * group, 1), 1.0f);
        EXPECT_EQ(r.input(3 * group + 1, 1), 0.0f) << "group " << group;
        EXPECT_EQ(r.input(3 * group + 2, 1), 0.5f);
    }
}

// A press is a change of the action from released to pressed, so a hold counts once. The counter
// ends at 3, from ticks 3, 6 and 9; the press at tick 7 falls while player input is off and adds
// nothing.
TEST_F(InputRecorderTest, PressRuleNotesThePressTickAndCountsInputsOutsideTheReplay) {
    InputRecorder& r = recorder(1);
    InputProbe& probe = *probes[0];
    world->m_inputCounter = 0;
    setGroup(r, InputRecorder::Action, 0, 1.0f, 0.0f, 0.0f);
    stepAt(r, 3);
    stepAt(r, 4); // held: no new press
    EXPECT_EQ(probe.pressTick, 3);
    EXPECT_EQ(world->m_inputCounter, 1);
    setGroup(r, InputRecorder::Action, 0, 0.0f, 0.0f, 0.0f);
    stepAt(r, 5);
    setGroup(r, InputRecorder::Action, 0, 0.0f, 1.0f, 0.0f); // a pulse is a press too
    stepAt(r, 6);
    EXPECT_EQ(probe.pressTick, 6);
    EXPECT_EQ(world->m_inputCounter, 2);

    // The level logic switched player input off: the stream keeps the press, the avatar gets none.
    world->logicSwitches().setPlayerInputEnabled(false);
    setGroup(r, InputRecorder::Action, 0, 1.0f, 0.0f, 0.0f);
    stepAt(r, 7);
    // One player, tick 7: the frame starts at 7 * 5 = 35.
    EXPECT_EQ(r.stream()[35], 1.0f);
    EXPECT_EQ(probe.action, 0.0f);
    world->logicSwitches().setPlayerInputEnabled(true);

    // In the replay the avatar still notes its presses, but they are not counted.
    setGroup(r, InputRecorder::Action, 0, 0.0f, 0.0f, 0.0f);
    stepAt(r, 8);
    setGroup(r, InputRecorder::Action, 0, 1.0f, 0.0f, 0.0f);
    stepAt(r, 9);
    // The recorder's playback mode and the world's replay flag are separate. The first is enough
    // to feed the avatars from the stream, as the next test shows; the flag tells the world that a
    // replay is running.
    r.startPlayback();
    world->replay().setPlaying(true);
    stepAt(r, 8);
    stepAt(r, 9);
    EXPECT_EQ(probe.pressTick, 9);
    EXPECT_EQ(world->m_inputCounter, 3) << "two presses recorded, none counted in the replay";
}

TEST_F(InputRecorderTest, PlaybackFeedsTheStreamNotTheLiveInputs) {
    InputRecorder& r = recorder(2);
    setGroup(r, InputRecorder::Action, 1, 1.0f, 0.0f, 0.0f);
    setGroup(r, InputRecorder::Down, 1, 1.0f, 0.0f, 0.0f);
    stepAt(r, 0);
    setGroup(r, InputRecorder::Action, 1, 0.0f, 0.0f, 0.0f);
    setGroup(r, InputRecorder::Down, 1, 0.0f, 0.0f, 0.0f);
    setGroup(r, InputRecorder::Right, 1, 1.0f, 0.0f, 0.0f);
    stepAt(r, 1);

    r.startPlayback();
    EXPECT_EQ(r.mode(), InputRecorder::Playback);
    EXPECT_EQ(probes[1]->action, 0.0f) << "starting the playback clears the inputs";
    // What the input layer writes during the replay reaches nobody.
    setGroup(r, InputRecorder::Left, 1, 1.0f, 0.0f, 0.0f);
    stepAt(r, 0);
    EXPECT_EQ(probes[1]->action, 1.0f);
    EXPECT_EQ(probes[1]->horizontal, 0.0f);
    EXPECT_EQ(probes[1]->vertical, -1.0f);
    EXPECT_EQ(r.input(0, 1), 1.0f) << "the table's action slot shows the replayed press";
    stepAt(r, 1);
    EXPECT_EQ(probes[1]->horizontal, 1.0f);
    EXPECT_EQ(r.stream().size(), 20u) << "the playback does not write the stream";

    // Past the end of the stream the avatars keep what they have.
    stepAt(r, 2);
    EXPECT_EQ(probes[1]->horizontal, 1.0f);
}

// With one player the frame of tick t starts at 5 * t, so tick cap / 5 - 1 ends exactly at the
// cap. A later frame is moved back to cap - 5 instead of being dropped, and the avatar still gets
// its input.
TEST_F(InputRecorderTest, FullStreamOverwritesItsLastFrame) {
    const size_t cap = InputRecorder::maxValues;
    InputRecorder& r = recorder(1);
    setGroup(r, InputRecorder::Action, 0, 1.0f, 0.0f, 0.0f);
    stepAt(r, static_cast<int32_t>(cap / 5 - 1)); // the last frame that fits
    ASSERT_EQ(r.stream().size(), cap);
    EXPECT_EQ(r.stream()[cap - 5], 1.0f);
    EXPECT_EQ(r.stream()[cap - 10], 0.0f);

    setGroup(r, InputRecorder::Action, 0, 0.0f, 0.0f, 0.0f);
    setGroup(r, InputRecorder::Up, 0, 0.5f, 0.0f, 0.0f);
    stepAt(r, static_cast<int32_t>(cap / 5 + 1000));
    ASSERT_EQ(r.stream().size(), cap) << "the stream stops growing";
    EXPECT_EQ(r.stream()[cap - 5], 0.0f);
    EXPECT_EQ(r.stream()[cap - 2], 0.5f) << "the later frame lands on the last five values";
    EXPECT_FLOAT_EQ(probes[0]->vertical, 0.5f);

    // A frame that would start past the cap with several players lands there as well.
    InputRecorder& four = recorder(4);
    setGroup(four, InputRecorder::Down, 3, 1.0f, 0.0f, 0.0f);
    // Frames of one tick that pass the cap share the last five values, so the one written last
    // stays. Position 3's down input is the value at offset 4 of them, cap - 1.
    stepAt(four, static_cast<int32_t>(cap / 20));
    ASSERT_EQ(four.stream().size(), cap);
    EXPECT_EQ(four.stream()[cap - 1], 1.0f);
}

// The reach is four frames of the stream, whoever they belong to, so it shrinks in ticks as
// players are added: in these cases four ticks for one player, two for two and one for four.
// Within it, the release must be that of the player who is pressing now.
TEST_F(InputRecorderTest, NewActionPressLooksBackAtTheSamePlayersAction) {
    // Action values per tick of each player; the question is asked at the last tick.
    struct Case {
        const char* name;
        std::vector<std::vector<float>> actions; // [tick][position]
        bool expected;
    } cases[] = {
        {"held for five ticks", {{1}, {1}, {1}, {1}, {1}}, false},
        {"released four ticks before", {{0}, {1}, {1}, {1}, {1}}, true},
        {"released one tick before", {{1}, {1}, {1}, {0}, {1}}, true},
        {"released five ticks before: out of reach", {{0}, {1}, {1}, {1}, {1}, {1}}, false},
        {"not pressed now", {{0}, {0}}, false},
        {"the first tick has nothing before it", {{1}}, false},
        {"second of two released the tick before", {{1, 1}, {1, 0}, {1, 1}}, true},
        {"second of two released two ticks before", {{1, 0}, {1, 1}, {1, 1}}, true},
        {"first of two released three ticks before", {{0, 1}, {1, 1}, {1, 1}, {1, 1}}, false},
        {"fourth of four released the tick before", {{1, 1, 1, 0}, {1, 1, 1, 1}}, true},
        {"fourth of four released two ticks before", {{1, 1, 1, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}}, false},
    };
    for (const Case& c : cases) {
        const auto players = static_cast<int32_t>(c.actions[0].size());
        InputRecorder& r = recorder(players);
        for (size_t t = 0; t < c.actions.size(); ++t) {
            for (int32_t i = 0; i < players; ++i) {
                setGroup(r, InputRecorder::Action, i, c.actions[t][static_cast<size_t>(i)], 0.0f, 0.0f);
                // Steering released throughout: its zeros are no action releases.
                setGroup(r, InputRecorder::Up, i, 0.0f, 0.0f, 0.0f);
            }
            stepAt(r, static_cast<int32_t>(t));
        }
        EXPECT_EQ(r.hasNewActionPress(), c.expected) << c.name;
    }
}

TEST_F(InputRecorderTest, RecordedEventsComeBackOnceAtTheirTick) {
    std::vector<std::pair<int32_t, int32_t>> applied; // (tick, kind)
    // The applier is set for the class, not for one recorder, and it captures a local by
    // reference, so it has to be taken out again before the test ends.
    InputRecorder::setEventApplier([&](World& w, int32_t kind) {
        applied.emplace_back(w.m_tick, kind);
        // Recording again during the playback must not add entries: the second pass still finds
        // exactly two.
        w.inputRecorder().recordEvent(kind); // the consumables record what they apply
    });
    InputRecorder& r = recorder(1);
    world->m_tick = 42;
    r.recordEvent(2);
    world->m_tick = 50;
    r.recordEvent(2);

    for (int pass = 0; pass < 2; ++pass) {
        applied.clear();
        r.startPlayback(); // every playback starts from the saved events
        world->m_tick = 41;
        EXPECT_FALSE(r.replayEventsIfDue());
        world->m_tick = 42;
        EXPECT_TRUE(r.replayEventsIfDue());
        EXPECT_FALSE(r.replayEventsIfDue()) << "an entry is applied once";
        world->m_tick = 50;
        EXPECT_TRUE(r.replayEventsIfDue());
        EXPECT_EQ(applied, (std::vector<std::pair<int32_t, int32_t>>{{42, 2}, {50, 2}})) << "pass " << pass;
    }
    r.reset(1);
    r.startPlayback();
    world->m_tick = 42;
    EXPECT_FALSE(r.replayEventsIfDue()) << "a new attempt forgets the events";
    InputRecorder::setEventApplier(nullptr);
}

} // namespace
