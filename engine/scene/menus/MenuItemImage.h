#pragma once

#include "engine/scene/menus/MenuItemSprite.h"

#include <string>

namespace engine {

class SpriteFrame;

// A sprite item whose images are sprites made from image files or sprite frames.
class MenuItemImage : public MenuItemSprite {
public:
    MenuItemImage() = default;

    // An item without images and without a target.
    static MenuItemImage* create();

    // No files, so no images.
    bool init() override;

    // Each replaces that image with a sprite of the frame.
    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

protected:
    // A sprite from each named file (an empty name, or a file that gives no sprite: no image).
    bool initWithFiles(const std::string& normal, const std::string& selected, const std::string& disabled,
                       Object* target, MenuSelector selector);
};

} // namespace engine
