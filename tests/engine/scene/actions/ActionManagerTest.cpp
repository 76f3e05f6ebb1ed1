/*
 * Drives ActionManager frame by frame and compares the exact order of starts, steps, stops and
 * destructions with an expected log. ScriptedAction writes those entries and runs hooks in the
 * middle of a step or stop, so tests can add and remove actions while the manager is walking its
 * lists. Target does the same at its own destruction. The manager is left as sole owner of the
 * added actions, so a "destroyed" entry marks the moment it lets go. The last test checks copying
 * of a TimedAction without a manager.
 */
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/actions/TimedAction.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Runs the action the first time only.
std::function<void()> once(std::function<void()> action) {
    // The flag lives inside the returned function, so each copy of that function has its own. It
    // is set before the call, so a nested call does nothing.
    return [action, done = false]() mutable {
        if (!done) {
            done = true;
            action();
        }
    };
}

// A node stand-in that can run something when it is destroyed.
class Target : public Object {
public:
    // The hook runs in the destructor body, while the members still exist. It may call into the
    // manager, which is how tests change the lists during a release.
    ~Target() override {
        if (onDestroy)
            onDestroy();
    }
    std::function<void()> onDestroy;
};

// An action that records its life and is done after a given number of steps.
class ScriptedAction : public Action {
public:
    ScriptedAction(std::string name, Log* log, int steps) : name(std::move(name)), log(log), steps(steps) {}
    // Writes to the log, so the log must outlive the action.
    ~ScriptedAction() override { log->push_back(name + " destroyed"); }

    void startWithTarget(Object* target) override {
        Action::startWithTarget(target);
        log->push_back(name + ".start");
    }
    // Counts before the hook runs, so isDone() already includes the current step. The time passed
    // in is ignored; only the number of steps matters.
    void step(float) override {
        ++stepped;
        log->push_back(name + ".step");
        if (onStep)
            onStep();
    }
    bool isDone() const override { return stepped >= steps; }
    void stop() override {
        Action::stop();
        // After the base stop the target must be null while the owner target is still set.
        // Otherwise the entry gets a suffix, and the exact log comparison fails.
        log->push_back(name + ".stop" +
                       (getTarget() == nullptr && getOwnerTarget() != nullptr ? "" : " (targets?)"));
        if (onStop)
            onStop();
    }

    std::string name;
    Log* log;
    int steps;
    int stepped = 0;
    std::function<void()> onStep, onStop;
};

class ActionManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Has to come first: the count of 1 below holds only once the manager has given back its
        // references to the targets.
        manager->release(); // removes every action
        for (Target* target : {t1, t2, t3}) {
            EXPECT_EQ(target->retainCount(), 1u);
            target->release();
        }
    }

    // A new action that the manager will hold alone once it is added.
    ScriptedAction* make(const char* name, int steps = INT_MAX) {
        return new ScriptedAction(name, &log, steps);
    }
    // The release drops the creator's reference, so the returned pointer is valid only until the
    // manager removes the action. The start is logged during addAction().
    ScriptedAction* add(const char* name, Target* target, int steps = INT_MAX, bool paused = false) {
        ScriptedAction* action = make(name, steps);
        manager->addAction(action, target, paused);
        action->release();
        return action;
    }
    Log frame() {
        // Drops the entries left by earlier add() calls, so the returned copy covers this frame
        // alone.
        log.clear();
        manager->update(1.0f / 60);
        return log;
    }
    // The fixture owns one reference to each target, so any count above 1 means something else is
    // holding it.
    bool held(Target* target) const { return target->retainCount() > 1; }

    Log log;
    ActionManager* manager = new ActionManager();
    Target* t1 = new Target();
    Target* t2 = new Target();
    Target* t3 = new Target();
};

TEST_F(ActionManagerTest, ActionRemovingItselfIsReleasedAfterItsStepAndNotStopped) {
    ScriptedAction* a = add("a", t1, 1); // done after this step, but removed first
    // The manager must keep the action alive until its step returns, since this hook is still
    // running inside it. With one step allowed the action is also done, but as it was removed
    // first, no "a.stop" appears.
    a->onStep = [this, a] {
        manager->removeAction(a);
        log.push_back("a still alive");
    };
    EXPECT_EQ(frame(), (Log{"a.step", "a still alive", "a destroyed"}));
    EXPECT_EQ(manager->countActionsOfTarget(t1), 0u);
    EXPECT_FALSE(held(t1));
}

