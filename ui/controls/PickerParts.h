#pragma once

#include "ui/controls/Control.h"

#include <cstdarg>
#include <cstdint>
#include <vector>

namespace engine {
class Node;
struct Size;
class Sprite;
class Touch;
} // namespace engine

namespace engine::ui {

// Parts shared by the choice pickers.

// A new sprite (autoreleased) of the source's texture and texture rectangle, with its rotation flag
// and untrimmed size.
Sprite* copyOfSprite(Sprite* source);
// The same, flipped horizontally.
Sprite* mirroredCopyOfSprite(Sprite* source);
// The first of the two parts (either may be null) that holds the touch as grownPartHolds has it;
// null for neither.
template <class Part> Part* partHolding(Part* left, Part* right, Touch* touch, float factor) {
    if (left && grownPartHolds(left, touch, factor))
        return left;
    if (right && grownPartHolds(right, touch, factor))
        return right;
    return nullptr;
}
// index wrapped into [0, count), 0 for an empty list.
int wrapIndex(int index, int count);
// The items a create function lists after first, up to the null that ends them.
std::vector<Node*> listedItems(Node* first, va_list rest);
// Adds the items to the picker's list and as its children, in their order along z.
void addItems(Node* picker, std::vector<Node*>& list, const std::vector<Node*>& items);
// Makes the item at index (wrapped) the chosen one: only it is shown, and only while enabled; it is
// activated when asked to and enabled. Returns the wrapped index.
int chooseItem(const std::vector<Node*>& items, int index, bool enabled, bool activate);
// The largest scale, at most limit, at which the content fits the room; no limit along an empty
// side.
float fittingScale(const Size& content, const Size& room, float limit);
// The activation of a menu item; other nodes are left alone.
void activateItem(Node* item);
// The opacity of every RGBA child of the node.
void setChildrenOpacity(Node* node, uint8_t opacity);

} // namespace engine::ui
