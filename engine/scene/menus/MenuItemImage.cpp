/*
 * Turns file names or sprite frames into sprites and hands them to the image slots of
 * MenuItemSprite, which does the showing and hiding. Both init() and create() end in
 * initWithFiles() with empty names, so such an item starts with empty slots that the frame setters
 * can fill later.
 */
#include "engine/scene/menus/MenuItemImage.h"

#include "engine/core/base/Create.h"
#include "engine/scene/sprites/Sprite.h"

namespace engine {

MenuItemImage* MenuItemImage::create() {
    return initAndAutorelease(new MenuItemImage(), [](MenuItemImage* item) { return item->init(); });
}

bool MenuItemImage::init() {
    return initWithFiles("", "", "", nullptr, nullptr);
}

bool MenuItemImage::initWithFiles(const std::string& normal, const std::string& selected,
                                  const std::string& disabled, Object* target, MenuSelector selector) {
    // The slots start null, so a name that is skipped below reaches initWithImages() as an absent
    // image. The order normal, selected, disabled has to match in both arrays and in the final
    // call.
    Node* images[3] = {};
    const std::string* names[3] = {&normal, &selected, &disabled};
    for (int i = 0; i < 3; ++i) {
        if (!names[i]->empty())
            images[i] = Sprite::createWithFile(*names[i]);
    }
    return initWithImages(images[0], images[1], images[2], target, selector);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
    setNormalImage(Sprite::createWithFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    setSelectedImage(Sprite::createWithFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    setDisabledImage(Sprite::createWithFrame(frame));
}

} // namespace engine
