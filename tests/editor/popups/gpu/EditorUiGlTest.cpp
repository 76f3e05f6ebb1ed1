/*
 * Runs the editor's notices, tap flash and settings panel in a live scene and checks what they do
 * as frames pass: where they sit, how they fade, when they leave and which touches they take. Time
 * moves only by the step given to each frame, so durations are tested as frame counts. Touches go
 * through the director's dispatcher, and the tests read each handler's claimed touches to see who
 * took one. The editor's settings are globals, so setup gives them known values before each test,
 * and the panel tests compare those globals and the saved file with what the controls did.
 */
#include "editor/popups/EditorLowPerfWarningLayer.h"
#include "editor/popups/EditorSettings.h"
#include "editor/popups/EditorSettingsLayer.h"
#include "editor/popups/EditorSubMenuHost.h"
#include "editor/popups/EditorWarningLayer.h"

#include "tests/support/FileText.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SheetFrames.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/localisation/Localisation.h"
#include "ui/controls/ControlSlider.h"
#include "ui/controls/ControlToggle.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWindowWidth = 1136;
constexpr int kWindowHeight = 640;

// The editor menu as far as a sub-menu sees it.
class HostLayer : public engine::Layer, public EditorSubMenuHost {
public:
    // The layer comes back autoreleased, so it has to be added to a parent to stay alive after the
    // caller is done.
    static HostLayer* create() {
        auto* layer = new HostLayer;
        layer->init();
        layer->autorelease();
        return layer;
    }
    // A count rather than a flag, so that a test can tell a second return to the menu from the
    // first, and one return from two.
    void resumeFromSubMenu() override { ++resumed; }
    int resumed = 0;
};

// Looks at direct children only. A parent without a child array counts as zero, and each match
// adds 1 because the comparison is converted to a number.
int childrenWithTag(engine::Node* parent, int32_t tag) {
    int count = 0;
    if (engine::Array* children = parent->getChildren())
        for (uint32_t i = 0; i < children->count(); ++i)
            count += static_cast<engine::Node*>(children->objectAtIndex(i))->getTag() == tag;
    return count;
}

