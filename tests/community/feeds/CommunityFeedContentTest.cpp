// The feed's level page on the community scene, against the fake level service: the pool of cards,
// the banner of an empty result, one card request at a time held back while the strip moves,
// recycling while the strip flies, starting a level by the feed's mode, the failure popup, leaving.
#include "tests/community/CommunityFixture.h"

#include "community/feeds/CommunityFeedContentLayer.h"
#include "community/feeds/CommunityFeedPages.h"
#include "community/feeds/CommunityLevelMonitor.h"
#include "community/feeds/CommunityLevelRules.h"
#include "engine/core/math/AffineTransform.h"
#include "engine/core/math/Rect.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/common/MenuLayers.h"
#include "online/content/CommunityProgress.h"
#include "play/router/LoadingScene.h"
#include "services/layout/ScreenLayout.h"
#include "ui/scroll/ScrollView.h"

#include <zlib.h>

namespace {

// The fake service looks for this text anywhere in the address. It does not contain "/api/feeds",
// so an answer for the feed list and one for a feed's levels can be set side by side without one
// hiding the other.
constexpr const char* kContentPath = "/api/feedcontent";

// One level of the reply, built so that its number can be read back from every id: level 2 gets
// LevelID "L0002", name "Level 2" and, by skipping the letter of the id, ShortID "S0002". With no
// picture given, the thumbnail address holds "/thumbs/", the part that openLevels answers and
// pictureRequests counts.
std::string contentLevel(int32_t i, int32_t mode = 0, const std::string& picture = "") {
    char id[16];
    std::snprintf(id, sizeof id, "L%04d", i);
    const std::string url =
        picture.empty() ? std::string("https://") + communitytest::kStaticHost + "/thumbs/" + id + ".png"
                        : picture;
    return std::string(R"({"LevelID":")") + id + R"(","LevelName":"Level )" + std::to_string(i) +
           R"(","GameMode":)" + std::to_string(mode) + R"(,"ShortID":"S)" + std::string(id + 1) +
           R"(","Timestamp":"2026-11-02 10:20:30",)" +
           R"("AuthorName":"Author","FunFactor":0.6,"DifficultyFactor":0.25,"ThumbnailUrl":")" + url +
           R"(","SignedUrl":"N/A"})";
}

// A reply of consecutive levels, all of one mode: contentPage(31, 20) holds L0031 to L0050. A
// count of 0 gives "[]", a valid reply with no level.
std::string contentPage(int32_t first, int32_t count, int32_t mode = 0) {
    std::string text = "[";
    for (int32_t i = first; i < first + count; ++i)
        text += (i > first ? "," : "") + contentLevel(i, mode);
    return text + "]";
}

} // namespace

