/*
 * Tests a single card against a screen point for the pool lookup in the header.
 */
#include "menus/online/MonitorAtPoint.h"

#include "engine/core/math/AffineTransform.h"
#include "engine/core/math/Rect.h"
#include "engine/scene/node/Node.h"

bool cardHoldsPoint(engine::Node* card, const engine::Point& point) {
    if (!card || !card->isVisible() || !card->getParent()) {
        return false;
    }
    const engine::Size size = card->getContentSize();
    const engine::Rect box(0.0f, 0.0f, size.width, size.height);
    // The world transform includes the parents' scrolling and the card's own scale.
    return engine::rectApplyAffineTransform(box, card->getNodeToWorldTransform()).containsPoint(point);
}
