#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "menus/common/MenuSlide.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>

// What the option screens (the hub, graphics, key bindings, language, developer) have in common: a
// panel (child tag 101) in the middle of the menu scene, a tap that begins and ends outside it
// meaning back, and the slide of every child from above the window (in over 0.25 s, out the same
// way) during which the backdrop's light tint follows the screen.
class OptionScreen : public engine::Layer, public engine::ui::MenuPadNavigator {
public:
    static constexpr int32_t kPanelTag = 101;
    static constexpr int32_t kTitleTag = 106;
    static constexpr int32_t kPopupTag = 100;
    static constexpr float kSlideTime = 0.25f;
    static constexpr int32_t kTouchPriority = -128;

    // Claims a touch only outside the panel; touches on it go to the controls.
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    // The light-tint preset of the backdrop's time of day, after the layer's own entering.
    void onEnter() override;
    // Writes the save and the achievement cache (the hub, graphics and developer screens).
    void onExit() override;

    float clock() const { return m_slide.time(); }
    bool leaving() const { return m_leaving; }
    // True when the point (in world space) lies on the panel.
    bool isOnPanel(const engine::Point& worldPoint) const;

protected:
    OptionScreen();
    // Touch (targeted, priority -128, swallowing) and keys.
    void enableInput();
    // Every child is sent above the window, to come down into its place.
    void setUpSlideIn();
    // Every animated child leaves upwards from where it is; the clock restarts.
    void startSlideOut();
    // Places the animated children for the clock, sliding out while leaving, and sets the backdrop's
    // light tint with them.
    void applySlide();
    void advanceClock(float dt) { m_slide.advance(dt); }
    bool slideOutFinished() const { return m_slide.outFinished(); }
    // Puts a new options hub (focusing returnTag's entry) into the parent and removes this layer.
    void returnToOptions(int32_t returnTag);
    // Unlocks the navigator when no popup (tag 100) is open; true when none is.
    bool unlockWithoutPopup();

    MenuSlide m_slide;
    bool m_leaving = false;
    bool m_writesSaveOnExit = true;
};
