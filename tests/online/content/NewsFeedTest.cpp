// The news feeds: which item is meant for this platform, seen and unlocked news, links, images and
// the main menu's promotions.
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"

#include "online/service/WebServiceClient.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameDocuments.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs the news code against a temporary data and cache folder, with a real save manager for the
// completed levels. The four feeds have the numbers 0 to 3; the tests use 1 as the editor's feed
// and 2 as the main menu's.
class NewsFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        content.setSaveManager(&save);
        // Counts the calls in place of an upload, so that a test can tell whether a change of the
        // progress was passed on.
        content.communityProgress().uploadSave = [this] { ++uploads; };
    }
    std::string cacheFile(const std::string& name) const { return tree.path("xdg/Quillow/cache/" + name); }

    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    SaveManager save;
    // Declared after save, whose address it is given in SetUp(), so it is destroyed before the
    // save manager is.
    OnlineContent content;
    int uploads = 0;
};

TEST_F(NewsFeedTest, ItemsMatchByTheirPlatformList) {
    struct Case {
        const char* platforms; // null: no attribute
        bool matches;
    } cases[] = {
        {nullptr, true}, {"", true}, {"ios,android", false}, {"ios,windows,mac", true}, {"Windows", false},
    };
    // A missing or empty list means every platform. Otherwise the list is split at commas and a
    // name has to match with its case: "Windows" is not "windows".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platforms ? c.platforms : "(none)");
        const std::string platforms = c.platforms ? std::string(" platforms=\"") + c.platforms + "\"" : "";
        ASSERT_TRUE(content.parseNews(2, "<news><item id=\"6\" link=\"L\"" + platforms + "/></news>"));
        EXPECT_EQ(content.hasNewsForPlatform(2, platformNewsName()), c.matches);
        // Without a match the id is -1 and the link is empty, which is how callers tell that there
        // is no item.
        EXPECT_EQ(content.newsItemId(2, platformNewsName()), c.matches ? 6 : -1);
        EXPECT_EQ(content.newsLink(2, platformNewsName()), c.matches ? "L" : "");
    }
}

