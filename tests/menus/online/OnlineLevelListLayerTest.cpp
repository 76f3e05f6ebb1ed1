#include "tests/menus/online/OnlineListFixture.h"

#include "engine/scene/text/LabelBMFont.h"
#include "ui/screens/PopupLayer.h"
#include "ui/scroll/ScrollView.h"

#include <map>
#include <set>

using engine::Point;
using onlinetest::numberedLevels;

namespace {

class OnlineLevelListLayerTest : public OnlineListTest {
protected:
    static void scrollTo(OnlineLevelListLayer* layer, float x) {
        layer->scrollView()->scrollToOffset(Point(x, layer->container()->getPositionY()), false);
    }
    // Every pool card shows the record of its tag and stands where that index stands.
    static void expectCardsBoundToTheirIndex(OnlineLevelListLayer* layer) {
        int32_t expected = layer->cards().front()->getTag();
        for (OnlineLevelMonitor* card : layer->cards()) {
            EXPECT_EQ(card->getTag(), expected++);
            ASSERT_GE(card->getTag(), 0);
            EXPECT_EQ(card->level(), layer->levels()[static_cast<size_t>(card->getTag())].get());
            EXPECT_FLOAT_EQ(card->getPositionX(), layer->cardPosition(card->getTag()).x);
            EXPECT_FLOAT_EQ(card->getPositionY(), layer->cardPosition(card->getTag()).y);
        }
        expectLinksFollowTheCards(layer);
    }
    // Each card's pad moves lead to the cards beside it by index, one place per key, however often the
    // cards were rebound: the upper card of a column (even index) goes down to the lower one, which goes
    // up to it; left and right go two indices along.
    static void expectLinksFollowTheCards(OnlineLevelListLayer* layer) {
        using Navigator = engine::ui::MenuPadNavigator;
        for (OnlineLevelMonitor* card : layer->cards()) {
            const int32_t tag = card->getTag();
            const Navigator::Item* item = layer->item(card);
            ASSERT_NE(item, nullptr) << tag;
            EXPECT_EQ(item->tag, tag);
            std::map<engine::PadButton, std::set<const engine::Node*>> places;
            for (const Navigator::Link& link : item->links) {
                if (link.kind != Navigator::kLinkMove)
                    continue;
                places[link.key].insert(link.target);
                const auto* target = dynamic_cast<const OnlineLevelMonitor*>(link.target);
                const int32_t to = target ? target->getTag() : -100;
                switch (link.key) {
                case Navigator::kKeyLeft:
                    EXPECT_EQ(to, tag - 2) << tag;
                    break;
                case Navigator::kKeyRight:
                    EXPECT_EQ(to, tag + 2) << tag;
                    break;
                case Navigator::kKeyUp:
                    EXPECT_TRUE(tag % 2 == 1 ? to == tag - 1 : link.target == layer->monitorButton()) << tag;
                    break;
                case Navigator::kKeyDown:
                    EXPECT_TRUE(to == tag + 1 || link.target == layer->helpIcon()) << tag;
                    break;
                default:
                    break;
                }
            }
            for (const auto& [key, targets] : places)
                EXPECT_EQ(targets.size(), 1u) << "card " << tag << ", key " << engine::padCode(key);
        }
    }
    static std::string labelText(engine::Node* card, int32_t panel, int32_t tag) {
        auto* layout = static_cast<OnlineLevelMonitor*>(card)->layout();
        auto* label = dynamic_cast<engine::LabelBMFont*>(layout->findChildByTag(panel)->findChildByTag(tag));
        return label ? label->getText() : std::string("<none>");
    }
};

// Two staggered rows, two cards per column of 200 points, on a view without extra height.
TEST_F(OnlineLevelListLayerTest, CardsStandInTwoStaggeredRows) {
    useList(5, numberedLevels(3));
    OnlineLevelListLayer* layer = open(5);
    ASSERT_NE(layer, nullptr);
    const struct {
        int32_t index;
        float x;
        float y;
    } cases[] = {
        {0, 115.0f, 288.0f + 320.0f * 0.3f},  {1, 115.0f, 288.0f - 320.0f * 0.46f},
        {2, 315.0f, 288.0f + 320.0f * 0.34f}, {3, 315.0f, 288.0f - 320.0f * 0.5f},
        {4, 515.0f, 288.0f + 320.0f * 0.3f},  {6, 715.0f, 288.0f + 320.0f * 0.34f},
        {9, 915.0f, 288.0f - 320.0f * 0.5f},  {11, 1115.0f, 288.0f - 320.0f * 0.46f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_NEAR(layer->cardPosition(c.index).x, c.x, 1e-3f);
        EXPECT_NEAR(layer->cardPosition(c.index).y, c.y, 1e-3f);
    }
}

// A list that fits the window stands in the middle and does not scroll; a long one scrolls, keeps a
// pool of the cards within three window widths and binds them to other levels at both ends.
TEST_F(OnlineLevelListLayerTest, ThePoolStaysBoundedAndCardsAreReboundAtBothEnds) {
    useList(5, numberedLevels(3));
    OnlineLevelListLayer* shortList = open(5);
    ASSERT_EQ(shortList->cards().size(), 3u);
    EXPECT_FALSE(shortList->scrollView()->isTouchEnabled());
    const float end = shortList->cardPosition(2).x + 90.0f;
    EXPECT_NEAR(shortList->cards()[0]->getPositionX(), 115.0f + (1136.0f - (end + 25.0f)) * 0.5f, 1e-3f);
    shortList->removeFromParentWithCleanup(true);

    useList(5, numberedLevels(100));
    OnlineLevelListLayer* layer = open(5);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->scrollView()->isTouchEnabled());
    // Columns whose left edge lies within 3 × 1136 points: 17 of them.
    const size_t pool = layer->cards().size();
    EXPECT_EQ(pool, 34u);
    expectCardsBoundToTheirIndex(layer);
    for (float x : {-3000.0f, -9000.0f, -18000.0f, -6000.0f, -100.0f, 0.0f}) {
        SCOPED_TRACE(x);
        scrollTo(layer, x);
        EXPECT_EQ(layer->cards().size(), pool);
        expectCardsBoundToTheirIndex(layer);
        // The window [0, 1136] is covered; the pool reaches no further than a window width to the left
        // and two to the right, unless it stands at an end of the list.
        const float offset = layer->container()->getPositionX();
        const int32_t front = layer->cards().front()->getTag();
        const int32_t back = layer->cards().back()->getTag();
        EXPECT_LE(layer->cards().front()->getPositionX() - 90.0f + offset, 25.0f);
        EXPECT_TRUE(layer->cards().back()->getPositionX() + 90.0f + offset >= 1136.0f || back == 99);
        EXPECT_TRUE(layer->cards().front()->getPositionX() + 90.0f + offset >= -1136.0f || back == 99);
        EXPECT_TRUE(layer->cards().back()->getPositionX() - 90.0f + offset <= 2.0f * 1136.0f || front == 0);
    }
    EXPECT_EQ(layer->cards().front()->getTag(), 0);
    EXPECT_EQ(layer->cardsCreated(), static_cast<int32_t>(pool)) << "cards are re-bound, never made anew";
}

// The first online pack opens on its intro page until one of its levels was played; continue builds
// the list once, help brings the page back, and a second continue only links the cards again.
TEST_F(OnlineLevelListLayerTest, TheFirstPackOpensOnItsIntroPageUntilPlayed) {
    useList(4, numberedLevels(5));
    OnlineLevelListLayer* layer = open(4);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->introPage(), nullptr);
    EXPECT_FALSE(layer->built());
    EXPECT_TRUE(layer->cards().empty());
    EXPECT_FLOAT_EQ(layer->introPage()->getPositionY(), 320.0f) << "slid down to the middle";
    const auto* focus = layer->item(layer->focusedItem());
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->tag, OnlineLevelListLayer::kContinueItemTag);

    layer->onPadItemActivated(OnlineLevelListLayer::kContinueItemTag, engine::PadButton::A);
    frames(60);
    EXPECT_TRUE(layer->built());
    EXPECT_EQ(layer->cards().size(), 5u + OnlineLevelListLayer::kPlaceholderCount);
    EXPECT_FLOAT_EQ(layer->scrollView()->getPositionY(), 0.0f);
    EXPECT_FLOAT_EQ(layer->introTargetHeight(), 640.0f * 1.5f);
    const int32_t made = layer->cardsCreated();

    layer->helpPressed();
    EXPECT_FLOAT_EQ(layer->introTargetHeight(), 320.0f);
    EXPECT_FLOAT_EQ(layer->listTargetHeight(), -640.0f);
    frames(60);
    layer->continuePressed();
    frames(60);
    EXPECT_EQ(layer->cardsCreated(), made) << "the list is built once";
    EXPECT_EQ(layer->levels().size(), 5u + OnlineLevelListLayer::kPlaceholderCount);
    EXPECT_TRUE(layer->isItem(layer->cards().front()));
    layer->removeFromParentWithCleanup(true);

    SaveManager::instance().markLevelPlayed(1000002);
    OnlineLevelListLayer* played = open(4);
    EXPECT_EQ(played->introPage(), nullptr);
    EXPECT_TRUE(played->built());
    ASSERT_NE(played->helpIcon(), nullptr);
}

