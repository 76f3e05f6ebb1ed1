// The editing screen in a running editor scene, driven by scripted input: touches with their times
// through the director's touch dispatcher, keys and pad buttons through its keypad dispatcher. The HUD's
// layouts and refreshers, taps, drags, the rubber band, panning and edge scrolling, keys and pad.
#include "tests/editor/screen/gpu/EditingScreenFixture.h"
#include "tests/support/GoldenImage.h"

#include "editor/catalogue/ObjectSelector.h"
#include "editor/popups/EditorSettings.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorMenuStandIn.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/AreaSelectTool.h"
#include "editor/tools/EditorTouchLayer.h"
#include "editor/tools/HelpMenuItem.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/menus/MenuItemToggle.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/TriggerArea.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/physics/ShapeCache.h"
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

// The obstacle type slabAt gives each slab it makes.
constexpr int32_t kStoneSlab = 1;

// Scripted input: each touch is a new touch object, as the engine makes one per finger press; times
// move through the fixture's clock.
class ScriptedInput {
public:
    // The window height is kept to turn the tests' points, measured from the bottom, into touch
    // positions measured from the top. In a window 360 high, a tap at y = 300 is stored as 360 −
    // 300 = 60.
    ScriptedInput(platform::FakeClock& clock, float windowHeight) : m_clock(clock), m_height(windowHeight) {}
    // Touches are released only here, not when they end, so a pointer returned by down() stays
    // valid for comparisons and further calls until the test is over.
    ~ScriptedInput() {
        for (engine::Touch* touch : m_touches)
            touch->release();
    }
    engine::Touch* down(float x, float y) {
        auto* touch = new engine::Touch();
        m_touches.push_back(touch);
        // The ID is the list's size after the push: 1 for the first touch, 2 for the second. It is
        // never reused, even when an earlier finger has already been lifted.
        touch->setTouchInfo(static_cast<int32_t>(m_touches.size()), x, m_height - y);
        send(touch, engine::TouchDispatcher::Began);
        return touch;
    }
    // Sends the same touch object again with its ID unchanged, so the screen can recognise the
    // finger by pointer. down() must have made it first.
    void move(engine::Touch* touch, float x, float y) {
        touch->setTouchInfo(touch->getID(), x, m_height - y);
        send(touch, engine::TouchDispatcher::Moved);
    }
    void up(engine::Touch* touch, float x, float y, int32_t tapCount) {
        touch->setTouchInfo(touch->getID(), x, m_height - y);
        // The count has to be set before the Ended phase is sent, since the handlers run inside
        // send(). Drags and slow taps pass 0.
        touch->tapCount = tapCount;
        send(touch, engine::TouchDispatcher::Ended);
    }
    // The touch keeps its last position, as a cancel brings no new one.
    void cancel(engine::Touch* touch) { send(touch, engine::TouchDispatcher::Cancelled); }
    // A quick tap: down and up at one point, 100 ms apart.
    void tap(float x, float y, int32_t tapCount = 1) {
        engine::Touch* touch = down(x, y);
        wait(100.0);
        up(touch, x, y, tapCount);
    }
    // Only the clock moves; no frame is run. The cast drops fractions of a nanosecond: 16 ms gives
    // 16,000,000 ns, and the panning test's 1.0e-5 ms still gives 10 ns.
    void wait(double ms) { m_clock.advanceNanoseconds(static_cast<uint64_t>(ms * 1.0e6)); }
    // A key with the modifier keys (platform::KeyModifier bits) its events carry.
    static void keyDown(int32_t code, uint32_t modifiers = 0) {
        keypad(engine::InputEvent::kKeyboard, engine::InputEvent::kPress, code, modifiers);
    }
    static void keyUp(int32_t code, uint32_t modifiers = 0) {
        keypad(engine::InputEvent::kKeyboard, engine::InputEvent::kRelease, code, modifiers);
    }
    // Press and release carry the same modifiers, so a handler listening to either of them sees
    // Alt without an Alt key event of its own.
    static void key(int32_t code, uint32_t modifiers = 0) {
        keyDown(code, modifiers);
        keyUp(code, modifiers);
    }
    // Sends the release alone, with no press before it. Tests that use it therefore show that the
    // action hangs on the release.
    static void buttonUp(int32_t button) {
        keypad(engine::InputEvent::kController, engine::InputEvent::kRelease, button);
    }
    // A pad button's press and release; `fromKey`: the button stands for a key bound to it.
    static void button(int32_t button, bool fromKey) {
        // Calls the dispatcher directly because keypad() has no parameter for fromKey. The press
        // goes first, then the release, so one call is one full push of the button.
        for (int32_t action : {engine::InputEvent::kPress, engine::InputEvent::kRelease})
            engine::Director::instance()->getKeypadDispatcher()->dispatchInputEvent(
                0, engine::InputEvent::kController, action, button, 0.0f, 0.0f, 0, fromKey);
    }
    // The system's back key (Backspace's release).
    static void backKey() { keypad(engine::InputEvent::kSystem, 0, engine::InputEvent::kBack); }

private:
    static void send(engine::Touch* touch, int32_t phase) {
        // The set lives on the stack and holds a single touch, so two fingers reach the screen as
        // separate dispatches, one after the other. Everything the handlers do is finished when
        // this returns.
        engine::Set touches;
        touches.addObject(touch);
        engine::Director::instance()->getTouchDispatcher()->dispatchTouches(&touches, nullptr, phase);
    }
    static void keypad(int32_t kind, int32_t action, int32_t code, uint32_t modifiers = 0) {
        engine::Director::instance()->getKeypadDispatcher()->dispatchInputEvent(0, kind, action, code, 0.0f,
                                                                                0.0f, modifiers);
    }

    // A reference to the fixture's clock, not a clock of its own, so a wait here is time passing
    // for the whole scene. The fixture must outlive this object.
    platform::FakeClock& m_clock;
    float m_height;
    std::vector<engine::Touch*> m_touches;
};

class EditorScreenGlTest : public EditingScreenFixture {
public:
    EditorScreenGlTest() : EditorScreenGlTest(640, 360) {}
    // The height is kept a second time because SetUp needs it for the scripted input's flip of y.
    // It has to be the height given to the base fixture, or touches would land on the wrong row.
    EditorScreenGlTest(int width, int height) : EditingScreenFixture(width, height), m_height(height) {}

