/*
 * Keeps up to three child nodes in slots and shows the one that fits the item's state by switching
 * visibility. The setters share replaceImage() for the child handling and then call
 * updateImagesVisibility(), which derives the resting look from m_enabled and the disabled slot.
 * Selecting and releasing switch the images directly, without going through that method. Without a
 * normal image they change only the selected flag.
 */
#include "engine/scene/menus/MenuItemSprite.h"

#include "engine/core/base/Create.h"

namespace engine {

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Object* target, MenuSelector selector) {
    return createWithImagesAndTarget(normal, selected, nullptr, target, selector);
}

MenuItemSprite* MenuItemSprite::createWithImages(Node* normal, Node* selected, Node* disabled) {
    return createWithImagesAndTarget(normal, selected, disabled, nullptr, nullptr);
}

MenuItemSprite* MenuItemSprite::createWithImagesAndTarget(Node* normal, Node* selected, Node* disabled,
                                                          Object* target, MenuSelector selector) {
    return initAndAutorelease(new MenuItemSprite(), [&](MenuItemSprite* item) {
        return item->initWithImages(normal, selected, disabled, target, selector);
    });
}

bool MenuItemSprite::initWithImages(Node* normal, Node* selected, Node* disabled, Object* target,
                                    MenuSelector selector) {
    initWithTarget(target, selector);
    // The normal image goes in first because the other two setters compare their argument with it,
    // and refuse a node that already serves as the normal image.
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    // setNormalImage() returns early when the node is already in the slot, so the size is taken
    // here as well for an item initialised again with the same image.
    if (m_normalImage)
        setContentSize(m_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// The slot is a reference to one of the three image members, so the last line updates the member
// itself. A null image only empties the slot. Callers must rule out the image already held,
// because it would be added again and then removed as the old one.
void MenuItemSprite::replaceImage(Node*& slot, Node* image, int32_t tag) {
    if (image) {
        addChildWithZAndTag(image, 0, tag);
        image->setAnchorPoint(Point(0.0f, 0.0f));
    }
    if (slot)
        removeChildWithCleanup(slot, true);
    slot = image;
}

Node* MenuItemSprite::getNormalImage() const {
    return m_normalImage;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (image == m_normalImage)
        return;
    replaceImage(m_normalImage, image, normalImageTag);
    // An item that had a normal image keeps one: a null one leaves its size as it was.
    if (m_normalImage)
        setContentSize(m_normalImage->getContentSize());
    // The new image arrives with its own visibility. On a disabled item that has a disabled image
    // it must be hidden at once, or both would show.
    updateImagesVisibility();
}

Node* MenuItemSprite::getSelectedImage() const {
    return m_selectedImage;
}

void MenuItemSprite::setSelectedImage(Node* image) {
    // The image already set is left alone too: adding it again would make it a child twice.
    if (image == m_normalImage || image == m_selectedImage)
        return;
    replaceImage(m_selectedImage, image, selectedImageTag);
    updateImagesVisibility();
}

Node* MenuItemSprite::getDisabledImage() const {
    return m_disabledImage;
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image == m_normalImage || image == m_disabledImage)
        return;
    replaceImage(m_disabledImage, image, disabledImageTag);
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility() {
    // A disabled item without a disabled image falls back to the normal one. Enabled gives true,
    // disabled with a disabled image gives false, and disabled without one gives true.
    const bool showNormal = m_enabled || !m_disabledImage;
    if (m_normalImage)
        m_normalImage->setVisible(showNormal);
    // The selected image is hidden in either case, so replacing an image or changing the enabled
    // state during a press ends the pressed look until markSelected() runs again.
    if (m_selectedImage)
        m_selectedImage->setVisible(false);
    if (m_disabledImage)
        m_disabledImage->setVisible(!showNormal);
}

void MenuItemSprite::markSelected() {
    MenuItem::markSelected();
    if (!m_normalImage)
        return;
    if (m_disabledImage)
        m_disabledImage->setVisible(false);
    if (m_selectedImage) {
        m_normalImage->setVisible(false);
        m_selectedImage->setVisible(true);
    } else {
        m_normalImage->setVisible(true);
    }
}

void MenuItemSprite::markUnselected() {
    MenuItem::markUnselected();
    if (!m_normalImage)
        return;
    m_normalImage->setVisible(true);
    if (m_selectedImage)
        m_selectedImage->setVisible(false);
    if (m_disabledImage)
        m_disabledImage->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    // The flag has to change first, since updateImagesVisibility() reads m_enabled.
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

} // namespace engine
