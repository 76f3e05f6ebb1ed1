#pragma once

#include <cstdint>

namespace engine {
class Node;
}

// What the application delegate decides about the screen at launch and layout code reads.
struct ScreenSettings {
    // Design points above 640 that screens narrower than 16:9 get; 0 otherwise.
    float extraHeight = 0.0f;
    // 3 for the "hd" resources, 6 for "hd2x".
    int32_t resolutionClass = 3;
};

ScreenSettings& screenSettings();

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
