/*
 * Gives a layer its starting colour and opacity once Layer::init has succeeded; the virtual
 * setters let a subclass's overrides take part.
 */
#include "engine/scene/node/LayerRGBA.h"

#include "engine/core/base/Create.h"

namespace engine {

LayerRGBA* LayerRGBA::create() {
    return initAndAutorelease(new LayerRGBA(), [](LayerRGBA* layer) { return layer->init(); });
}

bool LayerRGBA::init() {
    if (!Layer::init())
        return false;
    setColor(whiteColor3B);
    setOpacity(255);
    setCascadeOpacityEnabled(false);
    setCascadeColorEnabled(false);
    return true;
}

} // namespace engine
