// The online level list drawn at 1280 x 720 (a design size of 1137.8 x 640 points, as the game lays
// it out) over its backdrop world: the sample's second online pack with every picture in the cache.
#include "tests/support/GameDataFolder.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/sim/GameRegistration.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/online/OnlineLevelListLayer.h"
#include "menus/online/OnlineLevelListScene.h"
#include "menus/online/OnlineLevelMonitor.h"
#include "menus/online/OnlineScreens.h"
#include "online/content/OnlineContent.h"
#include "online/service/WebServiceClient.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "save/format/SaveLevelRecord.h"
#include "save/progress/SaveManager.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

const std::string kSampleFolder = std::string(QUILLOW_SAMPLE_DATA) + "/";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OnlineListGlTest : public SceneGlTest {
protected:
    OnlineListGlTest() : SceneGlTest(1280, 720) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        director()->getView()->setDesignSize(engine::Size(1137.78f, 640.0f));
        director()->setProjection(engine::Director::kProjection2D);
        data = std::make_unique<GameDataFolder>(kSampleFolder);
        ASSERT_TRUE(data->load());
        engine::FileUtils::instance()->addSearchPath(kSampleFolder);
        q::registerGameLibraries();
        std::ifstream in(kSampleFolder + "lang.json", std::ios::binary);
        const std::string texts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
        // The layouts' labels show their texts, as the program's hooks have them.
        engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
        engine::engineHooks().localizedFontFile = [] { return std::string(localizedFontFile()); };
        loadGlobalSpritesheets();
        for (const char* sheet : {"UI Assets/UI-Assets.plist", "editor/usercontent.plist"})
            engine::SpriteFrameCache::instance()->addFramesFromFile(sheet);
        content = std::make_unique<OnlineContent>();
        content->setSaveManager(&SaveManager::instance());
        OnlineLevelListLayer::serviceClient = &client;
        OnlineLevelListLayer::onlineContent = content.get();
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
        // The game's programs go while their context is there; the shown scene takes its render
        // layer and the render state along when the director ends, and the state the loaders made
        // goes after, when no layer did.
        if (g_worldRenderState)
            g_worldRenderState->releaseGameShaders();
        SceneGlTest::TearDown();
        destroyWorldRenderState();
        SceneMakers::clear();
        OnlineLevelListLayer::serviceClient = nullptr;
        OnlineLevelListLayer::onlineContent = nullptr;
        content.reset();
        SaveManager::instance().reset();
        bloomEnabled = savedBloom;
        resetLocalizations();
        data.reset();
    }

    // A world of its own at the time of day, handed to the scene as the loading scene would.
    World* makeWorld(int32_t timeOfDay) {
        loadTimeOfDayGraphics(timeOfDay);
        WorldRenderLayer* layer = WorldRenderLayer::create();
        EXPECT_NE(layer, nullptr);
        made = std::make_unique<World>(nullptr, layer, new LevelInfo(timeOfDay));
        return made.get();
    }
    void show(engine::Scene* shown) {
        ASSERT_NE(shown, nullptr);
        scene = shown;
        scene->retain();
        WorldKeeper::giveWorld(scene, std::move(made));
        director()->runWithScene(scene);
        for (int i = 0; i < 40; ++i)
            frame();
    }
    // Writes the picture beside the build for a person to look at.
    void writePicture(const std::string& name) { golden::writePng(name + ".png", picture()); }

    WebServiceClient client;
    std::unique_ptr<OnlineContent> content;
    std::unique_ptr<GameDataFolder> data;
    std::unique_ptr<World> made;
    engine::Scene* scene = nullptr;
    int32_t savedBloom = 0;
    TempTree userTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", userTree.path("xdg").c_str()};
};

TEST_F(OnlineListGlTest, TheSecondOnlinePackShowsItsCardsWithTheirPictures) {
    const std::string online = kSampleFolder + "../online/";
    ASSERT_TRUE(content->parseOnlineLevels(readFile(online + "online_levels.xml")));
    const std::string cache = userTree.path("xdg/Quillow/cache/");
    std::filesystem::create_directories(cache);
    for (int32_t id = 1000101; id < 1000125; ++id)
        std::filesystem::copy_file(online + "thumbs/" + std::to_string(id) + ".jpg",
                                   cache + std::to_string(id) + "_1.jpg");
    SaveLevelRecord record;
    record.flags = levelCompleted | 0x80 | 0x02 | 0x04;
    record.bestClones = 12;
    SaveManager::instance().setLevelRecord(1000101, record);
    World* world = makeWorld(0);
    show(OnlineLevelListScene::create(world, 5, GameSetup()));
    EXPECT_EQ(world->m_level->levelNumber, 143);
    installOnlineScreens();
    EXPECT_EQ(SceneMakers::kindOfScene(scene), 13);
    auto* list = static_cast<OnlineLevelListScene*>(scene)->layer();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->levels().size(), 24u);
    for (OnlineLevelMonitor* card : list->cards())
        EXPECT_EQ(card->thumbnail().state(), RemoteThumbnail::State::shown) << card->getTag();
    writePicture("menus-online-level-list");
}

} // namespace
