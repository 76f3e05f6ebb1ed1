#pragma once

#include "engine/core/math/Size.h"
#include "ui/controls/Control.h"

#include <string>

namespace engine {
class LabelBMFont;
class Sprite;
} // namespace engine

namespace engine::ui {

class Scale9Sprite;

// A labelled nine-slice button with an on/off icon at its right end, for boolean settings in
// scrolling panels. It registers at priority -130 without swallowing, and a press is given up when
// the touch moves more than 20 points vertically, so that the panel under it can scroll. Every part
// is optional.
class ControlCheckButton : public Control {
public:
    ~ControlCheckButton() override;

    static ControlCheckButton* create(const std::string& text, const std::string& fntFile,
                                      Scale9Sprite* onBackground, Scale9Sprite* offBackground, Sprite* onIcon,
                                      Sprite* offIcon, bool checked, bool showLabel, const Size& size);
    bool init(const std::string& text, const std::string& fntFile, Scale9Sprite* onBackground,
              Scale9Sprite* offBackground, Sprite* onIcon, Sprite* offIcon, bool checked, bool showLabel,
              const Size& size);

    // Shows the parts of the state and sends ControlEventValueChanged.
    void setChecked(bool checked);
    bool isChecked() const { return m_isChecked; }
    // The parts' opacity (255 or 128) and the flag only.
    void setEnabled(bool enabled) override;
    // Scale 0.95 while selected.
    void needsLayout() override;
    bool isTouchInside(Touch* touch) override;
    void registerTouchHandling() override;
    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch*, void*) override {}
    void setOpacity(uint8_t opacity) override;

    float touchAreaFactor = 0.0f;

protected:
    void showState(bool checked);
    void layoutLabel();

    bool m_isChecked = false;
    Sprite* m_onIcon = nullptr;
    Sprite* m_offIcon = nullptr;
    Scale9Sprite* m_onBackground = nullptr;
    Scale9Sprite* m_offBackground = nullptr;
    LabelBMFont* m_label = nullptr;
    Touch* m_trackedTouch = nullptr;
};

} // namespace engine::ui
