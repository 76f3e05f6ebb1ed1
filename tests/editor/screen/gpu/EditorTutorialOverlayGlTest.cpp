// The tutorial's hint bubbles on the editing screen: which control each step's bubble is pinned to,
// and the steps whose panel is already open.
#include "tests/editor/model/gpu/EditorSceneFixture.h"

#include "editor/model/EditorTutorialState.h"
#include "editor/popups/EditorSettings.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/EditorTouchLayer.h"
#include "editor/tools/HelpMenuItem.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/physics/ShapeCache.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the tutorial on a live editing screen and checks which control carries the hint bubble at
// each step. SetUp starts the scene, runs it briefly and fetches the screen and the tutorial; the
// tests then move the tutorial with start and advanceTo, or through the controller's mode, and
// look the bubble up again with bubbleOn. The screen's creation hooks and the control scale are
// shared by the whole process, so TearDown and a scope guard put them back for later tests.
class EditorTutorialOverlayGlTest : public EditorSceneFixture {
public:
    EditorTutorialOverlayGlTest() : EditorSceneFixture(640, 360) {}

    void SetUp() override {
        EditorSceneFixture::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so it has to be
        // asked about here. Without the check the lines below would go on with a scene that was
        // never set up.
        if (HasFatalFailure()) {
            return;
        }
        installEditingScreen();
        ASSERT_NE(start(), nullptr);
        run(2);
        // The cast also gives null when the tag belongs to a layer of another type, so the ASSERT
        // covers a missing screen and a wrong one.
        screen = dynamic_cast<EditorScreenLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag));
        ASSERT_NE(screen, nullptr);
        tutorial = controller->tutorial();
        ASSERT_NE(tutorial, nullptr);
    }
    void TearDown() override {
        // These are static members and outlive the fixture. A hook left set here would still be in
        // force for the next test in the same process.
        EditorLayer::factory = nullptr;
        EditorCheckpointsLayer::factory = nullptr;
        EditorTouchLayer::refreshHelpButton = nullptr;
        EditorScreenLayer::makeLink = nullptr;
        EditorScreenLayer::makeIconPanel = nullptr;
        EditorScreenLayer::makeLayersPanel = nullptr;
        EditorSceneFixture::TearDown();
    }
    // The step's bubble, when the target carries one.
    static HelpMenuItem* bubbleOn(engine::Node* target) {
        // A null target and a control without a bubble both give null. A test that expects a
        // bubble therefore checks the target by itself first.
        return target ? dynamic_cast<HelpMenuItem*>(target->findChildByTag(-1000)) : nullptr;
    }

    // Borrowed pointers, fetched anew in SetUp for each test; the fixture never deletes them.
    EditorScreenLayer* screen = nullptr;
    EditorTutorialState* tutorial = nullptr;
};