// The six coming-soon cards at the end of the first pack: their opacity is a field of their own,
// their picture bytes stay empty, and neither a tap nor activate starts anything.
TEST_F(OnlineLevelListLayerTest, TheFirstPackEndsWithSixComingSoonCardsThatDoNothing) {
    useList(4, numberedLevels(2));
    SaveManager::instance().markLevelPlayed(1000001);
    OnlineLevelListLayer* layer = open(4);
    ASSERT_EQ(layer->levels().size(), 8u);
    const uint8_t opacities[6] = {255, 255, 150, 150, 70, 70};
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const OnlineLevel& record = *layer->levels()[static_cast<size_t>(2 + i)];
        EXPECT_TRUE(record.comingSoon);
        EXPECT_EQ(record.levelId, -1);
        EXPECT_EQ(numberOf(record.timeOfDay), i);
        EXPECT_EQ(record.displayOpacity, opacities[i]);
        EXPECT_EQ(record.thumbnail, nullptr);
        EXPECT_EQ(record.thumbnailLength, 0u) << "the byte count holds no opacity";
        OnlineLevelMonitor* card = layer->card(2 + i);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->state(), OnlineLevelMonitor::kStateComingSoon);
        EXPECT_EQ(opacityOf(card), opacities[i]);
        // A copy of the record (as the level start makes) keeps the opacity where it was.
        OnlineLevel copy = record;
        EXPECT_EQ(copy.displayOpacity, opacities[i]);
        EXPECT_EQ(copy.thumbnailLength, 0u);

        layer->onPadItemActivated(2 + i, engine::PadButton::A);
        tap(layer, centreOf(card), centreOf(card));
        EXPECT_EQ(director()->getNextScene(), nullptr);
    }
    tap(layer, centreOf(layer->card(1)), centreOf(layer->card(1)));
    EXPECT_EQ(nextLoadingKind(), 11) << "a real card starts its level";
}

