#pragma once

#include "engine/core/math/Size.h"
#include "ui/controls/Control.h"

#include <vector>

namespace engine {
class Sprite;
} // namespace engine

namespace engine::ui {

// The lighter choice field of settings screens: one item of a list between bare arrow sprites at the
// two edges, stepping through the list with wrap-around, and a row of dots under it with a marker
// sprite over the dot of the chosen item. Choosing by touch activates the chosen item (a menu item).
// It registers at priority -130, swallowing as controlSwallowsTouches says.
class ControlIndicatorPicker : public Control {
public:
    ~ControlIndicatorPicker() override;

    // The items up to a terminating null. The dot and the marker may be null (a marker needs dots);
    // null when the arrow is missing.
    static ControlIndicatorPicker* create(Sprite* arrow, Sprite* dot, Sprite* marker, const Size& size,
                                          Node* firstItem, ...);
    bool init(Sprite* arrow, Sprite* dot, Sprite* marker, const Size& size, const std::vector<Node*>& items);

    // Scales the items to fit between the arrows, at most as large as the first item was, and spreads
    // the dots (shrinking them when the width is short); the chosen index is wrapped into the list.
    void layout();
    // A negative index counts from the end; the index wraps into the list. Shows only the chosen item
    // (and none while disabled), activates it when asked and enabled, and hides its dot under the
    // marker.
    void setSelectedIndex(int index, bool activate);
    int getSelectedIndex() const { return m_selectedIndex; }

    // Normal or disabled and opacity 255 or 127; while disabled the chosen dot shows in place of the
    // marker and the chosen item is hidden.
    void setEnabled(bool enabled) override;
    void registerTouchHandling() override;
    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    // Passed on to every RGBA child.
    void setOpacity(uint8_t opacity) override;

    const std::vector<Node*>& getItems() const { return m_items; }
    const std::vector<Sprite*>& getDots() const { return m_dots; }
    Sprite* getSelectionMarker() const { return m_selectionMarker; }
    Sprite* getLeftArrow() const { return m_leftArrow; }
    Sprite* getRightArrow() const { return m_rightArrow; }

    // Upper limit of an item's scale: the first item's scale.
    float maxItemScale = 1.0f;
    // The arrows' touch rectangles grow by this fraction of their size on every side.
    float touchAreaFactor = 0.0f;

protected:
    // The left arrow, then the right one, whose (grown) rectangle holds the touch; null for none.
    Sprite* arrowAt(Touch* touch);

    int m_selectedIndex = 0;
    Sprite* m_leftArrow = nullptr;
    Sprite* m_rightArrow = nullptr;
    std::vector<Sprite*> m_dots; // children of the picker; the first is the template of the others
    Sprite* m_selectionMarker = nullptr;
    std::vector<Node*> m_items; // children of the picker
};

} // namespace engine::ui
