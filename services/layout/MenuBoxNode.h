#pragma once

#include "engine/scene/node/Node.h"

#include <cstdint>

// The framed box that menus put behind buttons and panels: one quarter of a frame
// ("obstacles/menu-box.png", which must be in the sprite-frame cache) mirrored into the other
// quarters, in one of eleven styles (0 to 10). Any other style gives an empty node.
class MenuBoxNode : public engine::Node {
public:
    static MenuBoxNode* create(int32_t style);
    using Node::init;
    bool init(int32_t style);

protected:
    MenuBoxNode() = default;
};

// The editor's camera record: two tracked points, each followed by a smoothed copy that moves by
// `factor` of the remaining way per step, and the zoom pair.
struct SmoothedCamera {
    struct Vec {
        float x = 0.0f;
        float y = 0.0f;
    };

    SmoothedCamera() = default;

    // Both smoothed points jump to their tracked points.
    void snapshot();
    // smoothed = tracked × factor + smoothed × (1 − factor), for both points.
    void smooth();

    float factor = 0.0f; // set by the owner
    Vec pointA;
    Vec smoothedA;
    float values[2] = {0.0f, 0.0f}; // kept for the owner
    Vec pointB;
    Vec smoothedB;
    float zoom[2] = {1024.0f, 1024.0f};
};
