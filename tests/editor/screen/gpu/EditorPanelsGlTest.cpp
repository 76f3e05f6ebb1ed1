// The checkpoints strip in the editor scene (markers, the view marker and its label, drag-to-jump,
// the buttons while editing and in a test play, making room for a left panel) and the layers and
// icon panels on the scene's controller (rows, toggles, masks, touches).
#include "tests/editor/model/gpu/EditorSceneFixture.h"

#include "editor/screen/EditorCheckpointsStrip.h"
#include "editor/screen/EditorIconVisibilityLayer.h"
#include "editor/screen/EditorLayersMenuLayer.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/menus/MenuItemToggle.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/user/DeviceProfile.h"

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 540;

class EditorPanelsGlTest : public EditorSceneFixture {
public:
    EditorPanelsGlTest() : EditorSceneFixture(kWindowWidth, kWindowHeight) {}

    void SetUp() override {
        EditorSceneFixture::SetUp();
        savedClass = DeviceProfile::instance().performanceClass;
        installCheckpointsStrip();
    }
    void TearDown() override {
        EditorSceneFixture::TearDown();
        EditorCheckpointsLayer::factory = nullptr;
        DeviceProfile::instance().performanceClass = savedClass;
        for (engine::Touch* touch : touches)
            touch->release();
    }

    EditorCheckpointsStrip* strip() const {
        return dynamic_cast<EditorCheckpointsStrip*>(scene->findChildByTag(EditorScene::kCheckpointsTag));
    }
    // The camera stands still with its left edge at x points.
    void viewAt(float x) {
        controller->camera().target = engine::Point(x, 0.0f);
        controller->camera().jump();
    }
    // A touch at a window point (GL coordinates), through the director's dispatcher.
    engine::Touch* touchAt(engine::Touch* touch, int32_t phase, const engine::Point& at) {
        if (!touch) {
            touch = new engine::Touch();
            touches.push_back(touch);
        }
        touch->setTouchInfo(0, at.x, kWindowHeight - at.y);
        engine::Set set;
        set.addObject(touch);
        director()->getTouchDispatcher()->dispatchTouches(&set, nullptr, phase);
        return touch;
    }
    bool claimed(engine::TouchDelegate* delegate, engine::Touch* touch) {
        auto* handler = dynamic_cast<engine::TargetedTouchHandler*>(
            director()->getTouchDispatcher()->findHandler(delegate));
        return handler && handler->getClaimedTouches()->containsObject(touch);
    }
    // The last frame's picture, in the build folder for a person to look at.
    void writePicture(const std::string& name) {
        std::filesystem::create_directories("pictures");
        golden::writePng("pictures/" + name + ".png", picture());
    }
    // The world point of a bar fraction, halfway up the bar.
    static engine::Point barPoint(EditorCheckpointsStrip* s, float fraction) {
        engine::Node* bar = s->bar();
        return bar->convertToWorldSpace(
            engine::Point(fraction * bar->getContentSize().width, s->geometry().height / 2));
    }
    static uint32_t selected(engine::Menu* menu) { return panelToggleOf(menu)->getSelectedIndex(); }
    // A tap on the toggle: it steps to its other state, then calls its panel.
    static void press(engine::Menu* menu) { panelToggleOf(menu)->activate(); }

    int32_t savedClass = 0;
    std::vector<engine::Touch*> touches;
};

