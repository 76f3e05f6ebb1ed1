#pragma once

#include "engine/core/base/Object.h"
#include "engine/scene/textures/Color3B.h"

#include <cstdint>

namespace engine {
class SpriteFrame;
}

namespace engine::ui {

// The value of an animated property: a keyframe's value or the value the document set at load (a
// base value). Which fields count depends on the property: a pair and its position or scale type,
// an angle, a flag, a byte, a colour or a sprite frame.
class LayoutAnimatedValue : public Object {
public:
    ~LayoutAnimatedValue() override;
    static LayoutAnimatedValue* create();
    void setFrame(SpriteFrame* frame);

    float x = 0.0f, y = 0.0f;
    int32_t type = 0;
    float angle = 0.0f;
    bool flag = false;
    uint8_t byte = 0;
    Color3B color;
    SpriteFrame* frame = nullptr; // retained
};

} // namespace engine::ui
