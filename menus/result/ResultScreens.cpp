/*
 * Plugs the result screen into the game scene, and the report and share layers into the result
 * screen, by filling two static factory hooks with lambdas. Neither hook does anything until
 * installResultScreens has run.
 */
#include "menus/result/ResultScreens.h"

#include "game/world/core/World.h"
#include "menus/community/CommunityReportLevelLayer.h"
#include "menus/community/CommunityShareLevelLayer.h"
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
    // The close callbacks hold the result layer by reference, so it has to outlive the layer made
    // here.
    LevelResultLayer::makeShareLayer = [](LevelResultLayer& result, int32_t mode) -> engine::Node* {
        // The result screen stays below the layer (it is locked meanwhile) until it closes.
        if (mode == 1) {
            CommunityReportLevelLayer* report = CommunityReportLevelLayer::create(true);
            if (report) {
                report->onClose = [&result] { result.showRoot(); };
            }
            return report;
        }
        // A content object set on LevelResultLayer takes precedence; the shared instance serves
        // when there is none.
        OnlineContent* content =
            LevelResultLayer::content ? LevelResultLayer::content : &OnlineContent::instance();
        CommunityShareLevelLayer* share = CommunityShareLevelLayer::create(content->currentLevel(), nullptr);
        if (share) {
            share->onClose = [&result] { result.showRoot(); };
        }
        return share;
    };
}