TEST_F(EditorPanelsGlTest, TheStripShowsTheLevelsCheckpointsAndTheView) {
    ASSERT_NE(start(), nullptr);
    EditorCheckpointsStrip* s = strip();
    ASSERT_NE(s, nullptr);
    // 960 points: what the panels (245) and buttons (4 × 37.125) leave is less than a third.
    const CheckpointStripGeometry& g = s->geometry();
    EXPECT_NEAR(g.barWidth, 960.0f - 490.0f - 4.0f * 33.0f * sEditorControlScale - 48.0f, 1e-3f);
    EXPECT_NEAR(s->getPosition().x, g.homeX, 1e-3f);
    EXPECT_EQ(s->getPosition().y, 10.0f);

    // Borders at 0 and 120, checkpoints at 10, 50 and 100.
    viewAt(0.0f);
    run(1);
    const CheckpointStripScale level = s->levelScale();
    EXPECT_FLOAT_EQ(level.length, 120.0f);
    const float xs[] = {10.0f, 50.0f, 100.0f};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(s->marker(i)->getParent(), s->bar()) << i;
        EXPECT_NEAR(s->marker(i)->getPosition().x, xs[i] / 120.0f * g.barWidth, 1e-3f) << i;
    }
    for (int i = 3; i < EditorCheckpointsStrip::kMarkerCount; ++i)
        EXPECT_EQ(s->marker(i)->getParent(), nullptr) << i;
    // The view's left edge at 0: 7.5 m from the start (half a 960-point view before the border).
    EXPECT_NEAR(s->viewMarker()->getPosition().x, 7.5f / 120.0f * g.barWidth, 1e-3f);
    EXPECT_EQ(s->distanceLabel()->getText(), "0.6 M");
    EXPECT_EQ(s->distanceLabel()->getAnchorPoint().x, 0.0f);

    // Right of the second border the marker stays at the bar's end, the label counts on and moves
    // to the marker's left.
    viewAt(200.0f * 64.0f);
    run(1);
    EXPECT_NEAR(s->viewMarker()->getPosition().x, g.barWidth, 1e-3f);
    EXPECT_EQ(s->distanceLabel()->getText(), "17.3 M");
    EXPECT_EQ(s->distanceLabel()->getAnchorPoint().x, 1.0f);
    EXPECT_EQ(s->distanceLabel()->getPosition().x, -20.0f);
    run(1);
    writePicture("checkpoints-strip");

    // A checkpoint that goes takes its marker off the bar at the next frame.
    world->removeObject(world->checkpoints().list()[1], true);
    ASSERT_EQ(world->checkpoints().list().size(), 2u);
    run(1);
    EXPECT_EQ(s->marker(1)->getParent(), s->bar());
    EXPECT_NEAR(s->marker(1)->getPosition().x, 100.0f / 120.0f * g.barWidth, 1e-3f);
    EXPECT_EQ(s->marker(2)->getParent(), nullptr);
}

// A level file of the editor's fixtures opened as the loading scene opens a level for editing, with
// the view's left edge at 0: each checkpoint's marker at its bar fraction, the view marker at its
// own, and a touch halfway along the bar sends the camera to a finite place.
void expectFixtureMarkers(EditorPanelsGlTest& test, const char* file, const std::vector<float>& fractions,
                          float viewFraction) {
    SCOPED_TRACE(file);
    const std::string bytes = TempTree::read(std::string(QUILLOW_FIXTURES) + "/editor/" + file);
    ASSERT_FALSE(bytes.empty());
    loadTimeOfDayGraphics(timeOfDayFrom(0));
    WorldRenderLayer* layer = WorldRenderLayer::create();
    ASSERT_NE(layer, nullptr);
    auto owned = std::make_unique<World>(nullptr, layer, new LevelInfo());
    test.world = owned.get();
    test.scene = dynamic_cast<EditorScene*>(SceneMakers::editor(
        test.world, EditorOpening{OnlineContent::instance().currentLevel(),
                                  ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())}));
    ASSERT_NE(test.scene, nullptr);
    test.scene->retain();
    WorldKeeper::giveWorld(test.scene, std::move(owned));
    test.controller = test.scene->controller();
    engine::Director::instance()->runWithScene(test.scene);
    test.viewAt(0.0f);
    // The scene enters in the first frame, the strip follows the level from the second.
    test.run(2);
    ASSERT_EQ(test.controller->mode(), EditorMode::Editing);
    EditorCheckpointsStrip* s = test.strip();
    ASSERT_NE(s, nullptr);
    const float barWidth = s->geometry().barWidth;
    ASSERT_EQ(test.world->checkpoints().list().size(), fractions.size());
    for (size_t i = 0; i < fractions.size(); ++i) {
        engine::Node* marker = s->marker(static_cast<int32_t>(i));
        ASSERT_EQ(marker->getParent(), s->bar()) << i;
        EXPECT_NEAR(marker->getPosition().x, fractions[i] * barWidth, 1e-3f) << i;
    }
    EXPECT_EQ(s->marker(static_cast<int32_t>(fractions.size()))->getParent(), nullptr);
    EXPECT_NEAR(s->viewMarker()->getPosition().x, viewFraction * barWidth, 1e-3f);
    const engine::Point middle = EditorPanelsGlTest::barPoint(s, 0.5f);
    engine::Touch* touch = test.touchAt(nullptr, engine::TouchDispatcher::Began, middle);
    EXPECT_FLOAT_EQ(test.controller->camera().target.x, s->levelScale().cameraTargetX(0.5f));
    EXPECT_TRUE(std::isfinite(test.controller->camera().target.x));
    test.touchAt(touch, engine::TouchDispatcher::Ended, middle);
}

