/*
 * Checks the value sources one kind at a time, first the pure functions behind them and then the
 * objects in a world. Sources that change with time are reset and then moved on with runTo; the
 * rest are given links or inputs and asked to compute. Results are read from the value, from
 * counting events on the outputs and from the recorded pushes to targets. Two tests lead an output
 * back to its own source to pin down where such a loop ends, and the last ones cover records and
 * object references.
 */
#include "ValueSourceTestSupport.h"

#include "engine/core/base/EngineLog.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/EventTargets.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/support/GameDataFolder.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>

using namespace logictest;

namespace {

using namespace q::SignalSystem;

// Objects hold their angles in radians, while the angle and info sources give degrees, so this
// input appears as 90 in the expected values.
constexpr float kHalfPi = 1.5707964f;

// ---- Curve ----

TEST(CurveEasing, EndsAndMiddlesOfAll27Kinds) {
    // These kinds are symmetric about the middle, so they must pass through 0.5 at half time. The
    // others are checked at their ends alone.
    const std::set<int32_t> inOut{4, 5, 8, 9, 12, 13, 16, 17, 20, 21, 24, 25};
    // The range starts one below the table and ends one past it. Kinds -1 and 27 must still run
    // from 0 to 1 like the rest.
    for (int32_t kind = -1; kind <= 27; ++kind) {
        // Kind 1 goes up and comes back within one pass, reaching 1 at half time, so it cannot
        // share the check that the end is 1.
        if (kind == 1) {
            EXPECT_NEAR(curveEasing(1, 0.0f), 0.0f, 1e-6f);
            EXPECT_NEAR(curveEasing(1, 0.5f), 1.0f, 1e-6f);
            EXPECT_NEAR(curveEasing(1, 1.0f), 0.0f, 1e-6f);
            continue;
        }
        EXPECT_NEAR(curveEasing(kind, 0.0f), 0.0f, 1e-6f) << "kind " << kind;
        EXPECT_NEAR(curveEasing(kind, 1.0f), 1.0f, 1e-6f) << "kind " << kind;
        if (inOut.count(kind)) {
            EXPECT_NEAR(curveEasing(kind, 0.5f), 0.5f, 1e-6f) << "kind " << kind;
        }
    }
    // Kind 26 is a step: 0 up to just below the middle and 1 from the middle on.
    EXPECT_EQ(curveEasing(26, 0.49f), 0.0f);
    EXPECT_EQ(curveEasing(26, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(curveEasing(27, 0.25f), 0.25f); // beyond the table: linear
}

// A linear run from 0 to 10 over 60 ticks, so the value after n ticks is n / 6. The expected
// numbers in the tests below come from that. The counting event listens on output 1, which signals
// the end of a pass.
struct Curve : ValueSourceFixture {
    Curve() {
        curve = add(new ValueSourceCurve());
        curve->easing = 0;
        curve->from = 0.0f;
        curve->to = 10.0f;
        curve->duration = 60;
        curve->delay = 0;
        curve->loop = curve->pingPong = curve->phaseShift = curve->rewindOnStop = false;
        passes = listen(*curve, 1);
    }
    void start() { curve->resetAtRestart(false); }
    ValueSourceCurve* curve = nullptr;
    CountingEvent* passes = nullptr;
};

// Tick 30 is half of 60, hence 5. The signal belongs to tick 60 and not to 59, and a finished
// curve holds its end value without signalling again, however long it goes on being updated.
TEST_F(Curve, OnePassRisesAndSignalsOnceAtItsEnd) {
    start();
    runTo(*curve, 30);
    EXPECT_FLOAT_EQ(curve->value, 5.0f);
    runTo(*curve, 59);
    EXPECT_EQ(passes->runs, 0);
    runTo(*curve, 60);
    EXPECT_FLOAT_EQ(curve->value, 10.0f);
    EXPECT_EQ(passes->runs, 1);
    runTo(*curve, 200);
    EXPECT_FLOAT_EQ(curve->value, 10.0f);
    EXPECT_EQ(passes->runs, 1);
}

TEST_F(Curve, ADelayHoldsTheStart) {
    curve->delay = 15;
    start();
    runTo(*curve, 15);
    EXPECT_FLOAT_EQ(curve->value, 0.0f);
    // The delay is taken off the elapsed ticks: 45 - 15 = 30 of 60 gives 5, and the pass ends at
    // 15 + 60 = 75.
    runTo(*curve, 45);
    EXPECT_FLOAT_EQ(curve->value, 5.0f);
    runTo(*curve, 75);
    EXPECT_EQ(passes->runs, 1);
}

TEST_F(Curve, ALoopIsBackAtTheStartOnTick60) {
    curve->loop = true;
    start();
    runTo(*curve, 59);
    // The loop wraps on tick 60 itself. The value goes from 59 / 6 straight to 0, so the end value
    // 10 does not appear on that tick, but the end of the pass is still signalled.
    EXPECT_FLOAT_EQ(curve->value, 59.0f / 6.0f);
    runTo(*curve, 60);
    EXPECT_FLOAT_EQ(curve->value, 0.0f);
    EXPECT_EQ(passes->runs, 1);
    runTo(*curve, 90);
    EXPECT_FLOAT_EQ(curve->value, 5.0f);
    runTo(*curve, 120);
    EXPECT_EQ(passes->runs, 2);
}

TEST_F(Curve, PingPongTurnsAtHalfTime) {
    curve->pingPong = true;
    start();
    // There and back fit into the one duration: the top is reached at 30 ticks and the start again
    // at 60.
    runTo(*curve, 30);
    EXPECT_FLOAT_EQ(curve->value, 10.0f);
    runTo(*curve, 60);
    EXPECT_FLOAT_EQ(curve->value, 0.0f);
}

TEST_F(Curve, APhaseShiftStartsPartWay) {
    curve->loop = curve->phaseShift = true;
    curve->delay = 15;
    start();
    // With a phase shift the delay moves the starting point instead of holding the curve back: 1 -
    // 15 / 60 = 0.75 of the way. The value must be right after the reset, before a first update.
    EXPECT_FLOAT_EQ(curve->value, 7.5f); // progress 0.75
}

TEST_F(Curve, SwitchingOffPausesOrRewinds) {
    for (bool rewind : {false, true}) {
        // The second round reuses the same curve, so the clock goes back to 0 and the curve is
        // enabled again before it is restarted.
        world.m_tick = 0;
        curve->setEnabled(true);
        curve->rewindOnStop = rewind;
        start();
        runTo(*curve, 20);
        curve->setEnabled(false);
        // Switching off acts at once, without an update: a paused curve keeps 20 / 6, a rewinding
        // one drops to 0.
        EXPECT_FLOAT_EQ(curve->value, rewind ? 0.0f : 20.0f / 6.0f) << rewind;
        runTo(*curve, 40);
        curve->setEnabled(true);
        runTo(*curve, 41);
        // The 20 ticks spent switched off do not count. One tick after switching on, the paused
        // curve stands at 21 / 6 and the rewound one at 1 / 6.
        EXPECT_FLOAT_EQ(curve->value, (rewind ? 1.0f : 21.0f) / 6.0f) << rewind;
    }
}

TEST_F(Curve, StandsStillWhileTimeIsStopped) {
    network.start();
    network.restart(false);
    auto tick = [&](bool stopped) {
        world.m_timeStopped = stopped;
        ++world.m_tick;
        // A stopped tick raises both counters, so their difference, the clock the curve follows,
        // stays put. After 10 running and 25 stopped ticks it is 35 - 25 = 10, and the next
        // running tick makes it 11.
        world.m_stoppedTicks += stopped ? 1 : 0;
        network.updateActive();
    };
    for (int i = 0; i < 10; ++i) {
        tick(false);
    }
    for (int i = 0; i < 25; ++i) {
        tick(true);
    }
    EXPECT_FLOAT_EQ(curve->value, 10.0f / 6.0f);
    tick(false);
    EXPECT_FLOAT_EQ(curve->value, 11.0f / 6.0f);
}

// ---- Function, operation, toggle ----

TEST(FunctionValue, Table) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t function;
        float x, expected;
    } cases[] = {
        {0, 2.0f, -2.0f},   {1, -3.0f, 3.0f},  {2, 2.5f, 3.0f},   {2, -2.5f, -2.0f},  {2, -1.7f, -1.0f},
        {3, -1.5f, -2.0f},  {4, 1.2f, 2.0f},   {5, -0.1f, -1.0f}, {5, 0.0f, 0.0f},    {6, 90.0f, 1.0f},
        {7, 180.0f, -1.0f}, {8, 45.0f, 1.0f},  {9, 2.0f, 90.0f},  {9, -3.0f, -90.0f}, {9, nan, -90.0f},
        {10, 2.0f, 0.0f},   {11, 1.0f, 45.0f}, {12, 0.0f, 0.0f},  {12, -1.0f, 0.0f},  {13, -4.0f, 0.0f},
        {13, 9.0f, 3.0f},   {14, 5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(functionValue(c.function, c.x), c.expected, 1e-5f) << c.function << " of " << c.x;
    }
    EXPECT_NEAR(functionValue(12, std::exp(1.0f)), 1.0f, 1e-6f);
}

// The edge rows set the rules. Dividing by 0 and the remainder by 0 give 0, and a remainder takes
// the sign of its first operand: -7 and 3 give -1. In the power rows a base of 0 or below comes
// back unchanged, so -8 to the 1.5 is -8. Comparisons give 1 or 0; with NaN, equality is 0 and
// inequality is 1. Operation 14 is beyond the table and gives 0.
TEST(OperationValue, Table) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t operation;
        float a, b, expected;
    } cases[] = {
        {0, 1.0f, 2.0f, 3.0f},  {1, 1.0f, 2.0f, -1.0f},  {2, 3.0f, 2.0f, 6.0f},  {3, 3.0f, 2.0f, 1.5f},
        {3, 3.0f, 0.0f, 0.0f},  {4, 3.0f, 2.0f, 3.0f},   {5, 3.0f, 2.0f, 2.0f},  {6, -7.0f, 3.0f, -1.0f},
        {6, 7.0f, 0.0f, 0.0f},  {7, -8.0f, 1.5f, -8.0f}, {7, 0.0f, 0.0f, 0.0f},  {7, 2.0f, 0.5f, 1.4142135f},
        {8, 2.0f, 2.0f, 1.0f},  {9, 2.0f, 2.0f, 0.0f},   {10, 3.0f, 2.0f, 1.0f}, {11, 3.0f, 2.0f, 0.0f},
        {12, 2.0f, 2.0f, 1.0f}, {13, 3.0f, 2.0f, 0.0f},  {14, 1.0f, 1.0f, 0.0f}, {8, nan, nan, 0.0f},
        {9, nan, 1.0f, 1.0f},   {12, nan, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(operationValue(c.operation, c.a, c.b), c.expected)
            << c.operation << ": " << c.a << ", " << c.b;
    }
}

TEST_F(ValueSourceFixture, ASwitchedOffFunctionKeepsItsValue) {
    auto* function = add(new ValueSourceFunction());
    function->function = 0;
    q::applyPropertyValue({function}, 342, 4.0f);
    EXPECT_FLOAT_EQ(function->value, -4.0f);
    function->setEnabled(false);
    // While the source is off, the new input is stored but not worked through: the value stays at
    // the -4 made from the earlier input.
    q::applyPropertyValue({function}, 342, 7.0f);
    EXPECT_FLOAT_EQ(function->input, 7.0f);
    EXPECT_FLOAT_EQ(function->value, -4.0f);
}

TEST_F(ValueSourceFixture, AToggleSwitchedOnPublishesAndARestartTurnsItBack) {
    auto* toggle = add(new ValueSourceToggle());
    toggle->initialValue = toggle->state = 0.0f;
    Thing thing;
    toggle->addTarget(&thing, kRecordedProperty, false, false);
    CountingEvent* signals = listen(*toggle);
    toggle->resetAtRestart(false);
    // Anything the reset published is cleared, so that the one push counted below is the one from
    // setState.
    pushes().clear();
    toggle->setState(1.0f);
    EXPECT_FLOAT_EQ(toggle->value, 1.0f);
    EXPECT_EQ(signals->runs, 1);
    ASSERT_EQ(pushes().size(), 1u);
    // The restart brings back value and state together but sends no signal: the count stays at the
    // 1 from setState.
    toggle->resetAtRestart(false);
    EXPECT_FLOAT_EQ(toggle->value, 0.0f);
    EXPECT_FLOAT_EQ(toggle->state, 0.0f);
    EXPECT_EQ(signals->runs, 1);
}

// An event that counts its runs. Past a bound far above any loop that ends it stops, so that a loop
// whose work grows without end fails here instead of running out of memory.
template <typename Base> struct LoopEvent : Base {
    uint8_t execute() override {
        // The run is counted before the bound is checked, so a run that is cut short still shows
        // in the total and makes the comparison with the expected number fail.
        ++runs;
        return runs > 100000 ? 0 : Base::execute();
    }
    int32_t runs = 0;
};

// A value source whose output comes back to it through an event, fed one signal: the loop ends at
// the depth limit after a few hundred runs, with the value standing for the state that made it.
// (A random source's loop doubles on every round; it ends at the tick's bound, below.)
TEST_F(ValueSourceFixture, FeedbackLoopsEndAtTheDepthLimitWithValueAndStateTogether) {
    struct Loop {
        int32_t runs;
        // True when the value published last and the state behind it are still in step after the
        // loop was cut off.
        bool agree;
    };
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the builders capture nothing and get the
        // fixture and the feeding event as arguments.
        Loop (*run)(ValueSourceFixture&, CountingEvent& feed);
        int32_t runs;
    } cases[] = {
        // Every change of the toggle signals an enabler that flips the toggle again.
        {"toggle flipped by an enabler",
         [](ValueSourceFixture& f, CountingEvent& feed) {
             auto* toggle = f.add(new ValueSourceToggle());
             toggle->initialValue = toggle->state = toggle->value = 0.0f;
             auto* enabler = f.add(new LoopEvent<EventEnabler>());
             enabler->mode = 2;
             enabler->addTarget(toggle);
             toggle->connect(0, enabler);
             // The enabler has two senders: the feed, which starts the loop with one signal, and
             // the toggle, which keeps it going.
             feed.connect(0, enabler);
             feed.send(0, 0);
             return Loop{enabler->runs, toggle->state == toggle->value};
         },
         MaxSignalDepth + 1},
        // A counter: every change of the variable signals a set-value event that adds one to it.
        {"counter counted up by a set-value event",
         [](ValueSourceFixture& f, CountingEvent& feed) {
             auto* counter = f.add(new ValueSourceVariable());
             auto* event = f.add(new LoopEvent<EventSetValue>());
             event->operation = 1;
             event->operand = 1.0f;
             event->addTarget(counter);
             counter->connect(0, event);
             feed.connect(0, event);
             feed.send(0, 0);
             // Each run adds one, so the counter must equal the number of runs. A lower value
             // would mean that the last run, at the limit, signalled or counted without its
             // addition being kept.
             return Loop{event->runs, counter->value == counter->target &&
                                          counter->value == static_cast<float>(event->runs)};
         },
         MaxSignalDepth + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* feed = add(new CountingEvent());
        const Loop loop = c.run(*this, *feed);
        EXPECT_EQ(loop.runs, c.runs) << "one run per depth the loop passes, up to 500";
        EXPECT_TRUE(loop.agree);
    }
}

// A random source drawing on each signal behind a trigger, in front of a toggle (flipped by an
// enabler), a counter (one added by a set-value event) or an event, fed one signal in one tick. A
// changed draw sends once for its new value and passes the signal on once more: without a loop the
// object behind runs twice. With the object's output led back to the source the signals double on
// every round; the tick ends at the bound on its signal work, and one log line counts what it dropped.
template <typename Base> struct CountedEvent : Base {
    // Has no bound of its own, unlike the event above. The loops it takes part in are ended by the
    // tick's limit on signal work.
    uint8_t execute() override {
        ++runs;
        return Base::execute();
    }
    int32_t runs = 0;
};

TEST_F(ValueSourceFixture, ARandomSourceSendsTwicePerChangedDrawAndALoopEndsAtTheTicksBound) {
    struct Level {
        SignalDispatcher* back; // the output that closes the loop
        // The builders' lambdas capture the object they read from, so this has to be a
        // std::function and not a bare function pointer.
        std::function<int32_t()> count;
    };
    struct Case {
        const char* name;
        Level (*build)(ValueSourceFixture&, ValueSourceRandom& random);
    } cases[] = {
        {"toggle",
         [](ValueSourceFixture& f, ValueSourceRandom& random) {
             auto* toggle = f.add(new ValueSourceToggle());
             toggle->initialValue = toggle->state = toggle->value = 0.0f;
             auto* enabler = f.add(new CountedEvent<EventEnabler>());
             enabler->mode = 2;
             enabler->addTarget(toggle);
             random.connect(0, enabler);
             // The enabler's runs are counted and not the toggle's state, because two flips bring
             // the toggle back to where it began.
             return Level{toggle, [enabler] { return enabler->runs; }};
         }},
        {"counter",
         [](ValueSourceFixture& f, ValueSourceRandom& random) {
             auto* counter = f.add(new ValueSourceVariable());
             auto* event = f.add(new EventSetValue());
             event->operation = 1;
             event->operand = 1.0f;
             event->addTarget(counter);
             random.connect(0, event);
             // The counter grows by one per signal, so its value serves as the count.
             return Level{counter, [counter] { return static_cast<int32_t>(counter->value); }};
         }},
        {"event",
         [](ValueSourceFixture& f, ValueSourceRandom& random) {
             CountingEvent* event = f.listen(random);
             return Level{event, [event] { return event->runs; }};
         }},
    };
    for (const Case& c : cases) {
        for (bool loop : {false, true}) {
            // The trace names row and round, since the same checks run for six combinations of
            // builder and loop.
            SCOPED_TRACE(std::string(c.name) + (loop ? ", looped" : ""));
            auto* trigger = add(new TriggerInterval());
            auto* random = add(new ValueSourceRandom());
            random->seed = 99;
            // The range begins at 1, so the first draw differs from a value of 0 and counts as a
            // change, which the expected two signals depend on.
            random->minimum = 1.0f;
            random->maximum = 10.0f;
            random->onSignal = true;
            trigger->connect(0, random);
            const Level level = c.build(*this, *random);
            if (loop) {
                level.back->connect(0, random);
            }
            std::vector<std::string> lines;
            // The sink holds a reference to the local list of lines, so it has to be taken out
            // before the list goes out of scope.
            engine::setEngineLogSink([&lines](const char* line) { lines.emplace_back(line); });
            {
                // The scope marks out one tick of signal work. It closes before the sink is
                // removed, so a line logged as the tick ends is still caught, and before the
                // dropped count is read.
                const SignalWork::Tick tick;
                trigger->send(0, 0);
            }
            engine::setEngineLogSink(nullptr);
            if (!loop) {
                // Two runs for one signal: one for the changed value and one for the signal passed
                // on.
                EXPECT_EQ(level.count(), 2);
                EXPECT_EQ(SignalWork::lastDropped(), 0);
                EXPECT_TRUE(lines.empty());
                continue;
            }
            // A run count above the depth limit shows that it was the tick's bound on work that
            // ended the loop, not the nesting depth.
            EXPECT_GT(level.count(), MaxSignalDepth) << "the loop ran past the depth limit's worth";
            EXPECT_GT(SignalWork::lastDropped(), 0);
            // However many signals are dropped, they are summed up in a single line, and its
            // number must match what lastDropped reports.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(std::to_string(SignalWork::lastDropped()) + " more were dropped"),
                      std::string::npos)
                << lines[0];
        }
    }
}