    void SetUp() override {
        EditingScreenFixture::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so the failure has to
        // be asked for here before the scene is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ShapeCache::instance().loadBodies("collisionmodels-dawn.plist", "dawn-"));
        ASSERT_NE(start(), nullptr);
        run(2);
        // The cast gives null both when no node has the tag and when the node is of another class,
        // so the one assertion below covers both.
        screen = dynamic_cast<EditorScreenLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag));
        ASSERT_NE(screen, nullptr);
        selection = &controller->selection();
        input = std::make_unique<ScriptedInput>(clock, static_cast<float>(m_height));
    }
    void TearDown() override {
        // Runs even when SetUp stopped early, hence the null check on the selection. The selection
        // is emptied while the scene still exists, before the base class tears it down.
        input.reset();
        if (selection)
            selection->deselectAll();
        EditorTouchLayer::refreshHelpButton = nullptr;
        // The makers are static and outlive a test. A lambda that captured a test's locals by
        // reference, such as the link test's list, must not be left for the next test to call.
        EditorScreenLayer::makeLink = nullptr;
        EditorScreenLayer::makeIconPanel = nullptr;
        EditorScreenLayer::makeLayersPanel = nullptr;
        // The scroll speed is static too, and a test that ends in the middle of an edge scroll
        // would hand its raised speed on. 0.2 is the resting value the edge-scrolling test
        // expects.
        EditorScreenLayer::setEdgeScrollSpeed(0.2f);
        EditingScreenFixture::TearDown();
    }

    q::Position levelAt(float x, float y) const {
        // The conversion is made by the controller at the moment of the call. A test that moves
        // the camera afterwards can't expect the same window point to mean the same place in the
        // level.
        const engine::Point level = controller->screenToLevel(engine::Point(x, y));
        return q::Position{level.x, level.y, 0.0f};
    }
    // A stone slab centred on the window point.
    q::Obstacle* slabAt(float x, float y) {
        // The caller gets a plain pointer and doesn't free it. After a test deletes the object
        // through the editor, the pointer must not be used again.
        auto* slab = new q::Obstacle(World::instance(), kStoneSlab, levelAt(x, y));
        slab->setPlacementAll(levelAt(x, y), 0.0f, 1.0f, 1.0f);
        world->addObject(slab, true, true);
        return slab;
    }
    void select(const std::vector<q::GameObject*>& objects) {
        // Starts from nothing, so the selection holds exactly the objects passed, whatever an
        // earlier loop pass left in it.
        selection->deselectAll();
        for (q::GameObject* object : objects)
            selection->addObject(object);
        // Pick mode 1 goes with a held selection: a tap that takes an object leaves the controller
        // in it. Mode 0 is the opposite and empties the selection, which the tests use to start
        // afresh.
        controller->setPickMode(1);
    }
    std::vector<q::GameObject*> selected() const { return selection->members(); }
    static std::vector<engine::Node*> childrenOf(engine::Node* node) {
        std::vector<engine::Node*> children;
        // A node without children may have no array at all; that gives an empty list.
        if (engine::Array* array = node->getChildren()) {
            for (engine::Object* child : *array)
                children.push_back(static_cast<engine::Node*>(child));
        }
        return children;
    }
    // True only for direct children of the screen. The undo bar fails this even while editing,
    // because it sits inside the tool panel, so tests check its parent separately. Null counts as
    // not in the layer.
    bool inLayer(engine::Node* node) const { return node && node->getParent() == screen; }

    // Both plain pointers are borrowed from the scene and its controller. They are null until
    // SetUp has found them.
    EditorScreenLayer* screen = nullptr;
    ObjectGroupSelection* selection = nullptr;
    std::unique_ptr<ScriptedInput> input;

private:
    int m_height;
};

// ---- The HUD ----

TEST_F(EditorScreenGlTest, TestPlayTakesTheEditingHudAwayAndStoppingBringsItBack) {
    // These are the nodes themselves, collected once. The same pointers are checked again after
    // the stop, so the screen has to keep the nodes alive while they are out of the tree and put
    // the same ones back.
    std::vector<engine::Node*> editingNodes = {screen->playBar(),   screen->menuBar(),
                                               screen->toolPanel(), screen->helpBar(),
                                               screen->catalogue(), screen->propertyPanel()};
    for (engine::Node* node : editingNodes)
        ASSERT_TRUE(inLayer(node));
    EXPECT_EQ(screen->undoBar()->getParent(), screen->toolPanel());
    EXPECT_FALSE(screen->stopBar()->getParent());

    screen->playPressed(nullptr);
    run(2);
    ASSERT_EQ(controller->mode(), EditorMode::TestPlay);
    for (engine::Node* node : editingNodes)
        EXPECT_FALSE(node->getParent());
    // The undo bar is taken out of the tool panel as well; it doesn't just vanish along with its
    // parent.
    EXPECT_FALSE(screen->undoBar()->getParent());
    ASSERT_TRUE(inLayer(screen->stopBar()));
    EXPECT_TRUE(screen->stopBar()->isVisible());

    // The world's pause overlay (tag 4) or play overlay (tag 5) hides the stop button.
    for (int32_t overlay : {4, 5}) {
        engine::Node* node = engine::Node::create();
        // The button's visibility is compared one frame after the overlay is added and one frame
        // after it is removed, so the screen has to notice both changes within a single update.
        scene->addChildWithZAndTag(node, 50, overlay);
        run(1);
        EXPECT_FALSE(screen->stopBar()->isVisible()) << "overlay " << overlay;
        scene->removeChildWithCleanup(node, true);
        run(1);
        EXPECT_TRUE(screen->stopBar()->isVisible()) << "overlay " << overlay;
    }

    screen->stopPressed(nullptr);
    run(2);
    EXPECT_EQ(controller->mode(), EditorMode::Editing);
    for (engine::Node* node : editingNodes)
        EXPECT_TRUE(inLayer(node));
    // Taking a node out and adding it again could change its place in the drawing order, so the
    // order is checked along with the parent.
    EXPECT_EQ(screen->catalogue()->getZOrder(), EditorScreenLayer::kPanelZ);
    EXPECT_EQ(screen->undoBar()->getParent(), screen->toolPanel());
    EXPECT_FALSE(screen->stopBar()->getParent());
}

TEST_F(EditorScreenGlTest, ValidationPlayHasNoStopButtonAndTheWizardPutsThePropertyPanelBelow) {
    // Changing the mode on the controller is enough to switch the HUD; no button is pressed.
    // Unlike a test play, this play offers no stop button.
    controller->setMode(EditorMode::ValidationPlay);
    EXPECT_FALSE(screen->stopBar()->getParent());
    controller->setMode(EditorMode::Editing);

    screen->setWizardHud(true);
    EXPECT_FALSE(screen->propertyPanel()->getParent());
    EXPECT_TRUE(inLayer(screen->helpBar())) << "the help button stays for the wizard";
    screen->setWizardHud(false);
    ASSERT_TRUE(inLayer(screen->propertyPanel()));
    // Coming back from the wizard gives the property panel the lower of the two layers, while the
    // catalogue keeps the panel layer.
    EXPECT_EQ(screen->propertyPanel()->getZOrder(), EditorScreenLayer::kHudZ);
    EXPECT_EQ(screen->catalogue()->getZOrder(), EditorScreenLayer::kPanelZ);
}

