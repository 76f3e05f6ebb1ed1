// The keyword search page against the fake level service: the keyword's length and the button's
// colour, the request, the hits by game mode with the focus and the cards' looks, replies that fail
// without a popup, a mode's hits opened on the level page without a second request, and back.
#include "tests/community/CommunityFixture.h"

#include "community/feeds/CommunityFeedContentLayer.h"
#include "community/feeds/CommunityFeedPages.h"
#include "community/feeds/CommunityLevelRules.h"
#include "community/feeds/CommunitySearchLayer.h"
#include "services/controllers/ControllerManager.h"
#include "services/layout/ScreenLayout.h"
#include "ui/fields/TTFInputLabel.h"

namespace {

// The same text serves as the key under which a reply is set and as the part by which started
// requests are counted. The query comes after it, so a request matches whatever its keyword is.
constexpr const char* kSearchPath = "/api/feedcontent";

// The index makes the ids and the name distinct within one reply: i = 2 gives LevelID H2, ShortID
// C1002 and the name Cloud 2. Tests rely on this to tell hits apart by id; the mode is written as
// a bare number and the other fields stay the same.
std::string searchHit(int32_t i, int32_t mode) {
    return R"({"LevelID":"H)" + std::to_string(i) + R"(","LevelName":"Cloud )" + std::to_string(i) +
           R"(","GameMode":)" + std::to_string(mode) + R"(,"ShortID":"C)" + std::to_string(1000 + i) +
           R"(","Timestamp":"2026-11-02 10:20:30","AuthorName":"Author","FunFactor":0.6,"DifficultyFactor":0.25,)" +
           R"("ThumbnailUrl":"N/A","SignedUrl":"N/A"})";
}

// A hit's place in the list becomes its index, so {2, 7} gives H0 in mode 2 and H1 in mode 7. No
// modes give "[]", a valid reply with no hits.
std::string searchReply(const std::vector<int32_t>& modes) {
    std::string text = "[";
    // The comma goes before each hit but the first, since JSON allows none after the last element.
    for (size_t i = 0; i < modes.size(); ++i)
        text += (i ? "," : "") + searchHit(static_cast<int32_t>(i), modes[i]);
    return text + "]";
}

bool sameColour(const engine::Color3B& a, const engine::Color3B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

} // namespace

// The hit lists are reached through communitylevels::searchHits() and not through the scene, so
// releasing the scene does not empty them. That is why they are cleared both before and after a
// test.
class CommunitySearchTest : public CommunityTest {
protected:
    void SetUp() override {
        CommunityTest::SetUp();
        communitylevels::searchHits().clear();
        // The feed list and the other pages as plain layers: the search page leads to them.
        CommunityScene::makePageLayer = [](int32_t page) -> engine::Layer* {
            // These numbers are the ones that pendingPage() and shownPage() are compared with in
            // the tests: 5 for the search, 2 for the levels of a feed. Page 1, the feed list,
            // falls through to the plain layer.
            if (page == 5)
                return CommunitySearchLayer::create();
            if (page == 2)
                return CommunityFeedContentLayer::create();
            return engine::Layer::create();
        };
    }
    void TearDown() override {
        communitylevels::searchHits().clear();
        CommunityTest::TearDown();
    }