// Opens the community scene straight on a feed's levels. The fixture keeps one scene pointer with
// one reference, so a test that opens several pages in a loop releases the scene and nulls the
// pointer at the end of each round; otherwise the next open would overwrite a reference still
// held.
class CommunityFeedContentTest : public CommunityTest {
protected:
    // Page 2 of the feed (plain: filter bits of single player) with the first page's levels.
    CommunityFeedContentLayer* openLevels(const std::string& firstPage, int32_t bits = 4, int32_t flags = 1,
                                          const std::string& filter = "newest_sp", int32_t status = 200) {
        // The feed belongs to the session and outlives a page, so it is set back to defaults
        // before it is filled; a loop that opens page after page then carries nothing over from
        // the round before.
        OnlineFeed& feed = content->session().currentFeed;
        feed = OnlineFeed();
        feed.name = "Newest";
        feed.filterName = filter;
        feed.filterBits = bits;
        feed.flags = flags;
        feed.text = "cloud";
        // Both answers are in place before the scene opens, since a request on a path with no
        // answer would get status 200 with an empty body.
        answer(kContentPath, {status, firstPage});
        answer("/thumbs/", {200, picture()});
        client.identity().userId = "u1"; // without one the scene opens the feed list instead
        open(2);
        auto* layer = levelPage();
        EXPECT_NE(layer, nullptr);
        if (!layer)
            return nullptr;
        // Waits for either outcome, so the same helper serves the tests of failed pages. A caller
        // that expects failure checks failed() itself.
        EXPECT_TRUE(runUntil([&] { return layer->pages().listReceived() || layer->pages().failed(); }));
        return layer;
    }
    // Null while there is no scene, no child with the tag, or a child of another type, for
    // instance after the scene opened the feed list instead.
    CommunityFeedContentLayer* levelPage() const {
        return community ? dynamic_cast<CommunityFeedContentLayer*>(
                               community->findChildByTag(CommunityScene::kFeedContentTag))
                         : nullptr;
    }

public:
    // Public because the rows of the bad picture test call it through a CommunityFeedContentTest
    // reference, and a test body, being a derived class, has no protected access through a base
    // reference. The 64 x 48 PNG is encoded at the first call and kept, so an empty string means
    // not made yet.
    const std::string& picture() {
        if (pictureBytes.empty())
            pictureBytes = communitytest::pngPicture(userTree, 64, 48);
        return pictureBytes;
    }
    // Counts the picture transfers started since the test began, whatever card asked, so tests
    // compare running totals: 6 after six cards, 7 after one of them asks again.
    size_t pictureRequests() {
        size_t count = 0;
        for (const std::string& path : startedPaths())
            count += path.find("/thumbs/") != std::string::npos ? 1 : 0;
        return count;
    }

protected:
    // Every card shows the level of its tag and the tags follow each other.
    static void expectContiguous(const CommunityFeedContentLayer& layer) {
        // A card's tag is an index into the page's levels. The level is compared by address, so a
        // card fails if it holds a copy, or a pointer left over from before the levels moved in
        // memory. An ASSERT here ends only this helper, not the calling test, and an empty pool
        // passes.
        const auto& cards = layer.cards();
        for (size_t i = 0; i < cards.size(); ++i) {
            const int32_t tag = cards[i]->getTag();
            if (i > 0) {
                EXPECT_EQ(tag, cards[i - 1]->getTag() + 1);
            }
            ASSERT_NE(cards[i]->level(), nullptr);
            EXPECT_EQ(cards[i]->level(), &layer.pages().levels()[static_cast<size_t>(tag)]);
        }
    }

    std::string pictureBytes;
};

TEST_F(CommunityFeedContentTest, ThePoolHoldsThreeWindowWidthsOfCardsAndAShortStripStandsStill) {
    struct Row {
        int32_t levels;
        size_t cards;
        bool scrolls;
    };
    // Both strips get one card per level. Five cards fit the view, so touch scrolling is off;
    // thirty do not, so it is on.
    const Row rows[] = {{5, 5, false}, {30, 30, true}};
    for (const Row& row : rows) {
        CommunityFeedContentLayer* layer = openLevels(contentPage(1, row.levels));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->cards().size(), row.cards) << row.levels;
        EXPECT_EQ(layer->scrollView()->isTouchEnabled(), row.scrolls) << row.levels;
        expectContiguous(*layer);
        // Each card is drawn where it stands: its layout's box, seen from the strip, is centred on
        // the card's position (and so on the box a touch finds).
        for (CommunityLevelMonitor* card : layer->cards()) {
            const engine::Rect drawn = engine::rectApplyAffineTransform(card->layout()->getBoundingBox(),
                                                                        card->getNodeToParentTransform());
            EXPECT_NEAR(drawn.origin.x + drawn.size.width * 0.5f, card->getPositionX(), 0.5f)
                << card->getTag();
            EXPECT_NEAR(drawn.origin.y + drawn.size.height * 0.5f, card->getPositionY(), 0.5f)
                << card->getTag();
        }
        if (!row.scrolls) {
            // Centred: as much room left of the first card as right of the last.
            const float left = layer->cards().front()->getPositionX() - communitylevels::kCardWidth * 0.5f;
            // A card's position is its centre, so half a card's width leads to its outer edge on
            // either side.
            const float right = layer->cards().back()->getPositionX() + communitylevels::kCardWidth * 0.5f;
            EXPECT_NEAR(left - safeAreaLeft() - 25.0f,
                        layer->scrollView()->getViewSize().width - right - 25.0f, 0.5f);
        }
        EXPECT_EQ(layer->banner(), nullptr);
        // Gives up the reference that open took. TearDown would release only the last scene, and
        // the null keeps it from releasing this one a second time.
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

TEST_F(CommunityFeedContentTest, AnEmptySearchShowsTheBannerAndNoCard) {
    // The hits are reached through a free function, not through this test's own content, so
    // entries from an earlier search are cleared first; the banner is to show 0.
    communitylevels::searchHits().clear();
    CommunityFeedContentLayer* layer = openLevels("[]", 4, OnlineFeed::searchFlag);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->cards().empty());
    ASSERT_NE(layer->banner(), nullptr);
    std::vector<std::string> texts;
    // collectTexts looks at the banner itself and everything below it, so the size check also
    // proves that the banner has just one label.
    communitytest::collectTexts(layer->banner(), texts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "0 hits");
    // The target is lower than the hidden position, so the banner is on its way into view and not
    // merely created.
    EXPECT_LT(layer->bannerTargetY(), CommunityFeedContentLayer::kHiddenBannerY);
    EXPECT_TRUE(startedPaths().empty() ||
                std::none_of(startedPaths().begin(), startedPaths().end(),
                             [](auto& path) { return path.find(kContentPath) != std::string::npos; }));
}

