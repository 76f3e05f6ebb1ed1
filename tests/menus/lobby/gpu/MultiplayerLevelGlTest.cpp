// The multiplayer level selection drawn at 1280 x 720 (a design size of 1137.8 x 640 points, as the
// game lays it out) over its backdrop world, with two levels chosen.
#include "tests/support/GameDataFolder.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/sim/GameRegistration.h"
#include "menus/lobby/MultiplayerLevelMonitor.h"
#include "menus/lobby/MultiplayerLevelScreens.h"
#include "menus/lobby/MultiplayerLevelSelectLayer.h"
#include "menus/lobby/MultiplayerLevelSelectScene.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "save/format/SaveLevelRecord.h"
#include "save/progress/SaveManager.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

const std::string kSampleFolder = std::string(QUILLOW_SAMPLE_DATA) + "/";

class MultiplayerLevelGlTest : public SceneGlTest {
protected:
    MultiplayerLevelGlTest() : SceneGlTest(1280, 720) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        director()->getView()->setDesignSize(engine::Size(1137.78f, 640.0f));
        director()->setProjection(engine::Director::kProjection2D);
        data = std::make_unique<GameDataFolder>(kSampleFolder);
        ASSERT_TRUE(data->load());
        engine::FileUtils::instance()->addSearchPath(kSampleFolder);
        q::registerGameLibraries();
        std::ifstream in(kSampleFolder + "lang.json", std::ios::binary);
        const std::string texts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
        engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
        engine::engineHooks().localizedFontFile = [] { return std::string(localizedFontFile()); };
        loadGlobalSpritesheets();
        engine::SpriteFrameCache::instance()->addFramesFromFile("UI Assets/UI-Assets.plist");
        SaveManager::instance().reset();
        savedBloom = bloomEnabled;
        bloomEnabled = 0;
    }
    void TearDown() override {
        if (scene) {
            scene->release();
            scene = nullptr;
        }
        made.reset();
        destroyWorldRenderState();
        SceneGlTest::TearDown();
        SceneMakers::clear();
        SaveManager::instance().reset();
        bloomEnabled = savedBloom;
        resetLocalizations();
        data.reset();
    }

    std::unique_ptr<GameDataFolder> data;
    std::unique_ptr<World> made;
    engine::Scene* scene = nullptr;
    int32_t savedBloom = 0;
    TempTree userTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", userTree.path("xdg").c_str()};
};

TEST_F(MultiplayerLevelGlTest, TheStripShowsTheCardsAndTheControls) {
    // Day unlocked: the sample's dusk and night levels stay locked.
    for (int32_t level : {1, 2, 3, 4}) {
        SaveLevelRecord record;
        record.flags = levelCompleted;
        SaveManager::instance().setLevelRecord(level, record);
    }
    GameSetup setup;
    setup.values = {202, 201};
    setup.playerCount = 3;
    // The picture shows the screen's layer alone: once a world's render layer has been made in a
    // test's GL context, every later draw of that context comes out black.
    scene = engine::Scene::create();
    scene->retain();
    MultiplayerLevelSelectLayer* levels = MultiplayerLevelSelectLayer::create(setup);
    ASSERT_NE(levels, nullptr);
    scene->addChildWithZAndTag(levels, 1, MultiplayerLevelSelectScene::kLayerTag);
    director()->runWithScene(scene);
    for (int i = 0; i < 60; ++i) {
        frame();
    }
    ASSERT_EQ(levels->entries().size(), 4u);
    EXPECT_FALSE(levels->entries()[1]->locked);
    EXPECT_TRUE(levels->entries()[2]->locked);
    EXPECT_TRUE(levels->cardOfEntry(0)->selectionFrame()->isVisible());
    EXPECT_NEAR(levels->goMenu()->getPositionY(), levels->goTargetHeight(), 1.0f);
    golden::writePng("menus-multiplayer-levels.png", picture());

    // The loading scene's target 6 over the world, at dusk.
    loadTimeOfDayGraphics(2);
    WorldRenderLayer* layer = WorldRenderLayer::create();
    ASSERT_NE(layer, nullptr);
    made = std::make_unique<World>(nullptr, layer, new LevelInfo(2));
    World* world = made.get();
    installMultiplayerLevelScreens();
    engine::Scene* target = SceneMakers::multiplayerLevelSelect(world, setup);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(SceneMakers::kindOfScene(target), 6);
    EXPECT_EQ(world->m_level->levelNumber, 176);
    WorldKeeper::giveWorld(target, std::move(made));
    director()->replaceScene(target);
    frame();
    frame();
    EXPECT_EQ(director()->getRunningScene(), target);
}

} // namespace
