/*
 * Gives the game scene three makers as captureless lambdas, so it can create these screens as
 * plain nodes without knowing their classes; they must be installed before the scene asks for one.
 */
#include "menus/pause/PauseScreens.h"

#include "game/world/core/World.h"
#include "menus/pause/MissionBriefLayer.h"
#include "menus/pause/PauseMenuLayer.h"
#include "menus/pause/SkipCheckpointPopup.h"
#include "play/screens/GameScene.h"

void installPauseScreens() {
    GameSceneServices::pauseMenu = [](World* world) -> engine::Node* {
        return PauseMenuLayer::create(world);
    };
    GameSceneServices::missionBrief = [](World* world, bool autoShown) -> engine::Node* {
        return MissionBriefLayer::create(world, autoShown);
    };
    GameSceneServices::skipCheckpointPopup = [](World* world) -> engine::Node* {
        return SkipCheckpointPopup::create(world);
    };
}
