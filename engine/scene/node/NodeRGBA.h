#pragma once

#include "engine/scene/node/Node.h"
#include "engine/scene/node/RGBANode.h"

namespace engine {

// A node with a colour and an opacity that can cascade down the tree.
class NodeRGBA : public RGBANode<Node> {
public:
    NodeRGBA() = default;

    static NodeRGBA* create();

    // White, opaque, both cascades off.
    bool init() override;
};

} // namespace engine
