#include "menus/result/ResultScreens.h"

#include "game/world/core/World.h"
#include "menus/result/CommunityShareLevelLayer.h"
#include "menus/result/LevelResultLayer.h"
#include "play/screens/GameScene.h"

void installResultScreens() {
    auto previous = GameSceneServices::resultLayer;
    GameSceneServices::resultLayer = [previous](World* world, bool fromLevelEnd) -> engine::Node* {
        if (!world) {
            return nullptr;
        }
        if (LevelResultLayer::layoutKindOf(*world) == LevelResultLayer::MultiplayerLayout &&
            !LevelResultLayer::multiplayerPages && previous) {
            return previous(world, fromLevelEnd);
        }
        return LevelResultLayer::create(world, fromLevelEnd);
    };
    LevelResultLayer::makeShareLayer = [](LevelResultLayer& result, int32_t mode) -> engine::Node* {
        return CommunityShareLevelLayer::create(&result, mode);
    };
}
