#pragma once

#include "engine/core/math/Point.h"

#include <cstdint>

namespace engine {

class Array;
class Node;

// Sets the opacity of the node and of every node below it that has a colour interface; nodes
// without one are passed through.
void setSubtreeOpacity(Node* node, uint8_t opacity);
// The node's lower-left corner in its parent's space.
Point nodeOriginInParent(Node* node);

// The pass of the subtree fades: the node and every node below it with a colour interface get the
// opacity, except the subtrees of the children listed in `excluded` while `useExclusions` is on.
void fadeSubtree(Node* node, uint8_t opacity, Array* excluded, bool useExclusions);
// trunc(fraction * 255) taken modulo 256, the opacity of a fade step.
uint8_t subtreeFadeOpacity(float fraction);

} // namespace engine
