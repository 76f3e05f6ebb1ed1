/*
 * Sends touches through the director's dispatcher to menus in a running scene, and also calls menu
 * items directly, then checks what they note, where they sit and what they show. Recording items
 * push their selection changes and activations into the log, next to the notes of a target object
 * and of a touch handler below the menus, so one list shows who reacted and in which order. The
 * fixture's running scene comes first, because a menu has to be in it to receive touches and an
 * item's actions need it to advance. touchAt() keeps one touch alive from its Began to its last
 * phase. Several tests also depend on who still holds an item or a menu, so their retain and
 * release calls are part of the setup.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDelegate.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/menus/MenuItemToggle.h"
#include "engine/scene/node/NodeRGBA.h"

#include <functional>
#include <string>

using namespace engine;

namespace {

// An item that notes its selection changes and activations, e.g. "A selected", "B activated".
class RecordingItem : public MenuItem {
public:
    RecordingItem(std::string name, Log* log) : name(std::move(name)), log(log) {}

    // The item has no target, so an activation shows up only through the log and onActivate. It is
    // returned autoreleased: unless a menu or another owner takes it, it goes with the next drain
    // of the pool.
    static RecordingItem* create(std::string name, Log* log, const Size& size) {
        auto* item = new RecordingItem(std::move(name), log);
        item->init();
        item->initWithTarget(nullptr, nullptr);
        item->setContentSize(size);
        item->autorelease();
        return item;
    }

    void markSelected() override {
        log->push_back(name + " selected");
        MenuItem::markSelected();
    }
    void markUnselected() override {
        log->push_back(name + " unselected");
        MenuItem::markUnselected();
    }
    // The note is made only for an enabled item, so a stray activation of a disabled one leaves no
    // "activated" in the log. onActivate runs last, after the base class has done its own work.
    void activate() override {
        if (isEnabled())
            log->push_back(name + " activated");
        MenuItem::activate();
        if (onActivate)
            onActivate();
    }

    std::string name;
    Log* log;
    // What the item's handler does besides, e.g. change the menu.
    std::function<void()> onActivate;
};

// Steps of a touch case that are not touch phases.
constexpr int32_t kRemoveAllItems = 100; // every item removed at once, freed as nothing else holds it
constexpr int32_t kLeaveScene = 101;     // the menu leaves the scene

// A targeted handler below the menus that notes the touches it is offered.
class LowerReceiver : public Object, public TouchDelegate {
public:
    explicit LowerReceiver(Log* log) : log(log) {}
    // Returning true claims the touch. Only the beginning is noted, so a touch that gets this far
    // adds exactly one line to the log.
    bool onTouchBegan(Touch*, void*) override {
        log->push_back("lower began");
        return true;
    }
    Log* log;
};

// A target whose handler notes the item it is called with.
class Target : public Object {
public:
    explicit Target(Log* log) : log(log) {}
    // The sender must be a Node, as the cast is unchecked. Its tag tells the senders apart: an
    // item with tag 7 gives "target 7".
    void tapped(Object* item) {
        log->push_back("target " + std::to_string(static_cast<Node*>(item)->getTag()));
    }
    Log* log;
};

// A 480 × 320 window with a running scene. Touches are handed to the director's touch dispatcher as
// the view hands them over; the test gives their points in GL coordinates.
class MenuTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        // The view writes to a log of its own, so its notes do not mix with those of the items and
        // handlers under test.
        director()->setView(new RecordingView(&ignored, 480, 320));
        director()->setProjection(Director::kProjection2D);
        scene = Scene::create();
        director()->runWithScene(scene);
        // The scene is running only after this frame. A menu added to it later enters at once and
        // can be touched without another frame.
        frame();
    }
    void TearDown() override {
        // The fixture holds its own reference to the last touch, and no later Began comes to
        // release it.
        if (touch)
            touch->release();
        SceneGraphTest::TearDown();
    }

    TouchDispatcher* dispatcher() { return director()->getTouchDispatcher(); }

    // The phase of one touch at a GL point; a new touch starts with Began.
    void touchAt(int32_t phase, float x, float y, int32_t tapCount = 1) {
        // Began drops the touch of the previous sequence and makes a new one. The other phases
        // reuse it, so a sequence must start with Began; before the first one there is no touch to
        // use.
        if (phase == TouchDispatcher::Began) {
            if (touch)
                touch->release();
            touch = new Touch();
        }
        // The touch takes view coordinates with y running down, so the GL y is turned over in the
        // window's height of 320: a GL y of 140 becomes 180.
        touch->setTouchInfo(0, x, 320.0f - y);
        // The tap count is set just before the end is dispatched, which is when the menu decides
        // whether to activate.
        if (phase == TouchDispatcher::Ended)
            touch->tapCount = tapCount;
        Set touches;
        touches.addObject(touch);
        dispatcher()->dispatchTouches(&touches, nullptr, phase);
    }
    void tap(const Point& at, int32_t tapCount = 1) {
        touchAt(TouchDispatcher::Began, at.x, at.y);
        touchAt(TouchDispatcher::Ended, at.x, at.y, tapCount);
    }

    // A receiver at priority 0, below the menus; the dispatcher releases it with its handlers.
    void addLowerReceiver() {
        auto* receiver = new LowerReceiver(&log);
        // Handlers with a lower number are asked first, so the menus at -128 see a touch before
        // this one at 0.
        dispatcher()->addTargetedDelegate(receiver, 0, true);
        receiver->release();
    }

    // A menu with items A (100 × 40) left of B (100 × 40), 20 points apart, on the scene: A spans GL
    // x 130..230 and B 250..350, both y 140..180.
    Menu* twoItemMenu() {
        // The fixture keeps plain pointers to both items. The pool holds them until the menu takes
        // them over.
        a = RecordingItem::create("A", &log, Size(100, 40));
        b = RecordingItem::create("B", &log, Size(100, 40));
        Menu* menu = Menu::createWithItems(a, b, nullptr);
        // The row is 100 + 20 + 100 = 220 wide and centred on the menu at x 240, so it starts at
        // 240 - 110 = 130. The height of 40 around y 160 gives 140 to 180.
        menu->arrangeHorizontally(20);
        scene->addChild(menu);
        return menu;
    }

    // The first two points are the centres of A and B. The third lies inside the menu's own area,
    // which covers the window, but on neither item.
    static constexpr Point onA{180, 160};
    static constexpr Point onB{300, 160};
    static constexpr Point outside{30, 30};

    Scene* scene = nullptr;
    // Owned by the fixture, unlike the scene and the two items around it.
    Touch* touch = nullptr;
    // Not owned: once a test has removed and freed the items, these two must not be followed.
    RecordingItem* a = nullptr;
    RecordingItem* b = nullptr;
    Log ignored;
};

TEST_F(MenuTest, CoversTheWindowAsATargetedHandlerAtMinus128) {
    Menu* menu = twoItemMenu();
    EXPECT_TRUE(menu->getContentSize().equals(Size(480, 320)));
    EXPECT_TRUE(menu->getPosition().equals(Point(240, 160)));
    // The z-orders follow the order in which the items were given.
    EXPECT_EQ(a->getZOrder(), 0);
    EXPECT_EQ(b->getZOrder(), 1);
    auto* handler = dynamic_cast<TargetedTouchHandler*>(dispatcher()->findHandler(menu));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), -128);
    EXPECT_TRUE(handler->isSwallowsTouches());

    menu->setSwallowsTouches(false);
    // The handler is looked up again instead of reusing the old pointer, which may no longer be
    // the registered one. The change must keep the priority and must not leave a second handler
    // behind.
    handler = dynamic_cast<TargetedTouchHandler*>(dispatcher()->findHandler(menu));
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(handler->isSwallowsTouches());
    EXPECT_EQ(handler->getPriority(), -128);
    EXPECT_EQ(dispatcher()->getTargetedHandlers()->count(), 1u);

    // Only menu items become children.
    menu->addChild(Node::create());
    // The plain node is refused, so the count stays at the two items.
    EXPECT_EQ(menu->getChildCount(), 2u);
}

TEST_F(MenuTest, EnlargedHitRectangle) {
    auto* item = RecordingItem::create("A", &log, Size(100, 40));
    // The fraction is added on both sides: 100 wide grows by 25 left and right to 150, and 40 high
    // by 10 below and above to 60.
    item->enlargeHitRect(0.25f);
    EXPECT_TRUE(item->getHitRect().equals(Rect(-25, -10, 150, 60)));
    // A second call grows the size again from the current one; the origin comes from the content size.
    item->enlargeHitRect(0.25f);
    // The size goes from 150 × 60 to 225 × 90, a further half, while the origin stays at -25, -10
    // because it comes from the content size of 100 × 40.
    EXPECT_TRUE(item->getHitRect().equals(Rect(-25, -10, 225, 90)));
    // A new content size sets the hit rectangle back to the plain size, so the next call starts
    // afresh and gives x -25 to 125 and y -10 to 50.
    item->setContentSize(Size(100, 40));
    EXPECT_TRUE(item->getHitRect().equals(Rect(0, 0, 100, 40)));
    item->enlargeHitRect(0.25f);

    // Through a menu: the item's space starts at GL (190, 140).
    scene->addChild(Menu::createWithItem(item));
    // The four corners count as hits, so the edges belong to the rectangle; half a point beyond
    // any side is a miss.
    const struct {
        Point inItem;
        bool hit;
    } cases[] = {
        {{-25, -10}, true},    {{125, 50}, true},     {{-25, 50}, true},
        {{125, -10}, true},    {{50, 20}, true},      {{-25.5f, 20}, false},
        {{125.5f, 20}, false}, {{50, -10.5f}, false}, {{50, 50.5f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(formatText("(%g, %g)", c.inItem.x, c.inItem.y));
        log.clear();
        // The corner (-25, -10) becomes GL (165, 130), outside the item's content but inside its
        // enlarged rectangle.
        tap(Point(190 + c.inItem.x, 140 + c.inItem.y));
        EXPECT_EQ(log, c.hit ? (Log{"A selected", "A unselected", "A activated"}) : Log{});
    }
}

TEST_F(MenuTest, OneTouchSelectsAndActivatesTheItemUnderIt) {
    struct Step {
        // Either a phase of the dispatcher or one of the two special steps above, for which the
        // point is ignored.
        int32_t phase;
        Point at;
    };
    // A touch belongs to the menu only if it begins on an item. From then on moving changes the
    // selection, and the item under the end is unselected before it is activated. With
    // onlyTapCountOne set, an end with tap count 2 unselects without activating. A cancelled touch
    // unselects as well.
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool onlyTapCountOne;
        int32_t tapCount;
        Log trace;
    } cases[] = {
        {"a tap on A",
         {{TouchDispatcher::Began, onA}, {TouchDispatcher::Ended, onA}},
         false,
         1,
         {"A selected", "A unselected", "A activated"}},
        {"dragged from A to B",
         {{TouchDispatcher::Began, onA}, {TouchDispatcher::Moved, onB}, {TouchDispatcher::Ended, onB}},
         false,
         1,
         {"A selected", "A unselected", "B selected", "B unselected", "B activated"}},
        {"dragged from A off every item",
         {{TouchDispatcher::Began, onA},
          {TouchDispatcher::Moved, outside},
          {TouchDispatcher::Ended, outside}},
         false,
         1,
         {"A selected", "A unselected"}},
        {"dragged off and back onto A",
         {{TouchDispatcher::Began, onA},
          {TouchDispatcher::Moved, outside},
          {TouchDispatcher::Moved, onA},
          {TouchDispatcher::Ended, onA}},
         false,
         1,
         {"A selected", "A unselected", "A selected", "A unselected", "A activated"}},
        {"moved within A",
         {{TouchDispatcher::Began, onA},
          {TouchDispatcher::Moved, Point(200, 150)},
          {TouchDispatcher::Ended, onA}},
         false,
         1,
         {"A selected", "A unselected", "A activated"}},
        {"a second tap, any tap count",
         {{TouchDispatcher::Began, onA}, {TouchDispatcher::Ended, onA}},
         false,
         2,
         {"A selected", "A unselected", "A activated"}},
        {"a second tap, tap count one only",
         {{TouchDispatcher::Began, onA}, {TouchDispatcher::Ended, onA}},
         true,
         2,
         {"A selected", "A unselected"}},
        {"a first tap, tap count one only",
         {{TouchDispatcher::Began, onA}, {TouchDispatcher::Ended, onA}},
         true,
         1,
         {"A selected", "A unselected", "A activated"}},
        {"cancelled on A",
         {{TouchDispatcher::Began, onA}, {TouchDispatcher::Cancelled, onA}},
         false,
         1,
         {"A selected", "A unselected"}},
        {"begun off every item",
         {{TouchDispatcher::Began, outside}, {TouchDispatcher::Moved, onA}, {TouchDispatcher::Ended, onA}},
         false,
         1,
         {}},
        {"every item removed, then moved and ended",
         {{TouchDispatcher::Began, onA},
          {kRemoveAllItems, onA},
          {TouchDispatcher::Moved, onB},
          {TouchDispatcher::Ended, onB}},
         false,
         1,
         {"A selected"}},
        {"every item removed, then ended",
         {{TouchDispatcher::Began, onA}, {kRemoveAllItems, onA}, {TouchDispatcher::Ended, onA}},
         false,
         1,
         {"A selected"}},
        {"every item removed, then cancelled",
         {{TouchDispatcher::Began, onA}, {kRemoveAllItems, onA}, {TouchDispatcher::Cancelled, onA}},
         false,
         1,
         {"A selected"}},
        {"every item removed, then the menu leaves",
         {{TouchDispatcher::Began, onA}, {kRemoveAllItems, onA}, {kLeaveScene, onA}},
         false,
         1,
         {"A selected"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Menu* menu = twoItemMenu();
        // The test keeps a reference of its own, since the step that takes the menu out of the
        // scene would otherwise drop the last one while the menu is still to be checked.
        menu->retain();
        menu->activateOnTapCountOne = c.onlyTapCountOne;
        // Only the menu holds its items from here on.
        PoolManager::instance()->pop();
        log.clear();
        for (const Step& step : c.steps) {
            if (step.phase == kRemoveAllItems)
                menu->removeAllChildrenWithCleanup(true);
            else if (step.phase == kLeaveScene)
                menu->removeFromParent();
            else
                touchAt(step.phase, step.at.x, step.at.y, c.tapCount);
        }
        // When the items were removed during the touch, the trace stops at "A selected": A is
        // already freed, so neither a later phase nor leaving the scene may reach it.
        EXPECT_EQ(log, c.trace);
        // However the touch went, the menu must be ready for the next one.
        EXPECT_EQ(menu->getState(), Menu::kStateWaiting);
        // The menu has to go before the next case, or it would still be there to take that case's
        // touches.
        menu->removeFromParent();
        menu->release();
    }
}

TEST_F(MenuTest, TouchesTheMenuDoesNotTakeReachTheHandlersBelow) {
    const struct {
        const char* name;
        // Runs after the menu has joined the scene, so a change made here has to reach a menu that
        // is already registered for touches.
        std::function<void(Menu*, Node* parent)> setUp;
        Point at;
        Log trace;
        // Cases that leave this out send a single tap.
        int taps = 1;
    } cases[] = {
        {"on an item", [](Menu*, Node*) {}, onA, {"A selected", "A unselected", "A activated"}},
        {"off every item", [](Menu*, Node*) {}, outside, {"lower began"}},
        {"on an item, passing touches",
         [](Menu* m, Node*) { m->setSwallowsTouches(false); },
         onA,
         {"A selected", "lower began", "A unselected", "A activated"}},
        {"inside an invisible parent", [](Menu*, Node* p) { p->setVisible(false); }, onA, {"lower began"}},
        {"invisible", [](Menu* m, Node*) { m->setVisible(false); }, onA, {"lower began"}},
        {"disabled", [](Menu* m, Node*) { m->setEnabled(false); }, onA, {"lower began"}},
        {"on a disabled item", [](Menu*, Node*) {}, onB, {"lower began"}},
        {"on an invisible item",
         [](Menu* m, Node*) { static_cast<Node*>(m->getChildren()->objectAtIndex(0))->setVisible(false); },
         onA,
         {"lower began"}},
        {"after the item's handler stopped the swallowing",
         [](Menu* m, Node*) {
             // The first tap is still swallowed, as the change comes only when A is activated at
             // its end. The second tap is therefore the one that shows "lower began", between A's
             // selection and its unselection.
             static_cast<RecordingItem*>(m->getChildren()->objectAtIndex(0))->onActivate = [m] {
                 m->setSwallowsTouches(false);
             };
         },
         onA,
         {"A selected", "A unselected", "A activated", "A selected", "lower began", "A unselected",
          "A activated"},
         2},
    };
    // One receiver serves all the cases; it stays registered while the menus come and go.
    addLowerReceiver();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The menu gets a parent of its own so that a case can hide the parent without hiding the
        // scene.
        Node* parent = Node::create();
        scene->addChild(parent);
        auto* itemA = RecordingItem::create("A", &log, Size(100, 40));
        auto* itemB = RecordingItem::create("B", &log, Size(100, 40));
        // B is disabled throughout, and the case that taps on it expects the touch to pass to the
        // handler below.
        itemB->setEnabled(false);
        Menu* menu = Menu::createWithItems(itemA, itemB, nullptr);
        menu->arrangeHorizontally(20);
        parent->addChild(menu);
        c.setUp(menu, parent);
        log.clear();
        for (int i = 0; i < c.taps; ++i)
            tap(c.at);
        EXPECT_EQ(log, c.trace);
        // Taking the parent out removes this case's menu with it, so the next case's tap meets
        // just one menu.
        parent->removeFromParent();
    }
}

TEST_F(MenuTest, LeavingTheSceneWhileTrackingUnselects) {
    Menu* menu = twoItemMenu();
    // The scene's reference goes when the menu is removed, and the menu is still examined
    // afterwards.
    menu->retain();
    touchAt(TouchDispatcher::Began, onA.x, onA.y);
    EXPECT_EQ(menu->getSelectedItem(), a);
    // Nothing will end the touch for a menu that has left, so leaving must itself unselect the
    // item and return to waiting.
    menu->removeFromParent();
    EXPECT_EQ(log, (Log{"A selected", "A unselected"}));
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    EXPECT_EQ(menu->getState(), Menu::kStateWaiting);
    menu->release();
}

TEST_F(MenuTest, RemovingTheSelectedItemForgetsIt) {
    Menu* menu = twoItemMenu();
    touchAt(TouchDispatcher::Began, onA.x, onA.y);
    // The touch is still down on A here. The menu must forget A at once, since the later end would
    // otherwise act on an item it no longer holds.
    menu->removeChild(a);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    // Drops the notes made so far, so the check below covers the end of the touch alone.
    log.clear();
    touchAt(TouchDispatcher::Ended, onA.x, onA.y);
    EXPECT_EQ(log, Log{});
}

TEST_F(MenuTest, ArrangingCentresTheItemsOnTheMenu) {
    auto* wide = RecordingItem::create("wide", &log, Size(100, 20));
    auto* scaled = RecordingItem::create("scaled", &log, Size(50, 30));
    // Arranging counts the scaled size: 50 × 2 = 100 wide and 30 × 0.5 = 15 high.
    scaled->setScaleXY(2.0f, 0.5f);
    auto* small = RecordingItem::create("small", &log, Size(60, 40));
    Menu* menu = Menu::createWithItems(wide, scaled, small, nullptr);

    // Widths 100, 100 and 60 with 10 between: 280 in all, from −140.
    menu->arrangeHorizontally(10);
    // Positions are centres, measured from the middle of the menu: -140 + 50 = -90, then -90 + 50
    // + 10 + 50 = 20, then 20 + 50 + 10 + 30 = 110.
    EXPECT_TRUE(wide->getPosition().equals(Point(-90, 0)));
    EXPECT_TRUE(scaled->getPosition().equals(Point(20, 0)));
    EXPECT_TRUE(small->getPosition().equals(Point(110, 0)));

    // Heights 20, 15 and 40 with 5 between: 85 in all, from 42.5 down.
    menu->arrangeVertically(5);
    // Going down from 42.5, the centres are 42.5 - 10 = 32.5, then 32.5 - 10 - 5 - 7.5 = 10, then
    // 10 - 7.5 - 5 - 20 = -22.5. The x values of the earlier row are reset to 0.
    EXPECT_TRUE(wide->getPosition().equals(Point(0, 32.5f)));
    EXPECT_TRUE(scaled->getPosition().equals(Point(0, 10)));
    EXPECT_TRUE(small->getPosition().equals(Point(0, -22.5f)));
}

TEST_F(MenuTest, ToggleStepsThroughItsSubItems) {
    // The sub-items write to this separate log, so the main one shows just the calls of the
    // target.
    Log ignoredItems;
    auto* off = RecordingItem::create("off", &ignoredItems, Size(40, 20));
    auto* half = RecordingItem::create("half", &ignoredItems, Size(60, 20));
    auto* on = RecordingItem::create("on", &ignoredItems, Size(80, 40));
    // The test owns the target and releases it at the end, after the last activation that calls
    // it.
    auto* target = new Target(&log);
    MenuItemToggle* toggle = MenuItemToggle::createWithItems(
        target, static_cast<MenuSelector>(&Target::tapped), off, half, on, nullptr);
    toggle->setTag(7);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->findChildByTag(MenuItemToggle::currentItemTag), off);

    toggle->setSelectedIndex(2);
    // Just the current sub-item is a child of the toggle; the others are kept without being in its
    // tree.
    EXPECT_EQ(toggle->getChildCount(), 1u);
    EXPECT_EQ(toggle->selectedItem(), on);
    EXPECT_TRUE(toggle->getContentSize().equals(Size(80, 40)));
    // The sub-item sits in the middle of the toggle, which takes over its size: half of 80 × 40 is
    // (40, 20).
    EXPECT_TRUE(on->getPosition().equals(Point(40, 20)));

    toggle->enlargeHitRect(0.25f);
    // Index 2 is the last of three, so the step wraps round to 0. The target is called with the
    // toggle itself, hence the tag 7.
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->findChildByTag(MenuItemToggle::currentItemTag), off);
    EXPECT_EQ(log, Log{"target 7"});
    // The new sub-item's size, enlarged by the fraction kept.
    EXPECT_TRUE(toggle->getHitRect().equals(Rect(-10, -5, 60, 30)));

    // An index past the last sub-item is ignored and the current one stays.
    toggle->setSelectedIndex(3);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u) << "no sub-item 3";

    toggle->setEnabled(false);
    // Disabling reaches the sub-items that are not shown too: half is not a child at this point.
    EXPECT_FALSE(half->isEnabled());
    log.clear();
    // A disabled toggle neither steps on nor calls its target.
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(log, Log{});

    MenuItemToggle* empty =
        MenuItemToggle::createWithItems(target, static_cast<MenuSelector>(&Target::tapped), nullptr);
    empty->setTag(8);
    // With no sub-items there is nothing to step to, but the target is still called.
    empty->activate();
    EXPECT_EQ(empty->getSelectedIndex(), MenuItemToggle::noSelection);
    EXPECT_EQ(log, Log{"target 8"});
    target->release();
}

TEST_F(MenuTest, DisabledLabelItemGreysItsLabel) {
    NodeRGBA* label = NodeRGBA::create();
    label->setContentSize(Size(90, 30));
    label->setColor(Color3B{10, 200, 30});
    MenuItemLabel* item = MenuItemLabel::createWithLabel(label);
    EXPECT_TRUE(item->getContentSize().equals(Size(90, 30)));
    EXPECT_EQ(label->getParent(), item);

    item->setEnabled(false);
    EXPECT_EQ(label->getColor(), (Color3B{126, 126, 126}));
    // Disabling twice must not take the grey for the label's own colour; otherwise enabling would
    // bring back 126, 126, 126.
    item->setEnabled(false);
    item->setEnabled(true);
    EXPECT_EQ(label->getColor(), (Color3B{10, 200, 30}));
}

TEST_F(MenuTest, LabelItemZoomsWhileSelected) {
    NodeRGBA* label = NodeRGBA::create();
    label->setContentSize(Size(90, 30));
    MenuItemLabel* item = MenuItemLabel::createWithLabel(label);
    item->setScale(2.0f);
    // The item has to be in the running scene for its zoom action to advance with the frames.
    scene->addChild(Menu::createWithItem(item));

    item->markSelected();
    frame(0.05f);
    frame(0.2f);
    // The zoom is relative to the item's own scale: 2.0 × 1.2 = 2.4, not 1.2.
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);
    item->markUnselected();
    frame(0.05f);
    frame(0.2f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);

    // Activation puts the rest scale back at once.
    item->markSelected();
    frame(0.05f);
    frame(0.05f);
    // The zoom is still under way here. Activating must stop it as well as reset the scale, or the
    // remaining steps would enlarge the item again.
    item->activate();
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);
    EXPECT_EQ(item->numberOfRunningActions(), 0u);

    // A disabled item ignores selection both ways.
    item->setEnabled(false);
    item->markUnselected();
    // Activation did not unselect the item, and the disabled item ignored the call above, so it
    // still counts as selected.
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
    item->setEnabled(true);
    item->markUnselected();
    // These frames let the zoom back run out, so the count of 0 below shows that the disabled item
    // started no new action.
    frame(0.2f);
    frame(0.2f);
    item->setEnabled(false);
    item->markSelected();
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
}

TEST_F(MenuTest, SpriteItemShowsTheImageOfItsState) {
    Node* normal = Node::create();
    normal->setContentSize(Size(64, 32));
    Node* selected = Node::create();
    Node* disabled = Node::create();
    MenuItemSprite* item = MenuItemSprite::createWithImages(normal, selected, disabled);
    // The item takes its size from the normal image; the other two have been given none.
    EXPECT_TRUE(item->getContentSize().equals(Size(64, 32)));
    EXPECT_EQ(item->findChildByTag(MenuItemSprite::normalImageTag), normal);
    EXPECT_EQ(item->findChildByTag(MenuItemSprite::selectedImageTag), selected);
    EXPECT_EQ(item->findChildByTag(MenuItemSprite::disabledImageTag), disabled);

    // Gives one letter for each visible image, so two images shown at once, or none, would fail
    // the comparisons below.
    auto shown = [&] {
        return std::string(normal->isVisible() ? "N" : "") + (selected->isVisible() ? "S" : "") +
               (disabled->isVisible() ? "D" : "");
    };
    EXPECT_EQ(shown(), "N");
    item->markSelected();
    EXPECT_EQ(shown(), "S");
    item->markUnselected();
    EXPECT_EQ(shown(), "N");
    item->setEnabled(false);
    EXPECT_EQ(shown(), "D");
    item->setEnabled(true);
    EXPECT_EQ(shown(), "N");

    // The normal image is refused as another state's image.
    item->setSelectedImage(normal);
    // The earlier image stays in place. Accepting the same node for two states would leave one
    // node to be both shown and hidden.
    EXPECT_EQ(item->getSelectedImage(), selected);
    Node* larger = Node::create();
    larger->setContentSize(Size(80, 40));
    item->setNormalImage(larger);
    // The old normal image is taken out of the item, and the item's size and hit rectangle follow
    // the new one.
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_TRUE(item->getHitRect().equals(Rect(0, 0, 80, 40)));
}

} // namespace
