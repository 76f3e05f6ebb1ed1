#include "menus/result/ResultScreens.h"

#include "game/world/core/World.h"
#include "menus/result/CommunityShareLevelLayer.h"
#include "menus/result/LevelResultLayer.h"
#include "play/screens/GameScene.h"

void installResultScreens() {
    GameSceneServices::resultLayer = [](World* world, bool fromLevelEnd) -> engine::Node* {
        if (!world) {
            return nullptr;
        }
        return LevelResultLayer::create(world, fromLevelEnd);
    };
    LevelResultLayer::makeShareLayer = [](LevelResultLayer& result, int32_t mode) -> engine::Node* {
        return CommunityShareLevelLayer::create(&result, mode);
    };
}
