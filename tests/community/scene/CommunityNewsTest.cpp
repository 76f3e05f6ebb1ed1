// The news popup of the feed list: it opens by itself once for an unseen item with its picture and
// marks the item seen, its link goes only to the system's opener, its feed filter opens the feed on
// page 2, its veil takes the time of day's colour and it is the overlay node only when there was none.
#include "tests/community/CommunityFixture.h"

#include "menus/community/CommunityNames.h"
#include "online/content/CommunityProgress.h"
#include "online/content/OnlineSession.h"
#include "platform/RecordingUrlOpener.h"
#include "services/user/UserFolder.h"

#include <filesystem>
#include <fstream>

namespace {

using Navigator = engine::ui::MenuPadNavigator;
using communitytest::feedList;

// Puts news into the community fixture through files, as a finished download would leave them. A
// test keeps its news first and then opens the feed list or creates the popup itself, because both
// take the item from what the content already holds.
class CommunityNewsTest : public CommunityTest {
protected:
    // The level-world news document and its item's picture in the user folder, read as the loader
    // reads them.
    // (The loader fetches the first item's picture, whatever its platform; the popup shows the
    // first item of this platform.)
    void keepNews(const std::string& items, std::initializer_list<int32_t> pictures = {3, 5}) {
        // The document goes to the data folder and the pictures to the cache folder. Both must be
        // written before readLocalNews at the end, which is what brings them into the content.
        write(userFilePath("lw_news.xml", userFileInData), "<news>" + items + "</news>");
        // The default ids 3 and 5 cover the tests whose first item has either id. An empty list
        // leaves the item without a picture.
        for (int32_t id : pictures)
            write(userFilePath("lw_news_item_" + std::to_string(id) + ".jpg", userFileInCache),
                  communitytest::pngPicture(userTree, 48, 32));
        content->loader().readLocalNews(0);
    }
    // The attributes go into the element as they are, so callers write their own quotes. The
    // default platform is the one the popup accepts in these tests, and the picture's address is
    // derived from the id.
    static std::string item(int32_t id, const std::string& attributes,
                            const std::string& platforms = "windows") {
        return "<item id=\"" + std::to_string(id) + "\" platforms=\"" + platforms +
               "\" img_url=\"https://static.quillow.invalid/news/" + std::to_string(id) + ".jpg\" " +
               attributes + "/>";
    }
    static void write(const std::string& path, const std::string& text) {
        // An output stream does not create missing folders, so they are made first. Binary mode
        // keeps the picture's bytes unchanged.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Null for a null layer, for no child under the tag and for a child of another type, so a test
    // can also use it to wait until the popup has gone.
    CommunityNewsLayer* newsOver(CommunityFeedLayer* layer) {
        return layer ? dynamic_cast<CommunityNewsLayer*>(layer->findChildByTag(CommunityFeedLayer::kPopupTag))
                     : nullptr;
    }
    // The popup slid in.
    void settle(CommunityNewsLayer* news) {
        // Tests call this before they send a key, a pad activation or a close, so that the input
        // does not land in the middle of the slide. A failed ASSERT leaves only this helper; the
        // calling test goes on.
        ASSERT_TRUE(
            runUntil([&] { return news->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle; }));
    }
};

// The rows with two tokens fix the precedence: "SP and coop" gives 4 and "newest_COOP_MP" gives 8,
// never a sum of bits. Case matters for the short form, as "sp" gives 0 while "SP and coop" is
// recognised, yet "coop" and "COOP" both give 8.
TEST(CommunityNewsFilterTest, TheFeedFilterNamesItsModeByTheFirstTokenFound) {
    const std::pair<const char*, int> rows[] = {
        {"coop", 8}, {"COOP", 8},           {"SP and coop", 4}, {"singleplayer", 4},
        {"MP", 16},  {"multiplayer", 16},   {"nothing", 0},     {"", 0},
        {"sp", 0},   {"newest_COOP_MP", 8},
    };
    for (const auto& [filter, bits] : rows)
        EXPECT_EQ(communitynames::newsFilterBits(filter), bits) << filter;
}

TEST(CommunityNewsFilterTest, TheVeilTakesTheColourOfTheTimeOfDay) {
    struct Row {
        int32_t timeOfDay;
        engine::Color4B colour;
    };
    // The last row passes a value outside 0 to 3 and expects the same colour as 3, so
    // timeOfDayFrom must accept any stored number. The alpha in the rows is not compared.
    const Row rows[] = {{0, {240, 218, 113, 255}},
                        {1, {175, 215, 91, 255}},
                        {2, {255, 121, 112, 255}},
                        {3, {159, 192, 251, 255}},
                        {-1, {159, 192, 251, 255}}};
    for (const Row& row : rows) {
        const engine::Color4B colour = CommunityNewsLayer::tintFor(timeOfDayFrom(row.timeOfDay));
        EXPECT_EQ(colour.r, row.colour.r) << row.timeOfDay;
        EXPECT_EQ(colour.g, row.colour.g) << row.timeOfDay;
        EXPECT_EQ(colour.b, row.colour.b) << row.timeOfDay;
    }
}

TEST_F(CommunityNewsTest, AnUnseenItemOpensByItselfOnceAndIsMarkedSeen) {
    // Item 3 comes first but is for another platform, so the popup must take item 5. Item 9 also
    // fits the platform and must lose to 5 by its place in the document.
    keepNews(item(3, "link=\"https://a.invalid/\"", "ps4") +
             item(5, "feed_filter=\"coop\" feed_name=\"Co-op picks\"") +
             item(9, "link=\"https://b.invalid/\""));
    ASSERT_TRUE(content->isNewsImageReady(0));
    CommunityFeedLayer* layer = openFeedList(feedList(3));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->newsNode(), nullptr);
    CommunityNewsLayer* news = newsOver(layer);
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->getZOrder(), 100000);
    EXPECT_NE(news->picture(), nullptr);
    EXPECT_TRUE(content->isNewsSeen(5, 0));
    // The recorded id is that of the item shown, 5, and not the highest one in the document, 9.
    EXPECT_EQ(content->communityProgress().lastSeenNewsId(0), 5);
    EXPECT_TRUE(layer->locked);
    EXPECT_EQ(news->focusedItem(), news->frame()); // the item has an action