TEST_F(EditorPanelsGlTest, AStartLeftOfTheFirstBorderSitsAtTheBarsStart) {
    // Borders at 0 and 100, checkpoints at -8, 10, 30, 60 and 90.
    expectFixtureMarkers(*this, "checkpoints.dat", {0.0f, 0.1f, 0.3f, 0.6f, 0.9f}, 7.5f / 100.0f);
}

TEST_F(EditorPanelsGlTest, BordersAtOneXPutEverythingAtTheBarsStart) {
    expectFixtureMarkers(*this, "one-x-borders.dat", {0.0f, 0.0f}, 0.0f);
}

TEST_F(EditorPanelsGlTest, TouchingAndDraggingOnTheBarMovesTheView) {
    ASSERT_NE(start(), nullptr);
    EditorCheckpointsStrip* s = strip();
    ASSERT_NE(s, nullptr);
    const CheckpointStripScale level = s->levelScale();

    engine::Touch* touch = touchAt(nullptr, engine::TouchDispatcher::Began, barPoint(s, 0.25f));
    EXPECT_TRUE(claimed(s, touch));
    EXPECT_TRUE(s->isDragging());
    EXPECT_NEAR(controller->camera().target.x, level.cameraTargetX(0.25f), 0.5f);
    // Off the bar to the left and to the right: the level's start and end.
    touchAt(touch, engine::TouchDispatcher::Moved, engine::Point(2.0f, 300.0f));
    EXPECT_FLOAT_EQ(controller->camera().target.x, level.cameraTargetX(0.0f));
    touchAt(touch, engine::TouchDispatcher::Moved, engine::Point(950.0f, 5.0f));
    EXPECT_FLOAT_EQ(controller->camera().target.x, level.cameraTargetX(1.0f));
    touchAt(touch, engine::TouchDispatcher::Ended, engine::Point(950.0f, 5.0f));
    EXPECT_FALSE(s->isDragging());

    // On the strip beside the bar: taken, but the view stays.
    viewAt(500.0f);
    const engine::Point beside = s->bar()->convertToWorldSpace(engine::Point(-9.0f, 5.0f));
    engine::Touch* second = touchAt(nullptr, engine::TouchDispatcher::Began, beside);
    EXPECT_TRUE(claimed(s, second));
    EXPECT_FALSE(s->isDragging());
    EXPECT_EQ(controller->camera().target.x, 500.0f);
    touchAt(second, engine::TouchDispatcher::Ended, beside);

    // Above the strip, and on a hidden strip: left to the level.
    engine::Touch* above = touchAt(nullptr, engine::TouchDispatcher::Began, engine::Point(480.0f, 300.0f));
    EXPECT_FALSE(claimed(s, above));
    touchAt(above, engine::TouchDispatcher::Ended, engine::Point(480.0f, 300.0f));
    s->setVisible(false);
    engine::Touch* hidden = touchAt(nullptr, engine::TouchDispatcher::Began, barPoint(s, 0.5f));
    EXPECT_FALSE(claimed(s, hidden));
    EXPECT_EQ(controller->camera().target.x, 500.0f);
    touchAt(hidden, engine::TouchDispatcher::Ended, barPoint(s, 0.5f));
}

TEST_F(EditorPanelsGlTest, TheButtonsJumpWhileEditingAndRestartATestPlay) {
    ASSERT_NE(start(), nullptr);
    EditorCheckpointsStrip* s = strip();
    ASSERT_NE(s, nullptr);
    // The view centred on 30 m: forward goes to the checkpoint at 50, back to the one at 10.
    const float halfView = kWindowWidth / 2.0f;
    viewAt(30.0f * 64.0f - halfView);
    s->forwardPressed(nullptr);
    EXPECT_FLOAT_EQ(controller->camera().target.x, 50.0f * 64.0f - halfView);
    viewAt(30.0f * 64.0f - halfView);
    s->backPressed(nullptr);
    EXPECT_FLOAT_EQ(controller->camera().target.x, 10.0f * 64.0f - halfView);

    controller->setMode(EditorMode::TestPlay);
    run(2);
    ASSERT_EQ(controller->mode(), EditorMode::TestPlay);
    EXPECT_FALSE(s->isVisible());
    world->checkpoints().setIndex(0);
    s->forwardPressed(nullptr);
    EXPECT_EQ(world->checkpoints().index(), 1);
    EXPECT_EQ(world->playState().state(), PlayState::Ready);
    s->backPressed(nullptr);
    EXPECT_EQ(world->checkpoints().index(), 0);
    EXPECT_EQ(world->playState().state(), PlayState::Ready);
    // Back from the first checkpoint: the play waits for its start.
    s->backPressed(nullptr);
    EXPECT_EQ(world->checkpoints().index(), 0);
    EXPECT_EQ(world->playState().state(), PlayState::Intro);
    run(2);
}

