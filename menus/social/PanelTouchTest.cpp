/*
 * Brings the touch's location into the panel's own node space, so that one rectangle from the
 * origin decides; a null layer or touch also gives false.
 */
#include "menus/social/PanelTouchTest.h"

#include "engine/core/input/Touch.h"
#include "engine/core/math/Rect.h"
#include "engine/scene/node/Node.h"

bool touchOnPanel(engine::Node* layer, engine::Touch* touch) {
    engine::Node* panel = layer ? layer->findChildByTag(101) : nullptr;
    if (!panel || !touch)
        return false;
    const engine::Point local = panel->convertToNodeSpace(touch->getLocation());
    const engine::Size size = panel->getContentSize();
    return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local);
}
