#pragma once

#include "engine/core/base/Object.h"

namespace engine {

class Texture2D;

// What a grid effect draws its node through: a framebuffer that takes the node's drawing while the
// effect is active. The render-texture library provides the one implementation.
class GridGrabber : public Object {
public:
    // Redirects drawing into the grabber's framebuffer, cleared to transparent black.
    virtual void beforeRender(Texture2D* texture) = 0;
    // Drawing goes back where it went before.
    virtual void afterRender(Texture2D* texture) = 0;
};

} // namespace engine
