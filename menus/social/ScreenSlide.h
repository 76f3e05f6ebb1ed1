#pragma once

#include "engine/core/math/Point.h"

#include <cstddef>

#include <utility>
#include <vector>

class World;

namespace engine {
class Node;
}

// The slide of an option screen: every node moves between where it is shown and a place off the
// screen in 0.25 s, in with the blend (2 − u) × u and out with u², u = clamp(4t, 0, 1); the backdrop
// world's light tint follows the blend. The nodes are the screen's own children, not retained.
class ScreenSlide {
public:
    static constexpr float kDuration = 0.25f;

    // Every child of the layer, in child order: its position becomes the shown one, and it moves at
    // once to that position moved by (0, dy), where the slide starts. The clock starts at 0.
    void startIn(engine::Node* layer, float dy);
    // From where every node stands now to that place moved by (0, dy); the clock starts again.
    void startOut(float dy);
    // Places the nodes by the clock's blend and tints the backdrop by it; the caller advances the
    // clock after the rest of its frame.
    void place(World* world) const;
    float blend() const;

    bool leaving() const { return m_leaving; }
    bool finished() const { return m_time >= kDuration; }
    float time() const { return m_time; }
    void advance(float dt) { m_time += dt; }
    size_t nodeCount() const { return m_nodes.size(); }

    // The backdrop world's light tint: the preset of its time of day, a strength, and, when a screen
    // leaves for good, the stored strength 0 and the preset forgotten so that the next screen's
    // preset applies again. Nothing without a world or a render layer.
    static void setTintPreset(World* world);
    static void setTintStrength(World* world, float strength);
    static void endTint(World* world);

private:
    struct Path {
        engine::Node* node;
        engine::Point shown;
        engine::Point start;
    };
    std::vector<Path> m_nodes;
    float m_time = 0.0f;
    bool m_leaving = false;
};
