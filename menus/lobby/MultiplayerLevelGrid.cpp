// The multiplayer level selection's strip of cards: cell layout, the card pool and its recycling,
// touch, and pad navigation between the cards and the controls below them.
#include "menus/lobby/MultiplayerLevelSelectLayer.h"

#include "engine/core/input/Touch.h"
#include "engine/core/math/AffineTransform.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "menus/common/ThumbnailDownloads.h"
#include "menus/lobby/MultiplayerLevelMonitor.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

engine::Size gridWindowSize() {
    return engine::Director::instance()->getWindowSize();
}

// A card lays out its children around its own origin, so the rectangle runs from minus half to
// plus half of its size. The world transform brings in the scroll offset and the card's scale.
bool cardContains(engine::Node* card, const engine::Point& point) {
    const engine::Size size = card->getContentSize();
    const engine::Rect rect(-size.width * 0.5f, -size.height * 0.5f, size.width, size.height);
    return engine::rectApplyAffineTransform(rect, card->getNodeToWorldTransform()).containsPoint(point);
}

// Share of 320 units by which a card sits above or below the middle of the window. Even indices
// form the upper row and odd ones the lower, with slight steps so the rows look uneven: index 0
// gives 134.4 up, 2 gives 147.2 up, 1 gives 96 down and 3 gives 83.2 down.
float rowHeight(int32_t index) {
    if (index % 4 == 0) {
        return 0.42f;
    }
    if (index % 4 == 2) {
        return 0.46f;
    }
    return index % 3 == 0 ? -0.26f : -0.3f;
}

} // namespace

// Centre of an entry's card in container space. Two entries share a column, so with a card width
// of 200 index 5 falls in column 2, at 25 + 100 + 216 * 2 = 557. The result is right only once
// m_cardWidth has been measured.
engine::Point MultiplayerLevelSelectLayer::cellPosition(int32_t index) const {
    const float column = static_cast<float>(index / 2);
    return engine::Point(25.0f + m_cardWidth * 0.5f + (m_cardWidth + 16.0f) * column,
                         gridWindowSize().height * 0.5f + rowHeight(index) * 320.0f);
}

// A card's tag is the index of the entry it shows. The result is null for an entry that no card of
// the pool shows at the moment.
MultiplayerLevelMonitor* MultiplayerLevelSelectLayer::cardOfEntry(int32_t index) const {
    for (MultiplayerLevelMonitor* card : m_cardPool) {
        if (card->getTag() == index) {
            return card;
        }
    }
    return nullptr;
}

// Has to run before createCards, which uses the downloads, the container and the view width set
// here.
void MultiplayerLevelSelectLayer::buildStrip() {
    const engine::Size window = gridWindowSize();
    m_downloads = std::make_shared<ThumbnailDownloads>();
    m_container = engine::Layer::create();
    m_scrollView = engine::ui::ScrollView::create(window, m_container);
    m_scrollView->setDirection(engine::ui::ScrollView::kDirectionHorizontal);
    m_scrollView->setPosition(engine::Point(0.0f, 0.0f));
    m_scrollView->setDelegate(this);
    m_scrollView->setClippingToBounds(true);
    m_scrollView->setTouchPriority(kTouchPriority);
    // Leaves touches free to reach this layer's own handlers too, so the same finger can drag the
    // strip or tap a card.
    m_scrollView->swallowsTouches = false;
    addChildWithZAndTag(m_scrollView, 1, 0);
    m_stripViewWidth = window.width;
}

