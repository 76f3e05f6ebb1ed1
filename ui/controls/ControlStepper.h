#pragma once

#include "engine/core/math/Size.h"
#include "ui/controls/Control.h"

namespace engine {
class LabelBMFont;
class Node;
class Sprite;
} // namespace engine

namespace engine::ui {

// A minus/plus control for a number: a touch on the left half steps down, on the right half up, and
// holding it repeats the step (after 0.45, 0.9, 1.35 and 1.8 s, then every 0.15 s). The value text
// shows as many decimals as the step needs and is scaled to fit between the two sprites.
class ControlStepper : public Control {
public:
    ~ControlStepper() override;

    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite, LabelBMFont* valueLabel,
                                  const Size& size);
    bool init(Sprite* minusSprite, Sprite* plusSprite, LabelBMFont* valueLabel, const Size& size);

    virtual void setWraps(bool wraps);
    virtual void setMinimumValue(double minimum);
    virtual void setMaximumValue(double maximum);
    // Sends ControlEventValueChanged.
    virtual void setValue(double value);
    virtual double getValue() const { return m_value; }
    // Takes effect at the next value update.
    virtual void setStepValue(double step) { m_stepValue = step; }
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() const { return m_continuous; }
    virtual Sprite* getMinusSprite() const { return m_minusSprite; }
    virtual void setMinusSprite(Sprite* sprite);
    virtual Sprite* getPlusSprite() const { return m_plusSprite; }
    virtual void setPlusSprite(Sprite* sprite);
    virtual Node* getMinusLabel() const { return m_minusLabel; }
    virtual void setMinusLabel(Node* label);
    virtual Node* getPlusLabel() const { return m_plusLabel; }
    virtual void setPlusLabel(Node* label);
    virtual LabelBMFont* getValueLabel() const { return m_valueLabel; }
    virtual void setValueLabel(LabelBMFont* label);

    // One autorepeat tick.
    void update(float dt) override;
    void setEnabled(bool enabled) override;
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    // A cancelled touch stops the repeat and whitens both halves; it applies no step.
    void onTouchCancelled(Touch* touch, void* event) override;
    void setOpacity(uint8_t opacity) override;

    void setAutorepeat(bool autorepeat) { m_autorepeat = autorepeat; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    // 0 minus, 1 plus, 2 none.
    int32_t getTouchedPart() const { return m_touchedPart; }

    float touchAreaFactor = 0.0f;

protected:
    void updateLayoutUsingTouchLocation(const Point& location);
    void startAutorepeat();
    void stopAutorepeat();

    Sprite* m_minusSprite = nullptr;
    Sprite* m_plusSprite = nullptr;
    Node* m_minusLabel = nullptr;
    Node* m_plusLabel = nullptr;
    LabelBMFont* m_valueLabel = nullptr;
    bool m_ownsValueLabel = false;
    double m_value = 0;
    bool m_continuous = false;
    bool m_autorepeat = false;
    bool m_wraps = false;
    double m_minimum = 0;
    double m_maximum = 100;
    double m_stepValue = 1;
    bool m_touchInsideFlag = false;
    int32_t m_touchedPart = 2;
    int32_t m_autorepeatCount = 0;
};

} // namespace engine::ui
