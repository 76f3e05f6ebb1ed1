#pragma once

// A game scene over a small level of our own (three checkpoints, an end point and the borders), run
// by the director through a view without a window, with the engine's clock and the sound replaced
// by fakes, the sample data's definitions, sheets, layouts and texts, and the pause screens
// installed. The world records into a save of the test's own that counts its writes, and its
// scene changes are noted instead of made.
#include "tests/support/CheckpointLevel.h"
#include "tests/support/FileText.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/NullSound.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/SheetFrames.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/pause/PauseMenuLayer.h"
#include "menus/pause/PauseScreens.h"
#include "online/content/OnlineContent.h"
#include "platform/Clock.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/GameScene.h"
#include "save/progress/SaveManager.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "services/util/LayoutLoading.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

// A save that counts its writes and writes nothing.
class CountingSave : public SaveManager {
public:
    bool save() override {
        ++saves;
        return true;
    }
    int saves = 0;
};

// The scene's screens with the scene changes noted instead of made.
class NotingScreens : public WorldScreens {
public:
    struct LevelList {
        std::optional<SceneKind> target;
        int32_t packId = -1;
        int32_t timeOfDay = -1;
    };
    bool hasChild(int32_t tag) const override { return inner->hasChild(tag); }
    void removeChild(int32_t tag) override { inner->removeChild(tag); }
    void showSkipCheckpointPopup() override { inner->showSkipCheckpointPopup(); }
    void showPauseMenu() override { inner->showPauseMenu(); }
    void showMissionBrief(bool autoShown) override { inner->showMissionBrief(autoShown); }
    bool showResultLayer(bool fromLevelEnd) override { return inner->showResultLayer(fromLevelEnd); }
    void setResultOpacity(int32_t opacity) override { inner->setResultOpacity(opacity); }
    void goToMainMenu() override { ++mainMenus; }
    void goToLevelList(SceneKind target, int32_t packId, TimeOfDay timeOfDay, const GameSetup&) override {
        levelList = {target, packId, numberOf(timeOfDay)};
    }
    void goToLoadingTarget(SceneKind target, const GameSetup&) override { loadingTarget = target; }
    bool loadRoundLevel(int32_t levelId) override { return inner->loadRoundLevel(levelId); }
    bool onlineLevelFileExists(int32_t levelId) const override {
        return inner->onlineLevelFileExists(levelId);
    }

    WorldScreens* inner = nullptr;
    int mainMenus = 0;
    LevelList levelList;
    std::optional<SceneKind> loadingTarget;
};

class PauseSceneFixture : public SceneGlTest {
public:
    explicit PauseSceneFixture(int width = 480, int height = 270) : SceneGlTest(width, height) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        sound = std::make_unique<NullSound>(std::string(QUILLOW_SAMPLE_DATA) + "/");
        sound->data().initSound();
        ASSERT_TRUE(sound->data().load());
        const std::string text = readFileText(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
        loadLocalizations(text.data(), text.size());
        // Layout labels show the texts of the current language, as the program sets them up.
        engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
        engine::engineHooks().loadLayoutFile = [](const std::string& name, engine::Object* owner) {
            return loadLayoutFile(name, owner);
        };
        platform::setClock(&clock);
        clock.now = 1000000000u;
        q::registerMarkerClasses();
        folder = std::filesystem::temp_directory_path() / ("quillow-pause-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "levels");
        engine::FileUtils::instance()->addSearchPath(folder.string() + "/");
        writeLevel(77);
        for (const char* sheet : {"UI Assets/UI-Assets.plist", "editor/usercontent.plist"})
            addSheetFrames(sheet);
        installPauseScreens();
        bloomEnabled = 0;
    }
    void TearDown() override {
        if (scene) {
            scene->release();
            scene = nullptr;
        }
        SceneGlTest::TearDown();
        GameSceneServices::clear();
        MenuLayers::clear();
        OnlineContent::instance().currentLevel().clear();
        platform::setClock(nullptr);
        q::clearObjectCreators();
        engine::FileUtils::instance()->removeSearchPath(folder.string() + "/");
        std::filesystem::remove_all(folder);
        sound.reset();
        resetLocalizations();
        engine::engineHooks().localizedText = nullptr;
        engine::engineHooks().loadLayoutFile = nullptr;
    }

    // A game scene for a world playing level 77, in play (state 3), one frame in.
    void start(int32_t mode = 0) {
        WorldRenderLayer* layer = WorldRenderLayer::create();
        ASSERT_NE(layer, nullptr);
        auto made = std::make_unique<World>(nullptr, layer, new LevelInfo());
        made->setupSinglePlayer(0);
        made->levelInfo()->setMode(gameModeFrom(mode));
        made->levelInfo()->setTipId(1);
        world = made.get();
        scene = GameScene::create(world);
        ASSERT_NE(scene, nullptr);
        scene->retain();
        scene->adoptWorld(std::move(made));
        ASSERT_TRUE(world->startLevel(77, 0, "TEST"));
        world->levelInfo()->setMode(gameModeFrom(mode));
        world->m_save = &save;
        screens.inner = world->m_screens;
        world->m_screens = &screens;
        director()->runWithScene(scene);
        frame();
        frame();
        world->setState(PlayState::Ready);
        world->setState(PlayState::Playing);
        world->clearFade();
    }

    // Pauses as the Escape key does once the slow-down has run, and lets the menu slide in.
    PauseMenuLayer* pause() {
        world->setPausedWithMenu(true);
        run(0.3f);
        return menu();
    }
    PauseMenuLayer* menu() const {
        return dynamic_cast<PauseMenuLayer*>(scene->findChildByTag(TagPauseMenu));
    }

    // Moves the engine's clock and runs frames of 1/60 s for that long.
    void run(float seconds) {
        const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i) {
            clock.advanceNanoseconds(16666667u);
            frame(1.0f / 60.0f);
        }
    }

    void writeLevel(int32_t number) {
        CheckpointLevel level;
        level.checkpoints = {10.0f, 30.0f, 50.0f};
        level.write(folder / "levels" / ("level" + std::to_string(number) + ".dat"));
    }

    std::unique_ptr<NullSound> sound;
    platform::FakeClock clock;
    std::filesystem::path folder;
    GameScene* scene = nullptr;
    World* world = nullptr;
    CountingSave save;
    NotingScreens screens;
};