TEST_F(CommunityFeedContentTest, CardPicturesLoadOneAtATimeOnceTheStripIsStill) {
    holding = false;
    CommunityFeedContentLayer* layer = openLevels(contentPage(1, 6));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->cards().size(), 6u);
    // Settled means only that a card is done with its picture, with or without success; that is
    // why the loop below asks each card whether it shows one.
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(layer->cards().begin(), layer->cards().end(),
                           [](CommunityLevelMonitor* card) { return card->pictureSettled(); });
    }));
    for (CommunityLevelMonitor* card : layer->cards())
        EXPECT_TRUE(card->showsPicture());
    // The highest number of transfers running at once over the whole test, the page request
    // included. Together with the six requests for six cards it shows that they queued and that
    // none was repeated.
    EXPECT_EQ(transport->mostRunning(), 1u);
    EXPECT_EQ(pictureRequests(), 6u);
    EXPECT_FALSE(CommunityLevelMonitor::requestInFlight());

    // A scroll holds the requests back until 0.2 s of stillness.
    layer->cards()[0]->setLevel(&layer->pages().levels()[0]);
    // Reports a scroll by hand, which starts the wait again. The card was given its level anew
    // just before, so it has a picture to ask for once the wait is over.
    layer->scrollViewScrolled(layer->scrollView());
    EXPECT_FALSE(layer->delayPassed());
    // Ten frames of 1/60 s make about 0.167 s, still short of the 0.2 s, so the count must stay at
    // 6. Twelve frames would reach the limit and make the check meaningless.
    for (int i = 0; i < 10; ++i)
        step(1.0f / 60.0f);
    EXPECT_EQ(pictureRequests(), 6u);
    EXPECT_FALSE(layer->cards()[0]->picturePending());
    // The frames run here carry the strip past the wait. Exactly one more request follows, for the
    // one card whose level was set.
    ASSERT_TRUE(runUntil([&] { return layer->cards()[0]->pictureSettled(); }));
    EXPECT_EQ(pictureRequests(), 7u);
}