TEST_F(NewsFeedTest, TheFirstMatchGivesIdAndUnlockTheLastLinkAndImage) {
    // Three of the four items are for windows. The id query passes over -1 and answers 4, the
    // link, filter, name and image file come from the last match, 5, and the unlock condition
    // comes from the very first, -1, which sets no required_levels.
    ASSERT_TRUE(content.parseNews(1, R"(<news>
      <item id="-1" platforms="windows" link="negative"/>
      <item id="4" platforms="windows" link="four" feed_filter="f4" feed_name="n4" required_levels="12"/>
      <item id="9" platforms="ios" link="other"/>
      <item id="5" platforms="windows" link="five" feed_filter="f5" feed_name="n5"/>
    </news>)"));
    const std::string platform = platformNewsName();
    EXPECT_EQ(content.newsItemId(1, platform), 4);
    EXPECT_EQ(content.newsLink(1, platform), "five");
    EXPECT_EQ(content.newsFeedFilter(1, platform), "f5");
    EXPECT_EQ(content.newsFeedName(1, platform), "n5");
    EXPECT_EQ(content.newsImageFile(1, platform), "ed_news_item_5.jpg");
    EXPECT_TRUE(content.isNewsUnlocked(1, platform)) << "the first match, with id -1, needs nothing";

    // Parsing again replaces the feed's earlier document, so item 4 is now the only one and its
    // condition decides.
    ASSERT_TRUE(content.parseNews(1, R"(<news><item id="4" required_levels="12"/></news>)"));
    // Eleven completed single-player levels of the level list.
    std::string levels = "<levels><sp_levels><pack id=\"0\"><dawn>";
    for (int id = 1; id <= 12; ++id)
        levels += "<level id=\"" + std::to_string(id) + "\"/>";
    levels += "</dawn></pack></sp_levels></levels>";
    levelsDocument.clear();
    // rapidxml parses in place: the nodes point into the text of levels, which must stay alive and
    // unchanged until the document is cleared at the end of the test.
    levelsDocument.parse<0>(levels.data());
    for (int32_t id = 1; id <= 11; ++id) {
        SaveLevelRecord record;
        record.flags = levelCompleted;
        save.setLevelRecord(id, record);
    }
    EXPECT_FALSE(content.isNewsUnlocked(1, platform)) << "12 needed, 11 completed";
    SaveLevelRecord record;
    record.flags = levelCompleted;
    save.setLevelRecord(12, record);
    // The required number itself is enough: the twelfth completed level unlocks the item.
    EXPECT_TRUE(content.isNewsUnlocked(1, platform));
    // levelsDocument outlives this test but levels does not, so the nodes have to go before the
    // string does.
    levelsDocument.clear();
}

TEST_F(NewsFeedTest, FeedsWithoutNewsAnswerNone) {
    const std::string platform = platformNewsName();
    // Four ways to have no news: feed 0 gets text that does not parse, feed 3 a document with
    // another root, and -1 and 4 lie outside the feeds.
    ASSERT_FALSE(content.parseNews(0, "<news><item"));
    ASSERT_TRUE(content.parseNews(3, "<other><item id=\"1\"/></other>"));
    for (int feed : {0, 3, -1, 4}) {
        SCOPED_TRACE(feed);
        EXPECT_EQ(content.newsItemId(feed, platform), -1);
        EXPECT_FALSE(content.hasNewsForPlatform(feed, platform));
        // With no item there is no condition to fail, so the answer is unlocked and not locked.
        EXPECT_TRUE(content.isNewsUnlocked(feed, platform));
        EXPECT_EQ(content.newsLink(feed, platform), "");
        EXPECT_EQ(content.newsImageFile(feed, platform), "");
    }
}

TEST_F(NewsFeedTest, PromotionsNeedThePlatformNamed) {
    struct Case {
        const char* promo;
        bool offered;
        const char* link;
    } cases[] = {
        {R"(<item platforms="" link="empty"/>)", false, ""},
        {R"(<item link="absent"/>)", false, ""},
        {R"(<item platforms="ios" link="ios"/><item platforms="mac,windows" link="ours"/><item platforms="windows" link="later"/>)",
         true, "ours"},
    };
    // Promotions are stricter than news items: a missing or empty platform list offers nothing.
    // They also take the first match, "ours", where newsLink() takes the last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(content.parseNews(2, std::string("<news><promo>") + c.promo + "</promo></news>"));
        EXPECT_EQ(content.hasPromo(), c.offered);
        EXPECT_EQ(content.promoLink(), c.link);
    }
}

TEST_F(NewsFeedTest, SeenIdsCompareWithTheirFeedAndTheMainMenusForTheRest) {
    CommunityProgress& progress = content.communityProgress();
    progress.setLastSeenNewsId(0, 1);
    progress.setLastSeenNewsId(1, 9);
    progress.setLastSeenNewsId(2, 7);
    progress.setLastSeenNewsId(3, 2);
    struct Case {
        int32_t item;
        int feed;
        bool seen;
    } cases[] = {
        {1, 0, true}, {2, 0, false}, {9, 1, true}, {7, 2, true},   {8, 2, false},
        {2, 3, true}, {3, 3, false}, {7, 9, true}, {8, -1, false},
    };
    // An item counts as seen when its id is not above the last seen id of its feed: in feed 2,
    // which stands at 7, item 7 is seen and 8 is not. The unknown feeds 9 and -1 are measured
    // against that same 7.
    for (const Case& c : cases)
        EXPECT_EQ(content.isNewsSeen(c.item, c.feed), c.seen) << c.item << " in feed " << c.feed;
}