TEST_F(EditorScreenGlTest, UndoAndRedoShowWhetherTheyCanStep) {
    // Finds both buttons by tag and reads them afresh at each call, as a pair of undo and redo.
    // 255 is a button that can step, 127 a dimmed one.
    auto opacities = [&] {
        auto* undo = static_cast<engine::MenuItemSprite*>(
            screen->undoBar()->findChildByTag(EditorScreenLayer::kUndoTag));
        auto* redo = static_cast<engine::MenuItemSprite*>(
            screen->undoBar()->findChildByTag(EditorScreenLayer::kRedoTag));
        return std::pair<int, int>(undo->getOpacity(), redo->getOpacity());
    };
    auto* undoItem = screen->undoBar()->findChildByTag(EditorScreenLayer::kUndoTag);
    auto* redoItem = screen->undoBar()->findChildByTag(EditorScreenLayer::kRedoTag);
    // The level starts with one snapshot, its present state, so there is nothing to go back to or
    // forward to.
    ASSERT_EQ(controller->undoHistory().size(), 1u);
    ASSERT_EQ(controller->historyPosition(), 0);
    screen->refreshUndoRedoButtons();
    EXPECT_EQ(opacities(), std::make_pair(127, 127)) << "one snapshot";
    // Undo and redo share one handler, and the button passed as the sender tells it which way to
    // step.
    screen->undoRedoPressed(undoItem);
    EXPECT_EQ(controller->historyPosition(), 0) << "a dimmed undo does nothing";

    slabAt(320.0f, 180.0f);
    controller->pushUndoSnapshot();
    EXPECT_EQ(opacities(), std::make_pair(255, 127)) << "two snapshots";
    input->wait(1000.0);
    screen->undoRedoPressed(undoItem);
    run(1);
    // The position counts back from the newest snapshot. With two snapshots, 0 is the newest and 1
    // the oldest: at 0 only undo can step, at 1 only redo can.
    EXPECT_EQ(controller->historyPosition(), 1);
    EXPECT_EQ(opacities(), std::make_pair(127, 255)) << "after one undo";
    input->wait(1000.0);
    screen->undoRedoPressed(redoItem);
    run(1);
    EXPECT_EQ(controller->historyPosition(), 0);
    EXPECT_EQ(opacities(), std::make_pair(255, 127)) << "after the redo";
}

TEST_F(EditorScreenGlTest, SnapFollowsTheSelectionAndCameraMoveOffLevelsTheCamera) {
    controller->setPickMode(0);
    screen->snapPressed(nullptr);
    // With nothing selected there is no snap state to switch: the press leaves −1 and the toggle
    // disabled.
    EXPECT_EQ(controller->snapState(), -1);
    EXPECT_FALSE(screen->snapToggle()->isEnabled());

    select({slabAt(320.0f, 180.0f)});
    // A new slab starts unsnapped, so the first press gives 1, and each further press flips it.
    // The toggle's index has to follow the state every time.
    for (int32_t expected : {1, 0, 1}) {
        screen->snapPressed(nullptr);
        EXPECT_EQ(controller->snapState(), expected);
        EXPECT_TRUE(screen->snapToggle()->isEnabled());
        EXPECT_EQ(screen->snapToggle()->getSelectedIndex(), expected == 1 ? 1u : 0u);
    }

    engine::Node* offItem =
        screen->cameraOffBar()->getChildren()
            ? static_cast<engine::Node*>(screen->cameraOffBar()->getChildren()->objectAtIndex(0))
            : nullptr;
    ASSERT_TRUE(offItem);
    EXPECT_EQ(screen->cameraOffBar()->getParent(), screen->toolPanel());
    // The on and off bars take turns in the tool panel: pressing the item in one bar removes that
    // bar and puts the other in its place. The pressed item is passed as the sender.
    screen->cameraMovePressed(offItem);
    EXPECT_EQ(controller->freeVertical(), 1);
    EXPECT_EQ(screen->cameraOnBar()->getParent(), screen->toolPanel());
    EXPECT_FALSE(screen->cameraOffBar()->getParent());
    // The height is set by hand so that there is something to undo. Turning the free vertical move
    // off has to bring the camera back to 0, not leave it 200 points up where it could no longer
    // be moved down.
    controller->camera().target.y = 200.0f;
    auto* onItem = static_cast<engine::Node*>(screen->cameraOnBar()->getChildren()->objectAtIndex(0));
    screen->cameraMovePressed(onItem);
    EXPECT_EQ(controller->freeVertical(), 0);
    EXPECT_FLOAT_EQ(controller->camera().target.y, 0.0f);
    EXPECT_EQ(screen->cameraOffBar()->getParent(), screen->toolPanel());
}

TEST_F(EditorScreenGlTest, TheToolPanelSlidesOutWithItsBubblesAndTheTabStaysOnScreen) {
    const float width = screen->getContentSize().width;
    // The panel's x is its left edge: at the full width of the screen it is closed and just out of
    // view to the right.
    EXPECT_FLOAT_EQ(screen->toolPanel()->getPositionX(), width);
    for (int32_t i = 0; i < 5; ++i) {
        ASSERT_NE(screen->toolPanelBubble(i), nullptr) << i;
        EXPECT_TRUE(screen->toolPanelBubble(i)->isSuppressed()) << i;
    }
    engine::Node* tab = screen->toolPanel()->findChildByTag(EditorScreenLayer::kTabMenuTag);
    ASSERT_NE(tab, nullptr);

    screen->toolPanelTabPressed(nullptr);
    // The panel opens 50 points wide, times the control scale; a scale of 1.5 would put it 75
    // points in from the right edge.
    const float open = width - 50.0f * sEditorControlScale;
    EXPECT_FLOAT_EQ(screen->toolPanelTargetX(), open);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FALSE(screen->toolPanelBubble(i)->isSuppressed()) << i;
    run(1);
    // The first frame covers a quarter of the way: of 75 points, 18.75.
    EXPECT_FLOAT_EQ(screen->toolPanel()->getPositionX(), width + (open - width) * 0.25f) << "a quarter step";
    run(30);
    // The panel must land on its target, not just come near it. If each frame covered a quarter of
    // what is left, 30 frames would still leave about 0.013 of 75 points, more than this
    // comparison allows.
    EXPECT_FLOAT_EQ(screen->toolPanel()->getPositionX(), open);

    screen->toolPanelTabPressed(nullptr);
    run(30);
    EXPECT_FLOAT_EQ(screen->toolPanel()->getPositionX(), width);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(screen->toolPanelBubble(i)->isSuppressed()) << i;
}

