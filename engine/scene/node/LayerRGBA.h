#pragma once

#include "engine/scene/node/Layer.h"
#include "engine/scene/node/RGBANode.h"

namespace engine {

// A layer with a colour and an opacity that can cascade down the tree, as a colour node's do.
class LayerRGBA : public RGBANode<Layer> {
public:
    LayerRGBA() = default;

    static LayerRGBA* create();

    // The layer's init, then white, opaque and both cascades off, through the setters.
    bool init() override;
};

} // namespace engine
