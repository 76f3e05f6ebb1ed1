#include "tests/game/world/sim/FlowFakes.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/result/LevelResultLayer.h"
#include "online/content/OnlineContent.h"
#include "services/gamedata/GameData.h"
#include "services/localisation/Localisation.h"
#include "ui/reader/LayoutFileCache.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// Each layout of the result screen over a dark backdrop at 1280 × 720, once its slide and reveal
// are over: a picture per layout compared with its golden.
class ResultLayoutsGlTest : public SceneGlTest {
protected:
    ResultLayoutsGlTest() : SceneGlTest(1280, 720) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        setenv("XDG_DATA_HOME", userFolder.root.c_str(), 1);
        engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_SAMPLE_DATA) + "/"});
        ASSERT_TRUE(GameData::instance()->load());
        loadLocalisation();
        engine::SpriteFrameCache::instance()->addFramesFromFile("UI Assets/UI-Assets.plist");
        LevelResultLayer::levelRecord = [](int32_t) {
            ResultLevelRecord record;
            record.missions = {true, false, false};
            record.bestClones = 6;
            record.bestTicks = 4321;
            return record;
        };
        LevelResultLayer::runOutcome = [](World&) { return RunOutcome{9, 0b011}; };
        LevelResultLayer::playCue = [](int32_t, float) {};
        LevelResultLayer::leave = [](const ResultDestination&) {};
        LevelResultLayer::content = &content;
        content.currentLevel().levelName = "Clifftop Run";
        content.currentLevel().authorName = "wren";
        content.currentLevel().serviceLevelId = "4242";
    }

    void TearDown() override {
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        SceneGlTest::TearDown();
        LevelResultLayer::clearHooks();
        world.reset();
        engine::ui::clearLayoutFileCache();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        resetGameData();
        resetLocalizations();
        engine::FileUtils::purgeFileUtils();
        unsetenv("XDG_DATA_HOME");
    }

    static void loadLocalisation() {
        std::optional<engine::Data> text = engine::FileUtils::instance()->getFileData("lang.json", "rb");
        ASSERT_TRUE(text);
        ASSERT_TRUE(loadLocalizations(reinterpret_cast<const char*>(text->data()), text->size()));
        engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
    }

    golden::Image show(bool editor, bool community, int32_t mode) {
        auto* info = new LevelInfo(0);
        info->mode = mode;
        info->userLevel = community;
        world = std::make_unique<World>(nullptr, &renderer, info);
        world->m_editor = editor;
        world->m_save = &save;
        world->m_level->levelNumber = 3;
        world->m_level->setName("Clifftop Run");
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(engine::Color4B{40, 50, 70, 255}));
        LevelResultLayer* layer = LevelResultLayer::create(world.get(), true);
        EXPECT_NE(layer, nullptr);
        scene->addChildWithZAndTag(layer, 3, 5);
        if (director()->getRunningScene())
            director()->replaceScene(scene);
        else
            director()->runWithScene(scene);
        for (int i = 0; i < 90; ++i)
            frame(1.0f / 60.0f);
        return picture();
    }

    TempTree userFolder;
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    FakeSave save;
    OnlineContent content;
};

} // namespace

TEST_F(ResultLayoutsGlTest, EveryLayoutShowsItsResults) {
    struct Case {
        const char* name;
        bool editor;
        bool community;
        int32_t mode;
    };
    const Case cases[] = {
        {"result-story", false, false, 0},
        {"result-community", false, true, 0},
        {"result-community-mp", false, true, 1},
        {"result-editor", true, false, 0},
    };
    for (const Case& c : cases) {
        golden::Image image = show(c.editor, c.community, c.mode);
        EXPECT_TRUE(golden::matchesGolden(c.name, image)) << c.name;
    }
}
