#pragma once

#include "engine/scene/node/Layer.h"

namespace engine {
class Image;
class LayerColor;
class Node;
} // namespace engine

// The tag under which a capture's flash sits on the running scene; while it is there no other
// capture is taken.
constexpr int32_t kCaptureFlashTag = 60065;

// Renders the node (normally the world render layer) offscreen and returns the picture as a new
// image owned by the caller: 256 × 192 pixels, 512 × 384 when large. The render covers the target
// size, rows flipped to read from the top. With flash a white flash fades over the screen for a
// second with the camera sound. Null for a null node, while a flash is still on the running scene,
// or when the render texture cannot be made.
engine::Image* captureLevelThumbnail(engine::Node* node, bool flash, bool large);

// The white flash after a capture: fades out over one second, then removes itself.
class CaptureFlashLayer : public engine::Layer {
public:
    static CaptureFlashLayer* create(engine::Node* captured);
    bool init() override;
    void update(float dt) override;

    float remaining = 1.0f;

protected:
    CaptureFlashLayer() = default;

private:
    engine::Node* m_captured = nullptr; // kept, not retained
    engine::LayerColor* m_colour = nullptr;
};