    // Back closes it; the strip has the pad again.
    settle(news);
    news->onSystemKey(1);
    // Closing takes several frames: the popup leaves first, and only then is the layer expected to
    // unlock and show its list, which is when the first card can take the focus.
    ASSERT_TRUE(runUntil([&] { return newsOver(layer) == nullptr; }));
    ASSERT_TRUE(runUntil([&] { return !layer->locked && layer->listShown(); }));
    ASSERT_FALSE(layer->cards().empty());
    EXPECT_EQ(layer->focusedItem(), layer->cards()[0]);

    // The next visit shows the news button but no popup.
    community->release();
    community = nullptr;
    engine::PoolManager::purge();
    CommunityFeedLayer* again = openFeedList(feedList(3));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->newsNode(), nullptr);
    EXPECT_EQ(newsOver(again), nullptr);
}

TEST_F(CommunityNewsTest, AnItemWithoutItsPictureIsNotMarkedSeen) {
    // The empty picture list is the point here: the popup is still created, but the item stays
    // unseen.
    keepNews(item(5, "link=\"https://a.invalid/\""), {});
    CommunityNewsLayer* news = CommunityNewsLayer::create(0);
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->picture(), nullptr);
    EXPECT_FALSE(content->isNewsSeen(5, 0));
}

TEST_F(CommunityNewsTest, OnlyAnHttpsLinkReachesTheOpenerAndOnlyOnce) {
    struct Row {
        std::string link;
        size_t opened;
    };
    // The last link has the right scheme but is 8 + 5000 + 9 = 5017 characters long, so it tests
    // the length alone.
    const Row rows[] = {
        {"https://news.quillow.invalid/item?id=5", 1},
        {"file:///etc/passwd", 0},
        {"javascript:x", 0},
        {"https://" + std::string(5000, 'a') + ".invalid/", 0},
    };
    for (const Row& row : rows) {
        // The trace is cut to 40 characters to keep the long link out of the output.
        SCOPED_TRACE(row.link.substr(0, 40));
        keepNews(item(5, "link=\"" + row.link + "\""));
        // The parse must succeed, so that a count of 0 below comes from the refused link and not
        // from a missing item.
        ASSERT_TRUE(content->parseNews(0, "<news>" + item(5, "link=\"" + row.link + "\"") + "</news>"));
        // A new recorder for each row starts its count at 0.
        platform::RecordingUrlOpener recorder;
        open(1);
        CommunityNewsLayer* news = CommunityNewsLayer::create(0);
        ASSERT_NE(news, nullptr);
        community->addChildWithZAndTag(news, 100000, 500);
        settle(news);
        news->onPadItemActivated(CommunityNewsLayer::kFrameItem, Navigator::kKeyActivate);
        // The second activation follows with no frame between, while the popup still exists, and
        // must not open the link again.
        news->onPadItemActivated(CommunityNewsLayer::kFrameItem, Navigator::kKeyActivate);
        // The popup also goes away in the rows whose link was refused.
        EXPECT_EQ(recorder.opened.size(), row.opened);
        // Opening a link closes the popup.
        ASSERT_TRUE(runUntil([&] { return community->findChildByTag(500) == nullptr; }));
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

TEST_F(CommunityNewsTest, AFeedFilterOpensTheFeedOnPageTwoAndSlidesBothOut) {
    keepNews(item(5, "feed_filter=\"coop\" feed_name=\"Co-op picks\""));
    CommunityFeedLayer* layer = openFeedList(feedList(2));
    ASSERT_NE(layer, nullptr);
    CommunityNewsLayer* news = newsOver(layer);
    ASSERT_NE(news, nullptr);
    settle(news);
    // The list must be in before the activation, so that the slide out checked below is caused by
    // the filter.
    ASSERT_TRUE(runUntil([&] { return layer->listShown(); }));
    news->onPadItemActivated(CommunityNewsLayer::kFrameItem, Navigator::kKeyActivate);
    // The session's feed and the pending page are set within the activation itself, before any
    // frame runs; the bits 8 are those of "coop". The page layer is replaced only some frames
    // later, hence the wait at the end.
    EXPECT_EQ(content->session().currentFeed.filterName, "coop");
    EXPECT_EQ(content->session().currentFeed.name, "Co-op picks");
    EXPECT_EQ(content->session().currentFeed.filterBits, 8);
    EXPECT_EQ(community->pendingPage(), 2);
    EXPECT_EQ(layer->menuAnimationDirection(), engine::ui::MenuAnimator::kOut);
    ASSERT_TRUE(runUntil([&] {
        return community->pageLayer() && community->pageLayer()->getTag() == CommunityScene::kFeedContentTag;
    }));
}

TEST_F(CommunityNewsTest, AFilterThatNamesNoModeOrNoPlainNameOpensNothing) {
    // The first filter names no mode. The other three do contain COOP or SP, so they are refused
    // for the slash or backslash in the name.
    const char* filters[] = {"nothing", "../COOP", "a/SP", "SP\\x"};
    for (const char* filter : filters) {
        SCOPED_TRACE(filter);
        ASSERT_TRUE(content->parseNews(0, "<news>" + item(5, std::string("feed_filter=\"") + filter + "\"") +
                                              "</news>"));
        open(1);
        CommunityNewsLayer* news = CommunityNewsLayer::create(0);
        ASSERT_NE(news, nullptr);
        community->addChildWithZAndTag(news, 100000, 500);
        settle(news);
        // A marker value: if it is still there after the activation, the session's feed was not
        // touched.
        content->session().currentFeed.filterName = "before";
        news->onPadItemActivated(CommunityNewsLayer::kFrameItem, Navigator::kKeyActivate);
        EXPECT_EQ(content->session().currentFeed.filterName, "before");
        EXPECT_EQ(community->pendingPage(), 0);
        // Still idle, so the popup stays open instead of sliding out as it does after an accepted
        // filter.
        EXPECT_EQ(news->menuAnimationDirection(), engine::ui::MenuAnimator::kIdle);
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

TEST_F(CommunityNewsTest, ThePopupIsTheOverlayNodeOnlyWhenThereWasNone) {
    keepNews(item(5, "link=\"https://a.invalid/\""));
    // An empty layer stands in for the page, so the test depends on no real page's content or
    // overlay.
    CommunityScene::makePageLayer = [](int32_t) -> engine::Layer* { return engine::Layer::create(); };
    open(1);
    ASSERT_EQ(director()->getOverlayNode(), nullptr);
    CommunityNewsLayer* first = CommunityNewsLayer::create(0);
    ASSERT_NE(first, nullptr);
    // The popup becomes the overlay node during creation, before it has a parent. The second one
    // finds the place taken and leaves it as it is.
    EXPECT_EQ(director()->getOverlayNode(), first);
    CommunityNewsLayer* second = CommunityNewsLayer::create(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(director()->getOverlayNode(), first);
    community->addChildWithZAndTag(first, 100000, 500);
    settle(first);
    first->closePressed();
    ASSERT_TRUE(runUntil([&] { return community->findChildByTag(500) == nullptr; }));
    // The popup that took the overlay place must also give it up when it closes.
    EXPECT_EQ(director()->getOverlayNode(), nullptr);
}

} // namespace
