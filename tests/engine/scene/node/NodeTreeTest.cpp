/*
 * Checks how a tree of nodes behaves over its life: drawing order, entering and leaving, removal
 * of children, and the actions and timers tied to a node. Recording nodes and actions write what
 * happens to them into a shared log, and the tests compare that log with the expected sequence.
 * The log is usually cleared just before the step under test, so that set-up calls do not count.
 * Some tests run a scene through the director and advance it by frames; others call the lifecycle
 * hooks by hand on a node without a scene.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/containers/Array.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/actions/ActionManager.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

class NodeTreeTest : public SceneGraphTest {
protected:
    // A running scene with the node in it, after the frame that made it run.
    RecordingScene* runWith(Node* node) {
        // The scene's own entries go to a separate log, so the expected sequences hold just the
        // nodes under test.
        auto* scene = RecordingScene::create("scene", &ignored);
        // Null is allowed and gives an empty running scene, for a test that adds its node later.
        if (node)
            scene->addChild(node);
        director()->runWithScene(scene);
        frame();
        return scene;
    }

    // Names a method of RecordingNode through the base selector type, so it may be scheduled on a
    // RecordingNode only.
    static ScheduleSelector tick() { return static_cast<ScheduleSelector>(&RecordingNode::tick); }

    Log ignored;
};

TEST_F(NodeTreeTest, DrawsNegativeZBelowTheParentAndEqualZInArrivalOrder) {
    auto* parent = RecordingNode::create("parent", &log);
    auto* first = RecordingNode::create("first", &log);
    auto* below = RecordingNode::create("below", &log);
    auto* second = RecordingNode::create("second", &log);
    parent->addChildWithZ(first, 1);
    parent->addChildWithZ(below, -1);
    parent->addChildWithZ(second, 1);

    // Drawing follows z-order, with the parent itself placed between the negative values and the
    // rest. The two children with z 1 keep the order in which they were added.
    parent->visit();
    EXPECT_EQ(log, (Log{"below draw", "parent draw", "first draw", "second draw"}));

    // The same z-order again still puts the child on top of its equals.
    log.clear();
    first->setZOrder(1);
    parent->visit();
    EXPECT_EQ(log, (Log{"below draw", "parent draw", "second draw", "first draw"}));

    // A child added after drawing goes after the ones already sorted.
    log.clear();
    auto* third = RecordingNode::create("third", &log);
    parent->addChildWithZ(third, 1);
    // Going from -1 to 2 moves this child from before the parent to after all its siblings.
    below->setZOrder(2);
    parent->visit();
    EXPECT_EQ(log, (Log{"parent draw", "second draw", "first draw", "third draw", "below draw"}));
}

TEST_F(NodeTreeTest, InvisibleNodeDrawsNothingButKeepsRunning) {
    auto* hidden = RecordingNode::create("hidden", &log);
    auto* child = RecordingNode::create("child", &log);
    hidden->addChild(child);
    hidden->setVisible(false);
    // The action sits on the hidden node itself and the timers on its child, so both levels are
    // shown to keep running.
    hidden->runAction(RecordingAction::create("hidden action", &log));
    child->schedule(tick());
    child->scheduleUpdate();
    runWith(hidden);
    frame(); // a timer's first tick only starts it

    log.clear();
    frame();
    // Within a frame actions come first, then updates, then timers. A draw entry from either node
    // would break the comparison.
    EXPECT_EQ(log, (Log{"hidden action step", "child update", "child timer"}));
}

TEST_F(NodeTreeTest, ChildrenJoinAndLeaveARunningParent) {
    struct RemovalCase {
        const char* name;
        std::function<void(Node* parent, Node* child)> remove;
        // An empty log also says that the child is expected to stay, which the checks after the
        // removal rely on.
        Log expected;
    };
    const RemovalCase cases[] = {
        {"removeChild",
         [](Node* p, Node* c) { p->removeChild(c); },
         {"c exit started", "c exit", "c cleanup"}},
        {"without cleanup",
         [](Node* p, Node* c) { p->removeChildWithCleanup(c, false); },
         {"c exit started", "c exit"}},
        {"from parent",
         [](Node*, Node* c) { c->removeFromParent(); },
         {"c exit started", "c exit", "c cleanup"}},
        {"by tag", [](Node* p, Node*) { p->removeChildByTag(7); }, {"c exit started", "c exit", "c cleanup"}},
        {"by an unused tag", [](Node* p, Node*) { p->removeChildByTag(8); }, {}},
        {"all", [](Node* p, Node*) { p->removeAllChildren(); }, {"c exit started", "c exit", "c cleanup"}},
        {"all without cleanup",
         [](Node* p, Node*) { p->removeAllChildrenWithCleanup(false); },
         {"c exit started", "c exit"}},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto* parent = Node::create();
        // Entering by hand is enough to make the parent run without a scene, so a child added now
        // enters at once.
        parent->onEnter();
        auto* child = RecordingNode::create("c", &log, true);
        parent->addChildWithZAndTag(child, 0, 7);
        EXPECT_EQ(log, (Log{"c enter", "c enter finished"}));
        EXPECT_TRUE(child->isRunning());
        EXPECT_EQ(parent->findChildByTag(7), child);

        log.clear();
        // The child is read after the parent has let go of it, so the test holds a reference of
        // its own.
        child->retain();
        c.remove(parent, child);
        EXPECT_EQ(log, c.expected);
        // Leaving out the cleanup does not change this: the child still exits and loses its
        // parent.
        bool removed = !c.expected.empty();
        EXPECT_EQ(child->getParent(), removed ? nullptr : parent);
        EXPECT_EQ(parent->getChildCount(), removed ? 0u : 1u);
        child->release();
        // What was entered by hand must be left by hand. In the case with the unused tag the child
        // is still inside and logs its exit here, which the clear at the top of the loop discards.
        parent->onExit();
        parent->cleanup();
    }
}

// A child that, in the lifecycle hook named `when`, first calls `act`.
class ActingNode : public Node {
public:
    ActingNode(std::string when, std::function<void()> act) : when(std::move(when)), act(std::move(act)) {}

    void onEnter() override {
        maybeAct("enter");
        Node::onEnter();
    }
    void onEnterTransitionFinished() override {
        maybeAct("enter finished");
        Node::onEnterTransitionFinished();
    }
    void onExitTransitionStarted() override {
        maybeAct("exit started");
        Node::onExitTransitionStarted();
    }
    void onExit() override {
        maybeAct("exit");
        Node::onExit();
    }
    void cleanup() override {
        maybeAct("cleanup");
        Node::cleanup();
    }

private:
    // Each hook passes its own fixed name. A `when` that matches none of them means that `act`
    // does not run.
    void maybeAct(const char* hook) {
        // The member is emptied before the call, so the action runs at most once, even if it leads
        // back into the same hook. The function being called lives in a temporary and does not
        // depend on the member any more.
        if (when == hook && act)
            std::exchange(act, nullptr)();
    }

    std::string when;
    std::function<void()> act;
};

// A child taken out from any place among its siblings (odd and even counts: the search meets in the
// middle) leaves the others in their order.
TEST_F(NodeTreeTest, ChildTakenOutFromAnyPlaceLeavesTheOthersInOrder) {
    // One child is the smallest list, five has a single middle place and six has two. Every
    // position is tried for each count.
    for (uint32_t count : {1u, 5u, 6u}) {
        for (uint32_t taken = 0; taken < count; ++taken) {
            SCOPED_TRACE(std::to_string(taken) + " of " + std::to_string(count));
            Node* parent = Node::create();
            std::vector<Node*> children;
            for (uint32_t i = 0; i < count; ++i) {
                children.push_back(Node::create());
                parent->addChild(children.back());
            }
            parent->removeChild(children[taken]);
            EXPECT_EQ(children[taken]->getParent(), nullptr);
            std::vector<Node*> expected = children;
            expected.erase(expected.begin() + taken);
            std::vector<Node*> left;
            for (uint32_t i = 0; i < parent->getChildCount(); ++i)
                left.push_back(static_cast<Node*>(parent->getChildren()->objectAtIndex(i)));
            // Compares pointers in sequence, so a wrong child taken out and a changed order both
            // fail.
            EXPECT_EQ(left, expected);
        }
    }
}

// The hook of the first child changes the child list while the parent is still going through it.
// The second child must then get what its own removal causes and nothing more from the parent's
// pass.
TEST_F(NodeTreeTest, SiblingTakenOutByAHookGetsNoHookFromTheParent) {
    // What the parent goes through: entering from stopped, or, running, its exit or the removal of
    // all its children.
    enum class Run { Enter, Exit, RemoveAll };
    // Each case: the hook of the first child in which it takes the second child out, and how; what
    // the parent goes through; what the second child sees, and whether it runs after.
    struct Case {
        const char* name;
        const char* hook;
        std::function<void(Node* parent, Node* sibling, Node* elsewhere)> takeOut;
        Run run;
        Log expected;
        bool runningAfter;
    };
    auto remove = [](Node* p, Node* b, Node*) { p->removeChild(b); };
    auto move = [](Node* p, Node* b, Node* elsewhere) {
        // The reference bridges the moment in which the sibling belongs to neither parent.
        b->retain();
        // Without cleanup, so the expected log of the moved sibling has no cleanup entry; the
        // running new parent then makes it enter at once.
        p->removeChildWithCleanup(b, false);
        elsewhere->addChild(b);
        b->release();
    };
    // One of each: removal from a running parent causes these three, and a second entry would mean
    // that the parent's pass had still reached the sibling.
    const Log removedWhileRunning{"b exit started", "b exit", "b cleanup"};
    // In the onEnter case the sibling has not entered yet, so its removal brings no exit, just the
    // cleanup. In the next case it has entered along with the parent but is gone before its turn
    // for the finished hook, so "b enter finished" is missing.
    const Case cases[] = {
        {"onEnter", "enter", remove, Run::Enter, {"b cleanup"}, false},
        {"onEnterTransitionFinished",
         "enter finished",
         remove,
         Run::Enter,
         {"b enter", "b exit started", "b exit", "b cleanup"},
         false},
        {"onExitTransitionStarted", "exit started", remove, Run::Exit, removedWhileRunning, false},
        {"onExit", "exit", remove, Run::Exit, removedWhileRunning, false},
        {"onExit, moved to a running node",
         "exit",
         move,
         Run::Exit,
         {"b exit started", "b exit", "b enter", "b enter finished"},
         true},
        {"cleanup", "cleanup", remove, Run::Exit, removedWhileRunning, false},
        {"removeAllChildren, in onExit", "exit", remove, Run::RemoveAll, removedWhileRunning, false},
        {"removeAllChildren, in cleanup", "cleanup", remove, Run::RemoveAll, removedWhileRunning, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = Node::create();
        auto* elsewhere = Node::create();
        // The target has to be running, or the moved sibling would not enter and would not run
        // afterwards.
        elsewhere->onEnter();
        auto* sibling = RecordingNode::create("b", &log, true);
        sibling->retain();
        // Captures by value: a copy of the case and plain pointers. The pointers hold no
        // references, so the first child does not keep its own parent alive.
        auto* first = new ActingNode(c.hook, [=] { c.takeOut(parent, sibling, elsewhere); });
        // Gives up the reference that came with `new`; the parent takes its own when the child is
        // added next.
        first->autorelease();
        // Both children have the same z-order, so being added first puts this one ahead: its hook
        // runs while the sibling is still to come.
        parent->addChild(first);
        parent->addChild(sibling);
        // Exits and removals need a parent that already runs. The entries this causes for the
        // sibling are cleared before the step under test.
        if (c.run != Run::Enter)
            parent->onEnter();
        log.clear();

        switch (c.run) {
        case Run::Enter:
            parent->onEnter();
            parent->onEnterTransitionFinished();
            break;
        case Run::Exit:
            parent->onExitTransitionStarted();
            parent->onExit();
            parent->cleanup();
            break;
        case Run::RemoveAll:
            parent->removeAllChildren();
            break;
        }
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(sibling->isRunning(), c.runningAfter);
        EXPECT_EQ(sibling->getParent(), c.runningAfter ? elsewhere : nullptr);
        // The acting child itself stays in the parent unless all children are removed.
        EXPECT_EQ(parent->getChildCount(), c.run == Run::RemoveAll ? 0u : 1u);

        // After the Exit run the parent has already stopped; after the other two it is still
        // running and has to be left here.
        if (parent->isRunning())
            parent->onExit();
        parent->cleanup();
        // In the case with the move the sibling is still in this node and exits with it. Those
        // entries are cleared below, before the next case.
        elsewhere->onExit();
        elsewhere->cleanup();
        sibling->release();
        log.clear();
    }
}

TEST_F(NodeTreeTest, ActionsAndTimersWaitUntilTheNodeRuns) {
    auto* node = RecordingNode::create("node", &log);
    // Actions and timers may be added before the node runs. They are registered at once but
    // paused, hence the count of 1 below.
    node->runAction(RecordingAction::create("action", &log));
    node->schedule(tick());
    node->scheduleUpdate();
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    // An empty scene keeps the frames going while the node stays outside the tree.
    auto* scene = runWith(nullptr);

    log.clear();
    frame();
    EXPECT_TRUE(log.empty()) << "a node that is not running is paused";

    scene->addChild(node);
    frame();
    EXPECT_EQ(log, (Log{"action step", "node update", "node draw"})) << "a timer's first tick only starts it";
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"action step", "node update", "node timer", "node draw"}));

    // Leaving pauses, and cleaning up drops everything.
    log.clear();
    // Removal drops the parent's reference, and the node is still used afterwards.
    node->retain();
    node->removeFromParentWithCleanup(false);
    frame();
    EXPECT_TRUE(log.empty());
    // Leaving without cleanup just pauses: the action no longer steps but is still registered,
    // until cleanup() removes it.
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    node->cleanup();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    node->release();
}

TEST_F(NodeTreeTest, ForwardsActionQueriesToTheManager) {
    auto* node = RecordingNode::create("node", &log);
    runWith(node);
    auto* tagged = RecordingAction::create("tagged", &log);
    tagged->setTag(5);
    node->runAction(RecordingAction::create("plain", &log));
    node->runAction(tagged);
    EXPECT_EQ(node->getActionByTag(5), tagged);
    EXPECT_EQ(node->numberOfRunningActions(), 2u);
    // Stops the tagged action alone; the plain one goes on until all are stopped.
    node->stopActionByTag(5);
    EXPECT_EQ(node->getActionByTag(5), nullptr);
    node->stopAllActions();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(NodeTreeTest, TimersRepeatAndUnschedule) {
    auto* node = RecordingNode::create("node", &log);
    runWith(node);
    node->scheduleWithIntervalRepeatDelay(tick(), 0.0f, 1, 0.0f); // twice
    node->scheduleUpdateWithPriority(3);
    log.clear();
    // Four frames leave room for the tick that starts the timer, for the two counted ones and for
    // one more that would show a third.
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_EQ(std::count(log.begin(), log.end(), "node timer"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "node update"), 4);

    log.clear();
    node->unscheduleUpdate();
    // Scheduled and taken back before a frame passes, so it does not fire.
    node->scheduleWithInterval(tick(), 0.0f);
    node->unschedule(tick());
    // A null selector is accepted and changes nothing.
    node->unschedule(nullptr);
    frame();
    EXPECT_EQ(log, (Log{"node draw"}));
}

TEST_F(NodeTreeTest, AnotherSchedulerOrManagerTakesOverFromTheOld) {
    auto* node = RecordingNode::create("node", &log);
    runWith(node);
    node->schedule(tick());
    node->runAction(RecordingAction::create("action", &log));

    // The director does not drive these two, so whatever moved to them would stand still during
    // frame().
    auto* scheduler = new Scheduler();
    auto* manager = new ActionManager();
    node->setScheduler(scheduler);
    node->setActionManager(manager);
    // The test gives up its references once both are handed over; from here on it is the node that
    // must keep them alive.
    scheduler->release();
    manager->release();
    EXPECT_EQ(node->getScheduler(), scheduler);
    EXPECT_EQ(node->getActionManager(), manager);

    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"node draw"})) << "the director's scheduler and manager dropped the node";
}

TEST_F(NodeTreeTest, DestroyedParentLeavesChildrenWithoutParent) {
    // Made with `new` and not handed to an autorelease pool, so the release below destroys the
    // parent at once.
    auto* parent = new Node();
    auto* child = new RecordingNode("child", &log, true);
    parent->addChild(child);
    parent->release();
    EXPECT_EQ(child->getParent(), nullptr);
    // Destroying a parent sends its children no exit and no cleanup. The child lives on through
    // the reference the test got from `new`, until the last release.
    EXPECT_TRUE(log.empty());
    child->release();
    EXPECT_EQ(log, (Log{"child destroyed"}));
}

} // namespace