TEST_F(EditorPanelsGlTest, TheStripMakesRoomForAnOpenLeftPanel) {
    ASSERT_NE(start(), nullptr);
    EditorCheckpointsStrip* s = strip();
    ASSERT_NE(s, nullptr);
    const float home = s->geometry().homeX;
    engine::Node* layer = scene->findChildByTag(EditorScene::kEditorLayerTag);
    ASSERT_NE(layer, nullptr);
    // A left panel's x is its right edge.
    engine::Node* panel = engine::Node::create();
    panel->setPosition(engine::Point(home + 100.0f, 270.0f));
    layer->addChildWithZAndTag(panel, 15, EditorCheckpointsStrip::kCataloguePanelTag);
    run(1);
    EXPECT_NEAR(s->getPosition().x, home + 0.25f * 112.0f, 1e-3f);
    run(30);
    EXPECT_EQ(s->getPosition().x, home + 112.0f);
    // Closed again (x 0): home.
    panel->setPosition(engine::Point(0.0f, 270.0f));
    run(30);
    EXPECT_EQ(s->getPosition().x, home);
}

TEST_F(EditorPanelsGlTest, TheLayersPanelListsTheThemesLayersForTheDevice) {
    ASSERT_NE(start(), nullptr);
    // The sample themes have seven layers each.
    struct Case {
        int32_t performanceClass, timeOfDay, rows;
    } cases[] = {{2, 0, 7}, {3, 1, 7}, {1, 0, 6}, {1, 1, 5}, {0, 3, 6}, {0, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "class " << c.performanceClass << ", time " << c.timeOfDay);
        DeviceProfile::instance().performanceClass = c.performanceClass;
        world->levelInfo()->setTimeOfDay(timeOfDayFrom(c.timeOfDay));
        EditorLayersMenuLayer* panel = EditorLayersMenuLayer::create(controller);
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->layerMenus().size(), static_cast<size_t>(c.rows));
        EXPECT_EQ(panel->visibilityMenus().size(), static_cast<size_t>(c.rows));
        // Row i is numbered i + 1 on both faces.
        for (int32_t i = 0; i < c.rows; ++i) {
            engine::MenuItemToggle* toggle = panelToggleOf(panel->layerMenus()[static_cast<size_t>(i)]);
            ASSERT_NE(toggle, nullptr);
            EXPECT_EQ(toggle->getTag(), i);
            for (uint32_t face = 0; face < 2; ++face) {
                auto* item =
                    dynamic_cast<engine::MenuItemSprite*>(toggle->getSubItems()->objectAtIndex(face));
                ASSERT_NE(item, nullptr);
                auto* label = dynamic_cast<engine::LabelBMFont*>(
                    item->getNormalImage()->findChildByTag(EditorListPanel::kLabelTag));
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->getText(), std::to_string(i + 1));
            }
        }
    }
}

TEST_F(EditorPanelsGlTest, LayerTogglesAskTheController) {
    ASSERT_NE(start(), nullptr);
    EditorLayersMenuLayer* panel = EditorLayersMenuLayer::create(controller);
    ASSERT_NE(panel, nullptr);
    ASSERT_GE(panel->layerMenus().size(), 4u);
    const auto& numbers = panel->layerMenus();
    const auto& eyes = panel->visibilityMenus();
    ASSERT_EQ(controller->activeLayer(), 0);
    EXPECT_EQ(selected(numbers[0]), 1u);
    EXPECT_EQ(selected(numbers[1]), 0u);

    // The active row's number cannot be switched off.
    press(numbers[0]);
    EXPECT_EQ(controller->activeLayer(), 0);
    EXPECT_EQ(selected(numbers[0]), 1u);

    press(numbers[3]);
    EXPECT_EQ(controller->activeLayer(), 3);
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(selected(numbers[i]), i == 3 ? 1u : 0u) << i;

    ASSERT_TRUE(controller->isLayerVisible(2));
    EXPECT_EQ(selected(eyes[2]), 1u);
    press(eyes[2]);
    EXPECT_FALSE(controller->isLayerVisible(2));
    EXPECT_EQ(selected(eyes[2]), 0u);
    EXPECT_TRUE(controller->isLayerVisible(1));
    press(eyes[2]);
    EXPECT_TRUE(controller->isLayerVisible(2));
}

