#pragma once

#include "engine/core/math/Point.h"

#include <cstdint>

namespace engine {
class Node;
class Touch;
} // namespace engine

// The tag of a screen's panel: a tap that begins and ends outside it closes an option screen.
constexpr int32_t kMenuPanelTag = 101;

// True when the touch, taken into the node space of the screen's child with tag 101 (its panel),
// lies inside that child's content rectangle; false when the screen has no such child.
bool isTouchOnPanel(engine::Node* screen, engine::Touch* touch);
// The same for a point in world space.
bool isPointOnPanel(engine::Node* screen, const engine::Point& worldPoint);
