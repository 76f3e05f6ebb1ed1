#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "menus/common/MenuSlide.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>
#include <span>

class MomentumScroll;
class World;

namespace engine::ui {
class TableView;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;
} // namespace engine::ui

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

    // The screen's list of rows, scrolled in a table of 500 × 500 points under the title. Each row
    // becomes an item of the navigator, activated by itself, up and down leading to its neighbours,
    // the first one focused; the table (child `tag`) is filled by `source`, tells `delegate` of taps
    // and carries a grey scroll bar, at z-order `barZ` when that is not negative.
    engine::ui::TableView* addRowList(const engine::Size& window, std::span<engine::Node* const> rows,
                                      engine::ui::TableViewDataSource* source,
                                      engine::ui::TableViewDelegate* delegate, int32_t tag,
                                      int32_t barZ = -1);
    // The list's cell for row `index`: the row leaves the cell it was in and stands in the middle.
    static engine::ui::TableViewCell* rowCell(engine::ui::TableView* table,
                                              std::span<engine::Node* const> rows, uint32_t index,
                                              float rowHeight);
    // One frame of the list's scrolling: while a pad is in use the focused row is brought into view;
    // unless the table is dragged or `wheelFree` is false, the wheel's turn of the frame moves it
    // through the momentum. The turn is used up.
    void scrollRowList(engine::ui::TableView* table, std::span<engine::Node* const> rows, float rowHeight,
                       float& wheel, MomentumScroll& momentum, float dt, bool wheelFree = true);

    // The world of the menu scene behind the screen (its backdrop), handed on to the screens that
    // follow; null without one.
    World* m_world = nullptr;
    MenuSlide m_slide;
    bool m_leaving = false;
    bool m_writesSaveOnExit = true;
};