TEST_F(CommunityFeedContentTest, BadPicturesLeaveTheCardSettledWithoutOne) {
    struct Row {
        const char* name;
        std::function<std::string(CommunityFeedContentTest&)> bytes;
        int32_t status;
    };
    // Each row spoils the picture in another way: too many bytes (20 << 20 is 20971520), a format
    // other than PNG, a size no card should decode, and a failed request. The TIFF header is given
    // with its length of 8 because it contains zero bytes, at which a plain C string would end.
    const Row rows[] = {
        {"20 MB", [](CommunityFeedContentTest&) { return std::string(20u << 20, '\x89'); }, 200},
        {"a TIFF",
         [](CommunityFeedContentTest&) { return std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'); },
         200},
        {"a PNG claiming 60000 x 60000",
         [](CommunityFeedContentTest& test) {
             // Works on a copy, since openLevels serves the kept picture again for the next row.
             std::string png = test.picture();
             // PNG stores numbers with the high byte first: 0x0000EA60 is 60000. The width is at
             // offset 16 and the height at 20, after the 8 byte signature and the header chunk's
             // length and type.
             const unsigned char side[4] = {0x00, 0x00, 0xEA, 0x60};
             png.replace(16, 4, reinterpret_cast<const char*>(side), 4);
             png.replace(20, 4, reinterpret_cast<const char*>(side), 4);
             // The header's check sum over its type and data, so that only the size refuses it.
             const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
             const char sum[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
             png.replace(29, 4, sum, 4);
             return png;
         },
         200},
        {"status 500", [](CommunityFeedContentTest&) { return std::string(); }, 500},
    };
    for (const Row& row : rows) {
        CommunityFeedContentLayer* layer = openLevels(contentPage(1, 1));
        ASSERT_NE(layer, nullptr);
        // Must follow openLevels, which sets the good picture on the same path, and come before
        // any further frame, so that the card's request meets the bad one.
        answer("/thumbs/", {row.status, row.bytes(*this)});
        ASSERT_EQ(layer->cards().size(), 1u);
        CommunityLevelMonitor* card = layer->cards()[0];
        ASSERT_TRUE(runUntil([&] { return card->pictureSettled(); })) << row.name;
        EXPECT_FALSE(card->showsPicture()) << row.name;
        EXPECT_EQ(card->picture(), nullptr) << row.name;
        // The flag is shared by all cards. A failed picture has to clear it as a good one does, or
        // no other card could ask for its picture.
        EXPECT_FALSE(CommunityLevelMonitor::requestInFlight()) << row.name;
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

TEST_F(CommunityFeedContentTest, AFlungStripRecyclesItsCardsInOrder) {
    std::string many = "[";
    for (int32_t i = 1; i <= 30; ++i)
        many += (i > 1 ? "," : "") + contentLevel(i);
    many += "]";
    CommunityFeedContentLayer* layer = openLevels(many);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->pages().levels().size(), 30u);
    // The next page is asked on the same path, so the answer is exchanged once the first 30 levels
    // are in: what follows is L0031 to L0050.
    answer(kContentPath, {200, contentPage(31, 20)});
    const size_t pool = layer->cards().size();
    engine::ui::ScrollView* view = layer->scrollView();
    // Far right: the next page comes while the strip stands at its end; then further right and back
    // to the start, in big steps.
    const auto fling = [&](int32_t rounds, bool toEnd) {
        for (int32_t round = 0; round < rounds; ++round) {
            // Read anew each round, because the far end moves when a page of levels is added. The
            // end is the lowest offset, the start is 0.
            const engine::Point low = view->minContainerOffset();
            view->scrollToOffset(engine::Point(toEnd ? low.x : 0.0f, 0.0f), false);
            step();
            // Checked after every single jump, so a card made in passing or a gap in the order
            // shows up in the round that caused it.
            EXPECT_LE(layer->cards().size(), pool);
            expectContiguous(*layer);
        }
    };
    fling(5, true);
    // At least 50 and not exactly 50: the path keeps giving the same reply, so a further request
    // would add more levels. For the same reason the last card's tag is compared with the current
    // number of levels and not with 49.
    ASSERT_TRUE(runUntil([&] { return layer->pages().levels().size() >= 50u; }));
    fling(10, true);
    EXPECT_EQ(layer->cards().back()->getTag(), static_cast<int32_t>(layer->pages().levels().size()) - 1);
    fling(10, false);
    // The pool's size alone would not reveal cards dropped and made anew; the count of cards ever
    // created does.
    EXPECT_EQ(layer->cardsCreated(), static_cast<int32_t>(pool));
    EXPECT_EQ(layer->cards().front()->getTag(), 0);
}

TEST_F(CommunityFeedContentTest, APlayedLevelStartsByTheFeedsMode) {
    // Declared before the world that points to it, so that it is destroyed after it.
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    sceneWorld = &world;
    struct Row {
        int32_t bits;
        int32_t target; // -1: no scene follows
        int32_t gameMode;
        bool keepLoaded;
    };
    // The bits choose the mode: 4 plays alone and returns to the community, 8 starts a coop game,
    // 16 a match, and 32 starts nothing. Only 8 and 16 keep the loaded level.
    const Row rows[] = {{4, 11, 0, false}, {8, 5, 2, true}, {16, 5, 1, true}, {32, -1, 0, false}};
    for (const Row& row : rows) {
        // One world serves all rows, and rows 8 and 16 leave the flag on; without the reset row 32
        // would see the value of the row before.
        world.levelInfo()->setKeepLoadedLevel(false);
        // A match before, standing in its second level's fifth round.
        world.setMatch({7, 8}, 9);
        // Nine rounds complete the first level and four more are played of the second, so the
        // rounds played and the level index both differ from 0 and a match that is not reset is
        // noticed.
        for (int32_t round = 0; round < 9 + 4; ++round)
            world.match().finishRound();
        // Left from an earlier choice. If the page did not drop it on opening, the list below
        // would hold it beside "S0002".
        content->addPendingShortId("older");
        CommunityFeedContentLayer* layer =
            openLevels(contentPage(1, 3, numberOf(communitylevels::modeOfFilterBits(row.bits))), row.bits);
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(runUntil([&] { return layer->delayPassed(); }));
        // The page opened with no level chosen.
        EXPECT_TRUE(content->pendingShortIds.empty()) << row.bits;
        // The second card has tag 1 and so shows L0002, whose short id is the "S0002" expected
        // below.
        layer->focusItem(layer->cards()[1]);
        layer->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyActivate);
        // A second activation chooses the same level once.
        layer->playLevel(1);
        LoadingScene* next = nextLoadingScene();
        EXPECT_EQ(world.levelInfo()->keepLoadedLevel(), row.keepLoaded) << row.bits;
        if (row.target < 0) {
            EXPECT_EQ(next, nullptr);
        } else {
            ASSERT_NE(next, nullptr) << row.bits;
            EXPECT_EQ(content->pendingShortIds, std::vector<std::string>{"S0002"}) << row.bits;
        }
        if (row.bits == 4) {
            EXPECT_EQ(next->returnTarget(), SceneKind::Community);
        } else if (row.target > 0) {
            EXPECT_EQ(static_cast<int32_t>(next->targetKind()), row.target);
            EXPECT_EQ(numberOf(content->currentLevel().gameMode), row.gameMode);
            EXPECT_EQ(next->setup().coop, row.bits == 8);
        }
        // Only the match mode replaces the world's match: its level list becomes the single online
        // marker and its counters start from 0. In the other modes the earlier match, levels 7 and
        // 8 with nine rounds each, stays as it was.
        if (row.bits == 16) {
            const std::vector<int32_t> marker{CommunityFeedContentLayer::kOnlineLevelMarker};
            EXPECT_EQ(next->setup().values, marker);
            EXPECT_EQ(world.match().levels(), marker);
            EXPECT_EQ(world.match().roundsPerLevel(), 1); // the number of chosen levels
            EXPECT_EQ(world.match().roundsPlayed(), 0);
            EXPECT_EQ(world.match().levelIndex(), 0);
        } else {
            EXPECT_EQ(world.match().roundsPerLevel(), 9) << row.bits;
            EXPECT_EQ(world.match().levels(), (std::vector<int32_t>{7, 8})) << row.bits;
        }
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
        content->clearChosenLevels();
    }
}

TEST_F(CommunityFeedContentTest, TheLeaderboardsOpenOverThePageAndHoldBackEveryLevelStart) {
    int opened = 0;
    engine::ui::MenuAnimator* opener = nullptr;
    // Takes the place of the real menu to count how often it is opened and to keep the animator it
    // is given, through which a closing menu brings the page back.
    MenuLayers::socialMenu = [&](World*, engine::ui::MenuAnimator* by, bool) -> engine::Layer* {
        ++opened;
        opener = by;
        return engine::Layer::create();
    };
    content->communityProgress().markCommunityLevelCompleted("AAAAA");
    // Recorded before the page opens, so that it has a total to show: one completed level with 12
    // clones gives the label "12".
    content->communityProgress().setCommunityLevelClones("AAAAA", 12);
    CommunityFeedContentLayer* layer = openLevels(contentPage(1, 12));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(runUntil([&] { return layer->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle; }));
    // The clone total with the leaderboards button at the top right.
    engine::Node* clones = layer->findChildByTag(CommunityFeedContentLayer::kClonesTag);
    ASSERT_NE(clones, nullptr);
    ASSERT_NE(layer->leaderboardsButton(), nullptr);
    auto* total = dynamic_cast<engine::LabelBMFont*>(clones->findChildByTag(0));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->getText(), "12");
    EXPECT_FLOAT_EQ(clones->getPositionX(), safeAreaRight());

    // Up from a card of the upper row leads to the button, down from it back to a card.
    layer->focusItem(layer->cards()[0]);
    layer->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyUp);
    EXPECT_EQ(layer->focusedItem(), layer->leaderboardsButton());
    layer->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyDown);
    EXPECT_NE(dynamic_cast<CommunityLevelMonitor*>(layer->focusedItem()), nullptr);

    // Button 7: the page slides out, no level starts meanwhile, then the social menu opens over it
    // (tag 500) and locks the pad.
    layer->onButtonDown(0, engine::PadButton::Y);
    EXPECT_TRUE(layer->leaderboardsPending());
    // While the leaderboards are pending, neither choosing a level nor the back key may act:
    // either would lead away from a page that is about to get the menu on top.
    layer->playLevel(0);
    layer->onSystemKey(1);
    EXPECT_EQ(nextLoadingScene(), nullptr);
    EXPECT_TRUE(content->pendingShortIds.empty());
    EXPECT_FALSE(layer->leaving());
    ASSERT_TRUE(runUntil([&] { return opened == 1; }));
    EXPECT_EQ(opener, static_cast<engine::ui::MenuAnimator*>(layer));
    EXPECT_NE(layer->findChildByTag(CommunityFeedContentLayer::kPopupTag), nullptr);
    step();
    EXPECT_TRUE(layer->padLocked());
    const float width = engine::Director::instance()->getWindowSize().width;
    // Slid out, the strip rests exactly one window width to the right. The equality is waited for,
    // as the menu may open before the slide has ended.
    EXPECT_TRUE(runUntil([&] { return layer->scrollView()->getPositionX() == width; }));

    // The menu closes: the page slides in again and levels start.
    layer->removeChildByTagWithCleanup(CommunityFeedContentLayer::kPopupTag, true);
    // The plain layer given as the menu does not close itself, so the test does both parts: it
    // removes the layer and then asks the opener to slide in, which also ends the pending state.
    opener->startMenuAnimation(0.0f, engine::ui::MenuAnimator::kIn);
    EXPECT_FALSE(layer->leaderboardsPending());
    // Both conditions are needed before a level can be chosen: the page back at 0 and the pad
    // released by the closed menu.
    ASSERT_TRUE(runUntil([&] { return layer->scrollView()->getPositionX() == 0.0f && !layer->padLocked(); }));
    layer->playLevel(0);
    EXPECT_NE(nextLoadingScene(), nullptr);
    EXPECT_EQ(opened, 1);
    // The hook's function refers to opened and opener, which end with this test, so it must not be
    // called afterwards.
    MenuLayers::socialMenu = nullptr;
}

