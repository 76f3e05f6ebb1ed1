#pragma once

#include "engine/core/math/Point.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {
class Node;
class Touch;
namespace ui {
class ScrollView;
}
} // namespace engine

// What the strips of cards of the community pages share: the pad's glide of the feed list's and a
// feed's strip, the card a pad move down lands on, and the press of a card by a touch.

// The glide that brings the pad's card into view: the strip's container slides over the scroll view's
// animation time until a card's width and 32 points stand free beside the card; a drag stops it.
class CommunityCardGlide {
public:
    // Starts a glide for the card at `cardX` in the container, `cardWidth` wide, in a window
    // `windowWidth` wide; nothing when the card stands free already or the strip is being dragged.
    void bringIntoView(engine::ui::ScrollView* view, engine::Node* container, float cardX, float cardWidth,
                       float windowWidth);
    // One frame of the glide.
    void step(engine::ui::ScrollView* view, engine::Node* container, float dt);
    void stop() { m_moving = false; }
    bool moving() const { return m_moving; }

private:
    float m_fromX = 0.0f;
    float m_toX = 0.0f;
    float m_elapsed = 0.0f;
    bool m_moving = false;
};

// The card nearest to the point (closer than 1000 points), else the first; null without cards.
template <class Card> Card* nearestCommunityCard(const std::vector<Card*>& cards, float x, float y) {
    if (cards.empty()) {
        return nullptr;
    }
    Card* best = nullptr;
    float bestDistance = 1000.0f;
    for (Card* card : cards) {
        const engine::Point at = card->getPosition();
        const float distance = std::hypot(at.x - x, at.y - y);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = card;
        }
    }
    return best ? best : cards.front();
}

// Ends the press held by `held` when `touch` is that touch: returns the card it began on (-1 for
// none) and clears the press. Another touch leaves the press alone and gets -1.
int32_t endCommunityCardPress(engine::Touch*& held, int32_t& pressed, engine::Touch* touch);
// Drops the press when `touch` is its touch.
void cancelCommunityCardPress(engine::Touch*& held, int32_t& pressed, engine::Touch* touch);
