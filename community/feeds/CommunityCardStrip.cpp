/*
 * Slides a strip of cards sideways until the pad's card stands clear of the window's edges:
 * bringIntoView works out where the strip must go, step moves it there frame by frame, and two
 * free functions end or drop a touch's press of a card.
 */
#include "community/feeds/CommunityCardStrip.h"

#include "engine/scene/node/Node.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>

void CommunityCardGlide::bringIntoView(engine::ui::ScrollView* view, engine::Node* container, float cardX,
                                       float cardWidth, float windowWidth) {
    const float x = container->getPositionX();
    const float half = cardWidth * 0.5f;
    const float left = cardX - half + x;
    const float right = cardX + half + x;
    const float margin = cardWidth + 32.0f;
    float wanted = x;
    // With a card 200 wide the margin is 232; in a window 1000 wide, a right edge at 1000 sends
    // the strip 232 to the left, which leaves that edge at 768.
    if (left < margin) {
        wanted = x + (margin - left);
    } else if (right > windowWidth - margin) {
        wanted = x - (right - (windowWidth - margin));
    }
    const engine::Point low = view->minContainerOffset();
    const engine::Point high = view->maxContainerOffset();
    // The two offsets are put in order first, because std::clamp needs a lower bound that is not
    // above the upper one.
    wanted = std::clamp(wanted, std::min(low.x, high.x), std::max(low.x, high.x));
    if (std::fabs(wanted - x) > 0.01f && !view->isDragging()) {
        // Slid by the page's own update: an action per move would cost heap blocks on every step of
        // the pad.
        m_fromX = x;
        m_toX = wanted;
        m_elapsed = 0.0f;
        m_moving = true;
    }
}

void CommunityCardGlide::step(engine::ui::ScrollView* view, engine::Node* container, float dt) {
    if (!m_moving || !view || !container) {
        return;
    }
    if (view->isDragging()) {
        m_moving = false;
        return;
    }
    m_elapsed += std::max(dt, 0.0f);
    const float share = std::min(m_elapsed / engine::ui::ScrollView::kAnimationSeconds, 1.0f);
    const float x = m_fromX + (m_toX - m_fromX) * share;
    view->scrollToOffset(engine::Point(x, container->getPositionY()), false);
    if (share >= 1.0f) {
        m_moving = false;
    }
}

int32_t endCommunityCardPress(engine::Touch*& held, int32_t& pressed, engine::Touch* touch) {
    if (touch != held) {
        return -1;
    }
    // Both are cleared through the caller's references, so a later touch can start a new press.
    held = nullptr;
    const int32_t card = pressed;
    pressed = -1;
    return card;
}

void cancelCommunityCardPress(engine::Touch*& held, int32_t& pressed, engine::Touch* touch) {
    if (touch == held) {
        held = nullptr;
        pressed = -1;
    }
}