TEST_F(ActionManagerTest, RemovingAnEarlierActionNeitherSkipsNorRepeats) {
    ScriptedAction* a = add("a", t1);
    ScriptedAction* b = add("b", t1);
    add("c", t1);
    // Removing a moves b from index 1 to 0 and c from 2 to 1. The walk has to step back by one, or
    // it would skip c. As a is not the action being stepped, it is destroyed at once.
    b->onStep = once([this, a] { manager->removeAction(a); });
    EXPECT_EQ(frame(), (Log{"a.step", "b.step", "a destroyed", "c.step"}));
    EXPECT_EQ(frame(), (Log{"b.step", "c.step"}));
}

TEST_F(ActionManagerTest, RemovingAllActionsOfTheOwnTargetThenAddingKeepsTheEntry) {
    ScriptedAction* a = add("a", t1);
    add("b", t1);
    // Here b goes at once, but a is still in its step and is freed only after that returns, hence
    // its late "destroyed" entry. The emptied list must stay in use so that n1 and n2 join the
    // entry being walked.
    a->onStep = once([this] {
        manager->removeAllActionsFromTarget(t1);
        add("n1", t1);
        add("n2", t1);
    });
    // The walk goes on from index 1 over the new list: n2 is stepped at once, n1 next frame.
    EXPECT_EQ(frame(), (Log{"a.step", "b destroyed", "n1.start", "n2.start", "a destroyed", "n2.step"}));
    EXPECT_EQ(manager->countActionsOfTarget(t1), 2u);
    EXPECT_EQ(frame(), (Log{"n1.step", "n2.step"}));
}

TEST_F(ActionManagerTest, PausedEntryKeepsItsFlagUntilResumed) {
    add("a", t1, INT_MAX, true);
    // The paused argument counts only when the call creates the entry.
    add("b", t1, INT_MAX, false); // the existing entry stays paused
    add("c", t2);
    EXPECT_EQ(frame(), (Log{"c.step"}));
    manager->resumeTarget(t1);
    EXPECT_EQ(frame(), (Log{"a.step", "b.step", "c.step"}));
    manager->pauseTarget(t1);
    EXPECT_EQ(frame(), (Log{"c.step"}));
    // Pausing a target without an entry is not remembered.
    manager->pauseTarget(t3);
    // Added unpaused, so it runs in the next frame despite the earlier pauseTarget() call.
    add("d", t3);
    EXPECT_EQ(frame(), (Log{"c.step", "d.step"}));
}

TEST_F(ActionManagerTest, TagsFindAndRemoveTheFirstMatchOfTheTarget) {
    ScriptedAction* a = add("a", t1);
    ScriptedAction* b = add("b", t1);
    ScriptedAction* c = add("c", t1);
    a->setTag(7);
    b->setTag(7);
    c->setTag(8);
    EXPECT_EQ(manager->getActionByTag(7, t1), a);
    EXPECT_EQ(manager->getActionByTag(8, t1), c);
    EXPECT_EQ(manager->getActionByTag(7, t2), nullptr);
    EXPECT_EQ(manager->getActionByTag(9, t1), nullptr);

    log.clear();
    manager->removeActionByTag(7, t1);
    EXPECT_EQ(log, (Log{"a destroyed"}));
    EXPECT_EQ(manager->countActionsOfTarget(t1), 2u);
    // With a gone, the search by tag finds the next match in order of adding.
    EXPECT_EQ(manager->getActionByTag(7, t1), b);

    // b sits in t1's list but was last started on t2: removal by tag passes it by.
    b->startWithTarget(t2);
    // Removal compares the action's own target, now t2, with t1 and finds no match. The second
    // call fails for another reason: t2 has no list in the manager. Lookup by tag checks only the
    // list and the tag, so it still finds b.
    manager->removeActionByTag(7, t1);
    manager->removeActionByTag(7, t2);
    EXPECT_EQ(manager->countActionsOfTarget(t1), 2u);
    EXPECT_EQ(manager->getActionByTag(7, t1), b);
}

TEST_F(ActionManagerTest, FinishedActionIsStoppedAndRemovedInTheFrameOfItsLastStep) {
    add("a", t1, 2);
    add("b", t2);
    EXPECT_EQ(frame(), (Log{"a.step", "b.step"}));
    EXPECT_EQ(frame(), (Log{"a.step", "a.stop", "a destroyed", "b.step"}));
    EXPECT_EQ(manager->countActionsOfTarget(t1), 0u);
    EXPECT_FALSE(held(t1));
    // Its entry is gone, so t1 now comes after t2.
    add("c", t1);
    // Entries are walked in the order they were created. A target that loses its last action and
    // gets a new one goes to the end.
    EXPECT_EQ(frame(), (Log{"b.step", "c.step"}));
}

