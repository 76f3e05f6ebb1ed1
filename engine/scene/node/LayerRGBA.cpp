#include "engine/scene/node/LayerRGBA.h"

namespace engine {

LayerRGBA* LayerRGBA::create() {
    auto* layer = new LayerRGBA();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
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
