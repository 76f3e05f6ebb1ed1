/*
 * Finds which card of a pool lies under a screen point.
 */
#include "menus/online/CommunityFeedContentLayer.h"

#include "engine/core/math/AffineTransform.h"
#include "engine/core/math/Rect.h"
#include "menus/online/OnlineLevelMonitor.h"

int32_t CommunityFeedContentLayer::monitorAtPoint(const std::deque<OnlineLevelMonitor*>& cards,
                                                  const engine::Point& point) {
    for (OnlineLevelMonitor* card : cards) {
        // A card that is hidden or outside the scene tree cannot be hit.
        if (!card || !card->isVisible() || !card->getParent()) {
            continue;
        }
        const engine::Size size = card->getContentSize();
        const engine::Rect box(0.0f, 0.0f, size.width, size.height);
        // The box is transformed to world space, so scrolling and card scale count. Where cards
        // overlap, the first in the pool wins.
        if (engine::rectApplyAffineTransform(box, card->getNodeToWorldTransform()).containsPoint(point)) {
            return card->getTag();
        }
    }
    return -1;
}
