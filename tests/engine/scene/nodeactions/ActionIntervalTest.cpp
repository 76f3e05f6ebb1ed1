/*
 * Checks actions that run over time, alone and combined into sequences, spawns and endless
 * repeats. Most tests start an action on a node and step it by hand with round times, so that the
 * expected progress can be worked out exactly; the last one runs a sequence under a manager of its
 * own. The first step after a start gives progress 0 whatever its length, so the fixture's start()
 * spends it before time is counted. Probe actions write down each progress or event they receive,
 * while real actions are judged by the state of their node.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/node/NodeRGBA.h"
#include "engine/scene/node/NodeTreeOpacity.h"
#include "engine/scene/nodeactions/ActionInstant.h"
#include "engine/scene/nodeactions/ActionInterval.h"

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// An interval action that notes every progress it is given.
class ProgressProbe : public IntervalAction {
public:
    static ProgressProbe* create(float duration, std::vector<float>* seen) {
        auto* probe = new ProgressProbe();
        probe->initWithDuration(duration);
        probe->seen = seen;
        probe->autorelease();
        return probe;
    }
    // Replaces the effect of the action, so the list holds the exact progress values, in order,
    // including repeated ones.
    void update(float t) override { seen->push_back(t); }
    std::vector<float>* seen = nullptr;
};

// An instant action that notes its start, update and stop.
class InstantProbe : public InstantAction {
public:
    static InstantProbe* create(Log* log) {
        auto* probe = new InstantProbe();
        probe->log = log;
        probe->autorelease();
        return probe;
    }
    void startWithTarget(Object* target) override {
        InstantAction::startWithTarget(target);
        // Logged after the base class has done its part; stop() keeps the same order.
        log->push_back("start");
    }
    void update(float t) override { log->push_back(formatText("update %g", t)); }
    void stop() override {
        InstantAction::stop();
        log->push_back("stop");
    }
    Log* log = nullptr;
};

class ActionIntervalTest : public SceneGraphTest {
protected:
    // Starts the action on the node and gives it its first step, which never advances time.
    static void start(Action* action, Node* node) {
        action->startWithTarget(node);
        action->step(0.0f);
    }
};

TEST_F(ActionIntervalTest, ZeroDurationBecomesTheEpsilonAndEndsAtTheSecondStep) {
    std::vector<float> seen;
    auto* probe = ProgressProbe::create(0.0f, &seen);
    // The epsilon is the gap between 1 and the next larger float. A duration above zero keeps
    // elapsed time divided by duration defined.
    EXPECT_EQ(probe->getDuration(), 1.1920929e-7f);
    EXPECT_EQ(DelayTime::create(0.0f)->getDuration(), 1.1920929e-7f);

    auto* node = Node::create();
    probe->startWithTarget(node);
    // Five seconds are far more than the duration, but the first step only sets the clock to zero.
    // The next one, 0.001 s, is again longer than the epsilon, and its progress is clamped to 1.
    probe->step(5.0f);
    EXPECT_FALSE(probe->isDone());
    probe->step(0.001f);
    EXPECT_TRUE(probe->isDone());
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(ActionIntervalTest, FirstStepAfterEveryStartGivesProgressZero) {
    std::vector<float> seen;
    auto* probe = ProgressProbe::create(2.0f, &seen);
    auto* node = Node::create();
    probe->startWithTarget(node);
    probe->step(0.75f); // a long frame in which the action was added
    probe->step(0.5f);
    probe->step(10.0f); // clamped
    probe->startWithTarget(node);
    probe->step(0.5f);
    // With 2 s of duration: the first step counts as 0, then 0.5 / 2 = 0.25, then 10.5 / 2 clamped
    // to 1. The second start resets the clock, so its 0.5 s step gives 0 again.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 1.0f, 0.0f}));
}

// Each action runs on a fresh node set up by `prepare`; `check` looks at the node halfway and at the end.
// A copy of the action, made after the original was started, must behave the same on its own node.
struct SimpleCase {
    const char* name;
    std::function<TimedAction*()> make;
    // May be empty when the action does not depend on the node's state before it.
    std::function<void(Node*)> prepare;
    std::function<std::string(Node*)> describe;
    // Expected text after the first of the two seconds; `end` is the text after both.
    const char* halfway;
    const char* end;
};

std::string positionOf(Node* node) {
    return formatText("%g,%g", node->getPositionX(), node->getPositionY());
}
std::string opacityOf(Node* node) {
    return formatText("%g", static_cast<NodeRGBA*>(node)->getOpacity());
}

TEST_F(ActionIntervalTest, SimpleActionsAndTheirCopies) {
    auto rgba = [] { return static_cast<Node*>(NodeRGBA::create()); };
    // All run for 2 s, so halfway is progress 0.5. RotateBy: x goes from 200 to 350, then to 500,
    // which is stored as 140, while -60 stays negative. ScaleBy multiplies the start: 2 × 3 = 6
    // and 2 × 0.5 = 1, with 4 and 1.5 halfway. FadeTo: 201 × 0.5 = 100.5 is cut to 100. TintTo:
    // 127.5 becomes 127 and 152.5 becomes 152.
    const SimpleCase cases[] = {
        {"MoveBy", [] { return MoveBy::create(2, Point(10, -20)); }, [](Node* n) { n->setPositionXY(1, 1); },
         positionOf, "6,-9", "11,-19"},
        {"MoveTo", [] { return MoveTo::create(2, Point(10, -20)); }, [](Node* n) { n->setPositionXY(2, 0); },
         positionOf, "6,-10", "10,-20"},
        {"RotateBy wraps at 360", [] { return RotateBy::createXY(2, 300, -60); },
         [](Node* n) { n->setRotationX(200); },
         [](Node* n) { return formatText("%g,%g", n->getRotationX(), n->getRotationY()); }, "350,-30",
         "140,-60"},
        {"ScaleTo", [] { return ScaleTo::createXY(2, 3, 0.5f); }, [](Node* n) { n->setScale(2); },
         [](Node* n) { return formatText("%g,%g", n->getScaleX(), n->getScaleY()); }, "2.5,1.25", "3,0.5"},
        {"ScaleBy", [] { return ScaleBy::createXY(2, 3, 0.5f); }, [](Node* n) { n->setScale(2); },
         [](Node* n) { return formatText("%g,%g", n->getScaleX(), n->getScaleY()); }, "4,1.5", "6,1"},
        {"FadeTo truncates", [] { return FadeTo::create(2, 0); },
         [](Node* n) { static_cast<NodeRGBA*>(n)->setOpacity(201); }, opacityOf, "100", "0"},
        {"FadeIn", [] { return FadeIn::create(2); }, nullptr, opacityOf, "127", "255"},
        {"FadeOut", [] { return FadeOut::create(2); }, nullptr, opacityOf, "127", "0"},
        {"TintTo", [] { return TintTo::create(2, 0, 100, 255); },
         [](Node* n) {
             static_cast<NodeRGBA*>(n)->setColor(Color3B{255, 0, 50});
         },
         [](Node* n) {
             const Color3B c = static_cast<NodeRGBA*>(n)->getColor();
             return formatText("%g,%g,", c.r, c.g) + formatText("%g", c.b);
         },
         "127,50,152", "0,100,255"},
    };
    for (const SimpleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimedAction* action = c.make();
        action->setTag(7);
        // Two nodes, one for the original and one for the copy, so that neither sees the other's
        // changes.
        Node* nodes[] = {rgba(), rgba()};
        for (Node* node : nodes)
            if (c.prepare)
                c.prepare(node);
        start(action, nodes[0]);
        // Copied while the original is running: the copy must take over the settings and the tag
        // but neither the target nor the elapsed time.
        auto* copy = static_cast<TimedAction*>(action->copy()->autorelease());
        EXPECT_EQ(typeid(*copy), typeid(*action));
        EXPECT_EQ(copy->getTag(), 7);
        EXPECT_EQ(copy->getTarget(), nullptr) << "a copy is not started";
        start(copy, nodes[1]);
        // Each action finds its own node through its target, which is still set after the last
        // step, as only stop() clears it.
        for (TimedAction* a : {action, copy}) {
            Node* node = static_cast<Node*>(a->getTarget());
            a->step(1.0f);
            EXPECT_EQ(c.describe(node), c.halfway);
            EXPECT_FALSE(a->isDone());
            a->step(1.0f);
            EXPECT_EQ(c.describe(node), c.end);
            EXPECT_TRUE(a->isDone());
        }
    }
}

TEST_F(ActionIntervalTest, MoveByAddsToMovesMadeByOtherCode) {
    auto* node = Node::create();
    auto* move = MoveBy::create(1, Point(100, 0));
    start(move, node);
    move->step(0.5f);
    EXPECT_EQ(node->getPositionX(), 50.0f);
    // The node is at 60,5 after this. The second half adds 50 to where the node is now instead of
    // going back to start plus 100, hence 110 and an untouched y of 5.
    node->setPositionXY(node->getPositionX() + 10, 5); // the game moves it too
    move->step(0.5f);
    EXPECT_EQ(positionOf(node), "110,5");

    // Two moves at once add up as well.
    auto* other = Node::create();
    auto* right = MoveBy::create(1, Point(10, 0));
    auto* up = MoveBy::create(1, Point(0, 20));
    start(right, other);
    start(up, other);
    // The array needs one element type, hence the casts. Each move adds only its own change, so
    // the second does not overwrite the first.
    for (Action* a : {static_cast<Action*>(right), static_cast<Action*>(up)})
        a->step(1.0f);
    EXPECT_EQ(positionOf(other), "10,20");
}

TEST_F(ActionIntervalTest, SkewToTakesTheShorterWayFromTheReducedStart) {
    // For y, 10 - 350 = -340 is more than half a turn, so the action goes +20 instead and ends at
    // 370, the same angle as 10. For x, 190 leaves 10 after division by 180, and the first step
    // already writes that reduced value to the node.
    struct Case {
        const char* name;
        float fromX, fromY, toX, toY;
        const char* atStart;
        const char* atEnd;
    } cases[] = {
        {"y from 350 to 10 keeps 350 and ends at 370", 0, 350, 0, 10, "0,350", "0,370"},
        {"x from 190 starts at 10 (remainder by 180)", 190, 0, 30, 0, "10,0", "30,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* node = Node::create();
        node->setSkewX(c.fromX);
        node->setSkewY(c.fromY);
        auto* skew = SkewTo::create(1, c.toX, c.toY);
        start(skew, node);
        EXPECT_EQ(formatText("%g,%g", node->getSkewX(), node->getSkewY()), c.atStart);
        skew->step(1.0f);
        EXPECT_EQ(formatText("%g,%g", node->getSkewX(), node->getSkewY()), c.atEnd);
    }
}

TEST_F(ActionIntervalTest, FadesOnANodeWithoutColourRunWithoutEffect) {
    std::function<TimedAction*()> fades[] = {
        [] { return FadeTo::create(1, 10); },
        [] { return FadeIn::create(1); },
        [] { return FadeOut::create(1); },
        [] { return TintTo::create(1, 1, 2, 3); },
    };
    for (auto& make : fades) {
        // The parent has no colour or opacity to set, so the fade runs its time out without
        // effect. The coloured child is there to show that nothing is passed down.
        auto* parent = Node::create();
        auto* child = NodeRGBA::create();
        parent->addChild(child);
        TimedAction* fade = make();
        start(fade, parent);
        fade->step(0.5f);
        fade->step(0.5f);
        EXPECT_TRUE(fade->isDone());
        EXPECT_EQ(child->getOpacity(), 255) << "a plain fade does not reach the children";
        EXPECT_EQ(child->getColor(), whiteColor3B);
    }
}

TEST_F(ActionIntervalTest, SubtreeFadesSetOneOpacityOnEveryColouredNode) {
    // coloured root (no cascade) → plain node → coloured grandchild; a coloured second child.
    auto* root = NodeRGBA::create();
    auto* plain = Node::create();
    auto* grandchild = NodeRGBA::create();
    auto* second = NodeRGBA::create();
    root->addChild(plain);
    root->addChild(second);
    plain->addChild(grandchild);
    // A different start value: the subtree fade must overwrite it with the common opacity, not
    // scale it. Scaled, 10 would become 7 instead of 191.
    grandchild->setOpacity(10);

    auto* fadeOut = FadeOutWithChildren::create(2);
    start(fadeOut, root);
    fadeOut->step(0.5f); // 255 × 0.75 = 191.25
    for (NodeRGBA* node : {root, grandchild, second})
        EXPECT_EQ(node->getOpacity(), 191);

    TimedAction* fadeIn = fadeOut->reverse();
    ASSERT_NE(dynamic_cast<FadeInWithChildren*>(fadeIn), nullptr);
    EXPECT_EQ(fadeIn->getDuration(), 2.0f);
    start(fadeIn, root);
    fadeIn->step(1.0f);
    // Half of the two seconds gives 255 × 0.5 = 127.5, cut to 127. The fade starts from 0, not
    // from the 191 that the unfinished fade-out left.
    for (NodeRGBA* node : {root, grandchild, second})
        EXPECT_EQ(node->getOpacity(), 127);

    setNodeTreeOpacity(grandchild, 3); // a leaf
    // The call works downwards from the node it is given, so the root above the leaf keeps its
    // 127.
    EXPECT_EQ(grandchild->getOpacity(), 3);
    EXPECT_EQ(root->getOpacity(), 127);
}

TEST_F(ActionIntervalTest, ReverseOfAMoveToBeforeAnyStartMovesByNothing) {
    auto* moveTo = MoveTo::create(1, Point(50, 50));
    auto* node = Node::create();
    node->setPositionXY(10, 10);

    // The way to go is worked out at the start, from the node's position. Before that it is zero,
    // and so is the reversed move.
    TimedAction* before = moveTo->reverse();
    ASSERT_EQ(typeid(*before), typeid(MoveBy));
    start(before, node);
    before->step(1.0f);
    EXPECT_EQ(positionOf(node), "10,10");

    start(moveTo, node); // delta (40, 40)
    // The reverse goes by (-40, -40) from wherever its node is. moveTo has had only its first
    // step, so the node is still at 10,10 and ends at -30,-30.
    TimedAction* after = moveTo->reverse();
    start(after, node);
    after->step(1.0f);
    EXPECT_EQ(positionOf(node), "-30,-30");
}

TEST_F(ActionIntervalTest, SequencesFromListsAndArraysNestToTheLeft) {
    // An empty array and a list that ends at once both give no sequence, so callers that build
    // lists at run time have to expect null.
    EXPECT_EQ(Sequence::createWithArray(Array::create()), nullptr);
    EXPECT_EQ(Sequence::create(nullptr), nullptr);

    auto* delay = DelayTime::create(2);
    for (Sequence* lone : {Sequence::createWithArray(Array::createWithObjects(delay, nullptr)),
                           Sequence::create(delay, nullptr)}) {
        ASSERT_NE(lone, nullptr);
        EXPECT_EQ(lone->getAction(0), delay);
        // A sequence has two slots, so a lone action is paired with a filler that adds no time:
        // the duration stays 2.
        EXPECT_NE(dynamic_cast<ExtraAction*>(lone->getAction(1)), nullptr);
        EXPECT_EQ(lone->getDuration(), 2.0f);
    }

    auto* a = DelayTime::create(1);
    auto* b = DelayTime::create(2);
    auto* c = DelayTime::create(3);
    for (Sequence* three : {Sequence::createWithArray(Array::createWithObjects(a, b, c, nullptr)),
                            Sequence::create(a, b, c, nullptr)}) {
        EXPECT_EQ(three->getDuration(), 6.0f);
        // Three actions become ((a, b), c): the last is in slot 1 and the ones before it are in a
        // sequence in slot 0. The total is 1 + 2 + 3 = 6.
        EXPECT_EQ(three->getAction(1), c);
        auto* inner = dynamic_cast<Sequence*>(three->getAction(0));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->getAction(0), a);
        EXPECT_EQ(inner->getAction(1), b);
    }
}

TEST_F(ActionIntervalTest, SequenceRunsALeadingInstantActionWholeOnItsFirstUpdate) {
    Log log;
    std::vector<float> seen;
    auto* instant = InstantProbe::create(&log);
    auto* sequence = Sequence::createWithTwoActions(instant, ProgressProbe::create(1, &seen));
    auto* node = Node::create();
    start(sequence, node);
    // The instant action takes none of the time, so the split is at 0 and the very first update,
    // with progress 0, already passes it. The action is started, updated with 1 and stopped within
    // that update, and the probe behind it gets its own 0 in the same one.
    EXPECT_EQ(log, (Log{"start", "update 1", "stop"}));
    EXPECT_EQ(instant->getTarget(), nullptr);
    sequence->step(0.5f);
    sequence->step(0.5f);
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(log.size(), 3u) << "the instant action runs once";
    EXPECT_TRUE(sequence->isDone());
}

TEST_F(ActionIntervalTest, SequenceHandsOverAtTheSplitAndStopsWhatRuns) {
    std::vector<float> first, second;
    auto* one = ProgressProbe::create(1, &first);
    auto* three = ProgressProbe::create(3, &second);
    auto* sequence = Sequence::createWithTwoActions(one, three);
    auto* node = Node::create();
    start(sequence, node);
    // The split is the first action's share of the whole: 1 / (1 + 3) = 0.25. Below it, progress
    // is divided by the split: after 0.5 s, 0.125 / 0.25 = 0.5.
    EXPECT_EQ(sequence->getSplit(), 0.25f);
    EXPECT_EQ(three->getTarget(), nullptr) << "the second action starts when the split is reached";
    sequence->step(0.5f);
    sequence->step(1.0f); // jumps past the split: the first finishes with 1
    EXPECT_EQ(first, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(one->getTarget(), nullptr);
    EXPECT_EQ(three->getTarget(), node);
    // Stopped midway, the sequence has to stop the part that is running too, or that part would
    // keep its target.
    sequence->stop();
    EXPECT_EQ(three->getTarget(), nullptr);
    EXPECT_EQ(sequence->getTarget(), nullptr);
    // At 1.5 s the sequence is at 0.375, so the second action is (0.375 - 0.25) / 0.75 = 1/6
    // through. The overshoot past the split is not lost.
    EXPECT_FLOAT_EQ(second.back(), 1.0f / 6.0f);
}

TEST_F(ActionIntervalTest, SpawnOfOneAndThreeSecondsLastsThreeAndTheShortOneHolds) {
    auto* node = Node::create();
    auto* spawn = Spawn::createWithTwoActions(MoveBy::create(1, Point(30, 0)), RotateBy::create(3, 90));
    EXPECT_EQ(spawn->getDuration(), 3.0f);
    start(spawn, node);
    spawn->step(1.5f);
    // The move was over after 1 s and keeps the node at 30, while the rotation is halfway through
    // its 90 degrees.
    EXPECT_EQ(node->getPositionX(), 30.0f);
    EXPECT_EQ(node->getRotation(), 45.0f);
    EXPECT_FALSE(spawn->isDone());
    spawn->step(1.5f);
    EXPECT_EQ(node->getPositionX(), 30.0f);
    EXPECT_EQ(node->getRotation(), 90.0f);
    EXPECT_TRUE(spawn->isDone());

    // The copy is deep and lasts as long; the reverse runs both backwards.
    auto* copy = static_cast<Spawn*>(spawn->copy()->autorelease());
    EXPECT_EQ(copy->getDuration(), 3.0f);
    TimedAction* back = spawn->reverse();
    ASSERT_NE(back, nullptr);
    start(back, node);
    // One step over the whole 3 s takes the node from 30 and 90 back to where it began.
    back->step(3.0f);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(node->getRotation(), 0.0f);
}

TEST_F(ActionIntervalTest, CompositesWithoutAReversiblePartHaveNoReverse) {
    auto* scale = ScaleTo::create(1, 2);
    // ScaleTo has no reverse, and null from one part makes the whole composite return null,
    // whichever slot that part is in. The result of reverse() must therefore be checked before
    // use.
    EXPECT_EQ(scale->reverse(), nullptr);
    EXPECT_EQ(Sequence::createWithTwoActions(DelayTime::create(1), scale)->reverse(), nullptr);
    EXPECT_EQ(Spawn::createWithTwoActions(scale, DelayTime::create(1))->reverse(), nullptr);
    EXPECT_EQ(RepeatForever::create(scale)->reverse(), nullptr);

    auto* reversed =
        Sequence::createWithTwoActions(MoveBy::create(1, Point(1, 0)), Show::create())->reverse();
    ASSERT_NE(reversed, nullptr);
    auto* sequence = static_cast<Sequence*>(reversed);
    // Reversing swaps the order as well as the parts: move then show becomes hide then move back.
    auto* first = sequence->getAction(0);
    auto* second = sequence->getAction(1);
    EXPECT_EQ(typeid(*first), typeid(Hide));
    EXPECT_EQ(typeid(*second), typeid(MoveBy));
}

TEST_F(ActionIntervalTest, RepeatForeverCarriesTheOverrunIntoTheNextCycle) {
    auto* node = Node::create();
    auto* move = MoveBy::create(1, Point(100, 0));
    auto* repeat = RepeatForever::create(move);
    start(repeat, node);
    repeat->step(1.25f);
    // The cycle ends after 1 s and the remaining 0.25 s go into the restarted move, so the node is
    // at 100 + 25 = 125 and no time is lost between cycles.
    EXPECT_EQ(move->getElapsed(), 0.25f);
    EXPECT_EQ(node->getPositionX(), 125.0f);
    EXPECT_FALSE(repeat->isDone());
    repeat->step(0.75f);
    EXPECT_EQ(node->getPositionX(), 200.0f);
    EXPECT_FALSE(repeat->isDone());

    auto* copy = static_cast<RepeatForever*>(repeat->copy()->autorelease());
    // The copy has an inner action of its own; a shared one would have its clock and target
    // changed by both repeats.
    EXPECT_NE(copy->getInnerAction(), move);
    auto* inner = copy->getInnerAction();
    EXPECT_EQ(typeid(*inner), typeid(MoveBy));
}

TEST_F(ActionIntervalTest, ActionsStepUnderTheManagerUntilDone) {
    // A manager apart from the director's, advanced only by the calls here and released at the
    // end.
    auto* manager = new ActionManager();
    auto* node = NodeRGBA::create();
    manager->addAction(
        Sequence::create(FadeOut::create(0.5f), DelayTime::create(0.5f), Hide::create(), nullptr), node,
        false);
    manager->update(1.0f / 60); // first step: progress 0
    EXPECT_EQ(node->getOpacity(), 255);
    // 30 steps of 1/60 s make the 0.5 s of the fade; the step before them did not count. The node
    // is now transparent but still visible, as Hide waits behind the delay.
    for (int i = 0; i < 30; ++i)
        manager->update(1.0f / 60);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_TRUE(node->isVisible());
    // The delay takes another 30 steps. One more is allowed because the sum of rounded 1/60 values
    // may fall just short of a second, and the loop ends as soon as the manager has dropped the
    // sequence.
    for (int i = 0; i < 31 && manager->countActionsOfTarget(node) > 0; ++i)
        manager->update(1.0f / 60);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(manager->countActionsOfTarget(node), 0u);
    manager->release();
}

} // namespace
