#pragma once

#include "engine/scene/menus/MenuItem.h"

#include <cstdint>

namespace engine {

// An item that shows one of three images (nodes, children of the item): the normal one, the selected
// one while a finger is on it and the disabled one while it is disabled. The item takes the normal
// image's content size.
class MenuItemSprite : public MenuItem {
public:
    static constexpr int32_t normalImageTag = 1;
    static constexpr int32_t selectedImageTag = 2;
    static constexpr int32_t disabledImageTag = 3;

    MenuItemSprite() = default;

    static MenuItemSprite* create(Node* normal, Node* selected, Object* target, MenuSelector selector);
    static MenuItemSprite* createWithImages(Node* normal, Node* selected, Node* disabled);
    static MenuItemSprite* createWithImagesAndTarget(Node* normal, Node* selected, Node* disabled,
                                                     Object* target, MenuSelector selector);

    void markSelected() override;
    void markUnselected() override;
    void setEnabled(bool enabled) override;

    virtual Node* getNormalImage() const;
    // Replaces the normal image (z-order 0, tag 1, anchored at (0, 0)); the item takes its content size.
    virtual void setNormalImage(Node* image);
    virtual Node* getSelectedImage() const;
    // Replaces the selected image (tag 2); the normal image itself is refused.
    virtual void setSelectedImage(Node* image);
    virtual Node* getDisabledImage() const;
    // Replaces the disabled image (tag 3); the normal image itself is refused.
    virtual void setDisabledImage(Node* image);
    // Enabled, or nothing to show for disabled: only the normal image shows; otherwise only the
    // disabled one.
    virtual void updateImagesVisibility();

    bool initWithImages(Node* normal, Node* selected, Node* disabled, Object* target, MenuSelector selector);

protected:
    // The old image out (with cleanup), the new one in as a child with the tag.
    void replaceImage(Node*& slot, Node* image, int32_t tag);

    Node* m_normalImage = nullptr;
    Node* m_selectedImage = nullptr;
    Node* m_disabledImage = nullptr;
};

} // namespace engine
