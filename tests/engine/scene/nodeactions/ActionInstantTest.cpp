/*
 * Checks actions that finish in a single update: showing and hiding a node, and calling back into
 * an object. Some tests start and step an action by hand, others hand it to the director's action
 * manager and advance that. The fixture makes a new receiver for each test; the call actions reach
 * it through member pointers, and it logs what arrives. Its hook runs inside the callback, which
 * lets a test change the tree or the running actions in the middle of a manager step.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/base/TypeInfo.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/nodeactions/ActionInstant.h"
#include "engine/scene/nodeactions/ActionInterval.h"

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// An instant action that notes the progress of every update.
class CountingInstant : public InstantAction {
public:
    static CountingInstant* create(std::vector<float>* seen) {
        auto* action = new CountingInstant();
        action->seen = seen;
        action->autorelease();
        return action;
    }
    void update(float t) override { seen->push_back(t); }
    std::vector<float>* seen = nullptr;
};

// The receiver of the call actions: notes what it was called with, then runs `then`.
class Receiver : public Object {
public:
    void called() { note("called"); }
    void calledWithNode(Node* node) {
        nodes.push_back(node);
        note("node");
    }
    void calledWithObject(Object* object) {
        objects.push_back(object);
        note("object");
    }
    // The entry is logged before the hook runs, so the call is on record whatever the hook does to
    // the node or its actions.
    void note(const char* what) {
        log.push_back(what);
        if (then)
            then();
    }

    Log log;
    std::vector<Node*> nodes;
    std::vector<Object*> objects;
    std::function<void()> then;
};

// A node that tells when it is destroyed.
class WatchedNode : public Node {
public:
    explicit WatchedNode(bool* destroyed) : destroyed(destroyed) {}
    ~WatchedNode() override { *destroyed = true; }
    bool* destroyed;
};

// A pointer to a member of Receiver does not convert by itself to one of its base class, so the
// cast is explicit. It holds only as long as the selector is called on a Receiver.
CallFuncSelector called() {
    return static_cast<CallFuncSelector>(&Receiver::called);
}
CallFuncNSelector calledWithNode() {
    return static_cast<CallFuncNSelector>(&Receiver::calledWithNode);
}
CallFuncOSelector calledWithObject() {
    return static_cast<CallFuncOSelector>(&Receiver::calledWithObject);
}

class ActionInstantTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        // new leaves the fixture with a reference of its own, which TearDown gives back; the
        // receiver therefore outlives the actions that let go of it during a test.
        receiver = new Receiver();
    }
    void TearDown() override {
        receiver->release();
        SceneGraphTest::TearDown();
    }

    static ActionManager* manager() { return director()->getActionManager(); }

    Receiver* receiver = nullptr;
};

TEST_F(ActionInstantTest, UpdatesOnceWithOneAtTheNextManagerStep) {
    std::vector<float> seen;
    auto* node = Node::create();
    auto* action = CountingInstant::create(&seen);
    EXPECT_EQ(action->getDuration(), 0.0f);
    manager()->addAction(action, node, false);
    EXPECT_TRUE(seen.empty()) << "adding does not run it";
    manager()->update(0.25f);
    // The step was 0.25 s long, yet the action sees 1: an instant action is given its final
    // progress, not the elapsed time. The manager drops it in the same step, so the second update
    // adds nothing.
    EXPECT_EQ(seen, std::vector<float>{1.0f});
    EXPECT_EQ(manager()->countActionsOfTarget(node), 0u);
    manager()->update(0.25f);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ActionInstantTest, ShowAndHideReverseEachOther) {
    auto* node = Node::create();
    auto* hide = Hide::create();
    TimedAction* show = hide->reverse();
    // reverse() returns the base type; typeid on the dereferenced pointer looks at the object's
    // real class.
    ASSERT_EQ(typeid(*show), typeid(Show));
    auto* hideAgain = show->reverse();
    EXPECT_EQ(typeid(*hideAgain), typeid(Hide));

    // Hide goes first because a new node is already visible: only then does Show have something to
    // change.
    for (auto [action, visible] : {std::pair<TimedAction*, bool>{hide, false}, {show, true}}) {
        action->startWithTarget(node);
        action->step(0.0f);
        EXPECT_EQ(node->isVisible(), visible);
    }

    // Copies keep their class and tag.
    show->setTag(3);
    auto* copy = static_cast<TimedAction*>(show->copy()->autorelease());
    EXPECT_EQ(typeid(*copy), typeid(Show));
    EXPECT_EQ(copy->getTag(), 3);
}

TEST_F(ActionInstantTest, CallsReachTheReceiverWithTheirArgument) {
    auto* node = Node::create();
    auto* object = Node::create();
    CallFunc* calls[] = {
        CallFunc::create(receiver, called()), CallFuncN::create(receiver, calledWithNode()),
        CallFuncO::create(receiver, calledWithObject(), object),
        CallFunc::create(receiver, nullptr), // no callback: nothing happens
    };
    for (CallFunc* call : calls) {
        call->startWithTarget(node);
        call->step(1.0f);
    }
    // Four calls leave three entries, since the one without a callback logs nothing.
    EXPECT_EQ(receiver->log, (Log{"called", "node", "object"}));
    EXPECT_EQ(receiver->nodes, std::vector<Node*>{node});
    EXPECT_EQ(receiver->objects, std::vector<Object*>{object});

    // The reverse is another call of the same callback on the same receiver.
    receiver->log.clear();
    // The call without a callback is reversed and run too, so reversing must also cope with an
    // empty selector.
    for (CallFunc* call : calls) {
        TimedAction* reverse = call->reverse();
        EXPECT_EQ(typeid(*reverse), typeid(*call));
        EXPECT_NE(reverse, call);
        EXPECT_EQ(static_cast<CallFunc*>(reverse)->getReceiver(), receiver);
        reverse->startWithTarget(node);
        reverse->step(0.0f);
    }
    EXPECT_EQ(receiver->log, (Log{"called", "node", "object"}));
    // Only the log was cleared, so the object from the first round is still listed and the reverse
    // adds it a second time. That also shows the reverse carries the object along.
    EXPECT_EQ(receiver->objects, (std::vector<Object*>{object, object}));

    const uint32_t callFuncId = classNameHash("engine::CallFunc");
    // Both derived calls report the type id of their base CallFunc, so this id cannot tell them
    // apart, while typeid above can.
    EXPECT_EQ(static_cast<CallFuncN*>(calls[1])->getClassTypeId(), callFuncId);
    EXPECT_EQ(static_cast<CallFuncO*>(calls[2])->getClassTypeId(), callFuncId);
}

TEST_F(ActionInstantTest, CallsKeepTheirReceiverAndObjectAlive) {
    auto* object = new Object();
    const uint32_t receiverCount = receiver->retainCount();
    auto* call = new CallFuncO();
    call->initWithTargetCallbackAndObject(receiver, calledWithObject(), object);
    EXPECT_EQ(receiver->retainCount(), receiverCount + 1);
    // One reference from new and one from the call. Releasing the call gives back exactly what it
    // took, on the receiver as well as on the object.
    EXPECT_EQ(object->retainCount(), 2u);
    call->release();
    EXPECT_EQ(receiver->retainCount(), receiverCount);
    EXPECT_EQ(object->retainCount(), 1u);
    object->release();
}

TEST_F(ActionInstantTest, NodePassingCallInASequenceGetsTheNodeRunningIt) {
    auto* node = Node::create();
    manager()->addAction(
        Sequence::create(DelayTime::create(0.5f), CallFuncN::create(receiver, calledWithNode()), nullptr),
        node, false);
    // 40 steps of 1/60 s make about 0.67 s, enough to pass the 0.5 s delay and run the call behind
    // it.
    for (int i = 0; i < 40; ++i)
        manager()->update(1.0f / 60);
    EXPECT_EQ(receiver->nodes, std::vector<Node*>{node});
    EXPECT_EQ(manager()->countActionsOfTarget(node), 0u);
}

// The callback takes the node out of the tree (dropping its actions) or stops all its actions; a move
// that runs after it on the same node must not be stepped, and the node must go once the step is over.
TEST_F(ActionInstantTest, CallbackThatRemovesItsNodeOrStopsItsActionsIsSafe) {
    struct Case {
        const char* name;
        bool removeNode;
        bool inRepeat;
    } cases[] = {
        {"removes its node", true, false},
        {"stops all actions of its node", false, false},
        {"removes its node from inside an endless repeat", true, true},
        {"stops all actions from inside an endless repeat", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        auto* parent = Node::create();
        auto* node = new WatchedNode(&destroyed);
        parent->addChild(node);
        node->release(); // the parent holds it alone

        receiver->log.clear();
        float positionAtCall = -1.0f;
        receiver->then = [&] {
            // Read before the node is removed or stopped. In the repeat cases the move is already
            // under way, so a step it got after the callback would shift the node away from this
            // value.
            positionAtCall = node->getPositionX();
            if (c.removeNode)
                node->removeFromParentWithCleanup(true);
            else
                node->stopAllActions();
        };
        TimedAction* call = CallFuncN::create(receiver, calledWithNode());
        // An endless repeat does not finish by itself, so the count of zero below can come only
        // from what the callback did. The one-second move is not done either, as the loop runs for
        // at most 0.5 s.
        if (c.inRepeat)
            call = RepeatForever::create(Sequence::create(DelayTime::create(0.1f), call, nullptr));
        manager()->addAction(call, node, false);
        auto* move = MoveBy::create(1, Point(10, 0));
        manager()->addAction(move, node, false);

        // Stops at the step in which the callback ran, so the checks below see the state right
        // after it; the bound keeps a call that never comes from hanging the test.
        for (int i = 0; i < 10 && receiver->log.empty(); ++i)
            manager()->update(0.05f);
        ASSERT_EQ(receiver->log, Log{"node"});
        EXPECT_EQ(manager()->countActionsOfTarget(node), 0u);
        if (c.removeNode) {
            EXPECT_TRUE(destroyed) << "only the manager held the node, until the end of the step";
        } else {
            EXPECT_FALSE(destroyed);
            EXPECT_EQ(node->getPositionX(), positionAtCall) << "the move was not stepped after the stop";
        }
        manager()->update(0.05f);
        EXPECT_EQ(receiver->log.size(), 1u);
        // The hook captures this round's locals by reference and must not outlive them.
        receiver->then = nullptr;
        if (!c.removeNode)
            node->removeFromParentWithCleanup(true); // gone while its flag is still in scope
    }
}

} // namespace
