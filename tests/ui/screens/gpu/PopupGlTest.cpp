/*
 * Opens a two-button message popup over a grey layer, runs frames until its opening animation is
 * over and compares the framebuffer with a stored picture. The search path is set before the popup
 * is created, because its layout is read from the sample data.
 */
#include "tests/support/SceneGlTest.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutReader.h"
#include "ui/screens/PopupLayer.h"

using namespace engine;
using namespace engine::ui;

namespace {

// The sample data's message popup over a grey screen, drawn at the game's window size of
// 1136 × 640 points into an offscreen framebuffer.
class PopupGlTest : public SceneGlTest {
protected:
    static constexpr int kWidth = 1136;
    static constexpr int kHeight = 640;

    PopupGlTest() : SceneGlTest(kWidth, kHeight) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it is checked
        // before going on.
        if (HasFatalFailure())
            return;
        FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        LayoutReader::resolutionScale = 1.0f;
    }

    void TearDown() override {
        clearLayoutFileCache();
        SceneGlTest::TearDown();
    }
};

class Creator : public Object {
public:
    void onPopup(Object*, uint32_t) {}
};

TEST_F(PopupGlTest, OpenPopupWithTwoButtonsOverTheDimmedScreen) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{90, 90, 90, 255}));
    Creator creator;
    PopupLayer* popup =
        PopupLayer::create("Leave the level?", "Your progress in this level will be lost.", &creator,
                           static_cast<LayoutControlSelector>(&Creator::onPopup), true);
    ASSERT_NE(popup, nullptr);
    popup->addButton("Leave", 0);
    popup->addButton("Stay", 2);
    popup->linkButtons(2);
    scene->addChild(popup);
    Director::instance()->runWithScene(scene);
    // Twenty steps of 1/60 s make a third of a second; the fixed step keeps the picture
    // independent of the machine's speed.
    for (int i = 0; i < 20; ++i) {
        float dt = 1.0f / 60.0f;
        Director::instance()->mainLoop(&dt);
    }
    // A popup still moving would fail the comparison for the wrong reason, so the test stops here
    // first.
    ASSERT_EQ(popup->menuAnimationDirection(), MenuAnimator::kIdle);
    EXPECT_TRUE(golden::matchesGolden("popup_open", picture(), 3, 0.01));
}

} // namespace
