#pragma once

#include "ui/fields/ValueSteps.h"

#include "engine/core/math/Size.h"
#include "ui/controls/Control.h"

#include <cstdint>

namespace engine {
class Sprite;
class Touch;
} // namespace engine

namespace engine::ui {

class BMFontInputLabel;
class Scale9Sprite;

// A number shown in a number field above a short track with a handle, between a decrease and an
// increase button. The buttons step and, held, run the value as the label picker's arrows do; the
// handle can be dragged (a touch in the centre that moves more than 10 points sideways) and a tap
// on the centre opens the field for typing, with the value as placeholder. The value stays in
// [minimum, maximum] on a multiple of the step; every change made by the user sends
// ControlEventValueChanged. It registers at priority -130 without swallowing.
class ControlValueSlider : public Control {
public:
    // Touch phases.
    enum TouchPhase : int32_t { Idle = 0, CentreTouched = 1, ButtonHeld = 2, Dragging = 3, CentreTapped = 4 };

    static ControlValueSlider* create(Sprite* increaseIcon, Sprite* decreaseIcon,
                                      Scale9Sprite* centreBackground, Scale9Sprite* rightButton,
                                      Scale9Sprite* leftButton, Scale9Sprite* track, Sprite* handle,
                                      Object* unused, float value, float minimum, float maximum,
                                      float extraValue, float step, const Size& size);
    bool init(Sprite* increaseIcon, Sprite* decreaseIcon, Scale9Sprite* centreBackground,
              Scale9Sprite* rightButton, Scale9Sprite* leftButton, Scale9Sprite* track, Sprite* handle,
              float value, float minimum, float maximum, float extraValue, float step, const Size& size);
    ~ControlValueSlider() override;

    // Limits, snaps, shows in the field and on the track; the icon of a reached end is hidden.
    // Sends the event when asked to, even when the value stayed the same.
    void setValue(float value, bool notify);
    float getValue() const { return m_value; }
    void setTouchAreaFactor(float factor) { m_touchAreaFactor = factor; }

    // The held button's run.
    void update(float dt) override;
    // Disabled: track and handle hidden, the other parts at half opacity.
    void setEnabled(bool enabled) override;
    // The pressed button shrinks to 0.9 while the slider is selected.
    void needsLayout() override;
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    // Back to idle; the value stays where a drag left it.
    void onTouchCancelled(Touch* touch, void* event) override;
    void registerTouchHandling() override;
    void setOpacity(uint8_t opacity) override;

    // The field's events: a changed text (256) sets the value it reads as; the field's keyboard
    // events (64, 32) are passed on as the slider's own.
    void textFieldChanged(Object* sender, uint32_t event);
    void textFieldUpOutside(Object* sender, uint32_t event);
    void textFieldUpInside(Object* sender, uint32_t event);

    BMFontInputLabel* getTextField() const { return m_textField; }
    Scale9Sprite* getLeftButton() const { return m_leftButton; }
    Scale9Sprite* getRightButton() const { return m_rightButton; }
    Scale9Sprite* getCentreBackground() const { return m_centreBackground; }
    Scale9Sprite* getTrack() const { return m_track; }
    Sprite* getHandle() const { return m_handle; }
    Sprite* getIncreaseIcon() const { return m_increaseIcon; }
    Sprite* getDecreaseIcon() const { return m_decreaseIcon; }
    int32_t getTouchPhase() const { return m_touchPhase; }
    float getExtraValue() const { return m_extraValue; }

protected:
    Scale9Sprite* buttonAt(Touch* touch);
    bool isInCentre(Touch* touch);
    // The touch in the track's space, kept half a handle inside the track.
    Point locationInTrack(Touch* touch);
    float valueForLocation(const Point& location);

    Sprite* m_increaseIcon = nullptr;
    Scale9Sprite* m_rightButton = nullptr;
    Sprite* m_decreaseIcon = nullptr;
    Scale9Sprite* m_leftButton = nullptr;
    Scale9Sprite* m_centreBackground = nullptr;
    BMFontInputLabel* m_textField = nullptr;
    Scale9Sprite* m_track = nullptr;
    Sprite* m_handle = nullptr;
    float m_touchAreaFactor = 0;
    float m_value = 0;
    float m_minimum = 0;
    float m_maximum = 1;
    float m_stepValue = 0.1f;
    float m_extraValue = 0.5f;
    HoldRun m_holdRun;
    // Whole milliseconds of the engine clock at the press (wide enough for any uptime).
    int64_t m_pressTime = 0;
    int32_t m_touchPhase = Idle;
    Scale9Sprite* m_pressedButton = nullptr;
};

} // namespace engine::ui
