#pragma once

#include "engine/core/math/Size.h"
#include "ui/controls/Control.h"

#include <vector>

namespace engine {
class Sprite;
} // namespace engine

namespace engine::ui {

class Scale9Sprite;

// A choice field for scrolling panels: one item of a list shown on a nine-slice centre between two
// square nine-slice buttons with arrows, which step through the list with wrap-around. A row of dots
// under the item shows its place in the list. Choosing by touch activates the chosen item (a menu
// item), so the owner hears of the choice through the item's own target. The picker registers at
// priority -130 without swallowing, and a press is given up when the touch moves more than 20 points
// vertically, so that the panel under it can scroll.
class ControlArrowPicker : public Control {
public:
    ~ControlArrowPicker() override;

    // The items up to a terminating null. Null when the arrow, the centre or a button is missing.
    static ControlArrowPicker* create(Sprite* arrow, Sprite* dot, Scale9Sprite* centreBackground,
                                      Scale9Sprite* leftButton, Scale9Sprite* rightButton, const Size& size,
                                      Node* firstItem, ...);
    bool init(Sprite* arrow, Sprite* dot, Scale9Sprite* centreBackground, Scale9Sprite* leftButton,
              Scale9Sprite* rightButton, const Size& size, const std::vector<Node*>& items);

    // Adds the item as a child, drawn over the centre and the buttons, then a dot for it when there
    // is a dot template.
    void addItem(Node* item);
    // Scales every item to fit 0.8 of the centre's width and the picker's height, at most
    // maxItemScale, and centres it; the chosen index is wrapped into the list.
    void layoutItems();
    // Spreads the dots, centred under the centre background, at most half a dot apart.
    void layoutDots();
    // A negative index counts from the end; the index wraps into the list. Shows only the chosen item
    // (and none while disabled), activates it when asked and enabled, and marks its dot.
    void setSelectedIndex(int index, bool activate);
    int getSelectedIndex() const { return m_selectedIndex; }

    // Normal or disabled, then opacity 255 or 127 for every part. Items are hidden only at the next
    // choice.
    void setEnabled(bool enabled) override;
    // The button under a pressed touch at 0.9, otherwise both at 1.
    void needsLayout() override;
    void registerTouchHandling() override;
    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch* touch, void* event) override;
    // Passed on to every RGBA child.
    void setOpacity(uint8_t opacity) override;

    const std::vector<Node*>& getItems() const { return m_items; }
    const std::vector<Sprite*>& getDots() const { return m_dots; }
    Sprite* getLeftArrow() const { return m_leftArrow; }
    Sprite* getRightArrow() const { return m_rightArrow; }
    Scale9Sprite* getLeftButton() const { return m_leftButton; }
    Scale9Sprite* getRightButton() const { return m_rightButton; }
    Scale9Sprite* getCentreBackground() const { return m_centreBackground; }

    // Upper limit of an item's scale.
    float maxItemScale = 0.39f;
    // The buttons' touch rectangles grow by this fraction of their size on every side.
    float touchAreaFactor = 0.0f;

protected:
    // The left button, then the right one, whose (grown) rectangle holds the touch; null for none.
    Scale9Sprite* buttonAt(Touch* touch);
    void addMissingDots();

    int m_selectedIndex = 0;
    Sprite* m_leftArrow = nullptr;
    Scale9Sprite* m_leftButton = nullptr;
    Sprite* m_rightArrow = nullptr;
    Scale9Sprite* m_rightButton = nullptr;
    Scale9Sprite* m_centreBackground = nullptr;
    std::vector<Node*> m_items;  // children of the picker
    std::vector<Sprite*> m_dots; // children of the picker
    Sprite* m_dotTemplate = nullptr;
    Touch* m_trackedTouch = nullptr;
};

} // namespace engine::ui