// The editor's notices and settings panel in a running scene of a 1136 × 640 window, with the sample
// data's sheets, fonts, layouts and texts, and a user folder of the test's own.
class EditorUiGlTest : public SceneGlTest {
protected:
    EditorUiGlTest() : SceneGlTest(kWindowWidth, kWindowHeight) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        // A fatal assertion in the base setup leaves only that function, so the failure has to be
        // asked for here before anything uses the window.
        if (HasFatalFailure())
            return;
        const std::string sample = std::string(QUILLOW_SAMPLE_DATA) + "/";
        // A fresh file helper gets the sample folder as its only search path. The sheets below are
        // named relative to that folder, so this comes before them.
        engine::FileUtils::purgeFileUtils();
        engine::FileUtils::instance()->setSearchPaths({sample});
        const std::string texts = readFileText(sample + "lang.json");
        ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
        // The hooks pass the engine's text and font requests to the localisation service, whose
        // texts were loaded just above. TearDown takes both hooks away again.
        engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
        engine::engineHooks().localizedFontFile = [] { return std::string(localizedFontFile()); };
        addSheetFrames("UI Assets/UI-Assets.plist");
        addSheetFrames("editor/usercontent.plist");
        resetEditorSettingsDocument();
        // Tests count on these numbers: the flash starts at scale 1.125, a slider dragged to the
        // right must pass 1.5, and the panel width must still be 245 after a change of scale.
        sEditorUiScale = 1.5f;
        sEditorCloneOffset = 0.25f;
        sEditorPanelWidth = 245.0f;
        sEditorControlScale = 1.125f;
        sEditorUiScaleChanged = false;
        sEditorSettingsDirty = false;
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        // One frame runs before the test body, so the tests add their nodes to a scene that has
        // already been through the loop.
        frame();
    }

    // The base class tears down first, while the texts, hooks and sprite frames are still there.
    // The state shared by the whole process is cleared after that, so the next test does not
    // inherit it.
    void TearDown() override {
        SceneGlTest::TearDown();
        resetEditorSettingsDocument();
        sEditorUiScaleChanged = false;
        sEditorSettingsDirty = false;
        engine::engineHooks().localizedText = nullptr;
        engine::engineHooks().localizedFontFile = nullptr;
        resetLocalizations();
        engine::SpriteFrameCache::destroyInstance();
        engine::FileUtils::purgeFileUtils();
    }

    // Simulated time is count times dt: 20 frames of 0.05 s make 1 s, however long they take to
    // run.
    static void frames(int count, float dt) {
        for (int i = 0; i < count; ++i)
            frame(dt);
    }
    // The last frame's picture, in the build folder for a person to look at.
    void writePicture(const std::string& name) {
        // The path is relative to the working directory, and a folder that already exists is not
        // an error.
        std::filesystem::create_directories("pictures");
        golden::writePng("pictures/" + name + ".png", picture());
    }
    // The part up to "xdg" is the value given to XDG_DATA_HOME below, so a save lands in the
    // test's own folder and not in the user's.
    std::string settingsFile() const { return userTree.path("xdg/Quillow/data/editor_settings.xml"); }

    // A touch at a window point (GL coordinates), through the director's dispatcher.
    engine::Touch* touchAt(engine::Touch* touch, int32_t phase, float x, float y) {
        // Passing null starts a new touch, and the caller then owns a reference it must release.
        // Later phases need the same object, since handlers remember a claimed touch by that
        // object.
        if (!touch)
            touch = new engine::Touch();
        // Touch positions count y from the top while the tests count from the bottom, so a point
        // at y = 5 is handed over as 635.
        touch->setTouchInfo(0, x, kWindowHeight - y);
        engine::Set touches;
        touches.addObject(touch);
        director()->getTouchDispatcher()->dispatchTouches(&touches, nullptr, phase);
        return touch;
    }

    engine::Scene* scene = nullptr;
    // Must stay declared before dataHome, whose initialiser asks it for a path. Members are
    // destroyed in reverse order, so the environment entry goes before the folder. Both exist
    // before SetUp runs.
    TempTree userTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", userTree.path("xdg").c_str()};
};

TEST_F(EditorUiGlTest, AWarningStaysFourSecondsOfCappedFramesThenSlidesOutAndGoes) {
    const std::string message = "Your level holds as many objects as it may. Delete some before you place "
                                "new ones, or the level will not load on smaller computers.";
    EditorWarningLayer* warning =
        EditorWarningLayer::show(scene, "THE LEVEL IS FULL: NO MORE OBJECTS CAN BE PLACED IN IT", message);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->getZOrder(), 10000);
    // About 374.9 points, which leaves roughly 354.9 for the title and the message once 20 points
    // are taken off.
    const float boxWidth = 0.33f * kWindowWidth;
    EXPECT_FLOAT_EQ(warning->box()->getContentSize().width, boxWidth);
    EXPECT_FLOAT_EQ(warning->box()->getContentSize().height, 140.0f);
    // The long title is fitted to the box, the message wraps within it.
    ASSERT_NE(warning->titleLabel(), nullptr);
    EXPECT_LE(warning->titleLabel()->getBoundingBox().size.width, boxWidth - 20.0f + 0.01f);
    EXPECT_LT(warning->titleLabel()->getScale(), 0.48f);
    ASSERT_NE(warning->messageLabel(), nullptr);
    EXPECT_LE(warning->messageLabel()->getBoundingBox().size.width, boxWidth - 20.0f);
    // The yardstick is a one-letter label in the same font. Being more than twice as tall shows
    // that the message really wrapped over several lines.
    EXPECT_GT(warning->messageLabel()->getContentSize().height,
              2.0f * engine::LabelBMFont::create("A", localizedFontFile())->getContentSize().height);
    EXPECT_EQ(warning->box()->piece(4)->getOpacity(), 200);

    // Frames of 0.2 s count 0.05 s each: after 79 of them (15.8 s) the box is in its place.
    frames(79, 0.2f);
    // Fatal on purpose: the next lines read through the pointer, which would be dangling if the
    // warning had already gone.
    ASSERT_EQ(scene->findChildByTag(40), warning);
    // 79 × 0.05 = 3.95. Without the cap the clock would have reached 4 s after only 20 frames of
    // 0.2 s.
    EXPECT_NEAR(warning->elapsed, 3.95f, 0.001f);
    EXPECT_NEAR(warning->box()->getPositionX(), kWindowWidth / 2.0f, 0.01f);
    EXPECT_NEAR(warning->box()->getPositionY(), kWindowHeight / 2.0f, 0.01f);
    writePicture("editor-warning");

    int gone = 0;
    // Counting goes on from the 79 frames already run, so gone holds the total number of frames at
    // the first one without the warning. It stays 0 if the warning never leaves, which fails the
    // lower bound.
    for (int i = 80; i <= 120 && !gone; ++i) {
        frame(0.2f);
        if (!scene->findChildByTag(40))
            gone = i;
    }
    // 4 s at 0.05 s a frame, then the 0.25 s slide out.
    EXPECT_GE(gone, 85);
    // 80 frames of waiting and 5 of sliding make 85. The upper bound leaves three more for
    // rounding and for the removal itself.
    EXPECT_LE(gone, 88);
}