// ---- Random, variable, delay ----

struct Random : ValueSourceFixture {
    // With an interval of 1 and drawing on signals switched off, the source makes its draws from
    // the clock, one a tick.
    Random() {
        random = add(new ValueSourceRandom());
        random->seed = 1234;
        random->minimum = 0.0f;
        random->maximum = 100.0f;
        random->onSignal = false;
        random->interval = 1;
    }
    // Starts over from tick 0 and returns the value after each of the given ticks. The clock is
    // set back before the reset, so repeated calls run under the same conditions and can be
    // compared.
    std::vector<float> run(int32_t ticks) {
        world.m_tick = 0;
        random->resetAtRestart(false);
        std::vector<float> values;
        for (int32_t t = 0; t < ticks; ++t) {
            runTo(*random, world.m_tick + 1);
            values.push_back(random->value);
        }
        return values;
    }
    ValueSourceRandom* random = nullptr;
};

TEST_F(Random, EveryRestartReplaysTheSameSequence) {
    const std::vector<float> first = run(10);
    EXPECT_EQ(run(10), first);
    EXPECT_EQ(run(10), first);
    // A source stuck on one number would also repeat itself perfectly. More than five different
    // values among the ten rule that out.
    EXPECT_GT(std::set<float>(first.begin(), first.end()).size(), 5u);
}