    // The search page shown and slid in, its field taking text.
    CommunitySearchLayer* openSearch() {
        // The session starts with a feed that is clearly not a search, with a filter name and
        // filter bits of 4, so that a test can see the search replace it.
        content->session().currentFeed = OnlineFeed();
        content->session().currentFeed.filterName = "newest_sp";
        content->session().currentFeed.filterBits = 4;
        open(1);
        if (!community)
            return nullptr;
        // Setting the pending page only names the target; the second call performs the change. The
        // new layer is looked up straight after it, without a frame in between.
        community->setPendingPage(5);
        community->showPendingPage();
        CommunitySearchLayer* layer = searchPage();
        // The helper returns a value, where the fatal ASSERT macros cannot be used. It records the
        // failure and returns null, and the callers assert on that.
        EXPECT_NE(layer, nullptr);
        if (!layer)
            return nullptr;
        // A timeout here is recorded but the layer is still returned, so a caller goes on with a
        // page that may not have come to rest.
        EXPECT_TRUE(
            runUntil([&] { return layer->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle; }));
        return layer;
    }
    // The scene holds the layer and the pointer is only borrowed: it must not be used once the
    // scene has been released. A missing child and a child of another type both give null.
    CommunitySearchLayer* searchPage() const {
        return community ? dynamic_cast<CommunitySearchLayer*>(
                               community->findChildByTag(CommunityScene::kSearchTag))
                         : nullptr;
    }
    static void type(CommunitySearchLayer& layer, const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            // One UTF-8 character at a time, as the keyboard sends them.
            size_t length = 1;
            // Continuation bytes of UTF-8 have the form 10xxxxxx, so masking with 0xC0 leaves
            // 0x80. For C3 A4 the second byte passes the test and the length becomes 2; for a
            // plain letter it stays 1.
            while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
                ++length;
            layer.textField()->insertText(text.data() + i, static_cast<int>(length));
            i += length;
        }
    }
    // The count covers the whole list of started paths. Tests that loop over several rows
    // therefore take a count first and check the difference.
    size_t searchRequests() {
        size_t count = 0;
        for (const std::string& path : startedPaths())
            count += path.find(kSearchPath) != std::string::npos ? 1 : 0;
        return count;
    }
    // Types the keyword, ends editing with Enter and waits for the reply to be taken.
    CommunitySearchLayer* searchFor(const std::string& keyword, const communitytest::Answer& reply) {
        // The reply is set before the page opens, so it is in place by the time Enter starts the
        // request.
        answer(kSearchPath, reply);
        CommunitySearchLayer* layer = openSearch();
        if (!layer)
            return nullptr;
        EXPECT_TRUE(layer->editing());
        type(*layer, keyword);
        // A newline is how Enter reaches the field: it ends the editing and, with a valid keyword,
        // starts the search.
        layer->textField()->insertText("\n", 1);
        // This has to hold before the wait, because a search that never began would satisfy the
        // wait's condition at once.
        EXPECT_TRUE(layer->searching());
        // Both the reply and the page's slide must be over. The result panel's own way to the
        // middle is not part of this, so tests that need it at rest wait for its position as well.
        EXPECT_TRUE(runUntil([&] {
            return !layer->searching() && layer->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
        }));
        return layer;
    }
};