TEST_F(EditorTutorialOverlayGlTest, EachStepPinsItsBubbleToItsControl) {
    // Tab buttons grow with the control scale k; their bubbles are drawn at 1 / k so that they keep
    // the size of every other bubble.
    constexpr float k = 1.25f;
    struct Row {
        int32_t step;
        const char* key;
        // A function and not a node, so that the control is looked up only once its step is
        // reached and the mode is right for it.
        engine::Node* (*target)(EditorScreenLayer*);
        int32_t side;
        int32_t alignment;
        engine::Point anchor;
        float scale;
        int32_t z;
        // The bubble's place in its target's space, from the target's size (w, h).
        engine::Point (*place)(const engine::Size&);
    };
    // The rows must stay in rising step order: one tutorial walks through all of them, and rows 11
    // and 12 rely on the mode changes made just before them. An example of a place: a bar 40 high
    // puts the bubble of step 9 at y = -1.5 * 40 = -60.
    const Row rows[] = {
        {1,
         "EDITOR_TUTORIAL_OPEN_SELECTOR",
         [](EditorScreenLayer* s) -> engine::Node* { return s->catalogue()->tabItem(); },
         1,
         0,
         {1.0f, 1.0f},
         1.0f / k,
         0,
         [](const engine::Size& s) { return engine::Point(s.width + 15.0f, s.height / 2.0f); }},
        {2,
         "EDITOR_TUTORIAL_ADD_OBJECT",
         [](EditorScreenLayer* s) -> engine::Node* { return s->catalogue(); },
         1,
         0,
         {1.0f, 0.5f},
         1.0f,
         0,
         [](const engine::Size& s) { return engine::Point(s.width + 15.0f, s.height / 2.0f); }},
        {7,
         "EDITOR_TUTORIAL_PROPERTIES",
         [](EditorScreenLayer* s) -> engine::Node* { return s->propertyPanel()->tabItem(); },
         1,
         0,
         {1.0f, 1.0f},
         1.0f / k,
         100,
         [](const engine::Size& s) { return engine::Point(s.width + 15.0f, s.height / 2.0f); }},
        {9,
         "EDITOR_TUTORIAL_TEST_LEVEL",
         [](EditorScreenLayer* s) -> engine::Node* { return s->playBar(); },
         2,
         4,
         {1.0f, 0.5f},
         1.0f,
         0,
         [](const engine::Size& s) { return engine::Point(0.0f, -1.5f * s.height); }},
        {11,
         "EDITOR_TUTORIAL_END_TEST_LEVEL",
         [](EditorScreenLayer* s) -> engine::Node* { return s->stopBar(); },
         2,
         4,
         {1.0f, 0.5f},
         1.0f,
         0,
         [](const engine::Size& s) { return engine::Point(0.0f, -1.5f * s.height); }},
        {12,
         "EDITOR_TUTORIAL_HELP",
         [](EditorScreenLayer* s) -> engine::Node* { return s->helpBar(); },
         2,
         3,
         {0.5f, 1.0f},
         1.0f,
         0,
         [](const engine::Size& s) { return engine::Point(0.0f, -s.height); }},
    };
    // The control scale goes back to what it was however the test ends.
    struct ControlScale {
        // Reads the old value when the guard is made, so the guard must stand before the line that
        // sets k. Its destructor also runs when an ASSERT leaves the test early.
        float was = sEditorControlScale;
        ~ControlScale() { sEditorControlScale = was; }
    } controlScale;
    // Set before the tutorial starts, because step 1 pins its bubble at once. With k = 1.25 the
    // tab bubbles of steps 1 and 7 must have the scale 0.8, and 0.8 * 1.25 = 1.
    sEditorControlScale = k;
    tutorial->start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        if (row.step == 11) {
            controller->setMode(EditorMode::TestPlay); // test play: from step 9 to 10
            run(2);
            // Nothing has called advanceTo since row 9, so only the change of mode can have
            // brought the tutorial to step 10.
            ASSERT_EQ(tutorial->step(), 10);
            EXPECT_EQ(bubbleOn(screen->stopBar()), nullptr) << "step 10 shows nothing";
        }
        if (row.step == 12) {
            controller->setMode(EditorMode::Editing); // back from test play: from step 11 to 12
            run(2);
        }
        // For row 1 the tutorial already stands at this step after start, so the call must leave a
        // bubble in place when the step does not change. Row 7 comes straight after row 2, which
        // shows that steps can be jumped over.
        tutorial->advanceTo(row.step);
        ASSERT_EQ(tutorial->step(), row.step);
        engine::Node* target = row.target(screen);
        ASSERT_NE(target, nullptr);
        HelpMenuItem* bubble = bubbleOn(target);
        // Fatal, because the checks below read through the pointer.
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->helpType(), 2);
        EXPECT_TRUE(bubble->isPinned());
        EXPECT_TRUE(bubble->isPulsing());
        EXPECT_EQ(bubble->side(), row.side);
        EXPECT_EQ(bubble->alignment(), row.alignment);
        // Anchors are compared exactly since 0, 0.5 and 1 have exact float values; the scales and
        // places below come from arithmetic and get a tolerance.
        EXPECT_EQ(bubble->getAnchorPoint().x, row.anchor.x);
        EXPECT_EQ(bubble->getAnchorPoint().y, row.anchor.y);
        EXPECT_EQ(bubble->getZOrder(), row.z);
        EXPECT_NEAR(bubble->getScaleX(), row.scale, 1e-4f);
        EXPECT_NEAR(bubble->getScaleY(), row.scale, 1e-4f);
        // Worked out from the target's present size, so the check holds for any size of the
        // control.
        const engine::Point place = row.place(target->getContentSize());
        EXPECT_NEAR(bubble->getPosition().x, place.x, 1e-3f);
        EXPECT_NEAR(bubble->getPosition().y, place.y, 1e-3f);
        ASSERT_NE(bubble->textLabel(), nullptr);
        EXPECT_EQ(bubble->textLabel()->getText(), localizedText(row.key));
        // The whole text stands inside the part of the panel that the scroll view shows.
        engine::ui::ScrollView* view = bubble->scrollView();
        ASSERT_NE(view, nullptr);
        engine::LabelBMFont* label = bubble->textLabel();
        // The label and the scroll view have different parents, so their corners can only be
        // compared in world space. Half a point of slack absorbs rounding.
        const engine::Point textLow = label->convertToWorldSpace(engine::Point(0.0f, 0.0f));
        const engine::Point textHigh = label->convertToWorldSpace(
            engine::Point(label->getContentSize().width, label->getContentSize().height));
        const engine::Point viewLow = view->convertToWorldSpace(engine::Point(0.0f, 0.0f));
        const engine::Point viewHigh =
            view->convertToWorldSpace(engine::Point(view->getViewSize().width, view->getViewSize().height));
        // y grows upwards here: the low edge of the text is its last line and the high edge its
        // first.
        EXPECT_GE(textLow.y, viewLow.y - 0.5f) << "the last line is cut";
        EXPECT_LE(textHigh.y, viewHigh.y + 0.5f) << "the first line is cut";
        EXPECT_GE(textLow.x, viewLow.x - 0.5f);
        EXPECT_LE(textHigh.x, viewHigh.x + 0.5f);
        // The tutorial must also have the bubble on record under this step. If the step had no
        // entry, at() would throw and the test would fail that way.
        EXPECT_EQ(tutorial->hintNodes().at(row.step).count(bubble), 1u);
    }
    // Leaving the step takes its bubble away.
    tutorial->advanceTo(13);
    // The help bar carried the bubble of step 12, the last row of the loop.
    EXPECT_EQ(bubbleOn(screen->helpBar()), nullptr);
}