TEST_F(Random, AMinimumAboveTheMaximum) {
    random->minimum = 5.0f;
    random->maximum = 2.0f;
    // With the limits the wrong way round, the two modes differ: drawing by interval gives the
    // minimum, 5, on each tick, while drawing on a signal stays between the two limits.
    for (float value : run(5)) {
        EXPECT_EQ(value, 5.0f);
    }
    random->onSignal = true;
    for (int i = 0; i < 50; ++i) {
        random->receive();
        EXPECT_GE(random->value, 2.0f);
        EXPECT_LE(random->value, 5.0f);
    }
}

TEST_F(Random, ASignalInIntervalModeDrawsNothingButPassesOn) {
    auto* sender = add(new CountingEvent());
    sender->connect(0, random);
    CountingEvent* next = listen(*random);
    run(3);
    // The three ticks before this have already drawn and signalled, so the checks compare with
    // these snapshots and not with zero.
    const float value = random->value;
    const int32_t draws = random->drawCount;
    const int32_t signalsBefore = next->runs;
    sender->send(0, 0);
    EXPECT_EQ(random->drawCount, draws);
    EXPECT_EQ(random->value, value);
    EXPECT_EQ(next->runs, signalsBefore + 1);

    random->onSignal = true;
    sender->send(0, 0);
    EXPECT_EQ(random->drawCount, draws + 1);
    // The earlier signal, passed on without a draw, accounts for one of the three.
    EXPECT_EQ(next->runs, signalsBefore + 3) << "one for the new value, one passed on";
}

