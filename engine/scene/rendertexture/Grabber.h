#pragma once

#include "engine/scene/node/GridGrabber.h"

#include <cstdint>

namespace engine {

// The framebuffer through which a grid effect draws its node into the effect's texture.
class Grabber : public GridGrabber {
public:
    Grabber();
    ~Grabber() override;

    // Attaches the texture as the framebuffer's colour buffer.
    void grab(Texture2D* texture);
    void beforeRender(Texture2D* texture) override;
    void afterRender(Texture2D* texture) override;

private:
    uint32_t m_framebuffer = 0;
    int32_t m_previousFramebuffer = 0;
    float m_previousClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace engine
