#include "ui/controls/PickerParts.h"

#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/sprites/Sprite.h"

namespace engine::ui {

Sprite* copyOfSprite(Sprite* source) {
    Sprite* copy = Sprite::createWithTextureRect(source->getTexture(), source->getTextureRect());
    if (copy)
        copy->setTextureRect(source->getTextureRect(), source->isTextureRectRotated(),
                             source->getContentSize());
    return copy;
}

Sprite* mirroredCopyOfSprite(Sprite* source) {
    Sprite* copy = copyOfSprite(source);
    if (copy)
        copy->setFlipX(true);
    return copy;
}

bool grownPartHolds(Node* part, Touch* touch, float factor) {
    const Point location = part->convertToNodeSpace(touch->getLocation());
    const Size size = part->getContentSize();
    return Rect(-factor * size.width, -factor * size.height, (2 * factor + 1) * size.width,
                (2 * factor + 1) * size.height)
        .containsPoint(location);
}

int wrapIndex(int index, int count) {
    if (count <= 0)
        return 0;
    const int wrapped = index % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

void activateItem(Node* item) {
    if (auto* menuItem = dynamic_cast<MenuItem*>(item))
        menuItem->activate();
}

void setChildrenOpacity(Node* node, uint8_t opacity) {
    if (Array* children = node->getChildren())
        for (Object* child : *children)
            if (auto* rgba = dynamic_cast<RGBAProtocol*>(child))
                rgba->setOpacity(opacity);
}

} // namespace engine::ui
