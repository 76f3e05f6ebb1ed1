/*
 * Fills the MenuLayers hooks with capture-free makers, so callers can open these screens without
 * including their classes; no layer is built until a hook is called.
 */
#include "menus/social/SocialScreens.h"

#include "menus/common/MenuLayers.h"
#include "menus/social/AchievementTableViewLayer.h"
#include "menus/social/SocialMenuLayer.h"
#include "menus/social/StatisticsMenuLayer.h"

void installSocialScreens() {
    MenuLayers::socialMenu = [](World* world, engine::ui::MenuAnimator* opener, bool coop) -> engine::Layer* {
        return SocialMenuLayer::create(world, opener, coop);
    };
    MenuLayers::achievementsTable = [](World* world, bool openedFromOptions) -> engine::Layer* {
        AchievementTableViewLayer* table = AchievementTableViewLayer::create(world, false);
        // A null table skips setWorld and goes back to the hook's caller as null.
        if (table)
            table->setWorld(world, openedFromOptions);
        return table;
    };
    MenuLayers::statisticsMenu = [](World* world) -> engine::Layer* {
        return StatisticsMenuLayer::create(world);
    };
}
