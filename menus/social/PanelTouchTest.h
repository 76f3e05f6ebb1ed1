#pragma once

namespace engine {
class Node;
class Touch;
} // namespace engine

// Whether the touch lies on the screen's panel: inside the content rectangle of the layer's child
// tagged 101, in that child's node space. False without a panel.
bool touchOnPanel(engine::Node* layer, engine::Touch* touch);
