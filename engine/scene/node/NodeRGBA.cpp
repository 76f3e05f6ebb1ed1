#include "engine/scene/node/NodeRGBA.h"

namespace engine {

NodeRGBA* NodeRGBA::create() {
    auto* node = new NodeRGBA();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool NodeRGBA::init() {
    resetColorAndOpacity();
    return true;
}

} // namespace engine