TEST_F(EditorPanelsGlTest, IconTogglesWriteTheMasksAndKeepTheBitsWithoutAToggle) {
    ASSERT_NE(start(), nullptr);
    EditorIconVisibilityLayer* panel = EditorIconVisibilityLayer::create(controller);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->visibilityMenus().size(), 8u);
    // Labels (the last row) have no lock.
    ASSERT_EQ(panel->lockMenus().size(), 7u);
    ASSERT_EQ(controller->visibilityMask(), 0xffffu);
    ASSERT_EQ(controller->selectableMask(), 0xffffu);

    // Locking obstacles: labels stay pickable.
    press(panel->lockMenus()[0]);
    EXPECT_EQ(controller->selectableMask(), 0xfffeu);
    press(panel->lockMenus()[0]);
    EXPECT_EQ(controller->selectableMask(), 0xffffu);
    // Hiding the lines leaves the other categories as they were.
    press(panel->visibilityMenus()[4]);
    EXPECT_EQ(controller->visibilityMask(), 0xffefu);
    press(panel->visibilityMenus()[4]);
    EXPECT_EQ(controller->visibilityMask(), 0xffffu);

    // The see-through view shows obstacles and labels only; the panel follows on refresh.
    controller->setSeeThrough(true, false);
    panel->refresh();
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(selected(panel->visibilityMenus()[i]), i == 0 || i == 7 ? 1u : 0u) << i;
    controller->setSeeThrough(false, false);
}

TEST_F(EditorPanelsGlTest, APanelThatFitsTakesTheTouchesOnItAScrollingOneLeavesThemToItsList) {
    ASSERT_NE(start(), nullptr);
    EditorLayersMenuLayer* layers = EditorLayersMenuLayer::create(controller);
    EditorIconVisibilityLayer* icons = EditorIconVisibilityLayer::create(controller);
    ASSERT_NE(layers, nullptr);
    ASSERT_NE(icons, nullptr);
    // 540 points: seven layer rows fit into 78 % of the window, eight icon rows do not.
    EXPECT_EQ(layers->scrollView(), nullptr);
    ASSERT_NE(icons->scrollView(), nullptr);
    EXPECT_NEAR(layers->getContentSize().width, 91.0f * sEditorControlScale, 1e-3f);
    EXPECT_NEAR(icons->getContentSize().width, 111.0f * sEditorControlScale + 160.0f, 1e-3f);
    layers->setPosition(engine::Point(200.0f, 270.0f));
    icons->setPosition(engine::Point(600.0f, 270.0f));
    scene->addChildWithZ(layers, 500);
    scene->addChildWithZ(icons, 500);
    run(1);
    writePicture("editor-side-panels");

    // On the layers panel between two rows: the panel takes the touch.
    const float width = layers->getContentSize().width;
    const float step = layers->geometry().rowStep;
    const float top = 270.0f + layers->getContentSize().height / 2.0f;
    const engine::Point gap(200.0f, top - step - layers->geometry().margin / 2.0f);
    engine::Touch* on = touchAt(nullptr, engine::TouchDispatcher::Began, gap);
    EXPECT_TRUE(claimed(layers, on));
    touchAt(on, engine::TouchDispatcher::Ended, gap);
    const engine::Point outside(200.0f + width / 2.0f + 3.0f, 270.0f);
    engine::Touch* off = touchAt(nullptr, engine::TouchDispatcher::Began, outside);
    EXPECT_FALSE(claimed(layers, off));
    touchAt(off, engine::TouchDispatcher::Ended, outside);
    // The icon panel's scroll view takes the touches on it.
    engine::Touch* list = touchAt(nullptr, engine::TouchDispatcher::Began, engine::Point(600.0f, 270.0f));
    EXPECT_FALSE(claimed(icons, list));
    touchAt(list, engine::TouchDispatcher::Ended, engine::Point(600.0f, 270.0f));
}

} // namespace