TEST_F(NewsFeedTest, MarkingSeenOnlyGrowsAndSavesWhatIsDirty) {
    CommunityProgress& progress = content.communityProgress();
    const std::string file = tree.path("xdg/Quillow/data/commsave.bin");
    // Setting the id directly does not mark the progress dirty, which the checks below rely on.
    progress.setLastSeenNewsId(1, 5);

    // 3 is below the 5 already stored, so the id stays and there is no change to write.
    content.markNewsSeen(1, 3);
    EXPECT_EQ(progress.lastSeenNewsId(1), 5);
    EXPECT_FALSE(progress.isDirty());
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing to save";

    progress.markDirty();
    // The id still does not grow, but markNewsSeen() saves whatever is dirty, then clears the mark
    // and calls the upload hook once.
    content.markNewsSeen(1, 3);
    EXPECT_TRUE(std::filesystem::exists(file)) << "the progress was dirty already";
    EXPECT_FALSE(progress.isDirty());
    EXPECT_EQ(uploads, 1);

    // A larger id does it all in one call: it is stored, saved and uploaded, and the progress ends
    // up not dirty.
    content.markNewsSeen(2, 6);
    EXPECT_EQ(progress.lastSeenNewsId(2), 6);
    EXPECT_FALSE(progress.isDirty());
    EXPECT_EQ(uploads, 2);
    content.markNewsSeen(7, 100);
    EXPECT_EQ(uploads, 2) << "no feed 7";
}