// A tap starts the card under it even when the list moved a little; a drag of more than half a slot
// or a release over another card starts nothing.
struct TapCase {
    const char* name;
    float dx;
    int32_t endCard; // -1: the same card
    bool starts;
};

class OnlineListTapTest : public OnlineLevelListLayerTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(OnlineListTapTest, ATapStartsTheCardUnderItUnlessItDraggedOrLeftTheCard) {
    const TapCase& c = GetParam();
    useList(5, numberedLevels(40));
    OnlineLevelListLayer* layer = open(5);
    ASSERT_NE(layer, nullptr);
    OnlineLevelMonitor* card = layer->card(0);
    ASSERT_NE(card, nullptr);
    // Keep the card under the finger while it moves: a card stretched along the drag.
    card->setContentSize(engine::Size(400.0f, card->getContentSize().height));
    const Point from = centreOf(card);
    const Point to = c.endCard >= 0 ? centreOf(layer->card(c.endCard)) : Point(from.x + c.dx, from.y);
    tap(layer, from, to);
    EXPECT_EQ(nextLoadingKind() == 11, c.starts);
    if (c.starts) {
        EXPECT_EQ(content->currentLevel().levelId, 1000001);
        EXPECT_EQ(content->currentLevel().thumbnailUrl, "https://static.test/thumbs/1000001.jpg");
        ASSERT_NE(World::instance(), nullptr);
        EXPECT_EQ(World::instance()->levelInfo()->packId(), 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Taps, OnlineListTapTest,
                         ::testing::Values(TapCase{"still", 0.0f, -1, true},
                                           TapCase{"movedALittle", 40.0f, -1, true},
                                           TapCase{"draggedTooFar", 95.0f, -1, false},
                                           TapCase{"releasedOverAnotherCard", 0.0f, 2, false}),
                         [](const ::testing::TestParamInfo<TapCase>& info) {
                             return std::string(info.param.name);
                         });

// Pad focus that moves along the cards scrolls the list so that the focused card keeps 310 points
// from both edges of the window.
TEST_F(OnlineLevelListLayerTest, TheFocusedCardKeepsItsDistanceFromTheEdges) {
    useList(5, numberedLevels(60));
    OnlineLevelListLayer* layer = open(5);
    ASSERT_EQ(layer->item(layer->focusedItem())->tag, 0);
    for (int step = 1; step <= 12; ++step) {
        layer->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyRight);
        frames(20);
        const auto* focused = layer->item(layer->focusedItem());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->tag, 2 * step);
        const float x = layer->container()->getPositionX() + layer->card(focused->tag)->getPositionX();
        EXPECT_GE(x, 310.0f - 0.5f);
        EXPECT_LE(x, 1136.0f - 310.0f + 0.5f);
        expectCardsBoundToTheirIndex(layer);
    }
    for (int step = 11; step >= 0; --step) {
        layer->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyLeft);
        frames(20);
        EXPECT_EQ(layer->item(layer->focusedItem())->tag, 2 * step);
    }
    EXPECT_FLOAT_EQ(layer->container()->getPositionX(), 0.0f);
}

