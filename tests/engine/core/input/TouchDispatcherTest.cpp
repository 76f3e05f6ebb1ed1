/*
 * Sends touches through a touch dispatcher and compares what its delegates log. Targeted delegates
 * are asked first, one touch at a time, and may claim a touch; standard delegates then get the
 * remaining touches as a set. The tests cover priority, claiming and swallowing, and registrations
 * that change in the middle of a dispatch and take effect when it ends. The fixture supplies two
 * touches with ids 0 and 1 and keeps a reference to each receiver it creates.
 */
#include "engine/core/input/TouchDispatcher.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A delegate that claims touches when told to and writes what it hears into a shared log, e.g.
// "a began 0" (the touch's id) or "s ended 0 1" (a standard delegate's set). `during` runs inside
// the delegate's next call, once.
class Receiver : public Object, public TouchDelegate {
public:
    Receiver(std::string name, std::vector<std::string>* log, bool claims = true)
        : name(std::move(name)), log(log), claims(claims) {}

    // The returned value is the claim: a targeted delegate that answers false hears nothing more
    // of this touch, neither its moves nor its end.
    bool onTouchBegan(Touch* touch, void*) override {
        note("began", touch);
        return claims;
    }
    void onTouchMoved(Touch* touch, void*) override { note("moved", touch); }
    void onTouchEnded(Touch* touch, void*) override { note("ended", touch); }
    void onTouchCancelled(Touch* touch, void*) override { note("cancelled", touch); }
    void onTouchesBegan(Set* touches, void*) override { noteSet("began", touches); }
    void onTouchesMoved(Set* touches, void*) override { noteSet("moved", touches); }
    void onTouchesEnded(Set* touches, void*) override { noteSet("ended", touches); }

    std::string name;
    std::vector<std::string>* log;
    bool claims;
    std::function<void()> during;

private:
    void note(const char* what, Touch* touch) {
        log->push_back(name + " " + what + " " + std::to_string(touch->getID()));
        runDuring();
    }
    void noteSet(const char* what, Set* touches) {
        std::string line = name + " " + what;
        std::vector<int> ids;
        for (Object* member : *touches)
            ids.push_back(static_cast<Touch*>(member)->getID());
        // The set yields its members in address order, which varies between runs, so the ids are
        // sorted to give a stable line.
        std::sort(ids.begin(), ids.end());
        for (int id : ids)
            line += " " + std::to_string(id);
        log->push_back(line);
        runDuring();
    }
    void runDuring() {
        if (!during)
            return;
        // The action is moved out and the member cleared before the call, so it runs once even if
        // it leads back into this delegate, and an action may set a new one for the next call. The
        // explicit null is needed because a moved-from std::function has an unspecified state.
        auto action = std::move(during);
        during = nullptr;
        action();
    }
};

class TouchDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher = new TouchDispatcher();
        dispatcher->init();
        for (int id = 0; id < 2; ++id) {
            auto* touch = new Touch();
            touch->setTouchInfo(id, 10.0f * static_cast<float>(id), 0.0f);
            touches.addObject(touch);
            // The set holds its own reference, so the touch lives on until the set lets go.
            touch->release();
        }
    }
    void TearDown() override {
        // Handlers hold their delegates, so the dispatcher goes before the receivers. The pool is
        // purged last, to drop what was autoreleased along the way.
        dispatcher->release();
        for (Receiver* receiver : receivers)
            receiver->release();
        touches.removeAllObjects();
        PoolManager::purge();
    }

    Receiver* receiver(const char* name, bool claims = true) {
        receivers.push_back(new Receiver(name, &log, claims));
        return receivers.back();
    }
    // One touch (id 0) through a whole phase sequence.
    void began() { dispatcher->touchesBegan(&first(), nullptr); }
    void moved() { dispatcher->touchesMoved(&first(), nullptr); }
    void ended() { dispatcher->touchesEnded(&first(), nullptr); }
    Set& first() {
        // Filled on first use and then reused, so began, moved and ended all pass the same set
        // with the same touch. The id is searched for because the order of touches is not fixed.
        if (single.count() == 0)
            for (Object* member : touches)
                if (static_cast<Touch*>(member)->getID() == 0)
                    single.addObject(member);
        return single;
    }

    TouchDispatcher* dispatcher = nullptr;
    std::vector<Receiver*> receivers;
    std::vector<std::string> log;
    Set touches;
    Set single;
};