TEST_F(CommunityFeedContentTest, AFailedPageShowsThePopupThatLocksThePadAndLeadsToTheMainMenu) {
    // Three separate reasons to fail: valid JSON that is not a list, text that is not JSON, and a
    // well-formed empty list under status 500. The last shows that the status counts even when the
    // body could be read.
    const communitytest::Answer replies[] = {{200, "{}"}, {200, "<html>busy</html>"}, {500, "[]"}};
    for (const communitytest::Answer& reply : replies) {
        CommunityFeedContentLayer* layer = openLevels(reply.body, 4, 1, "newest_sp", reply.status);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->pages().failed()) << reply.body;
        auto* popup = dynamic_cast<engine::ui::PopupLayer*>(
            layer->findChildByTag(CommunityFeedContentLayer::kPopupTag));
        ASSERT_NE(popup, nullptr) << reply.body;
        EXPECT_TRUE(layer->padLocked());
        // With the popup up, the back key and the pad's button must not leave the page; the way
        // out is closing the popup, which the test reports itself through the callback.
        layer->onSystemKey(1);
        layer->onButtonDown(0, engine::PadButton::B);
        EXPECT_FALSE(layer->leaving());
        layer->onErrorPopupClosed(popup, engine::ui::PopupLayer::kCallbackEvent);
        EXPECT_EQ(nextLoadingKind(), 1) << reply.body;
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

TEST_F(CommunityFeedContentTest, BackAndButtonFiveSlideOutToTheFeedList) {
    for (const bool backKey : {true, false}) {
        CommunityFeedContentLayer* layer = openLevels(contentPage(1, 4));
        ASSERT_NE(layer, nullptr);
        if (backKey)
            layer->onSystemKey(1);
        else
            layer->onButtonDown(0, engine::PadButton::B);
        EXPECT_TRUE(layer->leaving());
        // Leaving only notes the page to come, here 1 for the feed list; the layers change later,
        // once the slide out is over.
        EXPECT_EQ(community->pendingPage(), 1);
        // The page layer is checked for null before its tag is read, as the scene may be between
        // two pages. No feed list answer is set, so only the layer's tag is waited for, not its
        // feeds.
        ASSERT_TRUE(runUntil([&] {
            return community->pageLayer() && community->pageLayer()->getTag() == CommunityScene::kFeedListTag;
        }));
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}