TEST_F(EditorTutorialOverlayGlTest, AStepWhosePanelIsOpenAlreadyMovesOnWithoutABubble) {
    screen->catalogue()->setOpen(true, false);
    // A precondition: the panel's target position shows that it really counts as open before the
    // tutorial starts.
    ASSERT_GT(screen->leftPanelTargetX(), 0.0f);
    tutorial->start();
    EXPECT_EQ(tutorial->step(), 2) << "the catalogue is open: on to placing an object";
    // This is the bubble of step 2, which hangs on the catalogue itself, while that of step 1
    // would hang on its tab.
    EXPECT_NE(bubbleOn(screen->catalogue()), nullptr);

    screen->propertyPanel()->setOpen(true, true, false);
    tutorial->advanceTo(7);
    EXPECT_EQ(tutorial->step(), 8) << "the property panel is open";
    // Either no entry or an empty one will do. The count is asked first because at() throws for a
    // missing key.
    EXPECT_TRUE(tutorial->hintNodes().count(7) == 0 || tutorial->hintNodes().at(7).empty());
}

TEST_F(EditorTutorialOverlayGlTest, AStepWhoseControlIsMissingShowsAndReportsNothing) {
    // A closed catalogue: step 1 waits for its tab, which carries the bubble.
    tutorial->start();
    EXPECT_EQ(tutorial->step(), 1);
    EXPECT_NE(bubbleOn(screen->catalogue()->tabItem()), nullptr);
    // Step 11 outside test play: the stop bar is not on screen.
    tutorial->advanceTo(11);
    // Unlike an open panel, a missing control does not move the tutorial on: the step stays as it
    // was asked for.
    EXPECT_EQ(tutorial->step(), 11);
    EXPECT_TRUE(tutorial->hintNodes().count(11) == 0 || tutorial->hintNodes().at(11).empty());
}

TEST_F(EditorTutorialOverlayGlTest, TheHelpButtonNeverHidesATutorialBubble) {
    tutorial->start();
    tutorial->advanceTo(9);
    HelpMenuItem* bubble = bubbleOn(screen->playBar());
    ASSERT_NE(bubble, nullptr);
    // Checked before the button is pressed, so that the checks in the loop speak of a bubble that
    // was showing to begin with.
    ASSERT_TRUE(bubble->isHelpShown());
    auto* touchLayer = dynamic_cast<EditorTouchLayer*>(scene->findChildByTag(EditorTouchLayer::kTag));
    ASSERT_NE(touchLayer, nullptr);
    // The mode expected after each press: the first turns the other bubbles on, the second turns
    // them off again.
    for (const int32_t groupMode : {1, 0}) {
        SCOPED_TRACE(groupMode);
        screen->helpPressed(nullptr);
        run(2);
        // Fatal, because if the press had not changed the mode, the checks below would pass
        // without showing anything.
        ASSERT_EQ(touchLayer->groupMode(), groupMode) << "the help button shows and hides the other bubbles";
        // The same pointer as before, so the bubble was neither removed nor replaced by a new one.
        EXPECT_EQ(bubbleOn(screen->playBar()), bubble);
        EXPECT_TRUE(bubble->isHelpShown());
        EXPECT_TRUE(bubble->background()->isVisible());
        EXPECT_EQ(tutorial->step(), 9);
    }
}

} // namespace
