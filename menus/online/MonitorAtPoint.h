#pragma once

#include "engine/core/math/Point.h"

#include <cstdint>
#include <deque>

namespace engine {
class Node;
}

// Whether a visible card in the scene holds the point of the screen: its box, from its origin over
// its content size, taken to world space.
bool cardHoldsPoint(engine::Node* card, const engine::Point& point);

// The lookup the level lists share: the tag (the level's index) of the first card of a pool whose
// box holds the point; -1 when none does.
template <class Card> int32_t monitorAtPoint(const std::deque<Card*>& cards, const engine::Point& point) {
    for (Card* card : cards) {
        if (cardHoldsPoint(card, point)) {
            return card->getTag();
        }
    }
    return -1;
}
