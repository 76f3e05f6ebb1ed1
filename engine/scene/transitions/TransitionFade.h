#pragma once

#include "engine/scene/textures/Color3B.h"
#include "engine/scene/transitions/TransitionScene.h"

#include <cstdint>

namespace engine {

// Fades to a colour over the first half of the duration, swaps the scenes, and fades back from the
// colour over the second half. The colour is a layer over both scenes.
class TransitionFade : public TransitionScene {
public:
    // The tag of the colour layer among the transition's children.
    static constexpr int32_t fadeLayerTag = static_cast<int32_t>(0xfadefade);

    TransitionFade() = default;

    // Through black. Null only for a null scene.
    static TransitionFade* create(float duration, Scene* scene);
    static TransitionFade* createWithColor(float duration, Scene* scene, const Color3B& color);

    void onEnter() override;
    void onExit() override;
    // Through black.
    bool initWithDuration(float duration, Scene* scene) override;
    virtual bool initWithDurationAndColor(float duration, Scene* scene, const Color3B& color);

    // r, g, b of the fade colour; a is 0.
    const uint8_t* getColor() const { return m_color; }

protected:
    uint8_t m_color[4] = {0, 0, 0, 0};
};

} // namespace engine