void MultiplayerLevelSelectLayer::createCards() {
    const engine::Size window = gridWindowSize();
    const auto count = static_cast<int32_t>(m_entries.size());
    for (int32_t i = 0; i < count; ++i) {
        // The pool covers three view widths at most; entries beyond that are shown by recycling.
        // With a view of 1000 and cards of 200, column 14 starts at 3049, so the pool stops at 28
        // cards.
        if (cellPosition(i).x - m_cardWidth * 0.5f > 3.0f * m_stripViewWidth) {
            break;
        }
        MultiplayerLevelMonitor* card = MultiplayerLevelMonitor::create(m_downloads);
        if (!card) {
            break;
        }
        // The first card supplies the width for the whole grid, so this must come before the first
        // position is set.
        if (m_cardWidth <= 0.0f) {
            m_cardWidth = card->getBoundingBox().size.width;
        }
        card->setPosition(cellPosition(i));
        card->setTag(i);
        // The card gets a plain pointer; m_entries keeps the ownership, so the entries must
        // outlive their use by the cards.
        card->setEntry(m_entries[static_cast<size_t>(i)].get());
        m_container->addChild(card);
        m_cardPool.push_back(card);
    }
    // The right edge is that of the last entry, not of the last pooled card, because the container
    // has to span entries that have no card yet. With no entries, index -1 divides to column 0 and
    // the width falls back to the window's.
    float right = m_cardWidth * 0.5f + cellPosition(count - 1).x;
    if (!m_cardPool.empty() && window.width > right + 25.0f) {
        // A strip narrower than the window is centred and needs no dragging. Three cards of 200 in
        // a window of 1000 end at 441, so they move by (1000 - 466) / 2 = 267, which leaves 292
        // free on either side.
        const float shift = (window.width - (right + 25.0f)) * 0.5f;
        right = -std::numeric_limits<float>::max();
        for (MultiplayerLevelMonitor* card : m_cardPool) {
            card->setPositionX(card->getPositionX() + shift);
            right = std::max(right, card->getPositionX() + m_cardWidth * 0.5f);
        }
        m_scrollView->setTouchEnabled(false);
    } else {
        m_scrollView->setTouchEnabled(true);
    }
    m_container->setContentSize(engine::Size(std::max(window.width, right + 25.0f), window.height));
    m_scrollView->setContentSize(m_container->getContentSize());
    registerCardsWithNavigator();
}

// Adds the cards to the pad navigation first and links them in a second pass, since a link may
// point to a card further along the pool. The pool starts at entry 0 here, so an even position is
// an upper card and the neighbour in the same row is two away: position 4 links left to 2, right
// to 6 and down to 5.
void MultiplayerLevelSelectLayer::registerCardsWithNavigator() {
    const size_t size = m_cardPool.size();
    for (size_t p = 0; p < size; ++p) {
        MultiplayerLevelMonitor* card = m_cardPool[p];
        addItem(card, card->getTag(), card->getContentSize().width, 1.0f);
        addLink(card, kLinkActivate, kKeyActivate, nullptr);
    }
    for (size_t p = 0; p < size; ++p) {
        MultiplayerLevelMonitor* card = m_cardPool[p];
        if (p >= 2) {
            addLink(card, kLinkMove, kKeyLeft, m_cardPool[p - 2]);
        }
        if (p + 2 < size) {
            addLink(card, kLinkMove, kKeyRight, m_cardPool[p + 2]);
        }
        if (p % 2 == 0 && p + 1 < size) {
            addLink(card, kLinkMove, kKeyDown, m_cardPool[p + 1]);
        }
        if (p % 2 == 1) {
            addLink(card, kLinkMove, kKeyUp, m_cardPool[p - 1]);
        }
    }
    if (size > 0) {
        if (focusedItem()) {
            restoreItemScale(focusedItem());
        }
        focusItem(m_cardPool.front());
        m_lastFocusedCard = m_cardPool.front()->getTag();
    }
}

