/*
 * Creation goes through init, which only resets colour and opacity and always succeeds.
 */
#include "engine/scene/node/NodeRGBA.h"

#include "engine/core/base/Create.h"

namespace engine {

NodeRGBA* NodeRGBA::create() {
    return initAndAutorelease(new NodeRGBA(), [](NodeRGBA* node) { return node->init(); });
}

bool NodeRGBA::init() {
    resetColorAndOpacity();
    return true;
}

} // namespace engine
