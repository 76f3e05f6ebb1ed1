/*
 * Gives pickers the steps for offering one node out of several, along with sprite copying, scale
 * fitting and opacity helpers. Items pass from listedItems through addItems into the caller's
 * list, and chooseItem then works on that list. Nothing is remembered here: callers hold the list
 * and the index that chooseItem returns.
 */
#include "ui/controls/PickerParts.h"

#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/sprites/Sprite.h"

#include <algorithm>

namespace engine::ui {

Sprite* copyOfSprite(Sprite* source) {
    Sprite* copy = Sprite::createWithTextureRect(source->getTexture(), source->getTextureRect());
    // The create call takes only the rectangle, so this second call is what carries over the
    // rotation flag and untrimmed size.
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

int wrapIndex(int index, int count) {
    if (count <= 0)
        return 0;
    // The remainder takes the sign of the index: with count 5, index -1 leaves -1 and becomes 4,
    // while 7 leaves 2.
    const int wrapped = index % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

std::vector<Node*> listedItems(Node* first, va_list rest) {
    std::vector<Node*> items;
    for (Node* item = first; item; item = va_arg(rest, Node*))
        items.push_back(item);
    return items;
}

void addItems(Node* picker, std::vector<Node*>& list, const std::vector<Node*>& items) {
    int32_t z = 0;
    for (Node* item : items) {
        list.push_back(item);
        picker->addChildWithZ(item, z++);
    }
}

int chooseItem(const std::vector<Node*>& items, int index, bool enabled, bool activate) {
    const int chosen = wrapIndex(index, static_cast<int>(items.size()));
    // Every item is set, so the earlier choice gets hidden without having to be known.
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->setVisible(static_cast<int>(i) == chosen && enabled);
    if (activate && enabled && !items.empty())
        activateItem(items[static_cast<size_t>(chosen)]);
    return chosen;
}

float fittingScale(const Size& content, const Size& room, float limit) {
    // Content of 200 × 50 in a room of 100 × 100 with limit 1 gives min(1, 0.5, 2) = 0.5.
    float scale = limit;
    if (content.width > 0)
        scale = std::min(scale, room.width / content.width);
    if (content.height > 0)
        scale = std::min(scale, room.height / content.height);
    return scale;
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