// Moves a recycled card's navigation links to its new neighbours. Expects the pool already rotated
// and the card's new tag set. A pool of three cards or fewer keeps the links it was registered
// with.
void MultiplayerLevelSelectLayer::relinkRecycledCard(MultiplayerLevelMonitor* card, bool movedToBack) {
    const size_t size = m_cardPool.size();
    if (size <= 3) {
        return;
    }
    const bool wasFocused = focusedItem() == card;
    // The navigator holds the tag given to addItem, and onButtonDown reads it as an entry index,
    // so the card is taken out and added again under its new tag. Whether it had the focus is
    // noted before that.
    removeItem(card);
    addItem(card, card->getTag(), card->getContentSize().width, 1.0f);
    addLink(card, kLinkActivate, kKeyActivate, nullptr);
    const bool odd = card->getTag() % 2 != 0;
    if (movedToBack) {
        // These two followed the card while it was at the front and may still link back to it.
        // They are unhooked before the new links are made because in a pool of four one of them is
        // also the new left neighbour.
        removeLinks(m_cardPool[0], card);
        removeLinks(m_cardPool[1], card);
        MultiplayerLevelMonitor* left = m_cardPool[size - 3];
        setLink(card, 0, kKeyLeft, left);
        setLink(left, 0, kKeyRight, card);
        // A lower card joins the upper one just before it. An upper card arriving first gets no
        // downward link until its partner follows and sets both directions.
        if (odd) {
            MultiplayerLevelMonitor* above = m_cardPool[size - 2];
            setLink(card, 0, kKeyUp, above);
            setLink(above, 0, kKeyDown, card);
        }
    } else {
        // The mirror case: the last two cards may still link to the card that left the back. Here
        // the upper card arrives second, so it makes the vertical links.
        removeLinks(m_cardPool[size - 1], card);
        removeLinks(m_cardPool[size - 2], card);
        MultiplayerLevelMonitor* right = m_cardPool[2];
        setLink(card, 0, kKeyRight, right);
        setLink(right, 0, kKeyLeft, card);
        if (!odd) {
            MultiplayerLevelMonitor* below = m_cardPool[1];
            setLink(card, 0, kKeyDown, below);
            setLink(below, 0, kKeyUp, card);
        }
    }
    if (wasFocused) {
        focusItem(card); // the focus stays on the node, now showing its new entry
    }
}

void MultiplayerLevelSelectLayer::scrollViewScrolled(engine::ui::ScrollView* view) {
    // A finger on the strip takes over from a scroll started by the pad, which frees pad moves
    // again.
    if (view && view->isDragging() && m_scrollAnimating) {
        m_scrollAnimating = false;
    }
    if (!m_container || m_cardPool.empty()) {
        return;
    }
    const auto count = static_cast<int32_t>(m_entries.size());
    // Moves one card per pass until neither end qualifies, so a long jump in one call is caught up
    // as well. Cards are kept from one view width left of the view to two widths right of its left
    // edge, the three widths the pool was filled for.
    for (;;) {
        const float x = m_container->getPositionX();
        MultiplayerLevelMonitor* front = m_cardPool.front();
        MultiplayerLevelMonitor* back = m_cardPool.back();
        MultiplayerLevelMonitor* moved = nullptr;
        bool toBack = false;
        int32_t n = back->getTag() + 1;
        // With a view of 1000 and a front card whose right edge is at 225, the card moves to the
        // back once the container is left of -1225, provided an entry follows the last one shown.
        if (x + front->getPositionX() + m_cardWidth * 0.5f < -m_stripViewWidth && n < count) {
            m_cardPool.pop_front();
            m_cardPool.push_back(front);
            moved = front;
            toBack = true;
        } else if (n = front->getTag() - 1;
                   x + back->getPositionX() - m_cardWidth * 0.5f > 2.0f * m_stripViewWidth && n >= 0) {
            m_cardPool.pop_back();
            m_cardPool.push_front(back);
            moved = back;
        } else {
            break;
        }
        // The tag comes before relinkRecycledCard, which reads it to register the card and to tell
        // its row.
        moved->setTag(n);
        moved->setEntry(m_entries[static_cast<size_t>(n)].get());
        moved->setPosition(cellPosition(n));
        relinkRecycledCard(moved, toBack);
    }
}

void MultiplayerLevelSelectLayer::scrollViewAnimationEnded(engine::ui::ScrollView*) {
    m_scrollAnimating = false;
}

