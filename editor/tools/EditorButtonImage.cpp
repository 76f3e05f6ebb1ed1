/*
 * Composes a button sprite with its icon as a child, so the icon moves and scales with the button.
 */
#include "editor/tools/EditorButtonImage.h"

#include "engine/scene/sprites/Sprite.h"

engine::Sprite* editorButtonImage(const std::string& icon) {
    engine::Sprite* button = engine::Sprite::createWithFrameName("editor/9g-button.png");
    engine::Sprite* glyph = engine::Sprite::createWithFrameName(icon);
    if (!button || !glyph) {
        return nullptr;
    }
    glyph->setColor(engine::Color3B{0, 0, 0});
    const engine::Size& size = button->getContentSize();
    // Half the button's size is its centre in its children's coordinates.
    glyph->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
    button->addChild(glyph);
    return button;
}