TEST_F(EditorScreenGlTest, TheFilterAndLayersButtonsOpenTheirPanelsSideBySide) {
    // Makes a maker for empty panels of a given width. The inner lambda takes the width by value
    // because it is called long after panelOf has returned. The height of 200 is how the test
    // finds these panels again.
    auto panelOf = [](float width) {
        return [width](EditorController*) -> engine::Node* {
            engine::Node* panel = engine::Node::create();
            panel->setContentSize(engine::Size(width, 200.0f));
            return panel;
        };
    };
    EditorScreenLayer::makeIconPanel = panelOf(100.0f);
    EditorScreenLayer::makeLayersPanel = panelOf(150.0f);
    // The makers have to be in place before the rebuild, which is when the screen gets its panels
    // from them.
    screen->rebuildPanels(true);
    engine::Node* toolPanel = screen->toolPanel();
    const float width = toolPanel->getContentSize().width;
    // Looks for a panel by its height and its exact x. Nothing equals NAN, so for a closed panel
    // this is false whatever the children are; the filter bar's parent and the layers toggle tell
    // closed from open.
    auto open = [&](float x) {
        for (engine::Node* child : childrenOf(toolPanel)) {
            if (child->getContentSize().height == 200.0f && child->getPositionX() == x)
                return true;
        }
        return false;
    };
    struct Step {
        const char* name;
        bool filter;
        float iconX;   // NAN: closed
        float layersX; // NAN: closed
    };
    // The steps build on each other, since each press flips what the one before left. The layers
    // panel (150 wide) lies at width − 270 beside the icons (100 wide) and at width − 160 once
    // they are closed.
    const Step steps[] = {
        {"icons open", true, -60.0f, NAN},
        {"layers open beside the icons", false, -60.0f, width - 150.0f - 100.0f - 20.0f},
        {"icons closed: layers move over", true, NAN, width - 150.0f - 10.0f},
        {"layers closed", false, NAN, NAN},
    };
    for (const Step& step : steps) {
        if (step.filter)
            screen->filterPressed(nullptr);
        else
            screen->layersPressed(nullptr);
        EXPECT_EQ(open(step.iconX), !std::isnan(step.iconX)) << step.name;
        EXPECT_EQ(open(step.layersX), !std::isnan(step.layersX)) << step.name;
        EXPECT_EQ(screen->filterOnBar()->getParent() != nullptr, !std::isnan(step.iconX)) << step.name;
        EXPECT_EQ(screen->layersToggle()->getSelectedIndex(), std::isnan(step.layersX) ? 0u : 1u)
            << step.name;
    }
}

TEST_F(EditorScreenGlTest, OneLeftPanelAtATimeAndTheyFadeUnderADrag) {
    ObjectSelector* catalogue = screen->catalogue();
    ObjectPropertyLayer* properties = screen->propertyPanel();
    ScriptedInput::key(17); // N
    EXPECT_TRUE(properties->isOpen());
    run(30);
    // A left panel is closed at x = 0 and open at its own width, so it slides in from the left.
    EXPECT_FLOAT_EQ(properties->getPositionX(), properties->getContentSize().width);

    ScriptedInput::key(43); // Tab
    EXPECT_TRUE(catalogue->isOpen());
    EXPECT_FALSE(properties->isOpen()) << "opening the catalogue closes the property panel";
    // The bounding box is used because it includes the node's scale, which the plain content size
    // leaves out.
    EXPECT_FLOAT_EQ(screen->leftPanelTargetX(), catalogue->getBoundingBox().size.width);
    run(30);
    EXPECT_FLOAT_EQ(catalogue->getPositionX(), catalogue->getBoundingBox().size.width);
    EXPECT_FLOAT_EQ(properties->getPositionX(), 0.0f) << "the closed panel stays out of sight";
    EXPECT_EQ(catalogue->panelOpacity(), 255);

    // The selection dragged near the open panel fades it; letting go brings it back.
    q::Obstacle* slab = slabAt(400.0f, 180.0f);
    select({slab});
    run(1);
    const engine::Point handle = selection->handlePosition();
    engine::Touch* drag = input->down(handle.x, handle.y);
    ASSERT_EQ(screen->dragTouch(), drag);
    // The finger stops 40 points to the right of the panel's content width. It needn't be over the
    // panel to fade it, and the fade gets 30 frames to run to the end.
    input->move(drag, catalogue->getContentSize().width + 40.0f, handle.y);
    run(30);
    EXPECT_EQ(catalogue->panelOpacity(), 0);
    input->up(drag, catalogue->getContentSize().width + 40.0f, handle.y, 0);
    run(30);
    EXPECT_EQ(catalogue->panelOpacity(), 255);
}

// ---- Touches ----

TEST_F(EditorScreenGlTest, RepeatedTapsActAsOneQuickTap) {
    // A quick tap on a grouped object takes the whole group, whatever the engine counted.
    q::Obstacle* left = slabAt(300.0f, 180.0f);
    q::Obstacle* right = slabAt(420.0f, 180.0f);
    select({left, right});
    // Makes a group of the two selected slabs. The same call on a grouped pair takes the group
    // apart again.
    controller->toggleSelectionGroup();
    for (int32_t taps : {1, 2, 3}) {
        // Empties the selection before each pass; otherwise the two slabs of the last pass would
        // still be there and the count would prove nothing.
        controller->setPickMode(0);
        input->tap(300.0f, 180.0f, taps);
        EXPECT_EQ(selected().size(), 2u) << taps << " taps";
        EXPECT_EQ(controller->pickMode(), 1) << taps << " taps";
        // No record of a finished touch may stay behind, or the next tap could be taken for a
        // second finger.
        EXPECT_EQ(screen->touchRecordCount(), 0u);
    }
}

TEST_F(EditorScreenGlTest, AQuickTapTakesTheWholeGroupAndASlowOneTheObjectAlone) {
    q::Obstacle* left = slabAt(300.0f, 180.0f);
    q::Obstacle* right = slabAt(420.0f, 180.0f);
    select({left, right});
    controller->toggleSelectionGroup();
    controller->setPickMode(0);
    ASSERT_TRUE(selection->empty());

    input->tap(300.0f, 180.0f, 1);
    EXPECT_EQ(selected().size(), 2u) << "the group";

    controller->setPickMode(0);
    engine::Touch* slow = input->down(300.0f, 180.0f);
    // The slow tap is held for 1000 ms, ten times as long as the quick one, and both stay at the
    // same point. Only the time tells them apart.
    input->wait(1000.0);
    input->up(slow, 300.0f, 180.0f, 0);
    EXPECT_EQ(selected(), std::vector<q::GameObject*>{left}) << "a slow tap: the object alone";
}