TEST_F(EditorUiGlTest, OnlyOneNoticeIsOnScreenAtATime) {
    EditorWarningLayer* warning = EditorWarningLayer::show(scene, "LIMIT", "Message");
    ASSERT_NE(warning, nullptr);
    // Both kinds of notice are found under tag 40. The second request must leave the first notice
    // in place rather than replace it or stack on top.
    showEditorLowPerfWarning(scene);
    EXPECT_EQ(childrenWithTag(scene, 40), 1);
    EXPECT_EQ(scene->findChildByTag(40), warning);

    frames(100, 0.05f); // 5 s: the warning has gone
    ASSERT_EQ(scene->findChildByTag(40), nullptr);
    showEditorLowPerfWarning(scene);
    // The tag alone does not tell the two kinds apart, so the cast checks that this one is the low
    // frame rate notice.
    auto* notice = dynamic_cast<EditorLowPerfWarningLayer*>(scene->findChildByTag(40));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getZOrder(), 10000);
    // A refused warning is reported as null, so callers cannot count on getting a layer back.
    EXPECT_EQ(EditorWarningLayer::show(scene, "LIMIT", "Message"), nullptr);
    EXPECT_EQ(childrenWithTag(scene, 40), 1);
}

TEST_F(EditorUiGlTest, TheLowFrameRateNoticeFadesInHoldsAndGoes) {
    showEditorLowPerfWarning(scene);
    auto* notice = dynamic_cast<EditorLowPerfWarningLayer*>(scene->findChildByTag(40));
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(notice->icon(), nullptr);
    // Checked before any frame has run: the notice starts fully transparent.
    EXPECT_EQ(notice->box()->piece(4)->getOpacity(), 0);
    const float iconWidth = notice->icon()->getContentSize().width;
    EXPECT_GT(notice->box()->getContentSize().width, 10.0f + iconWidth);
    EXPECT_FLOAT_EQ(notice->box()->getContentSize().height, 30.0f);

    frames(20, 0.05f); // 1 s
    ASSERT_EQ(scene->findChildByTag(40), notice);
    EXPECT_EQ(notice->box()->piece(4)->getOpacity(), 255);
    EXPECT_EQ(notice->icon()->getOpacity(), 255);
    writePicture("editor-low-perf-warning");

    frames(26, 0.05f); // 2.3 s
    EXPECT_EQ(scene->findChildByTag(40), notice);
    // With the 46 frames before them these make 52, so the notice has to leave somewhere between
    // 2.3 s and 2.6 s.
    frames(6, 0.05f); // 2.6 s
    EXPECT_EQ(scene->findChildByTag(40), nullptr);
}

