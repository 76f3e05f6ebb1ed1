#include "tests/support/MenuSceneGlTest.h"
#include "tests/support/FileText.h"
#include "tests/support/SheetFrames.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/sim/GameRegistration.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "save/progress/SaveManager.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"

#include <filesystem>
#include <fstream>
#include <iterator>

MenuSceneGlTest::~MenuSceneGlTest() = default;

std::string MenuSceneGlTest::sampleFolder() {
    return std::string(QUILLOW_SAMPLE_DATA) + "/";
}

void MenuSceneGlTest::SetUp() {
    SceneGlTest::SetUp();
    if (HasFatalFailure())
        return;
    director()->getView()->setDesignSize(m_designSize);
    director()->setProjection(engine::Director::kProjection2D);
    data = std::make_unique<GameDataFolder>(sampleFolder());
    ASSERT_TRUE(data->load());
    engine::FileUtils::instance()->addSearchPath(sampleFolder());
    q::registerGameLibraries();
    const std::string texts = readFileText(sampleFolder() + "lang.json");
    ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
    // The layouts' labels show their texts, as the program's hooks have them.
    engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
    engine::engineHooks().localizedFontFile = [] { return std::string(localizedFontFile()); };
    loadWithKeptPictures(loadGlobalSpritesheets);
    addSheetFrames("UI Assets/UI-Assets.plist");
    SaveManager::instance().reset();
    m_savedBloom = bloomEnabled;
    bloomEnabled = 0;
    setUpScreens();
}

void MenuSceneGlTest::TearDown() {
    if (scene) {
        scene->release();
        scene = nullptr;
    }
    made.reset();
    // The order is the render state's, and it matters. The game programs the state holds go first,
    // while the GL context is there (a test may have loaded them with no render layer to let them
    // go). The director's end then takes the shown scene and its render layer, and the layer lets go
    // of the state's world node, screen texture and programs and destroys the state. Only then does
    // what is left of the state go: destroyed before the layer, it would leave the layer nothing to
    // let go of, and those objects would be lost (LeakSanitizer reports them).
    if (g_worldRenderState)
        g_worldRenderState->releaseGameShaders();
    SceneGlTest::TearDown();
    destroyWorldRenderState();
    SceneMakers::clear();
    tearDownScreens();
    SaveManager::instance().reset();
    bloomEnabled = m_savedBloom;
    engine::engineHooks().localizedText = nullptr;
    engine::engineHooks().localizedFontFile = nullptr;
    resetLocalizations();
    data.reset();
}

World* MenuSceneGlTest::makeWorld(int32_t timeOfDay) {
    loadTimeOfDayGraphics(timeOfDayFrom(timeOfDay));
    WorldRenderLayer* layer = WorldRenderLayer::create();
    if (!layer) {
        ADD_FAILURE() << "no render layer for the time of day " << timeOfDay;
        return nullptr;
    }
    made = std::make_unique<World>(nullptr, layer, new LevelInfo(timeOfDayFrom(timeOfDay)));
    return made.get();
}

void MenuSceneGlTest::show(engine::Scene* shown, int frames) {
    ASSERT_NE(shown, nullptr);
    scene = shown;
    scene->retain();
    WorldKeeper::giveWorld(scene, std::move(made));
    director()->runWithScene(scene);
    for (int i = 0; i < frames; ++i)
        frame();
}

void MenuSceneGlTest::writePicture(const std::string& name) {
    std::filesystem::create_directories(QUILLOW_PICTURES);
    golden::writePng(std::string(QUILLOW_PICTURES) + "/" + name + ".png", picture());
}