TEST_F(EditorScreenGlTest, TapsThatAreNotQuickActOnlyWhenTheyDidNotMove) {
    q::Obstacle* first = slabAt(120.0f, 180.0f);
    q::Obstacle* other = slabAt(540.0f, 180.0f);
    struct Case {
        const char* name;
        float dx;
        double heldMs;
        size_t selectedAfter;
    };
    // Every case starts with the other slab selected, so 2 means the tapped slab was added and 1
    // means nothing changed. A held touch counts at one second but no longer at three, and a shift
    // of 2 points is already too much.
    const Case cases[] = {
        {"slow and still: added", 0.0f, 1000.0, 2},
        {"slow and moved a little: nothing", 2.0f, 1000.0, 1},
        {"held three seconds: nothing", 0.0f, 3000.0, 1},
    };
    for (const Case& c : cases) {
        select({other});
        engine::Touch* touch = input->down(120.0f, 180.0f);
        input->wait(c.heldMs);
        // The shift comes with the release itself, with no move event before it, so the screen has
        // to compare the end point with the start point.
        input->up(touch, 120.0f + c.dx, 180.0f, 0);
        EXPECT_EQ(selected().size(), c.selectedAfter) << c.name;
        EXPECT_EQ(selection->contains(first), c.selectedAfter == 2) << c.name;
    }
}

TEST_F(EditorScreenGlTest, ATapOnEmptyLevelDeselectsCommittingAMoveFirst) {
    q::Obstacle* slab = slabAt(320.0f, 180.0f);
    for (bool moved : {false, true}) {
        select({slab});
        // Marks the selection as moved without a drag. The first pass has nothing to commit and
        // must add no snapshot; the second must add exactly one before the selection is dropped.
        selection->setModified(moved);
        const int32_t pushed = controller->undoSnapshotsPushed();
        input->tap(100.0f, 300.0f);
        EXPECT_TRUE(selection->empty()) << moved;
        EXPECT_EQ(controller->pickMode(), 0) << moved;
        EXPECT_EQ(controller->undoSnapshotsPushed(), pushed + (moved ? 1 : 0)) << moved;
    }
}

TEST_F(EditorScreenGlTest, DraggingTheHandleMovesTheSelectionASecondFingerTurnsItAndEachEndCommits) {
    q::Obstacle* slab = slabAt(320.0f, 180.0f);
    select({slab});
    run(1);
    const engine::Point handle = selection->handlePosition();
    const q::Position before = slab->position();
    // The finger lands 10 points beside the handle's centre. Only its travel counts: from +10 to
    // +74 is 64 points, one metre. A selection that jumped to the finger would go further.
    engine::Touch* drag = input->down(handle.x + 10.0f, handle.y);
    ASSERT_EQ(screen->dragTouch(), drag);
    input->move(drag, handle.x + 74.0f, handle.y);
    run(1);
    EXPECT_NEAR(slab->position().x - before.x, 1.0f, 0.02f) << "64 points, one metre";

    const float angle = slab->angle();
    // Below the handle, away from the gizmo's buttons.
    engine::Touch* second = input->down(handle.x + 64.0f + 150.0f, handle.y - 100.0f);
    input->move(second, handle.x + 64.0f + 100.0f, handle.y - 150.0f);
    EXPECT_NE(slab->angle(), angle) << "a second finger turns the held selection";
    const int32_t beforeSecondEnds = controller->undoSnapshotsPushed();
    input->up(second, handle.x + 164.0f, handle.y - 150.0f, 0);
    EXPECT_EQ(controller->undoSnapshotsPushed(), beforeSecondEnds + 1) << "a touch's end commits its change";
    // Moves 10 points more after the second finger's commit, so that the drag has a new change of
    // its own to commit when it ends.
    input->move(drag, handle.x + 84.0f, handle.y);
    run(1);
    const int32_t pushed = controller->undoSnapshotsPushed();
    input->up(drag, handle.x + 84.0f, handle.y, 0);
    EXPECT_EQ(screen->dragTouch(), nullptr);
    EXPECT_EQ(controller->undoSnapshotsPushed(), pushed + 1) << "the drag's end commits the move";
    EXPECT_FALSE(selection->hasUncommittedMove());
}

TEST_F(EditorScreenGlTest, TheRubberBandSelectsWhatItCoversAndEndsAreaSelect) {
    std::vector<q::GameObject*> slabs = {slabAt(250.0f, 150.0f), slabAt(320.0f, 150.0f),
                                         slabAt(390.0f, 150.0f)};
    q::Obstacle* outside = slabAt(560.0f, 300.0f);
    run(1);
    screen->multiSelectPressed(nullptr);
    ASSERT_TRUE(controller->isMultiSelect());
    engine::Touch* band = input->down(200.0f, 100.0f);
    ASSERT_EQ(screen->areaTouch(), band);
    // 10 across and 5 up is about 11 points, under the 20 needed to start a band. The touch
    // already has its role by then, but there is no tool yet.
    input->move(band, 210.0f, 105.0f);
    EXPECT_EQ(screen->areaTool(), nullptr) << "not beyond 20 points yet";
    // The band now runs from (200, 100) to (440, 200). It covers the three slabs at y = 150 and
    // leaves out the one at (560, 300).
    input->move(band, 440.0f, 200.0f);
    ASSERT_NE(screen->areaTool(), nullptr);
    run(1);
    input->up(band, 440.0f, 200.0f, 0);
    EXPECT_EQ(screen->areaTool(), nullptr);
    // One band uses up the mode: the controller and the toggle both go back to off when the finger
    // is lifted.
    EXPECT_FALSE(controller->isMultiSelect());
    EXPECT_EQ(screen->areaSelectToggle()->getSelectedIndex(), 0u);
    for (q::GameObject* slab : slabs)
        EXPECT_TRUE(selection->contains(slab));
    EXPECT_FALSE(selection->contains(outside));
}

