/*
 * Checks which callbacks Scheduler makes, in what order and with what times, above all when a
 * callback changes the schedule while it is being walked. Each table entry sets up a fresh World,
 * runs one tick per delta and compares the complete list of recorded calls with the expected one.
 * A last line names the probes the scheduler still retains, so a registration that was kept or
 * dropped wrongly shows up even when no call reveals it. A separate test passes null arguments.
 */
#include "engine/core/runtime/Scheduler.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// What happened in a run, one line per call: "t<tick> <what>".
struct Recorder {
    // Stays 0 while a case is being set up, so a call made before the first update is recorded as
    // "t0".
    int tick = 0;
    std::vector<std::string> lines;
    void add(const std::string& what) { lines.push_back("t" + std::to_string(tick) + " " + what); }
};

// With %g a float keeps six significant digits at most: 0.1f reads "0.1" and 1.0f reads "1", which
// keeps the expected lines short.
std::string num(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A target that records its per-frame update and its two timer callbacks, and runs
// whatever a case wants from inside them.
class Probe : public Object {
public:
    Probe(std::string name, Recorder* recorder) : name(std::move(name)), recorder(recorder) {}
    // The line is recorded before onDestroy runs, so whatever the action causes is listed after
    // it. The recorder must outlive the probe.
    ~Probe() override {
        recorder->add(name + " destroyed");
        if (onDestroy)
            onDestroy();
    }
    void update(float dt) override {
        recorder->add(name + ".update " + num(dt));
        if (onUpdate)
            onUpdate();
    }
    void first(float elapsed) {
        recorder->add(name + ".first " + num(elapsed));
        if (onFirst)
            onFirst();
    }
    void second(float elapsed) {
        recorder->add(name + ".second " + num(elapsed));
        if (onSecond)
            onSecond();
    }

    std::string name;
    Recorder* recorder;
    std::function<void()> onUpdate, onFirst, onSecond, onDestroy;
};

// The cast to a selector of the base class drops the knowledge that the method belongs to Probe;
// these two may only be scheduled on Probe targets.
const ScheduleSelector kFirst = static_cast<ScheduleSelector>(&Probe::first);
const ScheduleSelector kSecond = static_cast<ScheduleSelector>(&Probe::second);
constexpr uint32_t kForever = Timer::kRepeatForever;

// A scheduler and five probes. Each probe is also held by the test, so a probe with a
// retain count above 1 is still registered somewhere.
struct World {
    World() {
        const char* names[] = {"a", "b", "c", "d", "e"};
        for (size_t i = 0; i < probes.size(); ++i)
            probes[i] = new Probe(names[i], &recorder);
    }
    ~World() {
        // The scheduler goes first: its retains must be gone before the counts are checked, which
        // leaves the test's own reference as the only one.
        scheduler->release();
        for (Probe* probe : probes) {
            EXPECT_EQ(probe->retainCount(), 1u) << probe->name << " still held after the scheduler went";
            // The release below destroys the probe, and an action still set would then reach for
            // the scheduler that is already gone.
            probe->onDestroy = nullptr;
            probe->release();
        }
    }
    std::string held() const {
        std::string text = "held:";
        for (Probe* probe : probes)
            if (probe->retainCount() > 1)
                text += " " + probe->name;
        return text;
    }
    // Runs the action only the first time it is called in the given tick.
    std::function<void()> onceAt(int tick, std::function<void()> action) {
        // The done flag lives inside the lambda, hence mutable. A copy of the returned function
        // carries its own flag, and the captured World must outlive it.
        return [this, tick, action, done = false]() mutable {
            if (recorder.tick == tick && !done) {
                done = true;
                action();
            }
        };
    }

    Recorder recorder;
    Scheduler* scheduler = new Scheduler();
    std::array<Probe*, 5> probes;
    // References to the array's slots, not copies: they are bound before the constructor's body
    // fills the array and still see the probes put there. The fifth probe has no short name and is
    // reached as probes[4].
    Probe*& a = probes[0];
    Probe*& b = probes[1];
    Probe*& c = probes[2];
    Probe*& d = probes[3];
};

struct SchedulerCase {
    const char* name;
    std::function<void(World&)> setup;
    std::vector<float> deltas;         // one tick each, numbered from 1
    std::vector<std::string> expected; // the recorded lines, then what is still held
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const SchedulerCase& edge, std::ostream* out) {
    *out << edge.name;
}

// The numbers after the target are interval, repeat count and delay. A timer's first tick only
// starts it, so no timer fires at t1. Later ticks add their delta, and the callback gets the whole
// sum. After an interval the sum returns to 0: with interval 1, a delta of 2.5 fires once with
// 2.5, and two more of 0.5 are needed for the next call. After a delay the rest is kept: delay 1
// and a delta of 1.5 fire with 1.5 and leave 0.5, so another 0.5 fires with 1.
const SchedulerCase kCases[] = {
    {"IntervalZeroFiresEveryTickFromTheSecond",
     [](World& w) { w.scheduler->scheduleSelector(kFirst, w.a, 0, kForever, 0, false); },
     {0.1f, 0.1f, 0.1f},
     {"t2 a.first 0.1", "t3 a.first 0.1", "held: a"}},
    {"RepeatZeroFiresOnceAndRemovesItself",
     [](World& w) { w.scheduler->scheduleSelector(kFirst, w.a, 1, 0, 0, false); },
     {1, 1, 1},
     {"t2 a.first 1", "held:"}},
    {"RepeatTwoWithDelayFiresAtTheDelayThenTwiceAtTheInterval",
     [](World& w) { w.scheduler->scheduleSelector(kFirst, w.a, 0.5f, 2, 1, false); },
     {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
     {"t3 a.first 1", "t4 a.first 0.5", "t5 a.first 0.5", "held:"}},
    {"SchedulingTheSameSelectorAgainOnlyChangesTheInterval",
     [](World& w) {
         w.scheduler->scheduleSelector(kFirst, w.a, 1, 1, 2, false);
         // The repeat count 5 and the delay 0 given here are ignored. The timer still waits 2
         // (t3), repeats once (t4) and is gone by t5.
         w.scheduler->scheduleSelector(kFirst, w.a, 0.5f, 5, 0, false);
     },
     {1, 1, 1, 1, 1},
     {"t3 a.first 2", "t4 a.first 1", "held:"}},
    {"TimeBeyondTheIntervalIsLost",
     [](World& w) { w.scheduler->scheduleSelector(kFirst, w.a, 1, kForever, 0, false); },
     {0, 2.5f, 0.5f, 0.5f},
     {"t2 a.first 2.5", "t4 a.first 1", "held: a"}},
    {"TimeBeyondTheDelayCountsTowardsTheInterval",
     [](World& w) { w.scheduler->scheduleSelector(kFirst, w.a, 1, kForever, 1, false); },
     {0, 1.5f, 0.5f},
     {"t2 a.first 1.5", "t3 a.first 1", "held: a"}},
    {"CallbackUnschedulingItsOwnTimerDoesNotSkipTheNext",
     [](World& w) {
         // Removing the running timer moves the second one into its place. The walk has to allow
         // for that, or a.second would be missing at t2.
         w.a->onFirst = [&w] { w.scheduler->unscheduleSelector(kFirst, w.a); };
         w.scheduler->scheduleSelector(kFirst, w.a, 0, kForever, 0, false);
         w.scheduler->scheduleSelector(kSecond, w.a, 0, kForever, 0, false);
     },
     {0.1f, 0.1f, 0.1f},
     {"t2 a.first 0.1", "t2 a.second 0.1", "t3 a.second 0.1", "held: a"}},
    {"CallbackUnschedulingAllOfItsTargetEndsThatTarget",
     [](World& w) {
         // The target's second timer must not fire in the rest of t2 and its update must not run
         // at t3, while b, further along the walk, is unaffected.
         w.a->onFirst = [&w] { w.scheduler->unscheduleAllForTarget(w.a); };
         w.scheduler->scheduleSelector(kFirst, w.a, 0, kForever, 0, false);
         w.scheduler->scheduleSelector(kSecond, w.a, 0, kForever, 0, false);
         w.scheduler->scheduleUpdateForTarget(w.a, 0, false);
         w.scheduler->scheduleSelector(kFirst, w.b, 0, kForever, 0, false);
     },
     {0.1f, 0.1f, 0.1f},
     {"t1 a.update 0.1", "t2 a.update 0.1", "t2 a.first 0.1", "t2 b.first 0.1", "t3 b.first 0.1", "held: b"}},
    {"TargetEmptiedByItsCallbackKeepsTimersAddedThere",
     [](World& w) {
         // For a moment a has no timers while its own callback runs. Its element must survive that
         // and take the new timer, which is started within t2 and therefore fires at t3.
         w.a->onFirst = [&w] {
             w.scheduler->unscheduleSelector(kFirst, w.a);
             w.scheduler->scheduleSelector(kSecond, w.a, 0, kForever, 0, false);
         };
         w.scheduler->scheduleSelector(kFirst, w.a, 0, kForever, 0, false);
     },
     {0.1f, 0.1f, 0.1f},
     {"t2 a.first 0.1", "t3 a.second 0.1", "held: a"}},
    {"OneShotRescheduledByItsOwnCallbackKeepsTheNewTimer",
     [](World& w) {
         // The unschedule comes first because scheduling a selector that is still registered would
         // only change its interval. When the callback returns, the spent one-shot must not take
         // the new timer of the same selector with it: that one fires at t3 and puts yet another
         // in place, so a is still held.
         w.a->onFirst = [&w] {
             w.scheduler->unscheduleSelector(kFirst, w.a);
             w.scheduler->scheduleSelector(kFirst, w.a, 1, 0, 0, false);
         };
         w.scheduler->scheduleSelector(kFirst, w.a, 1, 0, 0, false);
     },
     {1, 1, 1},
     {"t2 a.first 1", "t3 a.first 1", "held: a"}},
    {"CallbackUnschedulingTheNextTargetSkipsIt",
     [](World& w) {
         // The element after a disappears during a's callback, so the walk may only look up its
         // successor afterwards; c must still fire at t2.
         w.a->onFirst = [&w] { w.scheduler->unscheduleAllForTarget(w.b); };
         for (Probe* probe : {w.a, w.b, w.c})
             w.scheduler->scheduleSelector(kFirst, probe, 0, kForever, 0, false);
     },
     {0.1f, 0.1f},
     {"t2 a.first 0.1", "t2 c.first 0.1", "held: a c"}},
    {"TargetReleasedByTheTickMayUnscheduleTheNextTarget",
     [](World& w) {
         // x is held by the scheduler alone: freeing its emptied element destroys it.
         auto* x = new Probe("x", &w.recorder);
         // Runs in the middle of the tick, when the one-shot has fired and its element is freed.
         // The walk must not have picked b as its next element before that, since b is removed
         // here.
         x->onDestroy = [&w] { w.scheduler->unscheduleAllForTarget(w.b); };
         w.scheduler->scheduleSelector(kFirst, x, 1, 0, 0, false);
         x->release();
         w.scheduler->scheduleSelector(kFirst, w.b, 1, kForever, 0, false);
         w.scheduler->scheduleSelector(kFirst, w.c, 1, kForever, 0, false);
     },
     {1, 1},
     {"t2 x.first 1", "t2 x destroyed", "t2 c.first 1", "held: c"}},
    {"UnscheduleAllSurvivesATargetThatUnschedulesTheNext",
     [](World& w) {
         auto* x = new Probe("x", &w.recorder);
         // The same trap inside unscheduleAll(): removing x destroys it, and its destructor
         // removes b, the element that would come next. It happens before any tick, hence "t0".
         x->onDestroy = [&w] { w.scheduler->unscheduleAllForTarget(w.b); };
         w.scheduler->scheduleSelector(kFirst, x, 1, kForever, 0, false);
         x->release();
         w.scheduler->scheduleSelector(kFirst, w.b, 1, kForever, 0, false);
         w.scheduler->scheduleSelector(kFirst, w.c, 1, kForever, 0, false);
         w.scheduler->unscheduleAll();
     },
     {1, 1},
     {"t0 x destroyed", "held:"}},
    {"TimerTargetsFireInTheOrderTheyWereFirstRegistered",
     [](World& w) {
         for (Probe* probe : {w.a, w.b, w.c})
             w.scheduler->scheduleSelector(kFirst, probe, 0, kForever, 0, false);
         // Emptied and registered again: a goes to the end.
         w.scheduler->unscheduleSelector(kFirst, w.a);
         w.scheduler->scheduleSelector(kFirst, w.a, 0, kForever, 0, false);
     },
     {0.1f, 0.1f},
     {"t2 b.first 0.1", "t2 c.first 0.1", "t2 a.first 0.1", "held: a b c"}},
    {"UpdatesRunByPriorityAndEqualPrioritiesInSchedulingOrder",
     [](World& w) {
         w.scheduler->scheduleUpdateForTarget(w.a, 3, false);
         w.scheduler->scheduleUpdateForTarget(w.b, -1, false);
         w.scheduler->scheduleUpdateForTarget(w.c, 0, false);
         w.scheduler->scheduleUpdateForTarget(w.d, -1, false);
         // The priorities 3, -1, 0, -1 and 1 give the order b, d, c, e, a: the lowest goes first,
         // and b precedes d because it was scheduled earlier.
         w.scheduler->scheduleUpdateForTarget(w.probes[4], 1, false);
     },
     {0.1f},
     {"t1 b.update 0.1", "t1 d.update 0.1", "t1 c.update 0.1", "t1 e.update 0.1", "t1 a.update 0.1",
      "held: a b c d e"}},
    {"UpdatesRunBeforeTimers",
     [](World& w) {
         w.scheduler->scheduleSelector(kFirst, w.a, 0, kForever, 0, false);
         // Even the largest priority, scheduled after the timer, runs ahead of it. An update also
         // has no starting tick, so b already runs at t1.
         w.scheduler->scheduleUpdateForTarget(w.b, INT_MAX, false);
     },
     {0.1f, 0.1f},
     {"t1 b.update 0.1", "t2 b.update 0.1", "t2 a.first 0.1", "held: a b"}},
    {"UpdateUnscheduledDuringTheTickIsSkippedAndRemovedAtItsEnd",
     [](World& w) {
         w.a->onUpdate = w.onceAt(1, [&w] { w.scheduler->unscheduleUpdateForTarget(w.b); });
         // With priority 1, c runs after a has unscheduled b, so it can see within the same tick
         // that b is skipped but still retained, and at t2 that it has been let go.
         w.c->onUpdate = [&w] { w.recorder.add(w.b->retainCount() > 1 ? "b held" : "b released"); };
         w.scheduler->scheduleUpdateForTarget(w.a, 0, false);
         w.scheduler->scheduleUpdateForTarget(w.b, 0, false);
         w.scheduler->scheduleUpdateForTarget(w.c, 1, false);
     },
     {0.1f, 0.1f},
     {"t1 a.update 0.1", "t1 c.update 0.1", "t1 b held", "t2 a.update 0.1", "t2 c.update 0.1",
      "t2 b released", "held: a c"}},
    {"RevivedUpdateKeepsItsOldPriority",
     [](World& w) {
         // During the tick a is only marked for removal, and scheduling it again takes the mark
         // off without moving it. So a still runs at t1, and at t2 it comes after b, although -5
         // would have put it in front.
         w.b->onUpdate = w.onceAt(1, [&w] {
             w.scheduler->unscheduleUpdateForTarget(w.a);
             w.scheduler->scheduleUpdateForTarget(w.a, -5, false);
         });
         w.scheduler->scheduleUpdateForTarget(w.a, 5, false);
         w.scheduler->scheduleUpdateForTarget(w.b, 0, false);
     },
     {0.1f, 0.1f},
     {"t1 b.update 0.1", "t1 a.update 0.1", "t2 b.update 0.1", "t2 a.update 0.1", "held: a b"}},
    {"UpdateScheduledDuringTheTickRunsWhenTheWalkReachesIt",
     [](World& w) {
         // Priority 1 places b behind a, where the walk has yet to pass, so b gets its first
         // update in this very tick.
         w.a->onUpdate = w.onceAt(1, [&w] { w.scheduler->scheduleUpdateForTarget(w.b, 1, false); });
         w.scheduler->scheduleUpdateForTarget(w.a, 0, false);
     },
     {0.1f},
     {"t1 a.update 0.1", "t1 b.update 0.1", "held: a b"}},
    {"TimerTargetAddedDuringTheTickIsStartedInIt",
     [](World& w) {
         // b is added behind a while t2 is walking the timers. The walk reaches it and starts it,
         // so it fires at t3 and not one tick later.
         w.a->onFirst =
             w.onceAt(2, [&w] { w.scheduler->scheduleSelector(kFirst, w.b, 0, kForever, 0, false); });
         w.scheduler->scheduleSelector(kFirst, w.a, 0, kForever, 0, false);
     },
     {0.1f, 0.1f, 0.1f},
     {"t2 a.first 0.1", "t3 a.first 0.1", "t3 b.first 0.1", "held: a b"}},
    {"PausedTargetRunsNothingUntilResumedAndKeepsItsPausedFlag",
     [](World& w) {
         w.scheduler->scheduleSelector(kFirst, w.a, 0, kForever, 0, true);
         w.scheduler->scheduleSelector(kSecond, w.a, 0, kForever, 0, false); // element stays paused
         w.scheduler->scheduleUpdateForTarget(w.a, 0, true);
         // With priority -1, b runs before a and resumes it at t2, in time for a's update in that
         // tick. The timers are only started at t2, since paused ticks do not count as their
         // start, and fire at t3.
         w.b->onUpdate = w.onceAt(2, [&w] { w.scheduler->resumeTarget(w.a); });
         w.scheduler->scheduleUpdateForTarget(w.b, -1, false);
     },
     {0.1f, 0.1f, 0.1f},
     {"t1 b.update 0.1", "t2 b.update 0.1", "t2 a.update 0.1", "t3 b.update 0.1", "t3 a.update 0.1",
      "t3 a.first 0.1", "t3 a.second 0.1", "held: a b"}},
    {"PausingATargetStopsItsTimersAndUpdate",
     [](World& w) {
         w.scheduler->scheduleSelector(kFirst, w.a, 0, kForever, 0, false);
         w.scheduler->scheduleUpdateForTarget(w.a, 0, false);
         // The update of t2 has already run when the timer pauses its target, so the pause shows
         // from t3 on. A paused target stays registered and held.
         w.a->onFirst = [&w] { w.scheduler->pauseTarget(w.a); };
     },
     {0.1f, 0.1f, 0.1f},
     {"t1 a.update 0.1", "t2 a.update 0.1", "t2 a.first 0.1", "held: a"}},
    {"MinimumPriorityBelowZeroKeepsOnlyLowerUpdates",
     [](World& w) {
         w.scheduler->scheduleUpdateForTarget(w.a, -2, false);
         w.scheduler->scheduleUpdateForTarget(w.b, -1, false);
         w.scheduler->scheduleUpdateForTarget(w.c, 0, false);
         w.scheduler->scheduleUpdateForTarget(w.d, 1, false);
         w.scheduler->scheduleSelector(kFirst, w.a, 0, kForever, 0, false);
         // Updates with priority -1 and above are removed, which leaves a alone. Timers have no
         // priority and all go, even the one of a, whose update is kept: no a.first appears at t2.
         w.scheduler->unscheduleAllWithMinPriority(-1);
     },
     {0.1f, 0.1f},
     {"t1 a.update 0.1", "t2 a.update 0.1", "held: a"}},
    {"MinimumPriorityAboveZeroKeepsZeroAndBelow",
     [](World& w) {
         w.scheduler->scheduleUpdateForTarget(w.a, -2, false);
         w.scheduler->scheduleUpdateForTarget(w.b, 0, false);
         w.scheduler->scheduleUpdateForTarget(w.c, 1, false);
         w.scheduler->scheduleUpdateForTarget(w.d, 2, false);
         w.scheduler->scheduleSelector(kFirst, w.d, 0, kForever, 0, false);
         // Only the update with priority 2 goes. The timer of d goes too, so nothing holds d any
         // more.
         w.scheduler->unscheduleAllWithMinPriority(2);
     },
     {0.1f},
     {"t1 a.update 0.1", "t1 b.update 0.1", "t1 c.update 0.1", "held: a b c"}},
    {"UnscheduleAllFromACallbackEndsEverythingAfterTheTick",
     [](World& w) {
         // At t2 the update of c has already run when a clears everything. The second timer of a
         // and the timer of b, both due in the same tick, must not fire.
         w.a->onFirst = [&w] { w.scheduler->unscheduleAll(); };
         w.scheduler->scheduleUpdateForTarget(w.c, 0, false);
         w.scheduler->scheduleSelector(kFirst, w.a, 0, kForever, 0, false);
         w.scheduler->scheduleSelector(kSecond, w.a, 0, kForever, 0, false);
         w.scheduler->scheduleSelector(kFirst, w.b, 0, kForever, 0, false);
     },
     {0.1f, 0.1f, 0.1f},
     {"t1 c.update 0.1", "t2 c.update 0.1", "t2 a.first 0.1", "held:"}},
    {"TimeScaleMultipliesTheDelta",
     [](World& w) {
         // The scale applies before the delta is handed on: 0.25 times 2 reaches the update as
         // 0.5.
         w.scheduler->setTimeScale(2);
         w.scheduler->scheduleUpdateForTarget(w.a, 0, false);
     },
     {0.25f},
     {"t1 a.update 0.5", "held: a"}},
};

class SchedulerEdgeCase : public ::testing::TestWithParam<SchedulerCase> {};

TEST_P(SchedulerEdgeCase, RecordsTheExpectedCalls) {
    const SchedulerCase& edge = GetParam();
    World world;
    edge.setup(world);
    for (float dt : edge.deltas) {
        // Counted up before the update, so that calls made during the first one are recorded as
        // "t1".
        ++world.recorder.tick;
        world.scheduler->update(dt);
    }
    // Added without a tick prefix as the last line, while the scheduler is still alive and holds
    // its targets.
    world.recorder.lines.push_back(world.held());
    EXPECT_EQ(world.recorder.lines, edge.expected);
}

// The case names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Scheduler, SchedulerEdgeCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SchedulerCase>& info) { return info.param.name; });

TEST(SchedulerTest, NullTargetOrSelectorChangesNothing) {
    Recorder recorder;
    auto* scheduler = new Scheduler();
    auto* probe = new Probe("a", &recorder);
    // One valid timer and one valid update are registered first, so that a null call that
    // disturbed existing entries would show in the recorded lines.
    scheduler->scheduleSelector(kFirst, probe, 0, kForever, 0, false);
    scheduler->scheduleUpdateForTarget(probe, 0, false);
    scheduler->scheduleSelector(nullptr, probe, 0, kForever, 0, false);
    scheduler->scheduleSelector(kFirst, nullptr, 0, kForever, 0, false);
    scheduler->scheduleUpdateForTarget(nullptr, 0, false);
    scheduler->unscheduleSelector(nullptr, probe);
    scheduler->unscheduleSelector(kFirst, nullptr);
    scheduler->unscheduleUpdateForTarget(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->pauseTarget(nullptr);
    // Nothing advances the recorder's tick here, so both updates are recorded as "t0". The first
    // one only starts the timer, which is why a.first appears once.
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{"t0 a.update 0.1", "t0 a.update 0.1", "t0 a.first 0.1"}));
    scheduler->release(); // the destructor unschedules everything
    // The timer and the update both held the probe; a count of 1 shows that neither reference was
    // left behind.
    EXPECT_EQ(probe->retainCount(), 1u);
    probe->release();
}

} // namespace
