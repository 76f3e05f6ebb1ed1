#pragma once

#include "ui/fields/ValueSteps.h"

#include "engine/core/math/Size.h"
#include "ui/controls/Control.h"

#include <cstdint>

namespace engine {
class LabelBMFont;
class Sprite;
class Touch;
} // namespace engine

namespace engine::ui {

// A number shown as bitmap-font text between a left and a right arrow. A touch on an arrow steps the
// value at once; an arrow held longer than half a second makes the value run in whole steps,
// faster every second. The value stays in [minimum, maximum] on a multiple of the step, and every
// change made by the user sends ControlEventValueChanged. It registers at priority -130 and
// swallows by controlSwallowsTouches.
class ControlLabelPicker : public Control {
public:
    // The arrow points left; the right arrow is its mirror image.
    static ControlLabelPicker* create(Sprite* arrow, LabelBMFont* label, float minimum, float value,
                                      float maximum, float extraValue, float step, const Size& size);
    bool init(Sprite* arrow, LabelBMFont* label, float minimum, float value, float maximum, float extraValue,
              float step, const Size& size);

    // Limits, snaps, shows; the arrow at a reached end is hidden. Sends the event when asked to,
    // even when the value stayed the same.
    void setValue(float value, bool notify);
    float getValue() const { return m_value; }
    void setTouchAreaFactor(float factor) { m_touchAreaFactor = factor; }

    // The held arrow's run.
    void update(float dt) override;
    // Disabled: the label hidden, the arrows at half opacity.
    void setEnabled(bool enabled) override;
    // The bounding box grown by the touch-area factor times its size on every side.
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch* touch, void* event) override;
    void registerTouchHandling() override;
    void setOpacity(uint8_t opacity) override;

    Sprite* getLeftArrow() const { return m_leftArrow; }
    Sprite* getRightArrow() const { return m_rightArrow; }
    LabelBMFont* getLabel() const { return m_label; }
    float getExtraValue() const { return m_extraValue; }

protected:
    // The arrow under the touch, or null.
    Sprite* arrowAt(Touch* touch);

    float m_value = 0;
    float m_minimum = 0;
    float m_maximum = 1;
    float m_stepValue = 0.1f;
    float m_extraValue = 0;
    Sprite* m_leftArrow = nullptr;
    Sprite* m_rightArrow = nullptr;
    Sprite* m_pressedArrow = nullptr;
    LabelBMFont* m_label = nullptr;
    HoldRun m_holdRun;
    // Whole milliseconds of the engine clock at the press (wide enough for any uptime).
    int64_t m_pressTime = 0;
    int32_t m_isPressed = 0;
    float m_touchAreaFactor = 0;
};

} // namespace engine::ui
