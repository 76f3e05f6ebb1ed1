/*
 * Applies one opacity depth first, setting each node before its children.
 */
#include "engine/scene/node/NodeTreeOpacity.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/RGBAProtocol.h"

namespace engine {

void setNodeTreeOpacity(Node* node, uint8_t opacity) {
    // A node without RGBAProtocol is passed over, but its children are still visited.
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(node))
        rgba->setOpacity(opacity);
    const uint32_t count = node->getChildCount();
    for (uint32_t i = 0; i < count; ++i)
        setNodeTreeOpacity(static_cast<Node*>(node->getChildren()->objectAtIndex(i)), opacity);
}

} // namespace engine