TEST_F(TouchDispatcherTest, LowerPriorityFirstAndTheLaterOfEqualPriorities) {
    // A new handler goes in front of those with the same priority, so b0 comes before a0 although
    // it was added later. Nobody claims the touch, so each one sees it begin.
    dispatcher->addTargetedDelegate(receiver("p5", false), 5, false);
    dispatcher->addTargetedDelegate(receiver("a0", false), 0, false);
    dispatcher->addTargetedDelegate(receiver("m1", false), -1, false);
    dispatcher->addTargetedDelegate(receiver("b0", false), 0, false);
    began();
    EXPECT_EQ(log, (std::vector<std::string>{"m1 began 0", "b0 began 0", "a0 began 0", "p5 began 0"}));
}

TEST_F(TouchDispatcherTest, TargetedBeforeStandardAndSwallowing) {
    struct Case {
        const char* name;
        bool swallows;
        bool claims;
        std::vector<std::string> expected;
    };
    // Swallowing takes effect just for a claimed touch. In the first row t claims and swallows, so
    // neither later nor s hears of it, not even its end. In the third row t swallows but does not
    // claim, so the begin goes on to both, and the end reaches s alone because no targeted
    // delegate holds the touch.
    const std::vector<Case> cases = {
        {"swallowed: hidden from later handlers", true, true, {"t began 0", "t ended 0"}},
        {"claimed, not swallowed: everyone sees it",
         false,
         true,
         {"t began 0", "later began 0", "s began 0", "t ended 0", "s ended 0"}},
        {"not claimed: only its begin",
         true,
         false,
         {"t began 0", "later began 0", "s began 0", "s ended 0"}},
    };
    for (const Case& c : cases) {
        log.clear();
        dispatcher->removeAllDelegates();
        Receiver* later = receiver("later", false);
        dispatcher->addTargetedDelegate(later, 1, false);
        dispatcher->addTargetedDelegate(receiver("t", c.claims), 0, c.swallows);
        // Priority ranks standard handlers among themselves, so -100 does not put this one ahead
        // of the targeted handlers at 0 and 1.
        dispatcher->addStandardDelegate(receiver("s"), -100); // standard ones always come after
        began();
        ended();
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_EQ(first().count(), 1u) << c.name; // the caller's set is never changed
    }
}

TEST_F(TouchDispatcherTest, StandardHandlersGetTheTouchesNobodySwallowed) {
    // A swallowing targeted handler that claims only touch 1.
    struct OnlyOne : Receiver {
        using Receiver::Receiver;
        // The base method is called for its log line; its answer is ignored, and the claim depends
        // on the touch id alone.
        bool onTouchBegan(Touch* touch, void* event) override {
            Receiver::onTouchBegan(touch, event);
            return touch->getID() == 1;
        }
    };
    auto* one = new OnlyOne("t", &log);
    dispatcher->addTargetedDelegate(one, 0, true);
    one->release();
    dispatcher->addStandardDelegate(receiver("s"), 0);
    dispatcher->touchesBegan(&touches, nullptr);
    // Touch 1 is swallowed; touch 0 goes on to the standard handler (the set's order is by address).
    ASSERT_EQ(log.size(), 3u);
    // The two targeted lines may come in either order, so they alone are sorted. The standard line
    // must stay third, since that handler runs after the targeted ones.
    std::sort(log.begin(), log.begin() + 2);
    EXPECT_EQ(log, (std::vector<std::string>{"t began 0", "t began 1", "s began 0"}));
    EXPECT_EQ(touches.count(), 2u);

    // With no standard handlers the caller's own set is used, and swallowing leaves it alone.
    log.clear();
    dispatcher->removeAllDelegates();
    dispatcher->addTargetedDelegate(receiver("t"), 0, true);
    dispatcher->touchesBegan(&touches, nullptr);
    EXPECT_EQ(touches.count(), 2u);
}

