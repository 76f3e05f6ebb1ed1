// The level packs and the level selection drawn at 1280 x 720 (a design size of 1137.8 x 640 points, as
// the game lays it out) with their backdrop world loaded, and the grey look's uniforms as the death
// program holds them.
#include "tests/support/GameDataFolder.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/sim/GameRegistration.h"
#include "menus/common/GreyShader.h"
#include "menus/packs/LevelPackLayer.h"
#include "menus/packs/LevelPackMonitor.h"
#include "menus/packs/LevelPackScene.h"
#include "menus/packs/LevelSelectLayer.h"
#include "menus/packs/LevelSelectMonitor.h"
#include "menus/packs/LevelSelectScene.h"
#include "menus/packs/PackScreens.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "save/progress/SaveManager.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"

#include <GL/glew.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

const std::string kSampleFolder = std::string(QUILLOW_SAMPLE_DATA) + "/";

// Whether the backdrop world reaches the picture's left edge: near its top and its bottom, where
// no card lies over it, the leftmost columns show ground or sky, not the black beyond the level.
bool backdropReachesLeftEdge(const golden::Image& image) {
    for (int y : {image.height / 8, image.height * 7 / 8}) {
        for (int x = 0; x < 8; ++x) {
            const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
            if (image.rgb[at] + image.rgb[at + 1] + image.rgb[at + 2] < 24) {
                return false;
            }
        }
    }
    return true;
}

class PackScreensGlTest : public SceneGlTest {
protected:
    PackScreensGlTest() : SceneGlTest(1280, 720) {}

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
        // The game's programs go while their context is there; the shown scene takes its render
        // layer and the render state along when the director ends, and the state the loaders made
        // goes after, when no layer did.
        if (g_worldRenderState)
            g_worldRenderState->releaseGameShaders();
        SceneGlTest::TearDown();
        destroyWorldRenderState();
        SceneMakers::clear();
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

    std::unique_ptr<GameDataFolder> data;
    std::unique_ptr<World> made;
    engine::Scene* scene = nullptr;
    int32_t savedBloom = 0;
    TempTree userTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", userTree.path("xdg").c_str()};
};

// The locked pack card and the grey look of the shared routine differ only in the colour's weight
// of alpha and in the card's "u_oneMinusInterpolation".
TEST_F(PackScreensGlTest, TheGreyLooksSetTheDeathProgramsUniforms) {
    loadGameShaders();
    engine::GLProgram* program = engine::ShaderCache::instance()->findProgram("ShaderDeath");
    ASSERT_NE(program, nullptr);
    const auto uniform4 = [&](const char* name) {
        std::array<float, 4> value{};
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), value.data());
        return value;
    };
    const auto uniform1 = [&](const char* name) {
        float value = -1.0f;
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), &value);
        return value;
    };
    engine::SpriteFrameCache::instance()->addFramesFromFile("menus/level-packs.plist");
    LevelPackMonitor* card = LevelPackMonitor::create(1, 0, 10, 0, 30, 0, GameSetup());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->locked());
    EXPECT_EQ(card->picture()->getShaderProgram(), program);
    EXPECT_EQ(uniform4("u_colorMult"), (std::array<float, 4>{0.299f, 0.587f, 0.114f, 0.0f}));
    EXPECT_FLOAT_EQ(uniform1("u_interpolation"), 1.0f);
    if (program->getUniformLocation("u_oneMinusInterpolation") >= 0) {
        EXPECT_FLOAT_EQ(uniform1("u_oneMinusInterpolation"), 0.0f);
    }

    engine::Sprite* sprite = engine::Sprite::createWithFrameName("UI Assets/dawn-thumb.png");
    ASSERT_NE(sprite, nullptr);
    applyGreyShader(sprite);
    EXPECT_EQ(sprite->getShaderProgram(), program);
    EXPECT_EQ(uniform4("u_colorMult"), (std::array<float, 4>{0.299f, 0.587f, 0.114f, 1.0f}));
    EXPECT_EQ(sprite->getOpacity(), 127);
}

TEST_F(PackScreensGlTest, TheLevelSelectionShowsTheCardsAndTheTimeOfDayThumbnails) {
    for (int32_t level : {1, 2, 3})
        SaveManager::instance().setLevelRecord(level, [] {
            SaveLevelRecord record;
            record.flags = levelCompleted | levelWithoutSkip | 0x02 | 0x08;
            record.bestClones = 4;
            return record;
        }());
    GameSetup setup;
    World* world = makeWorld(1);
    show(LevelSelectScene::create(world, 0, 0, setup));
    EXPECT_EQ(world->m_level->levelNumber, 170);
    installPackScreens();
    EXPECT_EQ(SceneMakers::kindOfScene(scene), 4);
    auto* levels = static_cast<LevelSelectScene*>(scene)->layer();
    ASSERT_NE(levels, nullptr);
    // The sample pack's dawn, day and night (its dusk is empty).
    EXPECT_EQ(levels->groupCount(), 3);
    EXPECT_EQ(levels->card(3)->state(), LevelSelectMonitor::kOpen);
    EXPECT_TRUE(backdropReachesLeftEdge(picture()));
    writePicture("menus-level-select");
}

TEST_F(PackScreensGlTest, TheLevelPacksShowTheCarouselOverTheDarkenedBackdrop) {
    GameSetup setup;
    World* world = makeWorld(0);
    show(LevelPackScene::create(world, 0, setup));
    EXPECT_EQ(world->m_level->levelNumber, 143);
    installPackScreens();
    EXPECT_EQ(SceneMakers::kindOfScene(scene), 3);
    auto* packs = static_cast<LevelPackScene*>(scene)->layer();
    ASSERT_NE(packs, nullptr);
    // The sample's four story packs and the card of the downloadable ones.
    EXPECT_EQ(packs->cards().size(), 5u);
    EXPECT_EQ(packs->cards()[static_cast<size_t>(packs->currentIndex())]->packId(), 0);
    EXPECT_TRUE(backdropReachesLeftEdge(picture()));
    writePicture("menus-level-packs");
}

} // namespace