TEST_F(EditorUiGlTest, TheTapFlashGrowsAndFadesOverTheControlAndIsReused) {
    engine::Node* panel = engine::Node::create();
    panel->setPosition(engine::Point(50.0f, 60.0f));
    scene->addChild(panel);
    engine::Node* button = engine::Node::create();
    button->setContentSize(engine::Size(100.0f, 40.0f));
    button->setAnchorPoint(engine::Point(0.5f, 0.5f));
    button->setPosition(engine::Point(200.0f, 100.0f));
    panel->addChild(button);

    engine::Sprite* flash = nullptr;
    // Without a control there is nothing to flash over, and the caller's pointer must stay null.
    flashEditorFeedback(scene, nullptr, engine::Point(0.0f, 0.0f), flash);
    EXPECT_EQ(flash, nullptr);
    // The control decides the place, not the point passed in: the panel's 50, 60 plus the button's
    // 200, 100 gives 250, 160.
    flashEditorFeedback(scene, button, engine::Point(640.0f, 320.0f), flash);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->getParent(), scene);
    EXPECT_EQ(flash->getTag(), 0);
    EXPECT_EQ(flash->getZOrder(), 1);
    EXPECT_FLOAT_EQ(flash->getPositionX(), 250.0f);
    EXPECT_FLOAT_EQ(flash->getPositionY(), 160.0f);
    EXPECT_FLOAT_EQ(flash->getScale(), 1.125f);
    frames(20, 0.02f); // 0.4 s
    // The flash grows to one and a half times its starting scale, 1.6875, and is invisible by
    // then. It is still kept for the next tap.
    EXPECT_NEAR(flash->getScale(), 1.125f * 1.5f, 0.001f);
    EXPECT_EQ(flash->getOpacity(), 0);

    // A node without a parent: its own position in world space.
    engine::Node* loose = engine::Node::create();
    // The position is taken through the node's own transform, which adds it once more: 10, 20
    // becomes 20, 40.
    loose->setPosition(engine::Point(10.0f, 20.0f));
    flashEditorFeedback(scene, loose, engine::Point(0.0f, 0.0f), flash);
    EXPECT_EQ(flash->getParent(), scene);
    EXPECT_FLOAT_EQ(flash->getPositionX(), 20.0f);
    EXPECT_FLOAT_EQ(flash->getPositionY(), 40.0f);
    // Reuse has to undo the last run, which ended enlarged and at opacity 0.
    EXPECT_FLOAT_EQ(flash->getScale(), 1.125f);
    EXPECT_EQ(flash->getOpacity(), 255);
    // A second sprite would show up here as another child with tag 0.
    EXPECT_EQ(childrenWithTag(scene, 0), 1);
    flash->removeFromParentWithCleanup(true);
    // The flash variable holds a reference of its own besides the scene's, so taking the sprite
    // out of the scene is not enough to free it.
    flash->release();
}

class EditorSettingsPanelGlTest : public EditorUiGlTest {
protected:
    void SetUp() override {
        EditorUiGlTest::SetUp();
        if (HasFatalFailure())
            return;
        host = HostLayer::create();
        scene->addChildWithZAndTag(host, 1, 9);
    }

    EditorSettingsLayer* open() {
        // The panel works on the fixture's own advanced variable: switching the toggle on later
        // makes it true here.
        EditorSettingsLayer* panel = EditorSettingsLayer::create(advanced, tutorial);
        if (panel)
            host->addChildWithZAndTag(panel, 5, 10);
        return panel;
    }

    HostLayer* host = nullptr;
    bool advanced = false;
    bool tutorial = true;
};

