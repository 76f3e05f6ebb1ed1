// The multiplayer lobby drawn at 1280 x 720 (a design size of 1137.8 x 640 points, as the game lays
// it out) over its backdrop world, with two players joined: one still choosing, one ready.
#include "tests/support/GameDataFolder.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/sim/GameRegistration.h"
#include "menus/lobby/LobbyScreens.h"
#include "menus/lobby/MultiplayerCharacterSelectLayer.h"
#include "menus/lobby/MultiplayerLobbyLayer.h"
#include "menus/lobby/MultiplayerLobbyScene.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "save/progress/SaveManager.h"
#include "services/controllers/PlayerSlots.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

const std::string kLobbySampleFolder = std::string(QUILLOW_SAMPLE_DATA) + "/";

class LobbyGlTest : public SceneGlTest {
protected:
    LobbyGlTest() : SceneGlTest(1280, 720) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        director()->getView()->setDesignSize(engine::Size(1137.78f, 640.0f));
        director()->setProjection(engine::Director::kProjection2D);
        data = std::make_unique<GameDataFolder>(kLobbySampleFolder);
        ASSERT_TRUE(data->load());
        engine::FileUtils::instance()->addSearchPath(kLobbySampleFolder);
        q::registerGameLibraries();
        std::ifstream in(kLobbySampleFolder + "lang.json", std::ios::binary);
        const std::string texts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
        engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
        engine::engineHooks().localizedFontFile = [] { return std::string(localizedFontFile()); };
        loadGlobalSpritesheets();
        engine::SpriteFrameCache::instance()->addFramesFromFile("UI Assets/UI-Assets.plist");
        SaveManager::instance().reset();
        savedBloom = bloomEnabled;
        bloomEnabled = 0;
        deviceFrameMap.fill(-1);
        frameUsesKeyboard.fill(false);
        frameUsesKindFourController.fill(false);
        playerJoinCounter = 0;
    }
    void TearDown() override {
        if (scene) {
            scene->release();
            scene = nullptr;
        }
        made.reset();
        // The scene, its world and their nodes go first, while the GL context is there; the render
        // state after them, so that nothing made anew for the last layer is left behind.
        if (context && context->isOpen()) {
            director()->end();
            director()->mainLoop(nullptr);
        }
        destroyWorldRenderState();
        SceneGlTest::TearDown();
        SceneMakers::clear();
        SaveManager::instance().reset();
        bloomEnabled = savedBloom;
        resetLocalizations();
        data.reset();
        deviceFrameMap.fill(-1);
        frameUsesKeyboard.fill(false);
        playerJoinCounter = 0;
    }

    std::unique_ptr<GameDataFolder> data;
    std::unique_ptr<World> made;
    engine::Scene* scene = nullptr;
    int32_t savedBloom = 0;
    TempTree userTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", userTree.path("xdg").c_str()};
};

TEST_F(LobbyGlTest, TwoPlayersJoinedOverTheBackdrop) {
    loadTimeOfDayGraphics(1);
    WorldRenderLayer* renderLayer = WorldRenderLayer::create();
    ASSERT_NE(renderLayer, nullptr);
    made = std::make_unique<World>(nullptr, renderLayer, new LevelInfo(1));
    installLobbyScreens();
    scene = SceneMakers::multiplayerLobby(made.get(), GameSetup());
    ASSERT_NE(scene, nullptr);
    scene->retain();
    WorldKeeper::giveWorld(scene, std::move(made));
    director()->runWithScene(scene);
    auto* lobby = dynamic_cast<MultiplayerLobbyScene*>(scene)->layer();
    ASSERT_NE(lobby, nullptr);
    // Player 0 joins, takes the next character and is ready; player 1 joins with the keyboard.
    lobby->onButtonDown(0, 4);
    lobby->onButtonDown(0, 3);
    lobby->onButtonDown(0, 4);
    lobby->onButtonDown(1, 4);
    lobby->frame(1)->useKeyboard();
    for (int i = 0; i < 40; ++i)
        frame();
    EXPECT_EQ(lobby->frame(0)->state(), MultiplayerCharacterSelectLayer::kReady);
    EXPECT_EQ(lobby->frame(1)->state(), MultiplayerCharacterSelectLayer::kJoined);
    EXPECT_EQ(lobby->frame(2)->state(), MultiplayerCharacterSelectLayer::kEmpty);
    const golden::Image shot = picture();
    golden::writePng("lobby-two-players.png", shot);

    // Each frame's panel is drawn in its quarter: a frame's centre shows its player colour over the
    // darkened world, not the world alone.
    const auto colourAt = [&](float x, float y) {
        const int px = static_cast<int>(x / 1137.78f * 1280.0f);
        const int row = 719 - static_cast<int>(y / 640.0f * 720.0f);
        const size_t at = (static_cast<size_t>(row) * 1280 + static_cast<size_t>(px)) * 3;
        return std::array<int, 3>{shot.rgb[at], shot.rgb[at + 1], shot.rgb[at + 2]};
    };
    for (int32_t slot = 0; slot < 4; ++slot) {
        const engine::Point at = lobby->frame(slot)->getPosition();
        const auto pixel = colourAt(at.x, at.y + 100.0f);
        EXPECT_GT(pixel[0] + pixel[1] + pixel[2], 60) << slot;
    }
}

} // namespace