TEST(RandomSeed, TheClocksMillisecondsNeverOverflow) {
    GameDataFolder folder;
    // The seed's upper limit is read from the property file, so the test supplies one with a
    // maximum of 100000 for property 23.
    folder.write("object_properties.xml",
                 R"(<properties><group><property id="23" type="slider" max="100000"/></group></properties>)");
    ASSERT_TRUE(folder.load());
    platform::FakeClock clock;
    platform::setClock(&clock);
    // The arithmetic starts from a 64-bit 40 because the nanoseconds would overflow an int. The
    // time is 3456000000 milliseconds, above the signed 32-bit maximum of 2147483647. It is also a
    // multiple of 100000, so the 7 milliseconds added next cannot cross a wrap and the seeds
    // differ by exactly 7.
    clock.now = uint64_t{40} * 24 * 3600 * 1000000000; // 40 days: beyond 32 bits of milliseconds
    const int32_t first = ValueSourceRandom::defaultSeed();
    clock.advanceMilliseconds(7);
    const int32_t second = ValueSourceRandom::defaultSeed();
    // The clock is a local set as the global one, so it is taken out before the test ends. Both
    // seeds have been read by then.
    platform::setClock(nullptr);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 100000);
    EXPECT_EQ(second - first, 7);
}

struct Variable : ValueSourceFixture {
    Variable() {
        variable = add(new ValueSourceVariable());
        variable->smoothing = true;
        variable->target = 0.0f;
        variable->resetAtCheckpoint = false;
        variable->start();
        // This restart takes the value back to the 0 that was set as the target before start.
        variable->resetAtRestart(false);
    }
    // Sets a new target and records the value after each tick. It carries on from the current tick
    // and value, so calls in a row make one continuous movement.
    std::vector<float> moveTo(float target, int32_t ticks) {
        variable->target = target;
        std::vector<float> values;
        for (int32_t t = 0; t < ticks; ++t) {
            runTo(*variable, world.m_tick + 1);
            values.push_back(variable->value);
        }
        return values;
    }
    ValueSourceVariable* variable = nullptr;
};