TEST_F(EditorSettingsPanelGlTest, ThePanelListsTheThreeSettingsUnderTheBackIcon) {
    // Set before the panel opens, and different from the setup's values, so the controls must have
    // read them on creation.
    sEditorUiScale = 2.0f;
    sEditorCloneOffset = 0.5f;
    advanced = true;
    EditorSettingsLayer* panel = open();
    ASSERT_NE(panel, nullptr);
    // It slides in from 800 points above.
    EXPECT_FLOAT_EQ(panel->root()->getPositionY(), kWindowHeight / 2.0f + 800.0f);
    // Half a second, enough for the slide from y = 1120 down to 320 to finish.
    frames(30, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(panel->root()->getPositionX(), kWindowWidth / 2.0f);
    EXPECT_FLOAT_EQ(panel->root()->getPositionY(), kWindowHeight / 2.0f);
    writePicture("editor-settings-panel");

    // Titles and controls, top to bottom.
    engine::Array* children = panel->rows()->getChildren();
    ASSERT_NE(children, nullptr);
    std::vector<engine::Node*> rows;
    for (uint32_t i = 0; i < children->count(); ++i)
        rows.push_back(static_cast<engine::Node*>(children->objectAtIndex(i)));
    ASSERT_EQ(rows.size(), 6u);
    // Sorting by height, highest first, makes the test independent of the order in which the rows
    // were added.
    std::sort(rows.begin(), rows.end(),
              [](engine::Node* a, engine::Node* b) { return a->getPositionY() > b->getPositionY(); });
    const char* titles[] = {"EDITOR_UI_SCALE", "EDITOR_CLONE_OFFSET", "EDITOR_ADVANCED_PROPERTIES"};
    // Even places hold titles and odd places their controls, so row 4 goes with titles[2].
    for (size_t i = 0; i < 6; i += 2) {
        auto* label = dynamic_cast<engine::LabelBMFont*>(rows[i]);
        ASSERT_NE(label, nullptr) << i;
        EXPECT_EQ(label->getText(), localizedText(titles[i / 2]));
        EXPECT_FLOAT_EQ(label->getPositionX(), panel->rows()->getContentSize().width / 2);
    }
    EXPECT_EQ(rows[1], panel->uiScaleSlider());
    EXPECT_EQ(rows[3], panel->cloneOffsetSlider());
    EXPECT_EQ(rows[5], panel->advancedToggle());
    // The first title starts at the top of the inner area.
    EXPECT_FLOAT_EQ(rows[0]->getPositionY(), 340.0f);
    EXPECT_FLOAT_EQ(panel->uiScaleSlider()->getMinimumValue(), 0.5f);
    EXPECT_FLOAT_EQ(panel->uiScaleSlider()->getMaximumValue(), 3.0f);
    EXPECT_FLOAT_EQ(panel->uiScaleSlider()->getValue(), 2.0f);
    EXPECT_FLOAT_EQ(panel->cloneOffsetSlider()->getMinimumValue(), 0.0f);
    EXPECT_FLOAT_EQ(panel->cloneOffsetSlider()->getMaximumValue(), 1.0f);
    EXPECT_FLOAT_EQ(panel->cloneOffsetSlider()->getValue(), 0.5f);
    EXPECT_TRUE(panel->advancedToggle()->isOn);
    EXPECT_EQ(panel->uiScaleSlider()->getTouchPriority(), -123);
    // The list fits: the scroll view does not take touches.
    EXPECT_FALSE(panel->scrollView()->isTouchEnabled());

    // The back icon's top-left corner is the window's, inset by 6 points.
    engine::Node* back = panel->root()->findChildByTag(-1);
    ASSERT_NE(back, nullptr);
    // y grows upwards, so the icon's top-left corner is at its full height in its own space. In
    // the window it should come out at 6, 634.
    const engine::Point corner =
        back->convertToWorldSpace(engine::Point(0.0f, back->getContentSize().height));
    EXPECT_NEAR(corner.x, 6.0f, 0.01f);
    EXPECT_NEAR(corner.y, kWindowHeight - 6.0f, 0.01f);
    EXPECT_FALSE(back->findChildByTag(1)->isVisible());
    EXPECT_EQ(static_cast<engine::Layer*>(back->findChildByTag(0))->getTouchPriority(), -328);
}

TEST_F(EditorSettingsPanelGlTest, TouchesOutsideTheInnerAreaAreTakenAndTheControlsLetGoWhenTheListIsDragged) {
    EditorSettingsLayer* panel = open();
    ASSERT_NE(panel, nullptr);
    // The slide has to be over first, or the controls would not yet be where the touches go.
    frames(30, 1.0f / 60.0f);
    engine::Touch* touch = touchAt(nullptr, engine::TouchDispatcher::Began, 5.0f, 5.0f);
    engine::TouchHandler* handler = director()->getTouchDispatcher()->findHandler(panel);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), -228);
    auto* targeted = dynamic_cast<engine::TargetedTouchHandler*>(handler);
    ASSERT_NE(targeted, nullptr);
    // The handler's set of claimed touches shows who took a touch, even when nothing visible
    // changes.
    EXPECT_TRUE(targeted->getClaimedTouches()->containsObject(touch));
    // Ending the touch finishes this gesture, so the same object can begin the next one.
    touchAt(touch, engine::TouchDispatcher::Ended, 5.0f, 5.0f);

    // On the UI-scale slider's thumb, inside the inner area: the slider takes it.
    engine::ui::ControlSlider* slider = panel->uiScaleSlider();
    // The thumb's position is in the slider's space, while touches are given in window points.
    const engine::Point thumb = slider->convertToWorldSpace(slider->getThumbSprite()->getPosition());
    touchAt(touch, engine::TouchDispatcher::Began, thumb.x, thumb.y);
    EXPECT_FALSE(targeted->getClaimedTouches()->containsObject(touch));
    auto* sliderHandler =
        dynamic_cast<engine::TargetedTouchHandler*>(director()->getTouchDispatcher()->findHandler(slider));
    ASSERT_NE(sliderHandler, nullptr);
    ASSERT_TRUE(sliderHandler->getClaimedTouches()->containsObject(touch));
    // Moving 60 points to the right must lift the value above the 1.5 it opened with.
    touchAt(touch, engine::TouchDispatcher::Moved, thumb.x + 60.0f, thumb.y);
    const float dragged = slider->getValue();
    EXPECT_GT(dragged, 1.5f);

    // Cancelling empties the slider's claims, so the later move of the same finger no longer
    // reaches it and the value stays where the drag left it.
    panel->cancelMenuTouches();
    EXPECT_TRUE(panel->dragCancelledControls());
    EXPECT_EQ(sliderHandler->getClaimedTouches()->count(), 0u);
    touchAt(touch, engine::TouchDispatcher::Moved, thumb.x + 200.0f, thumb.y);
    EXPECT_FLOAT_EQ(slider->getValue(), dragged);
    touchAt(touch, engine::TouchDispatcher::Ended, thumb.x + 200.0f, thumb.y);
    touch->release();
}

