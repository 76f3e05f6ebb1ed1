/*
 * Sets opacities down a node tree by recursion and holds two small calculations beside it. Both
 * walks treat the given node first, then its children, and take a null child list as the end of a
 * branch.
 */
#include "ui/actions/SubtreeOpacity.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/RGBAProtocol.h"

namespace engine {

void fadeSubtree(Node* node, uint8_t opacity, Array* excluded, bool useExclusions) {
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(node))
        rgba->setOpacity(opacity);
    Array* children = node->getChildren();
    for (uint32_t i = 0; children && i < children->count(); ++i) {
        Object* child = children->objectAtIndex(i);
        // The list is read only while useExclusions is on, so it may be null otherwise; the
        // starting node itself is never tested against it.
        if (!useExclusions || !excluded->containsObject(child))
            fadeSubtree(static_cast<Node*>(child), opacity, excluded, useExclusions);
    }
}

// 0.5 gives 127, and 1.1 gives 280, which wraps to 24.
uint8_t subtreeFadeOpacity(float fraction) {
    // trunc(fraction * 255) taken modulo 256.
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int64_t>(fraction * 255.0f)));
}

void setSubtreeOpacity(Node* node, uint8_t opacity) {
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(node))
        rgba->setOpacity(opacity);
    Array* children = node->getChildren();
    for (uint32_t i = 0; children && i < children->count(); ++i)
        setSubtreeOpacity(static_cast<Node*>(children->objectAtIndex(i)), opacity);
}

Point nodeOriginInParent(Node* node) {
    const Point& position = node->getPosition();
    if (node->isIgnoreAnchorForPosition())
        return position;
    // Position (100, 50) with anchor (20, 10) gives (80, 40).
    const Point& anchor = node->getAnchorPointInPoints();
    return Point(position.x - anchor.x, position.y - anchor.y);
}

} // namespace engine
