/*
 * Tests the scrolling strip of level cards: where cells lie, how a limited pool of cards serves a
 * long list, and where the pad moves the focus. openGrid makes a list of a chosen length, in which
 * a card's tag is the index of its entry; the bottom controls have negative tags. Tests scroll or
 * press buttons, then read the focused item's tag or check the whole pool with
 * expectConsistentPool.
 */
#include "tests/menus/lobby/MultiplayerLevelFixture.h"

#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/sprites/Sprite.h"
#include "menus/lobby/MultiplayerLevelMonitor.h"
#include "ui/scroll/ScrollView.h"

#include <cmath>
#include <map>

namespace {

using Layer = MultiplayerLevelSelectLayer;
using Nav = engine::ui::MenuPadNavigator;

class MultiplayerGridTest : public MultiplayerLevelTest {
protected:
    Layer* openGrid(int32_t count) {
        // The list has to be in place before open makes the layer. The levels are all at dawn, so
        // index and id differ by a constant 1000.
        useLevels(mplevels::levelList(mplevels::manyLevels(count)));
        return open();
    }
    // The move target of the card's link on the key; null for none.
    static engine::Node* linkOf(Layer* layer, engine::Node* card, engine::PadButton key) {
        // Null stands for two cases, a card the navigator does not know and one without such a
        // link; expectConsistentPool rules out the first before it asks.
        const Nav::Item* record = layer->item(card);
        if (!record) {
            return nullptr;
        }
        for (const Nav::Link& link : record->links) {
            if (link.kind == Nav::kLinkMove && link.key == key) {
                return link.target;
            }
        }
        return nullptr;
    }
    static void scrollTo(Layer* layer, float x) {
        // Not animated, so the strip stands at x when the call returns and no frame is needed.
        // Offsets are 0 at the left end and negative further right.
        layer->scrollView()->scrollToOffset(engine::Point(x, 0.0f), false);
    }
    // Every card of the pool shows the entry of its tag at that entry's cell, the tags run without a
    // gap, and the pad links join cards two tags apart sideways and the two cards of a column.
    static void expectConsistentPool(Layer* layer) {
        const auto& pool = layer->cardPool();
        for (size_t p = 0; p < pool.size(); ++p) {
            MultiplayerLevelMonitor* card = pool[p];
            const int32_t tag = card->getTag();
            // Tags follow the order of the pool, so the front card's tag plus the place in the
            // pool gives a card's tag.
            EXPECT_EQ(tag, pool.front()->getTag() + static_cast<int32_t>(p));
            EXPECT_EQ(card->entry(), layer->entries()[static_cast<size_t>(tag)].get()) << tag;
            EXPECT_TRUE(card->getPosition().equals(layer->cellPosition(tag))) << tag;
            // A fatal failure leaves just this helper; the calling test goes on.
            ASSERT_TRUE(layer->item(card)) << tag;
            EXPECT_EQ(layer->item(card)->tag, tag);
            // Turns a tag into its pool card, or null beyond either end. With a front tag of 10,
            // at(8) is place -2 and gives null, so the outermost cards are expected to have no
            // link that way.
            const auto at = [&](int32_t wanted) -> engine::Node* {
                const int32_t q = wanted - pool.front()->getTag();
                return q >= 0 && q < static_cast<int32_t>(pool.size()) ? pool[static_cast<size_t>(q)]
                                                                       : nullptr;
            };
            EXPECT_EQ(linkOf(layer, card, Nav::kKeyLeft), at(tag - 2)) << tag;
            EXPECT_EQ(linkOf(layer, card, Nav::kKeyRight), at(tag + 2)) << tag;
            // Even tags are the upper row, odd ones the lower. An even last card has no partner,
            // and at then expects no link.
            if (tag % 2 == 0) {
                EXPECT_EQ(linkOf(layer, card, Nav::kKeyDown), at(tag + 1)) << tag;
            } else {
                EXPECT_EQ(linkOf(layer, card, Nav::kKeyUp), at(tag - 1)) << tag;
            }
        }
    }
};

TEST_F(MultiplayerGridTest, CellsLieInTwoWaveringRowsOfColumns) {
    Layer* layer = openGrid(200);
    ASSERT_TRUE(layer);
    // The width comes from the layer, so the expected positions below follow the layout and hold
    // no fixed card size.
    const float w = layer->cardWidth();
    ASSERT_GT(w, 0.0f);
    struct Case {
        int32_t index;
        int32_t column;
        float height; // above the middle of the screen
    };
    // Heights are shares of the 640 points: 134.4 is 0.21, 147.2 is 0.23, -96 is -0.15 and -83.2
    // is -0.13. The upper row rises in odd columns, the lower one in columns 1, 4, 7 and 10, each
    // a multiple of three plus one. The rows thus waver at different periods, and column 99 is a
    // low one again.
    const Case cases[] = {{0, 0, 134.4f}, {1, 0, -96.0f},  {2, 1, 147.2f},   {3, 1, -83.2f},
                          {4, 2, 134.4f}, {5, 2, -96.0f},  {6, 3, 147.2f},   {7, 3, -96.0f},
                          {9, 4, -83.2f}, {15, 7, -83.2f}, {21, 10, -83.2f}, {199, 99, -96.0f}};
    for (const Case& c : cases) {
        const engine::Point at = layer->cellPosition(c.index);
        // A margin of 25, half a card to its centre, then one card and a gap of 16 for each
        // column. The column is half the index rounded down: 199 lies in column 99.
        EXPECT_FLOAT_EQ(at.x, 25.0f + w * 0.5f + (w + 16.0f) * static_cast<float>(c.column)) << c.index;
        EXPECT_NEAR(at.y, kHeight * 0.5f + c.height, 0.001f) << c.index;
    }
}

TEST_F(MultiplayerGridTest, ThePoolCoversThreeWidthsAndKeepsItsCardsTrueWhileScrolling) {
    Layer* layer = openGrid(200);
    ASSERT_TRUE(layer);
    const size_t poolSize = layer->cardPool().size();
    const float w = layer->cardWidth();
    // Three widths are 3408 points. The last pooled card must begin within them and the first one
    // left out beyond them, which pins the pool's size from both sides.
    const float lastLeft = layer->cellPosition(static_cast<int32_t>(poolSize) - 1).x - w * 0.5f;
    EXPECT_LE(lastLeft, 3.0f * kWidth);
    EXPECT_GT(layer->cellPosition(static_cast<int32_t>(poolSize)).x - w * 0.5f, 3.0f * kWidth);
    EXPECT_LT(poolSize, 200u);
    EXPECT_EQ(layer->cardPool().front()->getTag(), 0);
    expectConsistentPool(layer);
    // The offset at which the strip's right end is reached; it is negative.
    const float end = layer->scrollView()->minContainerOffset().x;
    // The content ends one margin of 25 after the last card, as it begins with one before the
    // first.
    EXPECT_NEAR(layer->container()->getContentSize().width, layer->cellPosition(199).x + w * 0.5f + 25.0f,
                0.01f);

    // Far right in one jump, then back in steps: the cards follow.
    scrollTo(layer, end);
    EXPECT_EQ(layer->cardPool().size(), poolSize);
    EXPECT_EQ(layer->cardPool().back()->getTag(), 199);
    expectConsistentPool(layer);
    // Steps of 700 need not land on 0, so the way back is finished by the call after the loop.
    for (float x = end; x < 0.0f; x += 700.0f) {
        scrollTo(layer, x);
        EXPECT_EQ(layer->cardPool().size(), poolSize);
    }
    scrollTo(layer, 0.0f);
    EXPECT_EQ(layer->cardPool().size(), poolSize);
    EXPECT_EQ(layer->cardPool().front()->getTag(), 0);
    expectConsistentPool(layer);
    // A card that was replaced while scrolling but left in the container would make this count
    // larger.
    EXPECT_EQ(layer->container()->getChildCount(), poolSize);
}

TEST_F(MultiplayerGridTest, AFewLevelsAreCentredAndDoNotScroll) {
    // Five levels fill two columns and the upper half of a third, so the front card marks the left
    // edge and the back card the right one.
    Layer* layer = openGrid(5);
    ASSERT_TRUE(layer);
    const auto& pool = layer->cardPool();
    ASSERT_EQ(pool.size(), 5u);
    const float w = layer->cardWidth();
    const float left = pool.front()->getPositionX() - w * 0.5f;
    const float right = pool.back()->getPositionX() + w * 0.5f;
    // Equal space on both sides means the block is centred in the window.
    EXPECT_NEAR(left - 25.0f, kWidth - right - 25.0f, 0.01f);
    EXPECT_FALSE(layer->scrollView()->isTouchEnabled());
    // The fifth card has no partner below: down leads to the controls.
    layer->focusItem(pool.back());
    layer->onButtonDown(-1, Nav::kKeyDown);
    // Cards have tags from 0 on, so a negative one shows the focus has left the strip.
    EXPECT_LT(layer->item(layer->focusedItem())->tag, 0);
}

// Up from a control of the bottom row focuses the card nearest to 0.75 (go), 0.6 (rounds) or 0.4
// (levels) of the window's width, and down from a lower card comes back by where it stands.
TEST_F(MultiplayerGridTest, UpFromTheControlsPicksTheNearestCard) {
    Layer* layer = openGrid(200);
    ASSERT_TRUE(layer);
    layer->toggleLevel(0); // the go button takes part
    // Somewhere in the middle, so that cards lie to both sides of each share of the width.
    scrollTo(layer, -3000.0f);
    // Read once and used for both loops; no frame runs after this.
    const float offset = layer->container()->getPositionX();
    struct Case {
        int32_t control;
        float share;
    };
    for (const Case& c :
         {Case{Layer::kGoTag, 0.75f}, Case{Layer::kRoundsPlusTag, 0.6f}, Case{Layer::kRoundsMinusTag, 0.6f},
          Case{Layer::kLevelsPlusTag, 0.4f}, Case{Layer::kLevelsMinusTag, 0.4f}}) {
        layer->focusItem(layer->controlItem(c.control));
        layer->onButtonDown(-1, Nav::kKeyUp);
        const int32_t tag = layer->item(layer->focusedItem())->tag;
        ASSERT_GE(tag, 0) << c.control;
        EXPECT_EQ(tag % 2, 1) << c.control; // the lower row is nearer to the controls
        // Cell positions count from the container's origin, so its offset is added to get the
        // place in the window.
        const float x = layer->cellPosition(tag).x + offset;
        // Columns are a card and 16 points apart, so the nearest one is at most half that distance
        // away.
        EXPECT_LE(std::fabs(x - kWidth * c.share), (layer->cardWidth() + 16.0f) * 0.5f + 0.01f) << c.control;
        EXPECT_EQ(layer->lastFocusedCard(), tag);
    }
    // Down from a lower card: go beyond 0.6 of the width, rounds beyond half, else levels.
    const std::map<int32_t, int32_t> expected = {
        {0, Layer::kLevelsPlusTag}, {1, Layer::kRoundsPlusTag}, {2, Layer::kGoTag}};
    for (MultiplayerLevelMonitor* card : layer->cardPool()) {
        if (card->getTag() % 2 == 0) {
            continue;
        }
        const float s = card->getPositionX() + offset;
        // The pool reaches well beyond the window; cards whose centre is outside it are passed
        // over.
        if (s < 0.0f || s > kWidth) {
            continue;
        }
        // The limits are 681.6 and 568 points: a card at 700 leads to go, one at 600 to rounds,
        // and one at exactly 568 still to levels.
        const int32_t zone = s > kWidth * 0.6f ? 2 : s > kWidth * 0.5f ? 1 : 0;
        layer->focusItem(card);
        layer->onButtonDown(-1, Nav::kKeyDown);
        EXPECT_EQ(layer->item(layer->focusedItem())->tag, expected.at(zone)) << card->getTag();
    }
}

TEST_F(MultiplayerGridTest, PadMovesFollowTheLinksAndScrollTheFocusedCardIntoView) {
    Layer* layer = openGrid(200);
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->item(layer->focusedItem())->tag, 0);
    layer->onButtonDown(-1, Nav::kKeyDown);
    EXPECT_EQ(layer->item(layer->focusedItem())->tag, 1);
    int glides = 0;
    for (int i = 0; i < 8; ++i) {
        // Each step right adds two to the tag, so eight steps from tag 1 end at 17.
        layer->onButtonDown(-1, Nav::kKeyRight);
        if (layer->scrollAnimating()) {
            ++glides;
            // Moves are ignored while the strip glides; activate still works.
            const int32_t during = layer->item(layer->focusedItem())->tag;
            layer->onButtonDown(-1, Nav::kKeyRight);
            EXPECT_EQ(layer->item(layer->focusedItem())->tag, during);
            // Half a second lets the glide end. Otherwise the next press would be ignored too and
            // the focus would stop short of 17.
            frames(30);
        }
    }
    EXPECT_GT(glides, 0);
    const int32_t tag = layer->item(layer->focusedItem())->tag;
    EXPECT_EQ(tag, 17);
    const float x = layer->cellPosition(tag).x + layer->container()->getPositionX();
    // One and a half widths from the centre leave room for a whole further card on either side of
    // the focused one.
    EXPECT_GE(x - layer->cardWidth() * 1.5f, 0.0f);
    EXPECT_LE(x + layer->cardWidth() * 1.5f, static_cast<float>(kWidth));
    layer->onButtonDown(-1, Nav::kKeyActivate);
    // Activating selected the focused card's level, 1000 + 17.
    EXPECT_EQ(layer->setup().values, std::vector<int32_t>{1017});
}

} // namespace
