/*
 * Tests a point against a screen's panel in the panel's own coordinates, where its lower left
 * corner is (0, 0) and its unscaled content size applies; points exactly on an edge count as
 * inside.
 */
#include "menus/common/PanelTouch.h"

#include "engine/core/input/Touch.h"
#include "engine/scene/node/Node.h"

bool isPointOnPanel(engine::Node* screen, const engine::Point& worldPoint) {
    engine::Node* panel = screen ? screen->findChildByTag(kMenuPanelTag) : nullptr;
    if (!panel)
        return false;
    const engine::Point local = panel->convertToNodeSpace(worldPoint);
    const engine::Size& size = panel->getContentSize();
    return local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height;
}

bool isTouchOnPanel(engine::Node* screen, engine::Touch* touch) {
    return touch && isPointOnPanel(screen, touch->getLocation());
}
