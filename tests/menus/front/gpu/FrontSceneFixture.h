#pragma once

// The main menu's scene run by the director through a view without a window (the design size of a
// 16:9 window, 1138 × 640 points), with the engine's clock and the sound replaced by fakes. The
// sample data set gives the layouts, fonts and sheets; a folder searched before it holds small
// backdrop levels of our own (markers only) under the six backdrop ids, and whatever layout a test
// puts there in place of the sample's.
#include "../FrontProgress.h"

#include "tests/support/CheckpointLevel.h"
#include "tests/support/NullSound.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/SheetFrames.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/common/MenuLayers.h"
#include "menus/front/FrontScreens.h"
#include "menus/front/FrontServices.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/front/MainMenuScene.h"
#include "platform/Clock.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "services/bytes/ByteBuffer.h"
#include "ui/reader/LayoutFileCache.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

class FrontSceneFixture : public SceneGlTest {
public:
    static constexpr int kMenuWidth = 1138;
    static constexpr int kMenuHeight = 640;

    FrontSceneFixture() : SceneGlTest(kMenuWidth, kMenuHeight) {}
    // A window of another size, laid out at the game's design height of 640 points.
    FrontSceneFixture(int width, int height) : SceneGlTest(width, height) {
        designSize = engine::Size(640.0f * static_cast<float>(width) / static_cast<float>(height), 640.0f);
    }

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        if (designSize.width > 0.0f) {
            director()->getView()->setDesignSize(designSize);
            director()->setProjection(engine::Director::kProjection2D);
        }
        sound = std::make_unique<NullSound>(std::string(QUILLOW_SAMPLE_DATA) + "/");
        sound->data().initSound();
        platform::setClock(&clock);
        clock.now = 1000000000u;
        q::registerMarkerClasses();
        folder = std::filesystem::temp_directory_path() / ("quillow-front-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "levels");
        for (int32_t number : {106, 108, 109, 110, 488, 1808})
            writeBackdrop(number);
        searchFirst();
        addSheetFrames("UI Assets/UI-Assets.plist");
        progress = std::make_unique<FrontProgress>();
        FrontServices::clear();
        // The menus' own hooks, as the program installs them.
        installFrontScreens();
        engine::ui::clearLayoutFileCache();
    }
    void TearDown() override {
        if (scene) {
            scene->release();
            scene = nullptr;
        }
        SceneGlTest::TearDown();
        FrontServices::clear();
        MenuLayers::clear();
        SceneMakers::clear();
        progress.reset();
        platform::setClock(nullptr);
        q::clearObjectCreators();
        engine::ui::clearLayoutFileCache();
        std::filesystem::remove_all(folder);
        sound.reset();
    }

    // The test's folder, then the sample data.
    void searchFirst() {
        engine::FileUtils::instance()->purgeCachedEntries();
        engine::FileUtils::instance()->setSearchPaths(
            {folder.string() + "/", std::string(QUILLOW_SAMPLE_DATA) + "/"});
    }

    // The sample's layout `source` read under the name `name` (".ccbi" added to both); an empty
    // source gives a document that cannot be read.
    void replaceLayout(const std::string& name, const std::string& source) {
        const auto target = folder / (name + ".ccbi");
        std::filesystem::remove(target);
        if (source.empty())
            std::ofstream(target) << "";
        else
            std::filesystem::copy_file(std::filesystem::path(QUILLOW_SAMPLE_DATA) / (source + ".ccbi"),
                                       target);
        searchFirst();
        engine::ui::clearLayoutFileCache();
    }

    // A main-menu scene for the time of day running, one frame in.
    MainMenuScene* runMenu(int32_t timeOfDay = 1) {
        // One world and render layer at a time: the last menu goes with its scene first.
        if (director()->getRunningScene()) {
            director()->replaceScene(engine::Scene::create());
            frame();
            frame();
        }
        if (scene)
            scene->release();
        scene = MainMenuScene::create(timeOfDayFrom(timeOfDay));
        EXPECT_NE(scene, nullptr);
        if (!scene)
            return nullptr;
        scene->retain();
        if (director()->getRunningScene())
            director()->replaceScene(scene);
        else
            director()->runWithScene(scene);
        frame();
        return scene;
    }
    MainMenuLayer* menu() const {
        return scene ? dynamic_cast<MainMenuLayer*>(scene->findChildByTag(MainMenuScene::kMenuLayerTag))
                     : nullptr;
    }
    // Moves the engine's clock, then runs a frame of that length.
    void advance(uint64_t ms = 16) {
        clock.advanceMilliseconds(ms);
        frame(static_cast<float>(ms) / 1000.0f);
    }
    // The loading scene's return to the menu over the world of the screen left: to the options hub
    // in the menu's place (its tag) or to the menu with an error popup (its kind); one frame runs.
    // False when no scene was made.
    bool returnToMenu(World* world, int32_t optionsTag, int32_t errorKind) {
        std::unique_ptr<World> owned = WorldKeeper::takeWorld(scene, world);
        MainMenuScene* next = MainMenuScene::createWithWorld(world, optionsTag, errorKind);
        if (!next)
            return false;
        WorldKeeper::giveWorld(next, std::move(owned));
        next->retain();
        scene->release();
        scene = next;
        director()->replaceScene(next);
        advance();
        return true;
    }
    void advanceSeconds(float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.016f)
            advance(16);
    }

    void writeBackdrop(int32_t number) {
        CheckpointLevel level;
        level.spawns = CheckpointLevel::Spawns::None;
        level.write(folder / "levels" / ("level" + std::to_string(number) + ".dat"));
    }

    engine::Size designSize;
    std::unique_ptr<NullSound> sound;
    platform::FakeClock clock;
    std::filesystem::path folder;
    std::unique_ptr<FrontProgress> progress;
    MainMenuScene* scene = nullptr;
};