TEST_F(EditorSettingsPanelGlTest, AListDraggedMoreThan35PointsTakesTheTouchesFromTheControls) {
    EditorSettingsLayer* panel = open();
    ASSERT_NE(panel, nullptr);
    frames(30, 1.0f / 60.0f);
    // A list taller than its view would take drags; this one fits, so its touches are switched on here.
    panel->scrollView()->setTouchEnabled(true);

    // A second finger holds the UI-scale slider.
    engine::ui::ControlSlider* slider = panel->uiScaleSlider();
    const engine::Point thumb = slider->convertToWorldSpace(slider->getThumbSprite()->getPosition());
    // This finger is dispatched by hand because touchAt always uses id 0. It needs its own id and
    // its own set to stay down while the other finger moves.
    auto* held = new engine::Touch();
    held->setTouchInfo(1, thumb.x, kWindowHeight - thumb.y);
    engine::Set heldTouches;
    heldTouches.addObject(held);
    director()->getTouchDispatcher()->dispatchTouches(&heldTouches, nullptr, engine::TouchDispatcher::Began);
    auto* sliderHandler =
        dynamic_cast<engine::TargetedTouchHandler*>(director()->getTouchDispatcher()->findHandler(slider));
    ASSERT_NE(sliderHandler, nullptr);
    ASSERT_EQ(sliderHandler->getClaimedTouches()->count(), 1u);

    // The first finger drags the list from below the rows, inside the inner area.
    const float x = kWindowWidth / 2.0f - 200.0f;
    const float y = kWindowHeight / 2.0f - 160.0f;
    engine::Touch* touch = touchAt(nullptr, engine::TouchDispatcher::Began, x, y);
    // Each distance is measured from the start, not from the last step, so the finger is 30 points
    // away at the end, still under the limit.
    for (float dy : {10.0f, 20.0f, 30.0f})
        touchAt(touch, engine::TouchDispatcher::Moved, x, y + dy);
    EXPECT_FALSE(panel->dragCancelledControls());
    EXPECT_EQ(sliderHandler->getClaimedTouches()->count(), 1u);
    // At 40 points the limit is passed, and the slider loses a finger that has not moved at all.
    touchAt(touch, engine::TouchDispatcher::Moved, x, y + 40.0f);
    EXPECT_TRUE(panel->dragCancelledControls());
    EXPECT_EQ(sliderHandler->getClaimedTouches()->count(), 0u);
    touchAt(touch, engine::TouchDispatcher::Ended, x, y + 40.0f);
    // The held finger is lifted too, although the slider has already let go of it, so no gesture
    // is left open.
    director()->getTouchDispatcher()->dispatchTouches(&heldTouches, nullptr, engine::TouchDispatcher::Ended);
    held->release();
    touch->release();
}