TEST_F(Variable, SmoothingSequences) {
    variable->smoothingMode = 0;
    variable->factor = 0.5f;
    variable->maxStep = 1.0f;
    // Mode 0 moves by the remaining distance times the factor, at most maxStep. From 0 to 8 half
    // the distance is 1 or more, so each step is 1; at 9 it is 0.5, then 0.25.
    EXPECT_EQ(moveTo(10.0f, 11), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9.5f, 9.75f}));
    variable->resetAtRestart(false);
    variable->smoothingMode = 1;
    variable->step = 3.0f;
    // Mode 1 moves by a fixed step and stops on the target: from 9 a step of 3 would pass 10, so
    // it lands on 10. Going down works the same way: 10, 7, then 5 and not 4.
    EXPECT_EQ(moveTo(10.0f, 5), (std::vector<float>{3, 6, 9, 10, 10}));
    EXPECT_EQ(moveTo(5.0f, 2), (std::vector<float>{7, 5}));
}

TEST_F(Variable, OneStepPerTickAndACheckpointKeepsTheValue) {
    variable->smoothingMode = 1;
    variable->step = 3.0f;
    moveTo(10.0f, 1);
    variable->publishValue(); // the same tick: no second step
    EXPECT_FLOAT_EQ(variable->value, 3.0f);
    // A checkpoint restart leaves the value at 3 while the flag is off. With the flag on, the same
    // call returns it to the starting value 0.
    variable->resetAtRestart(true);
    EXPECT_FLOAT_EQ(variable->value, 3.0f);
    variable->resetAtCheckpoint = true;
    variable->resetAtRestart(true);
    EXPECT_FLOAT_EQ(variable->value, 0.0f);
}