TEST_F(ActionManagerTest, ActionStoppingWhenRemovedByItsOwnStopIsReleasedOnce) {
    ScriptedAction* a = add("a", t1, 1);
    // The removal arrives while the manager is already finishing the same action. One "destroyed"
    // entry and a free target show that the reference is given back once.
    a->onStop = [this, a] { manager->removeAction(a); };
    EXPECT_EQ(frame(), (Log{"a.step", "a.stop", "a destroyed"}));
    EXPECT_FALSE(held(t1));
}

TEST_F(ActionManagerTest, ActionsAddedDuringAStepToLaterTargetsRunInTheSamePass) {
    ScriptedAction* a = add("a", t1);
    add("b", t2);
    // The walk reads the lists as they stand when it gets there. Both additions lie ahead of it,
    // so c and d are started inside a's step and stepped later in the same frame.
    a->onStep = once([this] {
        add("c", t2);
        add("d", t3); // a new entry, at the end
    });
    EXPECT_EQ(frame(), (Log{"a.step", "c.start", "d.start", "b.step", "c.step", "d.step"}));
}

TEST_F(ActionManagerTest, StepMayEndOtherTargets) {
    ScriptedAction* a = add("a", t1);
    add("b", t2);
    add("c", t3);
    // The entry for t2 disappears while the walk is on t1, so the next entry must be looked up
    // after the step, not before.
    a->onStep = once([this] { manager->removeAllActionsFromTarget(t2); });
    EXPECT_EQ(frame(), (Log{"a.step", "b destroyed", "c.step"}));
    EXPECT_FALSE(held(t2));
}

TEST_F(ActionManagerTest, TargetReleasedByTheWalkMayEndTheNextTarget) {
    // x is held by the manager alone: deleting its emptied entry destroys it.
    auto* x = new Target();
    x->onDestroy = [this] {
        log.push_back("x destroyed");
        manager->removeAllActionsFromTarget(t2);
    };
    add("a", x, 1);
    // From here only the manager keeps x alive, so the pointer must not be used after the frame
    // that ends a.
    x->release();
    add("b", t2);
    add("c", t3);
    // Finishing a empties x's entry, deleting the entry destroys x, and x's hook then removes the
    // entry the walk would have visited next. The walk must still reach t3.
    EXPECT_EQ(frame(), (Log{"a.step", "a.stop", "a destroyed", "x destroyed", "b destroyed", "c.step"}));
}

TEST_F(ActionManagerTest, RemovingAllActionsSurvivesATargetThatEndsTheNext) {
    auto* x = new Target();
    x->onDestroy = [this] {
        log.push_back("x destroyed");
        manager->removeAllActionsFromTarget(t2);
    };
    add("a", x);
    x->release();
    add("b", t2);
    add("c", t3);
    // Clears the start entries, since this test does not go through frame().
    log.clear();
    manager->removeAllActions();
    // Destroying x removes t2's entry from within the loop, so the loop cannot rely on a next
    // entry it saved earlier. Each action must still be destroyed exactly once.
    EXPECT_EQ(log, (Log{"a destroyed", "x destroyed", "b destroyed", "c destroyed"}));
}

TEST_F(ActionManagerTest, NullArgumentsAreIgnored) {
    ScriptedAction* a = make("a");
    manager->addAction(a, nullptr, false);
    manager->addAction(nullptr, t1, false);
    manager->removeAction(nullptr);
    manager->removeAction(a); // never added
    manager->removeAllActionsFromTarget(nullptr);
    EXPECT_EQ(manager->countActionsOfTarget(t1), 0u);
    // A count of 1 shows that the rejected addAction() took no reference, so the release below
    // destroys the action.
    EXPECT_EQ(a->retainCount(), 1u);
    a->release();
}

TEST(ActionCopyTest, CopyTakesTagAndDurationButNotTheRunningState) {
    auto* target = new Object();
    auto* action = new TimedAction();
    action->setTag(5);
    action->setDuration(2.5f);
    // Starting the action sets its targets, so the null targets in the copy prove that running
    // state is left behind.
    action->startWithTarget(target);

    auto* copy = static_cast<TimedAction*>(action->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, action);
    EXPECT_EQ(copy->getTag(), 5);
    EXPECT_EQ(copy->getDuration(), 2.5f);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getOwnerTarget(), nullptr);
    // The copy comes back with one reference that belongs to the caller, and so it is released by
    // hand below.
    EXPECT_EQ(copy->retainCount(), 1u);

    // A given copy target is filled instead of a new object.
    auto* into = new TimedAction();
    CopyTarget holder{into};
    EXPECT_EQ(action->makeCopy(&holder), into);
    EXPECT_EQ(into->getTag(), 5);
    EXPECT_EQ(into->getDuration(), 2.5f);

    into->release();
    copy->release();
    action->release();
    target->release();
}

} // namespace
