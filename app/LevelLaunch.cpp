#include "app/LevelLaunch.h"

#include "app/splash/SplashScene.h"
#include "app/standins/StandInLayers.h"
#include "app/standins/StandInScene.h"
#include "engine/core/base/EngineLog.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/GameInputLayer.h"
#include "play/screens/GameScene.h"
#include "play/screens/MenuScene.h"
#include "services/gamedata/XmlElements.h"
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

namespace {

// The "id" of the pack of the mode list that holds the level; -1 when none does.
int32_t packInListOf(const char* list, int32_t levelNumber) {
    for (const XmlNode* pack = firstChildElement(levelModeList(list), "pack"); pack;
         pack = nextSiblingElement(pack, "pack")) {
        for (const XmlNode* time = firstChildElement(pack); time; time = nextSiblingElement(time)) {
            for (const XmlNode* level = firstChildElement(time, "level"); level;
                 level = nextSiblingElement(level, "level")) {
                if (xmlIntAttribute(level, "id", -1) == levelNumber) {
                    return xmlIntAttribute(pack, "id", 0);
                }
            }
        }
    }
    return -1;
}

} // namespace

engine::Scene* createLevelScene(int32_t levelNumber) {
    WorldRenderLayer* layer = WorldRenderLayer::create();
    if (!layer) {
        return StandInScene::create("MainMenuScene");
    }
    auto world = std::make_unique<World>(nullptr, layer, new LevelInfo(timeOfDayOfLevel(levelNumber)));
    const int32_t multiplayerPack = packInListOf("mp_levels", levelNumber);
    const int32_t coopPack = multiplayerPack < 0 ? packInListOf("coop_levels", levelNumber) : -1;
    if (multiplayerPack >= 0 || coopPack >= 0) {
        // Two players on the first two keyboard groups, as the lobby would set them up, with the
        // first two avatars of the sample data.
        const int32_t avatars[4] = {0, 2, -1, -1};
        const int32_t none[4] = {-1, -1, -1, -1};
        world->setupPlayers(avatars, none, none);
        world->m_levelInfo->mode = multiplayerPack >= 0 ? 1 : 2;
        world->m_levelInfo->packId = multiplayerPack >= 0 ? multiplayerPack : coopPack;
        inputPlayerMap = {0, 1, -1, -1};
    } else {
        world->setupSinglePlayer(packIdOfLevel(levelNumber));
    }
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
    // The intro that a first start plays in place of the main menu.
    SplashServices::makeIntro = []() -> engine::Scene* {
        if (MenuScene* intro = MenuScene::create()) {
            return intro;
        }
        return StandInScene::create("MenuScene");
    };
    SplashServices::isIntro = [](const engine::Scene* scene) {
        return dynamic_cast<const MenuScene*>(scene) != nullptr || standInName(scene) == "MenuScene";
    };
    StandInScene::playFirstLevel = [] {
        if (engine::Scene* level = createLevelScene(1)) {
            engine::Director::instance()->replaceScene(
                engine::TransitionFade::createWithColor(1.0f, level, engine::Color3B{0, 0, 0}));
        }
    };
}