TEST_F(ValueSourceFixture, ADelayReplaysItsInputLate) {
    for (int32_t delayTicks : {60, 0}) {
        world.m_tick = 0;
        auto* input = add(new ValueSourceToggle());
        auto* delay = add(new ValueSourceDelay());
        delay->delayTicks = delayTicks;
        delay->setDelayInput(input);
        delay->resetAtRestart(false);
        for (int32_t tick = 1; tick <= 100; ++tick) {
            world.m_tick = tick;
            // The input is changed before the delay is updated, so that a delay of 0 passes on the
            // value of the same tick.
            input->value = static_cast<float>(tick);
            delay->update();
            // Ticks before the first recorded input give 0. With a delay of 60, tick 60 still
            // gives 0 and tick 61 gives the 1 from tick 1.
            const float expected = tick - delayTicks >= 1 ? static_cast<float>(tick - delayTicks) : 0.0f;
            ASSERT_EQ(delay->value, expected) << "delay " << delayTicks << ", tick " << tick;
        }
    }
}

// ---- Distance, angle, object info ----

TEST_F(ValueSourceFixture, DistanceWorkedExamples) {
    auto* distance = add(new ValueSourceDistance());
    distance->setPlacement(q::Position{2.0f, 0.0f, 0.0f}, 0.0f);
    Thing left(-1.0f, 0.0f);
    Thing farRight(6.0f, 4.0f);
    Thing camera(5.0f, 0.0f);
    world.m_screenWall = &camera;
    // Two avatars of two active players.
    auto* first = new Thing(0.0f, 0.0f, 0.0f, q::ObjectType::Avatar);
    auto* second = new Thing(10.0f, 0.0f, 0.0f, q::ObjectType::Avatar);
    world.m_players[0].avatars.push_back(first);
    world.m_players[1].avatars.push_back(second);
    world.m_activePlayers = {&world.m_players[0], &world.m_players[1]};
    struct Case {
        const char* name;
        int32_t mode, axis;
        bool isSigned;
        q::GameObject *a, *b;
        float expected;
    } cases[] = {
        {"linked 3 m left, unsigned", 1, 0, false, &left, nullptr, 3.0f},
        {"linked 3 m left, signed", 1, 0, true, &left, nullptr, -3.0f},
        {"mode 1 without its link", 1, 0, false, nullptr, nullptr, 0.0f},
        {"mode 2 with only A", 2, 0, false, &left, nullptr, 0.0f},
        {"mode 2, straight line", 2, 2, false, &left, &farRight, std::sqrt(49.0f + 16.0f)},
        {"mode 7 counts as 2", 7, 1, true, &left, &farRight, 4.0f},
        {"the avatars' centre against self", 3, 0, false, nullptr, nullptr, 3.0f},
        {"the avatars' centre against A", 4, 0, true, &farRight, nullptr, -1.0f},
        {"self against the camera, signed", 0, 0, true, nullptr, nullptr, -3.0f},
        {"an unknown axis", 1, 5, false, &left, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        distance->distanceMode = c.mode;
        distance->axis = c.axis;
        distance->isSigned = c.isSigned;
        distance->setLink(0, c.a);
        distance->setLink(1, c.b);
        // A value that no row expects, so a row with the result 0 passes only if 0 was really
        // written.
        distance->value = 99.0f;
        distance->computeValue();
        EXPECT_FLOAT_EQ(distance->value, c.expected) << c.name;
    }
    // The camera is a local of this test, so the world must not go on pointing to it.
    world.m_screenWall = nullptr;
}

// Mode 0 is A's angle less the direction from A to B: 0 - 90 = -90 when B is above, and 90 - 90 =
// 0 once A is turned. The wrapped row is -135 - 180 = -315, which becomes 45. Mode 1 is B's angle
// less A's. The row with the unknown mode must write 0, since the row before it left 30.
TEST_F(ValueSourceFixture, AngleWorkedExamples) {
    auto* angle = add(new ValueSourceAngle());
    angle->offset = 0.0f;
    struct Case {
        const char* name;
        int32_t mode;
        bool absolute;
        float angleA, bx, by, angleB;
        float expected;
    } cases[] = {
        {"B above A", 0, false, 0.0f, 0.0f, 1.0f, 0.0f, -90.0f},
        {"B above A, absolute", 0, true, 0.0f, 0.0f, 1.0f, 0.0f, -90.0f},
        {"B above A turned by 90 degrees", 0, false, kHalfPi, 0.0f, 1.0f, 0.0f, 0.0f},
        {"wrapped once", 0, false, -kHalfPi * 1.5f, -1.0f, 0.0f, 0.0f, 45.0f},
        {"B turned 30 degrees more", 1, false, 0.5f, 3.0f, 3.0f, 0.5f + 0.5235988f, 30.0f},
        {"an unknown mode", 2, false, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Thing a(0.0f, 0.0f, c.angleA);
        Thing b(c.bx, c.by, c.angleB);
        angle->angleMode = c.mode;
        angle->absolute = c.absolute;
        angle->setLink(0, &a);
        angle->setLink(1, &b);
        angle->computeValue();
        EXPECT_NEAR(angle->value, c.expected, 1e-4f) << c.name;
        // Both objects end with this round of the loop, so the source has to let go of them first.
        angle->setLink(0, nullptr);
        angle->setLink(1, nullptr);
    }
    angle->offset = kHalfPi;
    Thing a(0.0f, 0.0f);
    Thing b(1.0f, 0.0f, 0.2f);
    angle->angleMode = 1;
    angle->setLink(0, &a);
    angle->setLink(1, &b);
    angle->computeValue();
    // The offset is given in radians and added before the result is turned into degrees: 90 for
    // the offset plus about 11.46 for the 0.2 radians of B.
    EXPECT_NEAR(angle->value, 90.0f + 0.2f * 180.0f / 3.1415927f, 1e-4f);
    const float kept = angle->value;
    angle->setLink(1, nullptr);
    angle->computeValue();
    EXPECT_EQ(angle->value, kept) << "a missing link keeps the value";
}

// Position comes out twice, in world units for kinds 2 and 3 and times 64 for kinds 6 and 7: 3
// gives 192 and -2 gives -128. Kind 4 is the angle in degrees and kind 5 the scale. Kinds 0, 1 and
// 8 give 0.
TEST_F(ValueSourceFixture, ObjectInfoWorkedExamples) {
    auto* info = add(new ValueSourceObjectInfo());
    Thing turned(3.0f, -2.0f, kHalfPi);
    turned.setScale(0.5f);
    struct Case {
        int32_t kind;
        float expected;
    } cases[] = {{0, 0.0f}, {1, 0.0f},   {2, 3.0f},    {3, -2.0f}, {4, 90.0f},
                 {5, 0.5f}, {6, 192.0f}, {7, -128.0f}, {8, 0.0f}};
    info->setInfoObject(&turned);
    for (const Case& c : cases) {
        info->infoKind = c.kind;
        info->value = 99.0f;
        info->computeValue();
        EXPECT_NEAR(info->value, c.expected, 1e-4f) << "kind " << c.kind;
    }
    info->setInfoObject(nullptr);
    info->computeValue();
    EXPECT_FLOAT_EQ(info->value, 0.0f) << "a missing link keeps the value";
    info->setEnabled(false);
    info->setInfoObject(&turned);
    info->infoKind = 2;
    info->computeValue();
    // Kind 2 would give 3 for this object, so a value still at 0 shows that a source that is off
    // does not compute.
    EXPECT_FLOAT_EQ(info->value, 0.0f) << "switched off";
}

TEST_F(ValueSourceFixture, AngleAndObjectInfoRecordsOfVersion28AreRefused) {
    Thing thing;
    const q::ObjectTable table{&thing};
    for (ValueSource* source : {static_cast<ValueSource*>(add(new ValueSourceAngle())),
                                static_cast<ValueSource*>(add(new ValueSourceObjectInfo()))}) {
        ByteBuffer buffer;
        source->writeSignalRecord(buffer, {});
        // Both reads get the same bytes, and the version number alone decides between refusal (1)
        // and success (0). Separate buffers keep the second read independent of how far the first
        // one went.
        ByteBuffer version28(buffer.data(), buffer.size());
        EXPECT_EQ(source->readSignalRecord(28, version28, table, network.receiverOf), 1) << source->kind();
        ByteBuffer current(buffer.data(), buffer.size());
        EXPECT_EQ(source->readSignalRecord(42, current, table, network.receiverOf), 0) << source->kind();
    }
}

TEST_F(ValueSourceFixture, LinksNameAvatarsInRecords) {
    auto* avatar = new Thing(0.0f, 0.0f, 0.0f, q::ObjectType::Avatar);
    avatar->setWorld(&world); // a player's avatar is the world's
    world.m_players[2].avatars.push_back(avatar);
    world.m_activePlayers.push_back(&world.m_players[2]); // the world lets go of active players' avatars
    Thing thing;
    auto* distance = add(new ValueSourceDistance());
    distance->setLink(0, avatar);
    distance->setLink(1, &thing);
    ByteBuffer buffer;
    // The map passed for saving lists the plain object and not the avatar, so the avatar has to be
    // written in a form that does not need an index.
    distance->writeSignalRecord(buffer, {{&thing, 0}});
    auto* copy = add(new ValueSourceDistance());
    const q::ObjectTable table{&thing};
    ASSERT_EQ(copy->readSignalRecord(42, buffer, table, network.receiverOf), 0);
    EXPECT_EQ(copy->objectA, avatar);
    EXPECT_EQ(copy->objectB, &thing);
    struct Case {
        int16_t reference;
        q::GameObject* object;
        bool damaged;
    } cases[] = {{-1, nullptr, false}, {-4, avatar, false}, {-3, nullptr, false},
                 {-6, nullptr, false}, {0, &thing, false},  {1, nullptr, true}};
    for (const Case& c : cases) {
        const ResolvedReference resolved = resolveReference(&world, table, c.reference);
        EXPECT_EQ(resolved.object, c.object) << c.reference;
        EXPECT_EQ(resolved.damaged, c.damaged) << c.reference;
    }
}

} // namespace
