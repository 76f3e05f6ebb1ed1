#pragma once

// A game scene over a small level of our own (two checkpoints 40 m apart, an end point and the
// borders), run by the director through a view without a window, with the engine's clock and the
// sound replaced by fakes. The sample data set gives the fonts, sheets and layouts.
#include "tests/support/CheckpointLevel.h"
#include "tests/support/NullSound.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/SheetFrames.h"

#include "app/standins/StandInLayers.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/sim/InputRecorder.h"
#include "platform/Clock.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/GameInputLayer.h"
#include "play/screens/GameScene.h"
#include "services/bytes/ByteBuffer.h"
#include "services/config/DesktopConfig.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

class GameSceneFixture : public SceneGlTest {
public:
    explicit GameSceneFixture(int width = kWidth, int height = kHeight) : SceneGlTest(width, height) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        sound = std::make_unique<NullSound>(std::string(QUILLOW_SAMPLE_DATA) + "/");
        sound->data().initSound();
        platform::setClock(&clock);
        clock.now = 1000000000u;
        q::registerMarkerClasses();
        folder =
            std::filesystem::temp_directory_path() / ("quillow-game-scene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "levels");
        engine::FileUtils::instance()->addSearchPath(folder.string() + "/");
        for (int32_t number : {77, 71})
            writeLevel(number);
        for (const char* sheet : {"UI Assets/UI-Assets.plist", "items.plist", "editor/usercontent.plist"})
            addSheetFrames(sheet);
        World::resetRunCounters();
        inputPlayerMap = {1, 2, 3, -1};
        installStandInOverlays();
    }
    void TearDown() override {
        if (scene) {
            scene->release();
            scene = nullptr;
        }
        SceneGlTest::TearDown();
        World::setAvatarMoodSetter(nullptr);
        GameSceneServices::clear();
        platform::setClock(nullptr);
        q::clearObjectCreators();
        engine::FileUtils::instance()->removeSearchPath(folder.string() + "/");
        std::filesystem::remove_all(folder);
        sound.reset();
    }

    // A game scene for a world playing level `number`, running, one frame in.
    void start(int32_t number = 77, int32_t mode = 0) {
        WorldRenderLayer* layer = WorldRenderLayer::create();
        ASSERT_NE(layer, nullptr);
        auto made = std::make_unique<World>(nullptr, layer, new LevelInfo());
        made->setupSinglePlayer(0);
        made->levelInfo()->setMode(gameModeFrom(mode));
        world = made.get();
        scene = GameScene::create(world);
        ASSERT_NE(scene, nullptr);
        scene->retain();
        scene->adoptWorld(std::move(made));
        ASSERT_TRUE(world->startLevel(number, 0, "TEST"));
        director()->runWithScene(scene);
        // The start screen closes on the HUD's first update (no level-end overlay to fade).
        frame();
        frame();
        ASSERT_EQ(world->playState().state(), PlayState::Intro);
    }

    GameInputLayer* input() const { return static_cast<GameInputLayer*>(scene->findChildByTag(1)); }
    GameHudLayer* hud() const { return static_cast<GameHudLayer*>(scene->findChildByTag(2)); }

    // One controller event through the keypad dispatcher, as the director delivers it.
    void send(int32_t player, int32_t action, int32_t code, float x = 0.0f, float y = 0.0f) {
        director()->getKeypadDispatcher()->dispatchInputEvent(player, engine::InputEvent::kController, action,
                                                              code, x, y);
    }
    void press(int32_t code, int32_t player = 0) { send(player, engine::InputEvent::kPress, code); }
    void release(int32_t code, int32_t player = 0) { send(player, engine::InputEvent::kRelease, code); }
    void axis(int32_t code, float x, float y = 0.0f, int32_t player = 0) {
        send(player, engine::InputEvent::kAxis, code, x, y);
    }
    float slot(int32_t index, int32_t column = 0) { return world->inputRecorder().input(index, column); }
    float tableSum() {
        float sum = 0.0f;
        for (int32_t s = 0; s < InputRecorder::slotCount; ++s)
            for (int32_t c = 0; c < InputRecorder::maxPlayers; ++c)
                sum += world->inputRecorder().input(s, c);
        return sum;
    }
    // Moves the engine's clock, then runs a frame of that length.
    void advance(uint64_t ms) {
        clock.advanceMilliseconds(ms);
        frame(static_cast<float>(ms) / 1000.0f);
    }

    // The level file records the game mode it is played in.
    void writeLevel(int32_t number, int32_t mode = 0) {
        CheckpointLevel level;
        level.checkpoints = {10.0f, 30.0f, 50.0f};
        level.mode = mode;
        level.write(folder / "levels" / ("level" + std::to_string(number) + ".dat"));
    }

    std::unique_ptr<NullSound> sound;
    platform::FakeClock clock;
    std::filesystem::path folder;
    GameScene* scene = nullptr;
    World* world = nullptr;
};

// Input table slots: five groups of three (fly, left, right, up, down).
namespace slots {
constexpr int32_t flyAnalogue = 1;
constexpr int32_t flyButton = 2;
constexpr int32_t leftButton = 3;
constexpr int32_t leftStick = 4;
constexpr int32_t rightButton = 6;
constexpr int32_t rightStick = 7;
constexpr int32_t upStick = 10;
constexpr int32_t downStick = 13;
} // namespace slots