TEST_F(CommunitySearchTest, OnlyAKeywordOfThreeToTenCharactersIsSearched) {
    struct Row {
        std::string typed;
        std::string kept; // the field's text after typing
        bool sent;
        std::string query; // the address's query when sent
    };
    // The second and fourth rows are the limits of three and ten characters. The umlauts are three
    // characters in six bytes, and each byte is percent-encoded in the query. Of the eleven
    // letters the field drops the last, so the ten that remain are valid and are sent.
    const Row rows[] = {
        {"ab", "ab", false, ""},
        {"abc", "abc", true, "?keyword=abc"},
        {"\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\xA4\xC3\xB6\xC3\xBC", true, "?keyword=%C3%A4%C3%B6%C3%BC"},
        {"abcdefghijk", "abcdefghij", true, "?keyword=abcdefghij"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        answer(kSearchPath, {200, "[]"});
        CommunitySearchLayer* layer = openSearch();
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->searchLabel(), nullptr);
        EXPECT_TRUE(sameColour(layer->searchLabel()->getColor(), CommunitySearchLayer::kWaitingColor));
        ASSERT_TRUE(layer->editing());
        const size_t before = searchRequests();
        type(*layer, row.typed);
        EXPECT_EQ(layer->textField()->getText(), row.kept);
        // The colour already follows the text while it is being typed, before Enter is pressed.
        EXPECT_TRUE(sameColour(layer->searchLabel()->getColor(), row.sent
                                                                     ? CommunitySearchLayer::kValidColor
                                                                     : CommunitySearchLayer::kInvalidColor));
        layer->textField()->insertText("\n", 1);
        EXPECT_FALSE(layer->editing());
        EXPECT_EQ(layer->searching(), row.sent);
        EXPECT_TRUE(sameColour(layer->searchLabel()->getColor(), row.sent
                                                                     ? CommunitySearchLayer::kValidColor
                                                                     : CommunitySearchLayer::kInvalidColor));
        if (row.sent) {
            EXPECT_TRUE(community->spinnerVisible());
            ASSERT_TRUE(runUntil([&] { return !layer->searching(); }));
            EXPECT_EQ(searchRequests(), before + 1);
            // The newest path is compared whole, so the encoding is checked and nothing may follow
            // the keyword.
            EXPECT_EQ(startedPaths().back(), std::string(kSearchPath) + row.query);
            // The search has taken the place of the feed set by openSearch: the filter bits go
            // from 4 to 0, and the text is what the field kept, not what was typed.
            const OnlineFeed& feed = content->session().currentFeed;
            EXPECT_EQ(feed.flags, OnlineFeed::searchFlag);
            EXPECT_EQ(feed.filterBits, 0);
            EXPECT_EQ(feed.text, row.kept);
        } else {
            // That nothing is sent cannot be waited for, so thirty steps give a wrongly started
            // request time to show up in the count.
            for (int i = 0; i < 30; ++i)
                step();
            EXPECT_EQ(searchRequests(), before);
            EXPECT_EQ(layer->menuAnimationDirection(), engine::ui::MenuAnimator::kIdle);
        }
        // The next row opens a scene of its own. The pointer is cleared so that the released scene
        // is not used again, and the purge lets go of objects still waiting in the autorelease
        // pool.
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

TEST_F(CommunitySearchTest, HitsAreSplitByModeAndTheFirstModeWithHitsHasTheFocus) {
    struct Row {
        std::vector<int32_t> modes;
        std::array<int32_t, 3> counts; // single player, co-op, multiplayer
        int32_t focused;               // the card focused, -1 for none
    };
    // The cards stand in the order of modes 0, 2 and 1, so mode 2 counts on card 1 and mode 1 on
    // card 2. Modes 7 and 3 belong to no card: the last row's reply has two hits, yet all three
    // counts are zero and no card is expected to have the focus.
    const Row rows[] = {
        {{0, 2, 1, 7, 0}, {2, 1, 1}, 0},
        {{2, 7, 2}, {0, 2, 0}, 1},
        {{1, 7}, {0, 0, 1}, 2},
        {{7, 3}, {0, 0, 0}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.focused);
        CommunitySearchLayer* layer = searchFor("cloud", {200, searchReply(row.modes)});
        ASSERT_NE(layer, nullptr);
        // The results are shown even when no card has a hit; only a failed search brings the
        // keyword panel back.
        EXPECT_TRUE(layer->resultsShown());
        EXPECT_FALSE(community->spinnerVisible());
        EXPECT_FALSE(layer->editing()); // the field waits for a tap after the results came
        const communitylevels::SearchHits& hits = communitylevels::searchHits();
        for (int32_t card = 0; card < 3; ++card) {
            SCOPED_TRACE(card);
            const int32_t count = row.counts[static_cast<size_t>(card)];
            EXPECT_EQ(layer->hitCount(card), count);
            // The size is checked against the shared lists as well as the card's own count,
            // because the level page takes its levels from those lists.
            ASSERT_EQ(hits.lists[static_cast<size_t>(card)].size(), static_cast<size_t>(count));
            for (const OnlineLevel& hit : hits.lists[static_cast<size_t>(card)])
                EXPECT_EQ(hit.gameMode, communitylevels::modeOfCard(card));
            ASSERT_NE(layer->hitLabel(card), nullptr);
            ASSERT_NE(layer->titleLabel(card), nullptr);
            // The singular is for exactly one hit; zero reads "0 hits".
            EXPECT_EQ(layer->hitLabel(card)->getText(),
                      std::to_string(count) + (count == 1 ? " hit" : " hits"));
            const engine::Color3B colour =
                count > 0 ? CommunitySearchLayer::kValidColor : CommunitySearchLayer::kInvalidColor;
            EXPECT_TRUE(sameColour(layer->hitLabel(card)->getColor(), colour));
            EXPECT_TRUE(sameColour(layer->titleLabel(card)->getColor(), colour));
            // A card has three slots. In each, child 10 is present either way and is visible only
            // without hits, while child 20 exists only when there are hits. Hence one is tested by
            // visibility and the other by presence.
            for (const int32_t slotTag : {10, 20, 30}) {
                engine::Node* slot = layer->resultCard(card)->findChildByTag(slotTag);
                ASSERT_NE(slot, nullptr);
                ASSERT_NE(slot->findChildByTag(10), nullptr);
                EXPECT_EQ(slot->findChildByTag(10)->isVisible(), count == 0);
                EXPECT_EQ(slot->findChildByTag(20) != nullptr, count > 0);
            }
        }
        if (row.focused >= 0) {
            EXPECT_EQ(layer->focusedItem(), layer->resultCard(row.focused));
        }
        // The result panel slides in to the middle.
        EXPECT_TRUE(runUntil([&] { return layer->resultPanel()->getPositionX() == layer->resultTargetX(); }));
        // The wait above only compares the panel with its target, so the target itself is checked
        // against the middle of the window.
        EXPECT_FLOAT_EQ(layer->resultTargetX(), director()->getWindowSize().width * 0.5f);
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

TEST_F(CommunitySearchTest, AFailedSearchBringsThePanelBackWithoutAPopup) {
    // An object in place of an array, a body that is not JSON, an error status and an empty body
    // with the answer's third field set. The "[]" of the third would parse as an empty list, so
    // there it is the status that makes the search fail.
    const communitytest::Answer replies[] = {
        {200, "{}"},
        {200, "<html><body>Service unavailable</body></html>"},
        {500, "[]"},
        {200, "", true},
    };
    for (const communitytest::Answer& reply : replies) {
        SCOPED_TRACE(reply.body);
        CommunitySearchLayer* layer = searchFor("cloud", reply);
        ASSERT_NE(layer, nullptr);
        EXPECT_FALSE(layer->resultsShown());
        EXPECT_TRUE(layer->returning());
        EXPECT_FALSE(layer->editing());
        EXPECT_FALSE(community->spinnerVisible());
        // A popup could hang on the page or on the scene, each with its own tag, so both places
        // are looked at.
        EXPECT_EQ(layer->findChildByTag(CommunitySearchLayer::kPopupTag), nullptr);
        EXPECT_EQ(community->findChildByTag(CommunityScene::kPopupTag), nullptr);
        EXPECT_EQ(community->shownPage(), 5);
        // The panel is back home under the top edge.
        EXPECT_FLOAT_EQ(layer->searchPanel()->getPositionY(), safeAreaTop());
        // After the failure the pad must work again, or the player could not leave or try another
        // keyword with it.
        EXPECT_FALSE(layer->padLocked());
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

TEST_F(CommunitySearchTest, AModesCardOpensItsHitsOnTheLevelPageWithoutANewRequest) {
    struct Row {
        bool touch; // a tap on the card, else the pad's activate
        int32_t card;
        int32_t filterBit;
    };
    // The card decides the filter bit: card 1 gives 8 and card 0 gives 4. One row goes by pad and
    // the other by touch, so both ways in are covered.
    const Row rows[] = {{false, 1, 8}, {true, 0, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.card);
        // The cards get different numbers of hits: H0 and H4 on card 0, H1, H2 and H5 on card 1,
        // H3 on card 2. Opening the wrong card would already fail on the size.
        CommunitySearchLayer* layer = searchFor("cloud", {200, searchReply({0, 2, 2, 1, 0, 2})});
        ASSERT_NE(layer, nullptr);
        // The panel must be at rest first, since the tap's point is worked out from where the card
        // stands at that moment.
        ASSERT_TRUE(runUntil([&] { return layer->resultPanel()->getPositionX() == layer->resultTargetX(); }));
        const size_t requests = searchRequests();
        if (row.touch) {
            engine::Node* card = layer->resultCard(row.card);
            const engine::Point centre = card->convertToWorldSpace(
                engine::Point(card->getContentSize().width * 0.5f, card->getContentSize().height * 0.5f));
            engine::Touch* touch = touchAt(centre);
            ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
            layer->onTouchEnded(touch, nullptr);
        } else {
            // The focus starts on card 0, the first with hits, so one step to the right reaches
            // card 1 before it is activated.
            layer->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyRight);
            layer->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyActivate);
        }
        // Opening a card only names the next page at first; the page shown changes some steps
        // later.
        EXPECT_EQ(community->pendingPage(), 2);
        ASSERT_TRUE(runUntil([&] { return community->shownPage() == 2; }));
        auto* levels = dynamic_cast<CommunityFeedContentLayer*>(community->pageLayer());
        ASSERT_NE(levels, nullptr);
        // The level page reports its list as received although no request was made, because the
        // list comes from the stored hits.
        ASSERT_TRUE(runUntil([&] { return levels->pages().listReceived(); }));
        const std::vector<OnlineLevel>& shown = levels->pages().levels();
        const std::vector<OnlineLevel>& expected =
            communitylevels::searchHits().lists[static_cast<size_t>(row.card)];
        ASSERT_EQ(shown.size(), expected.size());
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].serviceLevelId, expected[i].serviceLevelId);
        // The feed is still a search, but its bits have gone from 0 to the bit of the chosen mode.
        EXPECT_EQ(content->session().currentFeed.filterBits, row.filterBit);
        EXPECT_EQ(content->session().currentFeed.flags, OnlineFeed::searchFlag);
        for (int i = 0; i < 20; ++i)
            step();
        EXPECT_EQ(searchRequests(), requests);
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

// The back arrow's pad button image shows only while a pad is attached.
TEST_F(CommunitySearchTest, TheBacksPadImageShowsOnlyWithAPad) {
    // The controller count is shared by the whole program. The destructor puts it back even when a
    // fatal ASSERT leaves the test early.
    struct KeepCount {
        int32_t saved = connectedControllerCount;
        ~KeepCount() { connectedControllerCount = saved; }
    } keep;
    for (const int32_t pads : {0, 1}) {
        SCOPED_TRACE(pads);
        // The count is set before the page is opened, so the image is judged on a page built with
        // that number of pads.
        connectedControllerCount = pads;
        if (community) {
            community->release();
            community = nullptr;
        }
        CommunitySearchLayer* layer = openSearch();
        ASSERT_NE(layer, nullptr);
        engine::Node* back = layer->searchPanel()->findChildByTag(10);
        // A missing arrow also gives a null image, so the one assert below covers both.
        engine::Node* image = back ? back->findChildByTag(1) : nullptr;
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->isVisible(), pads > 0);
    }
}

TEST_F(CommunitySearchTest, ACardWithoutHitsDoesNothing) {
    CommunitySearchLayer* layer = searchFor("cloud", {200, searchReply({2, 2})});
    ASSERT_NE(layer, nullptr);
    // Two hits in mode 2 fill card 1 alone. Card 2 is tried through the pad's activation and card
    // 0 by a direct call, so the refusal does not depend on the way in.
    layer->onPadItemActivated(CommunitySearchLayer::kFirstCardItem + 2,
                              engine::ui::MenuPadNavigator::kKeyActivate);
    layer->openHits(0);
    EXPECT_EQ(community->pendingPage(), 0);
    EXPECT_EQ(layer->menuAnimationDirection(), engine::ui::MenuAnimator::kIdle);
    EXPECT_EQ(community->shownPage(), 5);
}

TEST_F(CommunitySearchTest, BackAndButtonFiveLeadToTheFeedListButFiveFirstEndsEditing) {
    for (const bool backKey : {true, false}) {
        SCOPED_TRACE(backKey);
        CommunitySearchLayer* layer = openSearch();
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(layer->editing());
        // While editing, back does nothing and button 5 only ends the editing.
        layer->onSystemKey(1);
        layer->onButtonDown(0, engine::PadButton::B);
        EXPECT_FALSE(layer->editing());
        EXPECT_EQ(community->pendingPage(), 0);
        // Now that the editing has ended, the same keys lead away from the page.
        if (backKey)
            layer->onSystemKey(1);
        else
            layer->onButtonDown(0, engine::PadButton::B);
        EXPECT_EQ(community->pendingPage(), 1);
        ASSERT_TRUE(runUntil([&] { return community->shownPage() == 1; }));
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

// The service holds every transfer until the test lets it go.
class CommunityHeldSearchTest : public CommunitySearchTest {
protected:
    // The constructor runs before SetUp, so transfers are held from the first one on.
    CommunityHeldSearchTest() { holding = true; }
};

TEST_F(CommunityHeldSearchTest, ASecondSearchWhileOneWaitsAsksNothingMore) {
    // The first transfer is let go in advance, since searchFor waits for its reply; the second
    // stays held until it is released below.
    transport->release(1);
    CommunitySearchLayer* layer = searchFor("cloud", {200, searchReply({2, 2})});
    ASSERT_NE(layer, nullptr);
    layer->textField()->setText("cloudy");
    layer->searchPressed();
    ASSERT_TRUE(layer->searching());
    // One request is the finished search and the other the held one, so the count must stay at two
    // after the next press.
    ASSERT_TRUE(runUntil([&] { return searchRequests() == 2; }));
    layer->searchPressed();
    for (int i = 0; i < 30; ++i)
        step();
    EXPECT_EQ(searchRequests(), 2u);
    EXPECT_TRUE(layer->searching());
    transport->release(2);
    ASSERT_TRUE(runUntil([&] { return !layer->searching(); }));
    // The second reply holds the same two hits. A count of 2 shows that they replaced the first
    // search's hits; added to them they would make 4.
    EXPECT_EQ(layer->hitCount(1), 2);
}

TEST_F(CommunityHeldSearchTest, BackWhileASearchWaitsLeavesAtOnceAndTheLateReplyFindsNoOne) {
    // The hit is in mode 0, so a late reply that was still taken would appear in the first list,
    // which is checked at the end.
    answer(kSearchPath, {200, searchReply({0})});
    CommunitySearchLayer* layer = openSearch();
    ASSERT_NE(layer, nullptr);
    layer->textField()->setText("cloud");
    layer->searchPressed();
    ASSERT_TRUE(runUntil([&] { return searchRequests() == 1; }));
    ASSERT_TRUE(layer->searching());
    EXPECT_TRUE(community->spinnerVisible());
    layer->onSystemKey(1);
    // No step runs between the key and this check: with a search waiting, the page changes within
    // the call, where otherwise it is only pending first.
    EXPECT_EQ(community->shownPage(), 1);
    EXPECT_FALSE(community->spinnerVisible());
    transport->releaseAll();
    // The worker has to finish and the steps after it have to pass, or the empty list would only
    // show that the reply had not arrived yet.
    ASSERT_TRUE(runUntil([&] { return http.activeWorkers() == 0; }));
    for (int i = 0; i < 10; ++i)
        step();
    EXPECT_TRUE(communitylevels::searchHits().lists[0].empty());
}
