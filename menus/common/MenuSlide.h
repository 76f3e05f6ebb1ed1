#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "engine/core/math/Point.h"

#include <cstddef>
#include <cstdint>
#include <map>

class WorldRenderLayer;

namespace engine {
class Node;
}

// The slide of the option screens: every child of the screen comes down from 640 points plus half
// the window height above its place and goes back up the same way, in 0.25 s, while the backdrop
// world's light tint follows (full while the screen is shown, none once it has left). In with the
// blend (2 - u) u, out with u², u = clamp(4t, 0, 1). The screen places the nodes and advances the
// clock once a frame, in that order; the placing runs every frame, also after a slide has ended.
class MenuSlide {
public:
    static constexpr float kDuration = 0.25f;
    static constexpr float kRise = 640.0f;
    // The tag of the world's render layer in the scene that shows the screen.
    static constexpr int32_t kRenderLayerTag = 8;

    MenuSlide() = default;
    MenuSlide(const MenuSlide&) = delete;
    MenuSlide& operator=(const MenuSlide&) = delete;
    // Releases the nodes.
    ~MenuSlide();

    // The blend at clock t: (2 - u) u coming in, u² going out.
    static float blend(float t, bool out);

    // Slide-in set-up: every child of the screen, in child order, keeps its position as its shown
    // position and moves to (x, y + windowHeight / 2 + 640), its hidden position. The clock starts.
    void prepareIn(engine::Node* screen, float windowHeight);
    // Slide-out: every node's current position becomes its start, (x, y + windowHeight / 2 + 640)
    // from there its end; the clock starts again. Nothing while already going out.
    void startOut(float windowHeight);

    // Places every node for the clock and gives the backdrop's tint (blend coming in, 1 - blend going
    // out) to the render layer when there is one; returns the blend.
    float place(WorldRenderLayer* tintLayer);
    void advance(float dt) { m_time += dt; }

    float time() const { return m_time; }
    bool out() const { return m_out; }
    // Going out and the slide has run its time: the screen carries out what it was left for.
    bool outFinished() const { return m_out && m_time >= kDuration; }
    size_t nodeCount() const { return m_nodes.size(); }

    // The world's render layer of the scene holding the node (its child with tag 8), or null.
    static WorldRenderLayer* backdropLayer(engine::Node* node);
    // Sets the backdrop's tint preset (the time of day of its world) when the layer is there.
    static void applyTintPreset(WorldRenderLayer* layer, TimeOfDay timeOfDay);

private:
    struct Path {
        engine::Point from;
        engine::Point to;
    };
    std::map<engine::Node*, Path> m_nodes;
    float m_time = 0.0f;
    bool m_out = false;
};
