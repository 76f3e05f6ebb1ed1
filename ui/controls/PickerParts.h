#pragma once

#include <cstdint>

namespace engine {
class Node;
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
// The touch, in the part's space, lies in its content rectangle grown by factor × its size on every
// side.
bool grownPartHolds(Node* part, Touch* touch, float factor);
// index wrapped into [0, count), 0 for an empty list.
int wrapIndex(int index, int count);
// The activation of a menu item; other nodes are left alone.
void activateItem(Node* item);
// The opacity of every RGBA child of the node.
void setChildrenOpacity(Node* node, uint8_t opacity);

} // namespace engine::ui