TEST_F(TouchDispatcherTest, RegistrationChangesDuringADispatchWaitForItsEnd) {
    Receiver* a = receiver("a", false);
    Receiver* b = receiver("b", false);
    Receiver* c = receiver("c", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 1, false);

    // Runs while a is being told of the touch, before b is. The removal and the addition are both
    // waiting at that point, and hasDelegate already counts the waiting c, whereas findHandler is
    // checked after the dispatch.
    a->during = [&] {
        dispatcher->removeDelegate(a);                // takes effect after the dispatch
        dispatcher->addTargetedDelegate(c, 2, false); // likewise
        EXPECT_TRUE(dispatcher->hasDelegate(c));
    };
    began();
    EXPECT_EQ(log, (std::vector<std::string>{"a began 0", "b began 0"}));
    EXPECT_EQ(dispatcher->findHandler(a), nullptr);
    EXPECT_NE(dispatcher->findHandler(c), nullptr);

    // Removed and added back within one dispatch: it keeps its registration, once.
    log.clear();
    // The two requests cancel out. A second registration would log b twice per begin, and a lost
    // one would leave b out of the second begin.
    b->during = [&] {
        dispatcher->removeDelegate(b);
        dispatcher->addTargetedDelegate(b, 1, false);
    };
    began();
    began();
    EXPECT_EQ(log, (std::vector<std::string>{"b began 0", "c began 0", "b began 0", "c began 0"}));

    // Added and removed again within one dispatch: never registered.
    Receiver* d = receiver("d");
    // The later removal cancels the waiting addition. The keypad dispatcher differs: there a
    // delegate added and then removed within one delivery ends up registered.
    c->during = [&] {
        dispatcher->addTargetedDelegate(d, 0, false);
        dispatcher->removeDelegate(d);
    };
    began();
    EXPECT_FALSE(dispatcher->hasDelegate(d));
}

TEST_F(TouchDispatcherTest, RemoveAllDuringADispatchAlsoRemovesHandlersAddedInIt) {
    Receiver* a = receiver("a", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addStandardDelegate(receiver("s"), 0);
    // The removal of all covers the addition still waiting as well as what is registered. Until
    // the dispatch ends the targeted list holds a alone, and s still receives its begin.
    a->during = [&] {
        dispatcher->addTargetedDelegate(receiver("new"), 0, false);
        dispatcher->removeAllDelegates();
        EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 1u); // nothing changes yet
    };
    began();
    EXPECT_EQ(log, (std::vector<std::string>{"a began 0", "s began 0"}));
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 0u);
    EXPECT_EQ(dispatcher->getStandardHandlers()->count(), 0u);
}

TEST_F(TouchDispatcherTest, DuplicatesNullsAndDisabledDispatch) {
    Receiver* a = receiver("a");
    dispatcher->addTargetedDelegate(a, 0, true);
    // The second call changes nothing, not even the priority, which stays 0 and not -5.
    dispatcher->addTargetedDelegate(a, -5, true); // already registered: nothing added
    dispatcher->addTargetedDelegate(nullptr, 0, true);
    dispatcher->removeDelegate(nullptr);
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 1u);
    EXPECT_EQ(dispatcher->findHandler(a)->getPriority(), 0);

    dispatcher->setDispatchEnabled(false);
    // Touches that arrive while dispatch is off are dropped, not kept for later: the log after
    // switching back on holds a single begin.
    began();
    EXPECT_TRUE(log.empty());
    dispatcher->setDispatchEnabled(true);
    began();
    moved();
    ended();
    EXPECT_EQ(log, (std::vector<std::string>{"a began 0", "a moved 0", "a ended 0"}));
    // After its end the touch is no longer claimed.
    log.clear();
    moved();
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDispatcherTest, HandlerHoldsItsDelegateObject) {
    Receiver* a = receiver("a");
    dispatcher->addStandardDelegate(a, 0);
    EXPECT_EQ(a->retainCount(), 2u);
    // Removing the delegate does not yet bring its count down for certain, because the
    // autoreleased handler may live until its pool is popped and holds the delegate as long as it
    // does.
    dispatcher->removeDelegate(a);
    PoolManager::instance()->pop(); // the new handler's own reference was autoreleased
    EXPECT_EQ(a->retainCount(), 1u);
}

} // namespace