// Scrolls just far enough to leave room for one more card and a margin of 32 on both sides of the
// given one, so the next step is already in view. In a window of 1000 with cards of 200, a card
// centred at 557 allows offsets from -225 to 111; from -300 the strip moves to -225.
void MultiplayerLevelSelectLayer::scrollToCard(int32_t index) {
    if (!m_scrollView || !m_container) {
        return;
    }
    const float window = gridWindowSize().width;
    const float x = m_container->getPositionX();
    const float cell = cellPosition(index).x;
    const float lower = m_cardWidth - (cell - m_cardWidth * 0.5f) + 32.0f;
    const float upper = window - (cell + m_cardWidth * 1.5f + 32.0f);
    float target = x < lower ? lower : x > upper ? upper : x;
    // Near the ends of the strip there is no neighbour to make room for, so the scroll view's own
    // limits win.
    target = std::clamp(target, m_scrollView->minContainerOffset().x, m_scrollView->maxContainerOffset().x);
    // The flag is raised only when a scroll really starts, because it blocks pad moves until the
    // animation ends or a drag clears it.
    if (target != x && !m_scrollView->isDragging()) {
        m_scrollAnimating = true;
        m_scrollView->scrollToOffset(engine::Point(target, m_container->getPositionY()), true);
    }
}

int32_t MultiplayerLevelSelectLayer::hitTest(const engine::Point& point) {
    m_hoveredIndex = -1;
    for (MultiplayerLevelMonitor* card : m_cardPool) {
        if (cardContains(card, point)) {
            m_hoveredIndex = card->getTag();
            break;
        }
    }
    return m_hoveredIndex;
}

// One finger is followed at a time; a second is refused until the first ends or is cancelled.
bool MultiplayerLevelSelectLayer::onTouchBegan(engine::Touch* touch, void*) {
    const engine::Point at = touch->getLocation();
    if (m_trackedTouch || !getBoundingBox().containsPoint(at)) {
        return false;
    }
    m_trackedTouch = touch;
    hitTest(at);
    m_touchMoved = false;
    return true;
}

void MultiplayerLevelSelectLayer::onTouchMoved(engine::Touch* touch, void*) {
    if (touch != m_trackedTouch) {
        return;
    }
    hitTest(touch->getLocation());
    const engine::Point start = touch->getStartLocationInView();
    const engine::Point now = touch->getLocationInView();
    const float dx = now.x - start.x;
    const float dy = now.y - start.y;
    // Beyond 15 units from the start the touch counts as a drag, and it stays one even if the
    // finger returns. A move of 9 by 12 gives exactly 225 and is still a tap.
    if (dx * dx + dy * dy > 225.0f) {
        m_touchMoved = true;
    }
}

void MultiplayerLevelSelectLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (touch != m_trackedTouch) {
        return;
    }
    m_trackedTouch = nullptr;
    const engine::Point at = touch->getLocation();
    if (getBoundingBox().containsPoint(at) && !m_touchMoved) {
        const int32_t index = hitTest(at);
        if (index >= 0 && index < static_cast<int32_t>(m_entries.size())) {
            toggleLevel(index);
        }
    }
    m_hoveredIndex = -1;
}

void MultiplayerLevelSelectLayer::onTouchCancelled(engine::Touch* touch, void*) {
    if (touch == m_trackedTouch) {
        m_trackedTouch = nullptr;
    }
}

// Takes the focus from a control up to the card nearest a chosen share of the window's width; only
// the height comes from the control itself. Subtracting the container's offset turns the screen
// column into container space: 750 with the strip at -400 becomes 1150.
void MultiplayerLevelSelectLayer::focusNearestCard(engine::Node* control, int32_t controlTag) {
    const float k = controlTag == kGoTag                                            ? 0.75f
                    : controlTag == kRoundsPlusTag || controlTag == kRoundsMinusTag ? 0.6f
                                                                                    : 0.4f;
    const engine::Point controlAt =
        m_container->convertToNodeSpace(control->getParent()->convertToWorldSpace(control->getPosition()));
    const engine::Point target(gridWindowSize().width * k - m_container->getPositionX(), controlAt.y);
    MultiplayerLevelMonitor* nearest = nullptr;
    // Cards 1000 units away or more are not considered; the front card then serves as the
    // fallback.
    float best = 1000.0f;
    for (MultiplayerLevelMonitor* card : m_cardPool) {
        const engine::Point at = card->getPosition();
        const float distance = std::hypot(at.x - target.x, at.y - target.y);
        if (distance < best) {
            best = distance;
            nearest = card;
        }
    }
    if (!nearest && !m_cardPool.empty()) {
        nearest = m_cardPool.front();
    }
    if (nearest) {
        restoreItemScale(control);
        focusItem(nearest);
    }
}

