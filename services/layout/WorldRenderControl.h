#pragma once

#include <cstdint>

namespace engine {
class Node;
}

// What layout code and the thumbnail capture need of the world render layer, which lives above
// these libraries and mixes this interface in.
class WorldRenderControl {
public:
    virtual ~WorldRenderControl() = default;
    // Whether the render state tints the world with its light colour.
    virtual bool lightTintActive() const = 0;
    virtual void setLightTintStrength(float strength) = 0;
    // The two factors by which the world is drawn smaller than the window (index 0 or 1).
    virtual float renderScaleFactor(int32_t index) const = 0;
    virtual void setRenderScaleFactor(int32_t index, float factor) = 0;
    // The box of one child of the layer as the layer draws it (min x, min y, max x, max y).
    virtual void childBounds(engine::Node* child, float& minX, float& minY, float& maxX, float& maxY) = 0;
};
