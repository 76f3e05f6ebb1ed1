#include "app/LevelLaunch.h"

#include "app/standins/StandInLayers.h"
#include "app/standins/StandInScene.h"
#include "engine/core/base/EngineLog.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/GameScene.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

LaunchOptions& launchOptions() {
    static LaunchOptions options;
    return options;
}

bool parseLaunchArguments(int argc, char** argv) {
    LaunchOptions& options = launchOptions();
    options = LaunchOptions();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--level" && i + 1 < argc) {
            char* end = nullptr;
            const long level = std::strtol(argv[i + 1], &end, 10);
            if (end == argv[i + 1] || *end != '\0' || level <= 0 || level > 0x7FFFFFFF) {
                std::fprintf(stderr, "Quillow: --level wants a level number, not \"%s\".\n", argv[i + 1]);
                return false;
            }
            options.level = static_cast<int32_t>(level);
            ++i;
            continue;
        }
        std::fprintf(stderr, "Quillow: unknown argument \"%s\" (usage: quillow [--level N]).\n", argument.c_str());
        return false;
    }
    return true;
}

engine::Scene* createLevelScene(int32_t levelNumber) {
    WorldRenderLayer* layer = WorldRenderLayer::create();
    if (!layer) {
        return StandInScene::create("MainMenuScene");
    }
    auto world = std::make_unique<World>(nullptr, layer, new LevelInfo(timeOfDayOfLevel(levelNumber)));
    world->setupSinglePlayer(packIdOfLevel(levelNumber));
    GameScene* scene = GameScene::create(world.get());
    if (!scene) {
        return StandInScene::create("MainMenuScene");
    }
    World* started = world.get();
    scene->adoptWorld(std::move(world));
    // A level that cannot be read gives the main menu here rather than a fade from a scene that
    // never ran.
    started->m_screens = nullptr;
    const bool ok = started->startLevel(levelNumber, levelIndexInGroup(levelNumber),
                                        localizedText("LEVEL_" + std::to_string(levelNumber)));
    started->m_screens = scene;
    if (!ok) {
        engine::engineLog("Level %d cannot be started.", levelNumber);
        return StandInScene::create("MainMenuScene");
    }
    return scene;
}

void installLevelRoads() {
    GameSceneServices::mainMenuScene = [] { return StandInScene::create("MainMenuScene"); };
    GameSceneServices::creditsScene = [] { return StandInScene::create("CreditsScene"); };
    installStandInOverlays();
    StandInScene::playFirstLevel = [] {
        if (engine::Scene* level = createLevelScene(1)) {
            engine::Director::instance()->replaceScene(
                engine::TransitionFade::createWithColor(1.0f, level, engine::Color3B{0, 0, 0}));
        }
    };
}