// Picks the control by where the card stands on screen. In a window of 1000, a card at 700 leads
// to the go control, at 550 to rounds plus and at 400 to levels plus. While m_goTarget is negative
// the go control is left out, and right on rounds plus leads back to itself.
void MultiplayerLevelSelectLayer::focusControlsBelow(MultiplayerLevelMonitor* card) {
    const float window = gridWindowSize().width;
    m_highlightScale = 1.12f;
    m_normalScale = 1.0f;
    const float s = card->getPositionX() + m_container->getPositionX();
    engine::Node* go = controlItem(kGoTag);
    engine::Node* roundsPlus = controlItem(kRoundsPlusTag);
    engine::Node* levelsPlus = controlItem(kLevelsPlusTag);
    engine::Node* next = nullptr;
    if (m_goTarget >= 0.0f) {
        next = s > window * 0.6f ? go : s > window * 0.5f ? roundsPlus : levelsPlus;
        setLink(roundsPlus, 0, kKeyRight, go);
    } else {
        next = s > window * 0.5f ? roundsPlus : levelsPlus;
        setLink(roundsPlus, 0, kKeyRight, roundsPlus);
    }
    if (next) {
        restoreItemScale(card);
        focusItem(next);
    }
}

void MultiplayerLevelSelectLayer::onButtonDown(int device, engine::PadButton button) {
    if (findChildByTag(kPopupTag) || !focusedItem()) {
        return;
    }
    const auto count = static_cast<int32_t>(m_entries.size());
    const auto isCard = [count](int32_t tag) { return tag >= 0 && tag < count; };
    // Tags from 0 up are entry indices, while the controls carry negative ones; the tests below
    // tell cards and controls apart by this.
    const int32_t before = item(focusedItem())->tag;
    if (button == kKeyActivate && isCard(before)) {
        toggleLevel(before);
        return;
    }
    if (button == kKeyBack) {
        onSystemKey(1);
        return;
    }
    if (button >= kKeyUp && button <= kKeyRight && isCard(before) && m_scrollAnimating) {
        return;
    }
    engine::Node* previous = focusedItem();
    handlePadKey(device, button);
    if (!focusedItem()) {
        return;
    }
    int32_t after = item(focusedItem())->tag;
    // Up that stayed among the controls means there was no control above, so the focus goes to the
    // cards.
    if (before < 0 && after < 0 && button == kKeyUp) {
        focusNearestCard(focusedItem(), after);
        after = item(focusedItem())->tag;
    }
    if (isCard(after)) {
        // Arrow moves from a card have already returned during a scroll, so this catches a step
        // from a control onto a card. The focus goes back, and resetting after keeps the code
        // below from scrolling.
        if (m_scrollAnimating) {
            focusItem(previous);
            after = before;
        } else {
            m_lastFocusedCard = after;
        }
    }
    // Down that changed nothing leaves the grid only from its lower edge: a lower card, or the
    // last upper card of an odd pool, such as index 4 of five entries.
    if (after == before && button == kKeyDown && !m_scrollAnimating && isCard(before)) {
        const bool lowerCard = before % 2 != 0;
        const bool lonelyUpper = m_cardPool.size() % 2 != 0 && m_cardPool.back() == previous;
        if (lowerCard || lonelyUpper) {
            focusControlsBelow(static_cast<MultiplayerLevelMonitor*>(previous));
            after = item(focusedItem())->tag;
        }
    }
    if (isCard(after) && after != before) {
        scrollToCard(after);
    }
}
