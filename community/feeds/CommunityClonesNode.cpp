/*
 * Loads the monitor of the community's clone total, readies its leaderboards button and narrows
 * the count when the new number would be drawn wider than the layout's own text.
 */
#include "community/feeds/CommunityClonesNode.h"

#include "community/feeds/CommunityServices.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/common/ListLayoutTags.h"
#include "online/content/CommunityProgress.h"
#include "online/content/OnlineContent.h"
#include "services/layout/ScreenLayout.h"
#include "services/util/LayoutLoading.h"

#include <string>

engine::Node* makeTotalClonesNode(engine::Object* owner, engine::Node*& leaderboardsButton) {
    engine::Node* node = loadLayoutFile("total-clones-monitor.ccbi", owner);
    if (!node) {
        return nullptr;
    }
    // The assignment is part of the test: the caller's pointer becomes null when the layout has no
    // such button, but keeps its old value when the layout could not be loaded.
    if ((leaderboardsButton = node->findChildByTag(TotalClonesMonitorTags::kLeaderboardsButton))) {
        refreshAchievementBadge(leaderboardsButton);
        setControllerButtonIcon(dynamic_cast<engine::Sprite*>(leaderboardsButton->findChildByTag(
                                    TotalClonesMonitorTags::kControllerIcon)),
                                4);
    }
    node->setAnchorPoint(engine::Point(1.0f, 1.0f));
    node->setPosition(engine::Point(safeAreaRight(), safeAreaTop() - 7.0f));
    if (auto* count =
            dynamic_cast<engine::LabelBMFont*>(node->findChildByTag(TotalClonesMonitorTags::kCount))) {
        const float before = count->getBoundingBox().size.width;
        count->setText(std::to_string(communityContent().communityProgress().totalCommunityClones()));
        const float width = count->getContentSize().width;
        // The old width is as drawn and the new one unscaled, so their quotient is the scale
        // itself: 120 over 200 gives 0.6.
        if (count->getBoundingBox().size.width > before && width > 0.0f) {
            count->setScaleX(before / width);
        }
    }
    return node;
}
