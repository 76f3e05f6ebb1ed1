#pragma once

#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/textures/Color3B.h"

#include <cstdint>
#include <string>

namespace engine {

// An item that shows a label (any node; a colour-capable one greys when the item is disabled, a text
// label takes setString). It zooms to 1.2 times its rest scale while selected.
class MenuItemLabel : public MenuItem {
public:
    // The tag of the zoom action run on the item.
    static constexpr int32_t zoomActionTag = static_cast<int32_t>(0xc0c05002u);

    MenuItemLabel() = default;

    static MenuItemLabel* create(Node* label, Object* target, MenuSelector selector);
    static MenuItemLabel* createWithLabel(Node* label);

    // The node's scale; it also becomes the rest scale.
    void setScale(float scale) override;
    // Back to the rest scale at once, then the target's selector.
    void activate() override;
    void markSelected() override;
    void markUnselected() override;
    // Disabling gives the label the disabled colour and keeps its own; enabling gives that back.
    void setEnabled(bool enabled) override;

    virtual const Color3B& getDisabledColor() const;
    virtual void setDisabledColor(const Color3B& color);
    virtual Node* getLabel() const;
    // A node that is not yet a child is added (z-order and tag kept, anchored at (0, 0)), the item
    // takes its content size and the old label is removed. A node that is already a child is only
    // stored as the label.
    virtual void setLabel(Node* label);
    virtual bool isZoomOnSelect() const;
    virtual void setZoomOnSelect(bool zoom);

    bool initWithLabel(Node* label, Object* target, MenuSelector selector);
    // The label's text; the item takes the label's new content size.
    void setString(const std::string& text);

protected:
    Color3B m_disabledColor;
    Node* m_label = nullptr; // a child of the item
    bool m_zoomOnSelect = false;
    Color3B m_colorBackup;
    float m_restScale = 1.0f;
};

} // namespace engine
