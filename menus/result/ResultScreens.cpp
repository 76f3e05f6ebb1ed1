#include "menus/result/ResultScreens.h"

#include "game/world/core/World.h"
#include "menus/common/CommunityReportLevelLayer.h"
#include "menus/common/CommunityShareLevelLayer.h"
#include "menus/result/LevelResultLayer.h"
#include "online/content/OnlineContent.h"
#include "play/screens/GameScene.h"

void installResultScreens() {
    GameSceneServices::resultLayer = [](World* world, bool fromLevelEnd) -> engine::Node* {
        if (!world) {
            return nullptr;
        }
        return LevelResultLayer::create(world, fromLevelEnd);
    };
    LevelResultLayer::makeShareLayer = [](LevelResultLayer& result, int32_t mode) -> engine::Node* {
        CommunityStandInLayer* layer = nullptr;
        if (mode == 1) {
            layer = CommunityReportLevelLayer::create(false);
        } else {
            OnlineContent* content =
                LevelResultLayer::content ? LevelResultLayer::content : &OnlineContent::instance();
            layer = CommunityShareLevelLayer::create(content->currentLevel(), 0);
        }
        if (layer) {
            // The result screen stays below the layer (it is locked meanwhile) until it closes.
            layer->onClose = [&result] { result.showRoot(); };
        }
        return layer;
    };
}