TEST_F(EditorSettingsPanelGlTest, LeavingWritesTheFileOnlyWhenSomethingChanged) {
    // Untouched: nothing is written; the menu resumes and the panel goes.
    EditorSettingsLayer* panel = open();
    ASSERT_NE(panel, nullptr);
    panel->backPressed(nullptr); // while it slides in: nothing
    frames(30, 1.0f / 60.0f);
    EXPECT_EQ(host->findChildByTag(10), panel);
    panel->backPressed(nullptr);
    frames(30, 1.0f / 60.0f);
    EXPECT_EQ(host->findChildByTag(10), nullptr);
    // Exactly one: the press during the slide must not have resumed the menu as well.
    EXPECT_EQ(host->resumed, 1);
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));

    // Changed: the back key writes the file; the panels resize only at the next return to editing.
    panel = open();
    ASSERT_NE(panel, nullptr);
    frames(30, 1.0f / 60.0f);
    // Setting the controls from code updates the globals at once, well before the file is written.
    panel->uiScaleSlider()->setValue(2.0f);
    panel->cloneOffsetSlider()->setValue(0.75f);
    panel->advancedToggle()->setOn(true);
    EXPECT_FLOAT_EQ(sEditorUiScale, 2.0f);
    EXPECT_FLOAT_EQ(sEditorCloneOffset, 0.75f);
    EXPECT_TRUE(advanced);
    EXPECT_TRUE(sEditorUiScaleChanged);
    EXPECT_TRUE(sEditorSettingsDirty);
    EXPECT_FLOAT_EQ(sEditorPanelWidth, 245.0f);
    panel->onSystemKey(1);
    // Checked before another frame runs: the save happens on the key press itself, not when the
    // panel has slid out.
    EXPECT_FALSE(sEditorSettingsDirty);
    // The whole text is compared, so the order of the elements, the tabs, the six decimals and the
    // blank line at the end all matter.
    EXPECT_EQ(TempTree::read(settingsFile()), "<editor_settings>\n\t<ui_scale value=\"2.000000\"/>\n"
                                              "\t<clone_offset value=\"0.750000\"/>\n"
                                              "\t<advanced_property value=\"1\"/>\n"
                                              "\t<tutorial_completed value=\"1\"/>\n</editor_settings>\n\n");
    frames(30, 1.0f / 60.0f);
    EXPECT_EQ(host->findChildByTag(10), nullptr);
    EXPECT_EQ(host->resumed, 2);
    EXPECT_FLOAT_EQ(sEditorPanelWidth, 245.0f);
}

} // namespace
