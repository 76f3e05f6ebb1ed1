#pragma once

#include "engine/core/base/Object.h"

#include <cstdint>

namespace engine {

class GridGrabber;
class Node;
class Texture2D;

// The part of a grid effect that a node's drawing reaches: while the effect is active, the node is
// drawn into the grabber's framebuffer under a plain two-dimensional projection, and the effect then
// draws the grabbed texture in its own way (blit). No effect of our own exists yet; this holds what
// every effect would share.
class GridBase : public Object {
public:
    ~GridBase() override;

    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    Texture2D* getTexture() const { return m_texture; }
    // Retained.
    void setTexture(Texture2D* texture);
    GridGrabber* getGrabber() const { return m_grabber; }
    // Retained.
    void setGrabber(GridGrabber* grabber);

    // Before the node draws: remembers the director's projection, sets the window-sized
    // two-dimensional projection and starts grabbing.
    void beforeDraw();
    // After the node drew: stops grabbing, restores the director's projection, applies the target's
    // camera when it was moved, binds the grabbed texture and blits.
    void afterDraw(Node* target);
    void set2DProjection();

protected:
    // Draws the grabbed texture; nothing in the base.
    virtual void blit() {}

private:
    bool m_active = false;
    Texture2D* m_texture = nullptr;
    GridGrabber* m_grabber = nullptr;
    int32_t m_directorProjection = -1;
};

} // namespace engine
