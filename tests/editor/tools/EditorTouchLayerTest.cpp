/*
 * Tests how help bubbles are toggled and registered, and how touches pass through the layer to
 * handlers beneath it. The fixture puts a fresh layer into a running scene for each test, and stub
 * bubbles record the shown state the layer gives them. Button presses are played by calling
 * onHelpToggled with a type and a bubble, or null for none. The layer keeps plain pointers to its
 * bubbles, so a test unregisters them before they are destroyed. The touch test sends its touches
 * through the real dispatcher instead of calling the layer.
 */
#include "editor/tools/EditorTouchLayer.h"

#include "tests/support/SceneTestSupport.h"

#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDelegate.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/node/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class StubBubble : public HelpBubble {
public:
    StubBubble(int32_t type, bool shown = false) : type(type), shown(shown) {}
    int32_t helpType() const override { return type; }
    bool isHelpShown() const override { return shown; }
    void setHelpShown(bool value) override { shown = value; }

    int32_t type;
    bool shown;
};

// A handler below the touch layer, as the editor layer and the panels are.
class BelowReceiver : public engine::Object, public engine::TouchDelegate {
public:
    // Returns true to claim the touch, so that the end of the same touch is delivered here as well
    // and both counters can be compared.
    bool onTouchBegan(engine::Touch*, void*) override {
        ++began;
        return true;
    }
    void onTouchEnded(engine::Touch*, void*) override { ++ended; }
    int began = 0;
    int ended = 0;
};

// The touch layer at its place in a running scene of a 480 × 320 window.
class EditorTouchLayerTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        // The view comes before the layer, because the layer is expected to take its size and
        // centre from the window.
        director()->setView(new RecordingView(&viewLog, 480, 320));
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frame();
        layer = EditorTouchLayer::create();
        ASSERT_NE(layer, nullptr);
        scene->addChildWithZAndTag(layer, EditorTouchLayer::kZOrder, EditorTouchLayer::kTag);
    }
    void TearDown() override {
        // The callback is static and outlives the layer. One test sets a lambda that refers to its
        // own local vector, so it has to be cleared before another test toggles help.
        EditorTouchLayer::refreshHelpButton = nullptr;
        SceneGraphTest::TearDown();
    }

    // Registers bubbles of the types, hidden, in order.
    std::vector<std::unique_ptr<StubBubble>> bubbles(std::initializer_list<int32_t> types) {
        std::vector<std::unique_ptr<StubBubble>> made;
        for (int32_t type : types) {
            // Each bubble has its own heap allocation, so the pointer given to the layer stays
            // valid when the vector grows. The caller owns the bubbles.
            made.push_back(std::make_unique<StubBubble>(type));
            layer->registerHelpBubble(made.back().get());
        }
        return made;
    }
    // Gives one character per bubble in registration order: "10010" means that the first and the
    // fourth are shown.
    static std::string shownStates(const std::vector<std::unique_ptr<StubBubble>>& made) {
        std::string states;
        for (const auto& bubble : made)
            states += bubble->shown ? '1' : '0';
        return states;
    }

    Log viewLog;
    engine::Scene* scene = nullptr;
    EditorTouchLayer* layer = nullptr;
};

TEST_F(EditorTouchLayerTest, CoversTheWindowFromItsCentre) {
    EXPECT_FLOAT_EQ(layer->getContentSize().width, 480.0f);
    EXPECT_FLOAT_EQ(layer->getContentSize().height, 320.0f);
    // The position is the middle of the window: 480 / 2 = 240 and 320 / 2 = 160.
    EXPECT_FLOAT_EQ(layer->getPosition().x, 240.0f);
    EXPECT_FLOAT_EQ(layer->getPosition().y, 160.0f);
}