TEST_F(NewsFeedTest, LoadingTheNewsRemovesOlderImagesAndFindsACachedOne) {
    // The item is for ios only. Loading goes by it all the same, for the clean-up and for the
    // image, although the screens will not show it here.
    tree.write("xdg/Quillow/data/ed_news.xml",
               R"(<news><item id="3" platforms="ios" img_url="https://static.test/ed3.jpg"/></news>)");
    // With item 3 listed, only the plainly numbered 0 and 2 of this feed are older. 4 is newer,
    // "02" is not how the number 2 is written in these names, and the lw_ file has another feed's
    // prefix.
    for (const char* name : {"ed_news_item_0.jpg", "ed_news_item_2.jpg", "ed_news_item_3.jpg",
                             "ed_news_item_4.jpg", "ed_news_item_02.jpg", "lw_news_item_1.jpg"})
        tree.write(std::string("xdg/Quillow/cache/") + name, "jpg");
    OnlineLoader& loader = content.loader();
    // The editor feed's request failed: the local copy is read.
    loader.onRequestFailed(WebServiceClient::kindEditorNews, HttpError{});
    EXPECT_EQ(loader.flags(),
              OnlineLoader::newsSettled(1) | OnlineLoader::imageRequested(1) | OnlineLoader::imageReady(1))
        << "the image is in the cache: ready without a download";
    for (const char* name : {"ed_news_item_0.jpg", "ed_news_item_2.jpg"})
        EXPECT_FALSE(std::filesystem::exists(cacheFile(name))) << name;
    for (const char* name :
         {"ed_news_item_3.jpg", "ed_news_item_4.jpg", "ed_news_item_02.jpg", "lw_news_item_1.jpg"})
        EXPECT_TRUE(std::filesystem::exists(cacheFile(name))) << name;
    EXPECT_TRUE(content.isNewsImageReady(1));
    EXPECT_FALSE(content.isNewsImageReady(0));
    EXPECT_FALSE(content.hasNewsForPlatform(1, platformNewsName())) << "the item is for another platform";

    // A huge item id finishes at once and removes every older image of the feed.
    tree.write("xdg/Quillow/data/menu_news.xml",
               R"(<news><item id="2147483647" img_url="http://static.test/x.jpg"/></news>)");
    // One below the largest 32-bit number. Trying each smaller id in turn would take over two
    // billion steps before reaching this file.
    tree.write("xdg/Quillow/cache/menu_news_item_2147483646.jpg", "jpg");
    loader.onRequestFailed(WebServiceClient::kindMainMenuNews, HttpError{});
    EXPECT_FALSE(std::filesystem::exists(cacheFile("menu_news_item_2147483646.jpg")));
    // Only the bits of feed 2 are compared, because those of feed 1 are still set from the first
    // half of the test.
    EXPECT_EQ(loader.flags() & (OnlineLoader::imageRequested(2) | OnlineLoader::imageReady(2)), 0u)
        << "an image over http is not requested";
    EXPECT_TRUE(content.hasNewsForPlatform(2, platformNewsName()));
}

// Loading and the screens agree on which document holds news: only items under a "news" root
// remove older images and ask for their own.
TEST_F(NewsFeedTest, LoadingTakesItsItemFromTheNewsRootAsTheScreensDo) {
    struct Row {
        const char* text;
        bool news;
    };
    // A declaration or comment before the root does no harm, but the root's name must match with
    // its case, and an item inside a promo element is not the feed's own item.
    const Row rows[] = {
        {R"(<news><item id="2" img_url="https://static.test/2.jpg"/></news>)", true},
        {R"(<?xml version="1.0"?><!-- menu --><news><item id="2" img_url="https://static.test/2.jpg"/></news>)",
         true},
        {R"(<other><item id="2" img_url="https://static.test/2.jpg"/></other>)", false},
        {R"(<News><item id="2" img_url="https://static.test/2.jpg"/></News>)", false},
        {R"(<news><promo><item id="2" img_url="https://static.test/2.jpg"/></promo></news>)", false},
    };
    for (const Row& row : rows) {
        // A new object for each row, because the local copy of a feed is read only once per
        // object.
        OnlineContent loaded;
        loaded.setSaveManager(&save);
        tree.write("xdg/Quillow/data/menu_news.xml", row.text);
        // Written again for each row, as a row with news removes images 0 and 1.
        for (const char* name : {"menu_news_item_0.jpg", "menu_news_item_1.jpg", "menu_news_item_2.jpg"})
            tree.write(std::string("xdg/Quillow/cache/") + name, "jpg");
        loaded.loader().readLocalNews(2);
        EXPECT_EQ(loaded.hasNewsForPlatform(2, platformNewsName()), row.news) << row.text;
        EXPECT_EQ(std::filesystem::exists(cacheFile("menu_news_item_0.jpg")), !row.news) << row.text;
        EXPECT_EQ(std::filesystem::exists(cacheFile("menu_news_item_1.jpg")), !row.news) << row.text;
        // Image 2 stays in either case: it is the listed item's own image, or no item was found
        // and nothing was removed.
        EXPECT_TRUE(std::filesystem::exists(cacheFile("menu_news_item_2.jpg"))) << row.text;
        EXPECT_EQ(loaded.isNewsImageReady(2), row.news) << row.text << ": the item's image is in the cache";
    }
}

TEST_F(NewsFeedTest, TheLocalCopyIsReadOncePerRunInPlaceOfADownload) {
    tree.write("xdg/Quillow/data/menu_news.xml",
               R"(<news><item id="3" platforms="windows" img_url="https://static.test/m3.jpg"/></news>)");
    tree.write("xdg/Quillow/cache/menu_news_item_3.jpg", "jpg");
    OnlineLoader& loader = content.loader();
    loader.readLocalNews(2);
    EXPECT_EQ(loader.flags(),
              OnlineLoader::newsSettled(2) | OnlineLoader::imageRequested(2) | OnlineLoader::imageReady(2));
    EXPECT_TRUE(content.isNewsImageReady(2));
    EXPECT_EQ(content.newsItemId(2, platformNewsName()), 3);

    tree.write("xdg/Quillow/data/menu_news.xml", R"(<news><item id="4" platforms="windows"/></news>)");
    // The file now says 4, but the feed was settled by the first read and keeps item 3.
    loader.readLocalNews(2);
    EXPECT_EQ(content.newsItemId(2, platformNewsName()), 3) << "read once";
    // Feeds outside 0 to 3 are ignored, so the flags below are the same as before.
    loader.readLocalNews(4);
    loader.readLocalNews(-1);
    EXPECT_EQ(loader.flags(),
              OnlineLoader::newsSettled(2) | OnlineLoader::imageRequested(2) | OnlineLoader::imageReady(2));
}

} // namespace