TEST_F(EditorScreenGlTest, PanningFollowsTheFingerWithinTheLevel) {
    controller->setPickMode(0);
    const float start = controller->camera().target.x;
    engine::Touch* finger = input->down(300.0f, 180.0f);
    input->wait(16.0);
    input->move(finger, 260.0f, 180.0f);
    // The finger goes 40 points left and the camera 40 right, so the point of the level under the
    // finger stays under it.
    EXPECT_FLOAT_EQ(controller->camera().target.x, start + 40.0f) << "the level follows the finger";
    EXPECT_FLOAT_EQ(controller->camera().target.y, 0.0f) << "no vertical move without the camera-move flag";
    input->up(finger, 260.0f, 180.0f, 0);

    // Swept far to one side and then the other, with the camera-move flag, the camera stops at the
    // level's ends and 7.5 m up or down.
    controller->setFreeVertical(true);
    // Clamping points far outside the level gives its corners, so the test needs no level size
    // written into it.
    const engine::Point lowest = world->clampEditorCameraPoint(engine::Point(-1.0e6f, -1.0e6f));
    const engine::Point highest = world->clampEditorCameraPoint(engine::Point(1.0e6f, 1.0e6f));
    EXPECT_FLOAT_EQ(highest.y, 7.5f * 64.0f);
    EXPECT_FLOAT_EQ(lowest.y, -7.5f * 64.0f);
    struct Sweep {
        engine::Point from;
        engine::Point to;
        engine::Point end;
    };
    // The camera moves against the finger: a sweep to the left and down drives it to the highest
    // corner, the reverse to the lowest.
    for (const Sweep& sweep : {Sweep{{560.0f, 250.0f}, {80.0f, 80.0f}, highest},
                               Sweep{{80.0f, 80.0f}, {560.0f, 250.0f}, lowest}}) {
        // Each swipe asks for 480 points across and 170 up or down, so 200 of them ask for 96,000
        // and 34,000. The rest is held back by the clamp, which must hold at every step.
        for (int i = 0; i < 200; ++i) {
            engine::Touch* swipe = input->down(sweep.from.x, sweep.from.y);
            input->wait(16.0);
            input->move(swipe, sweep.to.x, sweep.to.y);
            input->up(swipe, sweep.to.x, sweep.to.y, 0);
        }
        EXPECT_FLOAT_EQ(controller->camera().target.x, sweep.end.x);
        EXPECT_FLOAT_EQ(controller->camera().target.y, sweep.end.y);
    }
}

TEST_F(EditorScreenGlTest, AFastFingerPansFurtherAndASampleWithNoIntervalIsNotBoosted) {
    controller->setPickMode(0);
    // The interval is in milliseconds. At 16 ms v is about 0.001, so there is no boost. At 10 ns v
    // is 0.02 / 0.00001 = 2000, and the step is 20 × (1 + 0.1²) = 20.2. With no interval there is
    // nothing to divide by, and the plain step is kept.
    struct Case {
        const char* name;
        double intervalMs;
        float expectedStep;
    };
    // v = 20 × 0.001 / interval; from 1000 on the step grows by (1 + ((v − 1000) / 10000)²).
    const Case cases[] = {
        {"16 ms", 16.0, 20.0f},
        {"10 ns: v 2000", 1.0e-5, 20.0f * 1.01f},
        {"no interval", 0.0, 20.0f},
    };
    for (const Case& c : cases) {
        // Each case starts from the same place, where the next step has room before the end of the
        // level.
        controller->camera().target = world->clampEditorCameraPoint(engine::Point(2000.0f, 0.0f));
        const float before = controller->camera().target.x;
        engine::Touch* finger = input->down(320.0f, 180.0f);
        input->wait(c.intervalMs);
        input->move(finger, 300.0f, 180.0f);
        EXPECT_NEAR(controller->camera().target.x - before, c.expectedStep, 1e-3f) << c.name;
        input->up(finger, 300.0f, 180.0f, 0);
    }
}

TEST_F(EditorScreenGlTest, HoldingADraggedObjectAtAnEdgeScrollsFasterUntilItComesBack) {
    q::Obstacle* slab = slabAt(320.0f, 180.0f);
    select({slab});
    controller->camera().target = world->clampEditorCameraPoint(engine::Point(2000.0f, 0.0f));
    run(1);
    const engine::Point handle = selection->handlePosition();
    engine::Touch* drag = input->down(handle.x, handle.y);
    ASSERT_EQ(screen->dragTouch(), drag);
    // Only 20 points from the right edge of a window 640 wide. From here on the finger holds
    // still, and the frames alone make the level scroll.
    input->move(drag, 620.0f, handle.y);
    const float cameraBefore = controller->camera().target.x;
    run(30);
    // The speed starts at 0.2 and grows by 0.1 a second: 30 frames at 60 a second add 0.05. The
    // bound of 0.24 leaves 0.01 for rounding and the first frame.
    EXPECT_GT(EditorScreenLayer::edgeScrollSpeed(), 0.2f + 30.0f / 60.0f * 0.1f - 0.01f);
    EXPECT_GT(controller->camera().target.x, cameraBefore) << "the level scrolls right";
    input->move(drag, 320.0f, handle.y);
    run(1);
    // One frame away from the edge resets the speed, so the next scroll begins slowly again.
    EXPECT_FLOAT_EQ(EditorScreenLayer::edgeScrollSpeed(), 0.2f);
    input->up(drag, 320.0f, handle.y, 0);
}

TEST_F(EditorScreenGlTest, ACancelledTouchLeavesNoRoleBehind) {
    screen->multiSelectPressed(nullptr);
    engine::Touch* band = input->down(100.0f, 60.0f);
    input->move(band, 200.0f, 140.0f);
    ASSERT_NE(screen->areaTool(), nullptr);
    input->cancel(band);
    EXPECT_EQ(screen->areaTouch(), nullptr);
    EXPECT_EQ(screen->areaTool(), nullptr);
    EXPECT_TRUE(controller->isMultiSelect()) << "a cancel leaves area select on";
    // Area select is still on after the cancel, so the test turns it off itself; the next touch is
    // meant to drag the handle, not to start another band.
    screen->multiSelectPressed(nullptr);

    q::Obstacle* slab = slabAt(320.0f, 180.0f);
    select({slab});
    run(1);
    const engine::Point handle = selection->handlePosition();
    engine::Touch* drag = input->down(handle.x, handle.y);
    ASSERT_EQ(screen->dragTouch(), drag);
    input->cancel(drag);
    EXPECT_EQ(screen->dragTouch(), nullptr);
    // Both cancelled touches have to be forgotten, not just lose their roles.
    EXPECT_EQ(screen->touchRecordCount(), 0u);
}

