#pragma once

#include <cstdint>

namespace engine {

class Node;

// Sets the opacity of the node, when it has one, and of every node below it, whatever their
// cascade-opacity flags say.
void setNodeTreeOpacity(Node* node, uint8_t opacity);

} // namespace engine
