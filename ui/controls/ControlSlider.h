#pragma once

#include "ui/controls/Control.h"

#include <string>

namespace engine {
class LabelBMFont;
class Sprite;
} // namespace engine

namespace engine::ui {

// A horizontal slider: a track, a progress sprite cut to the filled length and a thumb. Values
// chosen by touch keep to the allowed range; every value set sends ControlEventValueChanged. The
// release of a drag sends ControlEventTouchUpInside, so that an owner can take a finished change.
// Optional bitmap-font labels show the value, the minimum and the maximum.
class ControlSlider : public Control {
public:
    ~ControlSlider() override;

    static ControlSlider* create(const std::string& backgroundFile, const std::string& progressFile,
                                 const std::string& thumbFile);
    static ControlSlider* create(Sprite* background, Sprite* progress, Sprite* thumb);

    virtual float getValue() const { return m_value; }
    // Clamped to [minimum, maximum]; always sends ControlEventValueChanged.
    virtual void setValue(float value);
    virtual float getMinimumValue() const { return m_minimumValue; }
    virtual void setMinimumValue(float value);
    virtual float getMaximumValue() const { return m_maximumValue; }
    virtual void setMaximumValue(float value);
    virtual float getAuxiliaryValue() const { return m_auxiliaryValue; }
    virtual void setAuxiliaryValue(float value) { m_auxiliaryValue = value; }
    virtual float getMinimumAllowedValue() const { return m_minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value) { m_minimumAllowedValue = value; }
    virtual float getMaximumAllowedValue() const { return m_maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value) { m_maximumAllowedValue = value; }
    virtual bool isThumbInsideTrack() const { return m_thumbInsideTrack; }
    virtual void setThumbInsideTrack(bool inside) { m_thumbInsideTrack = inside; }
    virtual Sprite* getThumbSprite() const { return m_thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Sprite* getProgressSprite() const { return m_progressSprite; }
    virtual void setProgressSprite(Sprite* sprite);
    virtual Sprite* getBackgroundSprite() const { return m_backgroundSprite; }
    virtual void setBackgroundSprite(Sprite* sprite);
    virtual bool initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb);

    void setEnabled(bool enabled) override;
    void needsLayout() override;
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch*, void*) override {}
    void setOpacity(uint8_t opacity) override;

    // Swaps the thumb, keeping its position.
    void replaceThumbSprite(Sprite* thumb);
    // The labels are children the owner added; the slider does not retain them.
    void setValueLabel(LabelBMFont* label) { m_valueLabel = label; }
    void setMinimumLabel(LabelBMFont* label) { m_minimumLabel = label; }
    void setMaximumLabel(LabelBMFont* label) { m_maximumLabel = label; }
    void setLabelStep(float step) { m_labelStep = step; }

    // The touch in the slider's space, x kept on the track.
    Point locationFromTouch(Touch* touch);
    // The value of a point of the track, within the allowed range.
    float valueForLocation(const Point& location) const;

    float touchAreaFactor = 0.0f;

protected:
    std::string formatLabel(float value) const;
    float inset() const;

    float m_value = 0.0f;
    float m_minimumValue = 0.0f;
    float m_maximumValue = 0.0f;
    float m_auxiliaryValue = 0.0f;
    float m_minimumAllowedValue = 0.0f;
    float m_maximumAllowedValue = 0.0f;
    bool m_thumbInsideTrack = false;
    Sprite* m_thumbSprite = nullptr;
    Sprite* m_progressSprite = nullptr;
    Sprite* m_backgroundSprite = nullptr;
    LabelBMFont* m_maximumLabel = nullptr;
    LabelBMFont* m_minimumLabel = nullptr;
    LabelBMFont* m_valueLabel = nullptr;
    float m_labelStep = 1.0f;
};

} // namespace engine::ui