TEST_F(EditorScreenGlTest, ALinkDroppedOnATargetLinksOnceAndOneDroppedElsewhereDoesNot) {
    auto* trigger = new q::SignalSystem::TriggerArea();
    trigger->setPlacementAll(levelAt(200.0f, 180.0f), 0.0f, 1.0f, 1.0f);
    world->addObject(trigger, true, true);
    trigger->createBody(levelAt(200.0f, 180.0f), 0.0f);
    // The trigger links to an obstacle through one property alone.
    q::Obstacle* obstacle = slabAt(480.0f, 180.0f);
    struct Made {
        size_t members;
        int32_t property;
        q::GameObject* target;
    };
    std::vector<Made> made;
    // Stands in for the real link maker and records each call; returning true reports the link as
    // made. It holds the local list by reference, so TearDown has to clear it.
    EditorScreenLayer::makeLink = [&](q::ObjectGroup& group, int32_t property, q::GameObject* target) {
        made.push_back(Made{group.members().size(), property, target});
        return true;
    };
    select({trigger});
    run(1);
    engine::Menu* connectors = selection->m_connectionButtons;
    ASSERT_NE(connectors, nullptr);
    engine::Node* output = connectors->findChildByTag(ObjectGroupSelection::kOutputButtonTag);
    ASSERT_NE(output, nullptr);
    const engine::Rect box = output->getBoundingBox();
    // The button's box is in its menu's own coordinates. Its centre is turned into a world point
    // so that a touch can be placed on it.
    const engine::Point connector = connectors->convertToWorldSpace(
        engine::Point(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));

    struct Case {
        const char* name;
        engine::Point drop;
        size_t links;
        int32_t snapshots;
    };
    // Only a drop on a valid target makes a link and a snapshot. Letting go on the connector
    // itself or on empty level must leave the level and the history as they were.
    const Case cases[] = {
        {"on the obstacle", engine::Point(480.0f, 180.0f), 1, 1},
        {"back on the connector", connector, 0, 0},
        {"on empty level", engine::Point(340.0f, 60.0f), 0, 0},
    };
    for (const Case& c : cases) {
        made.clear();
        const int32_t pushed = controller->undoSnapshotsPushed();
        engine::Touch* link = input->down(connector.x, connector.y);
        ASSERT_EQ(screen->outputLinkTouch(), link) << c.name;
        EXPECT_EQ(screen->linkLineCount(), 1u) << c.name;
        // Goes there by way of the halfway point. For the drop back on the connector, halfway is
        // the connector itself; the extra point up makes sure the finger really moves.
        input->move(link, (connector.x + c.drop.x) / 2, (connector.y + c.drop.y) / 2 + 1.0f);
        input->move(link, c.drop.x, c.drop.y);
        input->up(link, c.drop.x, c.drop.y, 0);
        EXPECT_EQ(made.size(), c.links) << c.name;
        // The two cases without a link leave the list empty, so the first entry is read only when
        // there is one.
        if (!made.empty()) {
            EXPECT_EQ(made[0].target, obstacle) << c.name;
            EXPECT_EQ(made[0].members, 1u) << c.name;
        }
        EXPECT_EQ(controller->undoSnapshotsPushed() - pushed, c.snapshots) << c.name;
        EXPECT_EQ(screen->linkLineCount(), 0u) << c.name;
        EXPECT_EQ(screen->outputLinkTouch(), nullptr) << c.name;
    }
}

// ---- Keys and pad ----

TEST_F(EditorScreenGlTest, KeysEditTheSelection) {
    struct Case {
        const char* name;
        int32_t key;
        int32_t objectChange;
        bool grouped;
    };
    const Case cases[] = {
        {"D duplicates", 7, 2, false},        {"G groups", 10, 0, true},
        {"X deletes", 27, -2, false},         {"Backspace deletes", 42, -2, false},
        {"backslash deletes", 49, -2, false}, {"Delete deletes", 76, -2, false},
    };
    for (const Case& c : cases) {
        std::vector<q::GameObject*> pair = {slabAt(300.0f, 180.0f), slabAt(400.0f, 180.0f)};
        select(pair);
        // Counted anew for each case, because the slabs of the D and G cases stay in the level.
        // Only the difference tells what the key did.
        const int32_t before = controller->levelObjectCount();
        ScriptedInput::key(c.key);
        run(1);
        EXPECT_EQ(controller->levelObjectCount() - before, c.objectChange) << c.name;
        // The world may have no group registry; that counts as not grouped.
        ObjectGroupRegistry* groups = world->m_groups;
        // (Deleted objects are gone: only the others can be asked about.)
        const bool grouped = c.objectChange >= 0 && groups && groups->findGroupOf(pair[0]) != nullptr;
        EXPECT_EQ(grouped, c.grouped) << c.name;
        if (grouped)
            controller->toggleSelectionGroup();
        // Clears the selection and the mode, so the next pair starts alone. The group was taken
        // apart before this, while its members were still selected.
        selection->deselectAll();
        controller->setPickMode(0);
    }
}

TEST_F(EditorScreenGlTest, ArrowsNudgeAndAltArrowsJumpBetweenCheckpoints) {
    q::Obstacle* slab = slabAt(320.0f, 180.0f);
    select({slab});
    const q::Position before = slab->position();
    ScriptedInput::key(79); // Right
    ScriptedInput::key(82); // Up
    // Each arrow moves the object by one centimetre, and each along its own axis. The later checks
    // count on from this same starting point.
    EXPECT_NEAR(slab->position().x - before.x, 0.01f, 1e-4f);
    EXPECT_NEAR(slab->position().y - before.y, 0.01f, 1e-4f);

    // Alt with the arrow jumps and nudges as well: Alt as the arrow's own events carry it, whether
    // or not its own press came before.
    const float camera = controller->camera().target.x;
    ScriptedInput::key(79, platform::ModLeftAlt);
    EXPECT_NEAR(slab->position().x - before.x, 0.02f, 1e-4f);
    EXPECT_NE(controller->camera().target.x, camera) << "the camera went to the next checkpoint";

    // A pad's direction button nudges once a press; the button that stands for an arrow key does
    // not add to the key's own nudge.
    ScriptedInput::button(3, false);
    // Counted from the start: two arrow presses gave 0.02, and the pad's press adds one step.
    // Press and release together nudge only once.
    EXPECT_NEAR(slab->position().x - before.x, 0.03f, 1e-4f);
    ScriptedInput::button(3, true);
    EXPECT_NEAR(slab->position().x - before.x, 0.03f, 1e-4f);
}