TEST_F(EditorTouchLayerTest, HelpTogglesSwitchTheGroupTheExclusiveBubbleAndNeverTheIndependentOnes) {
    // Bubbles: type 1, 2, 3, 1, 3. A row presses help buttons in order and gives the shown states and
    // the group mode after the last press.
    struct Case {
        const char* name;
        // Index -1 is passed to the layer as a null bubble.
        std::vector<std::pair<int32_t, int>> presses; // (type, index of the bubble or -1)
        const char* shown;
        int32_t groupMode;
    } cases[] = {
        {"the group button shows every type-1 bubble", {{1, -1}}, "10010", 1},
        {"pressed again it hides them", {{1, -1}, {1, -1}}, "00000", 0},
        {"an exclusive bubble opens alone", {{3, 2}}, "00100", 0},
        {"it closes when pressed again", {{3, 2}, {3, 2}}, "00000", 0},
        {"another exclusive bubble takes its place", {{3, 2}, {3, 4}}, "00001", 0},
        {"an exclusive bubble hides the group and clears its mode", {{1, -1}, {3, 4}}, "00001", 0},
        {"the group button hides an open exclusive bubble", {{3, 2}, {1, -1}}, "10010", 1},
        {"the exclusive button without a bubble does nothing", {{1, -1}, {3, -1}}, "10010", 1},
        {"a type-2 press keeps every state and clears the mode", {{1, -1}, {2, 1}}, "10010", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = bubbles({1, 2, 3, 1, 3});
        // Set only after registering, because registering writes the shown state itself.
        made[1]->shown = true; // an independent bubble the player opened
        // For example, {1, -1} then {3, 4}: the first press shows bubbles 0 and 3 and sets the
        // mode to 1, the second hides both, shows bubble 4 and sets the mode to 0.
        for (auto [type, index] : c.presses)
            layer->onHelpToggled(type, index < 0 ? nullptr : made[static_cast<size_t>(index)].get());
        std::string expected = c.shown;
        // The rows leave the type-2 bubble at 0, so "00001" is compared as "01001".
        expected[1] = '1'; // never changed by a toggle
        EXPECT_EQ(shownStates(made), expected);
        EXPECT_EQ(layer->groupMode(), c.groupMode);
        // The bubbles die at the end of this pass while the layer lives on into the next row, so
        // it must let go of them here.
        for (const auto& bubble : made)
            layer->unregisterHelpBubble(bubble.get());
        // Back to the start: the group off.
        if (layer->groupMode() == 1)
            layer->onHelpToggled(1, nullptr);
    }
}

TEST_F(EditorTouchLayerTest, ABubbleRegisteredWhileTheGroupIsOnShowsWhenItIsOfTheGroup) {
    auto first = bubbles({1});
    layer->onHelpToggled(1, nullptr);
    // The starting states are the opposite of what registering should give, so each expectation
    // needs a real change.
    StubBubble grouped(1), independent(2, true), exclusive(3, true);
    layer->registerHelpBubble(&grouped);
    layer->registerHelpBubble(&independent);
    layer->registerHelpBubble(&exclusive);
    EXPECT_TRUE(grouped.shown);
    EXPECT_FALSE(independent.shown);
    EXPECT_FALSE(exclusive.shown);

    // Registering twice changes nothing; unregistering keeps the others in order.
    grouped.shown = false;
    // The group is still on, so a bubble treated as new would be shown again here.
    layer->registerHelpBubble(&grouped);
    EXPECT_FALSE(grouped.shown);
    layer->unregisterHelpBubble(&independent);
    const std::vector<HelpBubble*> expected = {first[0].get(), &grouped, &exclusive};
    EXPECT_EQ(layer->helpBubbles(), expected);
    layer->unregisterHelpBubble(&grouped);
    layer->unregisterHelpBubble(&exclusive);
    layer->unregisterHelpBubble(first[0].get());
    EXPECT_TRUE(layer->helpBubbles().empty());
}

TEST_F(EditorTouchLayerTest, ABubbleRegisteredWithTheGroupOffStartsHidden) {
    StubBubble grouped(1, true);
    layer->registerHelpBubble(&grouped);
    EXPECT_FALSE(grouped.shown);
    layer->unregisterHelpBubble(&grouped);
}

TEST_F(EditorTouchLayerTest, TheEditorLayersHelpButtonIsRefreshedAfterEveryToggle) {
    std::vector<engine::Node*> refreshed;
    EditorTouchLayer::refreshHelpButton = [&](engine::Node* editorLayer) {
        refreshed.push_back(editorLayer);
    };
    layer->onHelpToggled(1, nullptr);
    EXPECT_TRUE(refreshed.empty()); // the scene has no editor layer yet
    engine::Node* editorLayer = engine::Node::create();
    scene->addChildWithZAndTag(editorLayer, 1, 7);
    // This second press turns the group off again, so the refresh is seen on switching off too.
    // The single entry also shows that the earlier toggle is not made up for later.
    layer->onHelpToggled(1, nullptr);
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0], editorLayer);
}

TEST_F(EditorTouchLayerTest, TouchesAnywhereReachTheHandlersBelow) {
    auto* below = new BelowReceiver;
    director()->getTouchDispatcher()->addTargetedDelegate(below, -128, true);
    // The layer must be registered itself, or the counts below would say nothing about touches
    // getting past it.
    ASSERT_NE(director()->getTouchDispatcher()->findHandler(layer), nullptr);
    // Near the left edge, in the middle and near the right edge of the 480 wide window.
    for (float x : {1.0f, 240.0f, 479.0f}) {
        auto* touch = new engine::Touch();
        touch->setTouchInfo(0, x, 10.0f);
        engine::Set touches;
        touches.addObject(touch);
        director()->getTouchDispatcher()->dispatchTouches(&touches, nullptr, engine::TouchDispatcher::Began);
        director()->getTouchDispatcher()->dispatchTouches(&touches, nullptr, engine::TouchDispatcher::Ended);
        touch->release();
    }
    EXPECT_EQ(below->began, 3);
    EXPECT_EQ(below->ended, 3);
    // Taken out of the dispatcher before the test gives up its own reference.
    director()->getTouchDispatcher()->removeDelegate(below);
    below->release();

    // Leaving the scene takes the layer's registration away.
    layer->removeFromParentWithCleanup(true);
    EXPECT_EQ(director()->getTouchDispatcher()->findHandler(layer), nullptr);
}

} // namespace
