#pragma once

#include "engine/core/math/Point.h"

#include <cstdint>

namespace engine {
class Node;
}

// Whether a visible card in the scene holds the point of the screen: its box, from its origin over
// its content size, taken to world space.
bool cardHoldsPoint(engine::Node* card, const engine::Point& point);

// The lookup the level lists share: the tag (the level's index) of the first card of a pool whose
// box holds the point (in the pool's order); -1 when none does.
template <class Cards> int32_t monitorAtPoint(const Cards& cards, const engine::Point& point) {
    for (auto* card : cards) {
        if (cardHoldsPoint(card, point)) {
            return card->getTag();
        }
    }
    return -1;
}