TEST_F(EditorScreenGlTest, AltArrowsInTestPlayRestartAtAnotherCheckpoint) {
    ScriptedInput::key(23); // T
    run(2);
    ASSERT_EQ(controller->mode(), EditorMode::TestPlay);
    // The last entry is the end of the level and can't be started from. With five checkpoints, at
    // 0 to 4, Down goes to 3.
    const int32_t last = static_cast<int32_t>(world->checkpoints().list().size()) - 2;
    struct Case {
        const char* name;
        int32_t arrow;
        int32_t indexBefore;
        int32_t indexAfter;
        PlayState state;
    };
    // Left has two meanings: from checkpoint 1 it goes back to 0 and is ready at once, but at 0
    // there is nothing earlier, so it starts over with the intro.
    const Case cases[] = {
        {"Right: one on", 79, 0, 1, PlayState::Ready},
        {"Left from the first: the intro", 80, 0, 0, PlayState::Intro},
        {"Left from a later one: ready", 80, 1, 0, PlayState::Ready},
        {"Down: the last before the end", 81, 0, last, PlayState::Ready},
        {"Up: the first", 82, 1, 0, PlayState::Ready},
    };
    for (const Case& c : cases) {
        // Set directly, so a case doesn't depend on where the one before it ended.
        world->checkpoints().setIndex(c.indexBefore);
        ScriptedInput::key(c.arrow, platform::ModLeftAlt);
        EXPECT_EQ(world->checkpoints().index(), c.indexAfter) << c.name;
        // Read straight after the key, before a frame is run, so the state seen is the one the
        // restart set.
        EXPECT_EQ(world->playState().state(), c.state) << c.name;
        EXPECT_EQ(controller->mode(), EditorMode::TestPlay) << c.name;
        run(1);
    }
}

TEST_F(EditorScreenGlTest, PadXRestartsOnlyInTestPlayAndOnlyAfterTheWorldTicked) {
    // The tick is ahead of the last restart, so the clock would allow a restart. Only the editing
    // mode is left to stop it.
    world->m_tick = 5;
    world->m_restartTick = 0;
    ScriptedInput::buttonUp(6);
    EXPECT_EQ(world->m_tick, 5) << "pad X while editing does nothing";

    ScriptedInput::key(23); // T
    run(2);
    ASSERT_EQ(controller->mode(), EditorMode::TestPlay);
    world->checkpoints().setIndex(0);
    // At the first checkpoint no checkpoint restart is possible, so pad X has to restart the whole
    // level.
    ASSERT_FALSE(world->canRestartFromCheckpoint());
    // With both at 40, the world hasn't ticked since the restart and the button is ignored. At 50
    // it is ten ticks on, and the restart sets the tick back to 0.
    world->m_restartTick = 40;
    world->m_tick = 40;
    ScriptedInput::buttonUp(6);
    EXPECT_EQ(world->m_tick, 40) << "no tick since the last restart";
    world->m_tick = 50;
    ScriptedInput::buttonUp(6);
    EXPECT_EQ(world->m_tick, 0) << "the level restarts";
}

TEST_F(EditorScreenGlTest, KeyReleasesWaitWhileAPopupIsShownButModifiersAreTracked) {
    engine::Node* popup = engine::Node::create();
    scene->addChildWithZAndTag(popup, 100, 100);
    ScriptedInput::key(23); // T
    EXPECT_EQ(controller->mode(), EditorMode::Editing);
    // Modifier keys have to be followed even under a popup: it may close while one is still held,
    // and a missed press or release would leave the editor with the wrong state.
    ScriptedInput::keyDown(225);
    EXPECT_TRUE(controller->isMultiSelect()) << "Shift is still tracked";
    ScriptedInput::keyDown(224);
    EXPECT_TRUE(screen->ctrlHeld());
    // The popup goes away while both keys are still down; their releases then arrive normally and
    // clear both flags.
    scene->removeChildWithCleanup(popup, true);
    ScriptedInput::keyUp(225);
    EXPECT_FALSE(controller->isMultiSelect());
    ScriptedInput::keyUp(224);
    EXPECT_FALSE(screen->ctrlHeld());
}

TEST_F(EditorScreenGlTest, TAndPadYSwitchTestPlayAndBackOpensTheMenuOrPauses) {
    // Runs the same round trip twice, once with key T and once with the pad's button, so both have
    // to switch in both directions.
    for (bool pad : {false, true}) {
        auto toggle = [&] {
            if (pad)
                ScriptedInput::buttonUp(7);
            else
                ScriptedInput::key(23);
        };
        toggle();
        run(2);
        EXPECT_EQ(controller->mode(), EditorMode::TestPlay) << pad;
        EXPECT_TRUE(has(1) && has(2)) << "the play HUD and input";
        toggle();
        run(2);
        EXPECT_EQ(controller->mode(), EditorMode::Editing) << pad;
    }

    // From editing, this pad button opens the menu, while the system's back key further down must
    // not.
    ScriptedInput::buttonUp(15);
    run(1);
    EXPECT_EQ(controller->mode(), EditorMode::MenuOpen);
    EXPECT_TRUE(has(EditorScene::kMenuTag));
    ScriptedInput::key(41); // Escape closes the menu stand-in
    run(1);
    EXPECT_EQ(controller->mode(), EditorMode::Editing);
    EXPECT_FALSE(has(EditorScene::kMenuTag));
    // While editing, Backspace deletes: its back key leaves the menu shut.
    ScriptedInput::backKey();
    run(1);
    EXPECT_EQ(controller->mode(), EditorMode::Editing);
    EXPECT_FALSE(has(EditorScene::kMenuTag));

    ScriptedInput::key(23);
    run(2);
    ASSERT_EQ(controller->mode(), EditorMode::TestPlay);
    // The same back key that is ignored while editing pauses here, because the mode decides what
    // it means.
    ScriptedInput::backKey();
    run(2);
    EXPECT_TRUE(world->playState().paused()) << "back pauses the test play";
}

TEST_F(EditorScreenGlTest, TheMenuStandInSavesTheLevelIntoItsSlot) {
    screen->menuButtonPressed(nullptr);
    // Fails below when the menu didn't open or when another kind of node has the menu's tag.
    auto* menu = dynamic_cast<EditorMenuStandIn*>(scene->findChildByTag(EditorScene::kMenuTag));
    ASSERT_NE(menu, nullptr);
    run(1);
    ScriptedInput::key(22); // S
    EXPECT_EQ(menu->lastSaveResult(), SlotWriteResult::saved);
}

// ---- The picture ----

class EditorScreenGoldenGlTest : public EditorScreenGlTest {
protected:
    // The larger window is used for the picture only; the base class takes the height from here
    // too, for its touches.
    EditorScreenGoldenGlTest() : EditorScreenGlTest(1280, 720) {}
};

TEST_F(EditorScreenGoldenGlTest, TheEditingHudWithTheToolPanelClosed) {
    // A fresh user folder: the editor's UI scale is 1.5.
    ASSERT_FLOAT_EQ(editorUiScaleSetting(), 1.5f);
    run(10);
    // The folder is made relative to the working directory; one that already exists is no error.
    std::filesystem::create_directories("pictures");
    const golden::Image image = golden::readFramebuffer(1280, 720);
    // Written before the comparison, so the picture can be looked at when the comparison fails.
    golden::writePng("pictures/editor-hud.png", image);
    EXPECT_TRUE(golden::matchesGolden("editor-hud-edit", image, 8, 0.01));
}

} // namespace
