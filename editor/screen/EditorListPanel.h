#pragma once

// What the layers panel and the icon visibility panel share: rows of toggles on a translucent
// panel that draws itself centred on its own origin, scrolling when the rows are taller than 78 %
// of the window, and claiming the touches that land on it so that they never reach the level.

#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/Layer.h"

#include <cstdint>
#include <string>

class EditorController;

namespace engine {
class Menu;
class MenuItemToggle;
namespace ui {
class ScrollView;
}
} // namespace engine

// The size of a panel of `rows` rows for control scale cs in a window `windowHeight` high. `extra`
// widens it for the row titles.
struct EditorPanelGeometry {
    float margin = 0.0f;        // m = 5 cs
    float rowHeight = 0.0f;     // h = 2 m + 33 cs
    float rowStep = 0.0f;       // h + m
    float contentHeight = 0.0f; // the rows' height, a margin below them
    float width = 0.0f;
    float height = 0.0f;
    bool scrolling = false;

    static EditorPanelGeometry make(int32_t rows, float controlScale, float windowHeight, float extra);
    // A row background's width.
    float rowWidth() const { return width - (scrolling ? 4.0f : 2.0f) * margin; }
};

class EditorListPanel : public engine::Layer {
public:
    // Panels claim touches above the level and below their own toggles.
    static constexpr int32_t kTouchPriority = -127;
    static constexpr int32_t kScrollTouchPriority = -118;
    static constexpr int32_t kLabelTag = 100;

    // A panel enters as a swallowing targeted touch handler at kTouchPriority. Scrolling panels
    // leave the touches to their scroll view; the others claim the touches that land on them.
    bool onTouchBegan(engine::Touch* touch, void* event) override;

    const EditorPanelGeometry& geometry() const { return m_geometry; }
    engine::ui::ScrollView* scrollView() const { return m_scrollView; }

protected:
    // The layer, its size, the background and, for tall rows, the scroll view.
    bool initPanel(EditorController* controller, int32_t rows, float extraWidth);
    // Row i's background, added where the rows go.
    engine::Node* addRow(int32_t index);
    // A two-state toggle (off, on) on the row: the editor's off and on buttons carrying `off` and
    // `on` (a label or an icon each, `faceDrop` points below the centre), scaled by the control scale,
    // alone in a menu at the point.
    engine::Menu* addToggle(engine::Node* row, engine::Node* offFace, engine::Node* offPressedFace,
                            engine::Node* onFace, engine::Node* onPressedFace, engine::MenuSelector selector,
                            float anchorX, const engine::Point& at, int32_t tag, bool on, float faceDrop);
    // An icon toggle: `offIcon` tinted black on the off button, `onIcon` white on the on button.
    engine::Menu* addIconToggle(engine::Node* row, const char* offIcon, const char* onIcon,
                                engine::MenuSelector selector, float anchorX, const engine::Point& at,
                                int32_t tag, bool on);
    // Fits the scroll view to the rows and gives it its bar.
    void finishScrolling();

    EditorController* m_controller = nullptr;
    EditorPanelGeometry m_geometry;
    engine::Layer* m_container = nullptr;
    engine::ui::ScrollView* m_scrollView = nullptr;
};

// The toggle in the menu (its only item), null when there is none.
engine::MenuItemToggle* panelToggleOf(engine::Menu* menu);
// Selects the toggle's on or off state.
void setPanelToggle(engine::Menu* menu, bool on);