// The error popup of a failed probe keeps the list and the pad from reacting; its button and back
// both lead back to the level packs, once however often they are pressed in a frame.
class OnlineListErrorPopupTest : public OnlineLevelListLayerTest,
                                 public ::testing::WithParamInterface<bool> {};

TEST_P(OnlineListErrorPopupTest, TheErrorPopupLocksTheScreenAndLeadsBackToThePacks) {
    const bool viaBack = GetParam();
    useList(5, numberedLevels(6));
    OnlineLevelListLayer* layer = open(5);
    layer->onRequestFailed(WebServiceClient::kindProbe, HttpError{});
    frames(60);
    auto* popup =
        dynamic_cast<engine::ui::PopupLayer*>(layer->findChildByTag(OnlineLevelListLayer::kPopupTag));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(layer->locked);
    layer->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyRight);
    layer->onPadItemActivated(0, engine::PadButton::A);
    layer->onSystemKey(1);
    EXPECT_EQ(director()->getNextScene(), nullptr);
    EXPECT_EQ(layer->item(layer->focusedItem())->tag, 0);
    if (viaBack) {
        popup->onSystemKey(1);
    } else {
        popup->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyActivate);
    }
    for (int i = 0; i < 60 && !director()->getNextScene(); ++i)
        frame(1.0f / 60.0f);
    EXPECT_EQ(nextLoadingKind(), 3);
    engine::Scene* next = director()->getNextScene();
    layer->backPressed();
    layer->backPressed();
    EXPECT_EQ(director()->getNextScene(), next);
}

INSTANTIATE_TEST_SUITE_P(Closes, OnlineListErrorPopupTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "byBack" : "byItsButton");
                         });

// Names and authors come from the network: they are drawn as plain text of bounded length, valid
// UTF-8 only, never read as a format.
TEST_F(OnlineLevelListLayerTest, NamesAndAuthorsAreShownAsBoundedPlainText) {
    const std::string longName(300, 'W');
    useList(5, {{1000001, "%s%n%d",
                 "a\xff\xfe"
                 "b"},
                {1000002, longName, "Ann"}});
    OnlineLevelListLayer* layer = open(5);
    EXPECT_EQ(labelText(layer->card(0), 300, 101), "%s%n%d");
    EXPECT_EQ(labelText(layer->card(0), 300, 100), "a??b");
    EXPECT_EQ(labelText(layer->card(1), 300, 101), std::string(OnlineLevelMonitor::kMaxTextCharacters, 'W'));
    // However long the name, the label fits the card.
    auto* layout = layer->card(1)->layout();
    EXPECT_LE(layout->findChildByTag(300)->findChildByTag(101)->getBoundingBox().size.width,
              0.9f * layout->getContentSize().width + 0.5f);
}

} // namespace
