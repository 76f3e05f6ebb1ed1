#pragma once

#include "ui/controls/Control.h"

namespace engine {
class Sprite;
}

namespace engine::ui {

// An on/off switch of two sprites: the off sprite always shows, the on sprite over it while on. A
// touch that begins and ends on it flips it; every change sends ControlEventValueChanged.
class ControlToggle : public Control {
public:
    static ControlToggle* create(Sprite* offSprite, Sprite* onSprite, bool on);
    bool init(Sprite* offSprite, Sprite* onSprite, bool on);

    // Sends ControlEventValueChanged even when the state does not change.
    void setOn(bool on);
    // The flag and the sprites' opacity (255 or 128) only; the state stays as it is.
    void setEnabled(bool enabled) override;
    // Inside the bounding box grown by touchAreaFactor of its size on every side.
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch*, void*) override {}
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch*, void*) override {}
    // Passed on to every coloured child; the toggle keeps none of its own.
    void setOpacity(uint8_t opacity) override;

    bool isOn = false;
    float touchAreaFactor = 0.0f;

protected:
    Sprite* m_offSprite = nullptr; // children
    Sprite* m_onSprite = nullptr;
};

} // namespace engine::ui
