// A scene with each kind of text the engine draws: a bitmap-font label baked from DejaVu Sans, a
// TrueType label rendered through FreeType, and the director's statistics in the lower-left corner.

#include "tests/support/SceneGlTest.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelTTF.h"

#include <string>

using namespace engine;

namespace {

struct StatsSwitch : Director {
    static constexpr bool Director::*displayStats = &StatsSwitch::m_displayStats;
};

// The fixture folder is a data folder, since the bitmap font's page name goes through the
// data-name resolver.
class TextSceneGlTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        FileUtils::instance()->addSearchPath(QUILLOW_FIXTURES "/");
    }
    void TearDown() override {
        FileUtils::instance()->removeSearchPath(QUILLOW_FIXTURES "/");
        SceneGlTest::TearDown();
    }
};

TEST_F(TextSceneGlTest, BitmapFontTrueTypeAndStatisticsTogether) {
    director()->*StatsSwitch::displayStats = true;

    Scene* scene = Scene::create();
    scene->addChild(LayerColor::createWithSize(Color4B{30, 40, 90, 255}, kWidth, kHeight));

    const std::string fnt = std::string(QUILLOW_FIXTURES) + "/fonts/baked/dejavu-sans-24.fnt";
    LabelBMFont* bitmap = LabelBMFont::create("Quillow 42", fnt);
    ASSERT_NE(bitmap, nullptr);
    bitmap->setPosition(Point(kWidth / 2.0f, 120));
    bitmap->setColor(Color3B{255, 220, 80});
    scene->addChild(bitmap);

    LabelTTF* trueType = LabelTTF::create("Score: 120", "Helvetica", 20);
    ASSERT_NE(trueType, nullptr);
    trueType->setPosition(Point(kWidth / 2.0f, 75));
    scene->addChild(trueType);

    director()->runWithScene(scene);
    frame();

    // Both labels are centred on their positions and as large as their texts.
    EXPECT_GT(bitmap->getContentSize().width, 100.0f);
    EXPECT_EQ(bitmap->getContentSize().height, 29.0f);
    EXPECT_GT(trueType->getContentSize().width, 80.0f);
    EXPECT_TRUE(golden::matchesGolden("text_scene", picture()));
}

} // namespace
