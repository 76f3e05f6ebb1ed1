// The social menu: its pages by opener, the board of each column, the order of its requests, the
// rows it fills from the platform's results (own entry, percentile, friends, times), its spinners,
// paging by drag, wheel and keys, its close, and the replies of other screens it leaves alone.
#include "SocialScreenFixture.h"

#include "menus/social/AchievementTableViewLayer.h"
#include "menus/social/SocialMenuLayer.h"
#include "menus/social/SocialMenuOpener.h"
#include "menus/social/SocialTexts.h"
#include "online/http/HttpClient.h"
#include "online/http/NetworkDataListener.h"
#include "online/store/SocialPlatformStore.h"
#include "platform/FakeHttpTransport.h"
#include "platform/RecordingUrlOpener.h"
#include "services/social/LeaderboardResult.h"
#include "services/store/LocalStore.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"
#include "ui/screens/MenuAnimator.h"

#include <cstring>
#include <memory>

namespace {

// A screen that opens the social menu over itself.
class OpenerLayer : public engine::Layer, public engine::ui::MenuAnimator, public SocialMenuOpener {
public:
    // The layer is autoreleased, so the caller must add it to a node to keep it. Kind and pack are
    // set here, before the menu is created with this opener and can ask for them.
    static OpenerLayer* make(int32_t kind, int32_t pack) {
        auto* layer = new OpenerLayer();
        layer->init();
        layer->autorelease();
        layer->m_kind = kind;
        layer->m_pack = pack;
        return layer;
    }
    void onMenuAnimationFinished(int) override {}
    int32_t socialMenuOpenerKind() const override { return m_kind; }
    int32_t socialMenuPackId() const override { return m_pack; }

private:
    int32_t m_kind = 0;
    int32_t m_pack = -1;
};

// Rows of (rank, score, name, user id).
struct SocialRow {
    int32_t rank;
    int32_t score;
    const char* name;
    uint64_t user;
};

// Adds a small level pack document to the social fixture, along with helpers that store results
// under the keys the menu asks for and read back what a column shows. The usual order is to open
// the menu, let it slide in, fill results, refresh and read the labels.
class SocialMenuLayerTest : public SocialScreenFixture {
protected:
    void SetUp() override {
        SocialScreenFixture::SetUp();
        // The document is parsed in place and its nodes point into this buffer, so the string is a
        // member and must stay unchanged while the document is in use.
        m_packs =
            R"(<levelpacks><sp_levels><pack id="1" name="PACK_1"/><pack id="4" name="ETERNAL DAY"/></sp_levels></levelpacks>)";
        levelPacksDocument.clear();
        levelPacksDocument.parse<0>(m_packs.data());
    }
    void TearDown() override {
        // Cleared while m_packs still exists, since the shared document would otherwise keep
        // pointers into a string that dies with the fixture.
        levelPacksDocument.clear();
        SocialScreenFixture::TearDown();
    }

    // No opener means the main menu's version. No frame is run here, so tests that press keys or
    // touch the menu first let it slide in.
    SocialMenuLayer* openFromMainMenu() {
        SocialMenuLayer* layer = SocialMenuLayer::create(nullptr, nullptr, false);
        EXPECT_NE(layer, nullptr);
        scene->addChildWithZAndTag(layer, 0, 21);
        return layer;
    }
    // The menu becomes a child of the opener, so removing the opener from the scene takes the menu
    // with it.
    SocialMenuLayer* openOver(OpenerLayer* opener, bool coop) {
        scene->addChild(opener);
        SocialMenuLayer* layer = SocialMenuLayer::create(nullptr, opener, coop);
        EXPECT_NE(layer, nullptr);
        opener->addChildWithZAndTag(layer, 0, 500);
        return layer;
    }
    // Finds or creates the result of one request. The arguments follow the download list:
    // "clones_saved_total_new 0 2" is held(0, 0, 2). Scope 1 with count 1 is the user's own entry,
    // scope 0 with count 2 the top rows, and scope 3 with count 5 the friends. The reference is
    // good until the map is cleared.
    static LeaderboardResult& held(int32_t index, int32_t scope, int32_t count) {
        std::unique_ptr<LeaderboardResult>& result =
            leaderboardResults[leaderboardRequestKey(leaderboardTable(index).number, scope, count)];
        if (!result)
            result = std::make_unique<LeaderboardResult>();
        return *result;
    }
    // The total is given apart from the rows, because it stands for all players on the board: two
    // rows may come from a board of a thousand. The header and the percentile are worked out from
    // it.
    static void fill(LeaderboardResult& result, int32_t total, std::vector<SocialRow> rows) {
        result.resize(static_cast<uint32_t>(rows.size()));
        result.count = static_cast<uint32_t>(rows.size());
        result.total = total;
        for (size_t i = 0; i < rows.size(); ++i) {
            result.rows[i].rank = rows[i].rank;
            result.rows[i].score = rows[i].score;
            std::strncpy(result.rows[i].name.data(), rows[i].name, 256);
            result.rows[i].userId = rows[i].user;
        }
    }
    static engine::Node* column(SocialMenuLayer* layer, int32_t panelTag, int32_t j) {
        return layer->container()->findChildByTag(panelTag)->findChildByTag(j);
    }
    // A missing label and an invisible one both give "<hidden>", so that text alone does not prove
    // that the label exists.
    static std::string shown(engine::Node* column, int32_t tag) {
        engine::Node* node = column->findChildByTag(tag);
        return node && node->isVisible() ? labelText(node) : std::string("<hidden>");
    }
    // Each column has two slots and the second panel starts at 6. A panel of two columns therefore
    // uses 0 to 3, and two panels of three columns use all twelve.
    static std::vector<int32_t> spinnerSlots(SocialMenuLayer* layer) {
        std::vector<int32_t> slots;
        for (int32_t s = 0; s < 12; ++s)
            if (layer->spinner(s))
                slots.push_back(s);
        return slots;
    }

private:
    std::string m_packs;
};

TEST_F(SocialMenuLayerTest, BoardOfEachColumn) {
    struct Case {
        int32_t pass, column;
        bool withOpener;
        int32_t pack;
        bool community, coop;
        int32_t index;
    };
    // The packs here follow simple steps. Clones are at 2 + 2 * pack, so pack 2 gives 6, with
    // missions one further; in co-op the start is 14, so pack 3 gives 20. Times are at 23 + pack,
    // or 29 + pack in co-op. Pack 4 in co-op falls back to the co-op totals 12 and 28, pack 9 uses
    // 10 for clones but the total 22 for times, and a community feed gives 33 with or without
    // co-op.
    const Case cases[] = {
        {0, 0, false, -1, false, false, 0},  {0, 1, false, -1, false, false, 1},
        {0, 2, false, -1, false, false, 22}, {1, 0, false, -1, false, false, 12},
        {1, 1, false, -1, false, false, 13}, {1, 2, false, -1, false, false, 28},
        {0, 0, true, 2, false, false, 6},    {0, 1, true, 2, false, false, 7},
        {0, 2, true, 2, false, false, 25},   {0, 0, true, 3, false, true, 20},
        {0, 1, true, 3, false, true, 21},    {0, 2, true, 3, false, true, 32},
        {0, 0, true, 4, false, false, 10},   {0, 1, true, 4, false, false, 11},
        {0, 0, true, 9, false, false, 10},   {0, 2, true, 9, false, false, 22},
        {0, 0, true, 4, false, true, 12},    {0, 2, true, 4, false, true, 28},
        {0, 0, true, 1, true, false, 33},    {0, 0, true, 1, true, true, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pass << "/" << c.column << " pack " << c.pack << " coop " << c.coop);
        const int32_t index =
            SocialMenuLayer::boardIndex(c.pass, c.column, c.withOpener, c.pack, c.community, c.coop);
        EXPECT_EQ(index, c.index);
        // The index is used to look up a board, so it must stay in range even for a pack number
        // such as 9.
        EXPECT_GE(index, 0);
        EXPECT_LT(index, leaderboardSlotCount);
    }
}

TEST_F(SocialMenuLayerTest, FromTheMainMenuThreePagesAndBothPanelsAsked) {
    // The progress and the count are set before the menu opens, as the subtitle "1/5" is read
    // straight after it.
    cache.setProgress("eggs_10", 100);
    completedAchievementCount = 1;
    SocialMenuLayer* layer = openFromMainMenu();
    ASSERT_EQ(layer->pages().size(), 3u);
    EXPECT_EQ(layer->pages()[0].kind, SocialMenuLayer::kSinglePlayerBoards);
    EXPECT_EQ(layer->pages()[0].subtitle, localizedText("SINGLE_PLAYER"));
    EXPECT_EQ(layer->pages()[1].kind, SocialMenuLayer::kCoopBoards);
    EXPECT_EQ(layer->pages()[1].subtitle, localizedText("COOP"));
    EXPECT_EQ(layer->pages()[2].kind, SocialMenuLayer::kAchievements);
    EXPECT_EQ(layer->pages()[2].subtitle, "1/5");
    EXPECT_EQ(layer->currentPage(), 0);
    ASSERT_NE(layer->focusedItem(), nullptr);
    EXPECT_EQ(layer->item(layer->focusedItem())->tag, 11) << "the first panel has the focus";
    EXPECT_EQ(theLeaderBoardListener, layer);
    // Each panel asks in the same order: the own entry of all three columns first, then the top
    // two and five friends column by column. That makes 3 + 6 = 9 requests for a panel and 18 for
    // both, with the co-op panel asked for although it is not on screen yet.
    const std::vector<std::string> asked = {"clones_saved_total_new 1 1",
                                            "missions_completed_total_new 1 1",
                                            "best_time_total 1 1",
                                            "clones_saved_total_new 0 2",
                                            "clones_saved_total_new 3 5",
                                            "missions_completed_total_new 0 2",
                                            "missions_completed_total_new 3 5",
                                            "best_time_total 0 2",
                                            "best_time_total 3 5",
                                            "clones_saved_total_coop 1 1",
                                            "missions_completed_total_coop 1 1",
                                            "best_time_total_coop 1 1",
                                            "clones_saved_total_coop 0 2",
                                            "clones_saved_total_coop 3 5",
                                            "missions_completed_total_coop 0 2",
                                            "missions_completed_total_coop 3 5",
                                            "best_time_total_coop 0 2",
                                            "best_time_total_coop 3 5"};
    EXPECT_EQ(platform.downloads, asked);
    EXPECT_EQ(spinnerSlots(layer), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(SocialMenuLayerTest, PagesByOpener) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t pack;
        bool coop;
        int32_t columns;
        std::vector<int32_t> spinners;
        const char* firstAsk;
    };
    // The spinner slots follow the column count: two columns wait in four slots, three in six and
    // one in two. The community case passes co-op as true and still expects the board without a
    // co-op ending.
    const Case cases[] = {
        {"the two-column pack",
         SocialMenuOpener::kLevelPacks,
         4,
         false,
         2,
         {0, 1, 2, 3},
         "clones_saved_level_pack_4 1 1"},
        {"a pack of the level selection",
         SocialMenuOpener::kLevelSelection,
         1,
         true,
         3,
         {0, 1, 2, 3, 4, 5},
         "clones_saved_level_pack_1_coop 1 1"},
        {"a community feed",
         SocialMenuOpener::kCommunityFeed,
         -1,
         true,
         1,
         {0, 1},
         "clones_saved_total_editor 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check below looks at the first request in the list, so the requests of the previous
        // opener have to go.
        platform.downloads.clear();
        leaderboardResults.clear();
        OpenerLayer* opener = OpenerLayer::make(c.kind, c.pack);
        SocialMenuLayer* layer = openOver(opener, c.coop);
        // Over an opener there is one page of boards and the achievements page, instead of the
        // main menu's three.
        EXPECT_EQ(layer->pages().size(), 2u);
        EXPECT_EQ(layer->pages()[0].kind, SocialMenuLayer::kOpenerBoards);
        EXPECT_EQ(layer->columnCount(), c.columns);
        EXPECT_EQ(spinnerSlots(layer), c.spinners);
        ASSERT_FALSE(platform.downloads.empty());
        EXPECT_EQ(platform.downloads.front(), c.firstAsk);
        if (c.columns == 1) {
            EXPECT_EQ(layer->pages()[0].subtitle, localizedText("LEVEL_WORLD"));
        }
        scene->removeChildWithCleanup(opener, true);
    }
}

TEST_F(SocialMenuLayerTest, RowsFromTheResults) {
    SocialMenuLayer* layer = openFromMainMenu();
    frames(20);
    // Clones: ten players, the user (id 7) ranked 7th and so merged into the second row.
    fill(held(0, 0, 2), 10, {{1, 500, "Ann", 3}, {2, 400, "Bob", 4}});
    // The user is not among the top two, so this entry takes over the second row and Bob is not
    // shown. The percentile counts the players ahead: (7 - 1) of 10 gives "Best 60%".
    fill(held(0, 1, 1), 10, {{7, 100, "Me", 7}});
    // Friends start at tag 5, names on odd tags and scores on even ones, so these two rows fill
    // tags 5 to 8 and tag 9 stays hidden.
    fill(held(0, 3, 5), 2, {{1, 500, "Ann", 3}, {7, 100, "Me", 7}});
    // Missions: nobody has a score yet.
    fill(held(1, 0, 2), 0, {{1, 0, "Ann", 3}});
    // Best time: the user second of a thousand, and a namesake who is somebody else.
    fill(held(22, 0, 2), 1000, {{1, 83456, "Ann", 3}, {2, 90000, "Me", 7}});
    // Here the user is already second in the top rows. With one player ahead of a thousand the
    // share is 0.1%, which is shown as 1.
    fill(held(22, 1, 1), 1000, {{2, 90000, "Me", 7}});
    // The same name with id 8: rows are matched by user id, so this one must keep the ordinary
    // colour.
    fill(held(22, 3, 5), 1, {{1, 95000, "Me", 8}});
    layer->onScoresDownloaded(0, 1, 1, false);
    EXPECT_EQ(layer->pendingScope(), -1) << "the own entry alone refreshes nothing";
    // One notice for board 0 is enough. The refresh on the next frame also fills the friends and
    // the other two columns from the results already held.
    layer->onScoresDownloaded(0, 0, 2, false);
    EXPECT_EQ(layer->pendingScope(), 0);
    frame(kFrame);

    engine::Node* clones = column(layer, SocialMenuLayer::kFirstPanelTag, 0);
    EXPECT_EQ(shown(clones, 0), formatOneNumber(localizedText("NUM_PLAYERS"), 'd', 10, "%d"));
    EXPECT_EQ(shown(clones, 1), "1. Ann");
    EXPECT_EQ(shown(clones, 2), "500");
    EXPECT_EQ(shown(clones, 3), "7. Me (Best 60%)");
    EXPECT_EQ(shown(clones, 5), "1. Ann");
    EXPECT_EQ(shown(clones, 7), "7. Me");
    EXPECT_EQ(shown(clones, 9), "<hidden>") << "rows past the friends stay hidden";
    // Only the red part is compared: 254 on the user's row and 137 on the others. The label must
    // exist, because the cast result is used unchecked.
    auto colour = [](engine::Node* column, int32_t tag) {
        return dynamic_cast<engine::RGBAProtocol*>(column->findChildByTag(tag))->getColor();
    };
    EXPECT_EQ(colour(clones, 3).r, 254) << "the user's row is warm";
    EXPECT_EQ(colour(clones, 1).r, 137);

    engine::Node* missions = column(layer, SocialMenuLayer::kFirstPanelTag, 1);
    // With a total of 0 the header shows the plain title instead of a number of players.
    EXPECT_EQ(shown(missions, 0), localizedText("TOP_SCORE"));
    EXPECT_EQ(shown(missions, 1), "<hidden>") << "a score of 0 shows no row";

    engine::Node* times = column(layer, SocialMenuLayer::kFirstPanelTag, 2);
    // Times are held in milliseconds: 83456 is 60000 + 23456, so one minute, 23 seconds and 456
    // thousandths.
    EXPECT_EQ(shown(times, 2), "0:01:23.456");
    EXPECT_EQ(shown(times, 3), "2. Me (Best 1%)") << "the percentile is never below 1";
    EXPECT_EQ(colour(times, 5).r, 137) << "a namesake in the friends list is not the user";

    // Both slots of the first column are empty once its top rows and its friends have arrived.
    EXPECT_EQ(layer->spinner(0), nullptr);
    EXPECT_EQ(layer->spinner(1), nullptr);
    EXPECT_NE(layer->spinner(6), nullptr) << "the co-op panel still waits";
}

TEST_F(SocialMenuLayerTest, PlayerNamesAreShownAsValidBoundedText) {
    SocialMenuLayer* layer = openFromMainMenu();
    frames(20);
    const std::string longName(300, 'x');
    // The two bytes that are not valid UTF-8 each become a question mark and the control character
    // is dropped. The long name reaches the result as 256 characters and the label as 32.
    fill(held(0, 0, 2), 2, {{1, 5, "Bad\xff\xfe name\x01", 3}, {2, 4, longName.c_str(), 4}});
    // Called directly, the refresh needs neither a download notice nor a frame; with -1 it covers
    // top rows and friends alike.
    layer->updateLeaderboardRows(-1);
    engine::Node* clones = column(layer, SocialMenuLayer::kFirstPanelTag, 0);
    EXPECT_EQ(shown(clones, 1), "1. Bad?? name");
    EXPECT_EQ(shown(clones, 3), "2. " + std::string(32, 'x'));
}

// The platform may know no name for the player (no persona name configured): the player's own rows
// still name the player.
TEST_F(SocialMenuLayerTest, TheOwnRowsWithoutANameShowTheDefault) {
    // Cleared before the menu opens, so neither the platform nor the entries of user 7 below can
    // supply a name.
    platform.name.clear();
    SocialMenuLayer* layer = openFromMainMenu();
    frames(20);
    fill(held(0, 0, 2), 10, {{1, 500, "Ann", 3}, {2, 400, "", 4}});
    fill(held(0, 1, 1), 10, {{7, 100, "", 7}});
    fill(held(0, 3, 5), 2, {{1, 500, "Ann", 3}, {7, 100, "", 7}});
    layer->updateLeaderboardRows(-1);
    engine::Node* clones = column(layer, SocialMenuLayer::kFirstPanelTag, 0);
    const std::string you = localizedText("LEADERBOARD_YOU");
    // Checked by itself because the rows below are compared with whatever text the lookup
    // returned.
    EXPECT_EQ(you, "You");
    EXPECT_EQ(shown(clones, 3), "7. " + you + " (Best 60%)");
    EXPECT_EQ(shown(clones, 7), "7. " + you);
    // Somebody else's row without a name stays without one.
    fill(held(0, 0, 2), 10, {{1, 500, "Ann", 3}, {2, 400, "", 4}});
    layer->updateLeaderboardRows(-1);
    EXPECT_EQ(shown(clones, 3), "7. " + you + " (Best 60%)");
    // User 3 is not the player, so the default must not appear: the rank and its dot stand alone.
    fill(held(0, 3, 5), 2, {{1, 500, "", 3}});
    layer->updateLeaderboardRows(-1);
    EXPECT_EQ(shown(clones, 5), "1. ");
}

// In every panel layout the longest name a row may show ends before the widest score of its row
// begins.
TEST_F(SocialMenuLayerTest, LongNamesStopBeforeTheScoreColumn) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t pack;
        int32_t columns;
    };
    const Case cases[] = {{"three columns", SocialMenuOpener::kLevelSelection, 1, 3},
                          {"two columns", SocialMenuOpener::kLevelPacks, 4, 2},
                          {"one column", SocialMenuOpener::kCommunityFeed, -1, 1}};
    // Forty wide letters are more than the 32 a row shows, so the name is measured at its full
    // permitted length.
    const std::string longName(40, 'W');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenerLayer* opener = OpenerLayer::make(c.kind, c.pack);
        SocialMenuLayer* layer = openOver(opener, false);
        ASSERT_EQ(layer->columnCount(), c.columns);
        frames(20);
        for (int32_t j = 0; j < c.columns; ++j) {
            SCOPED_TRACE(j);
            // The layer is asked for the board, so the results land under the keys this panel
            // reads, whichever opener made it.
            const int32_t board = layer->boardOf(0, j);
            // Two thousand million is close to the int32_t limit and gives a ten-digit score; in a
            // time column it reads as over 555 hours. Rank 999 gives the user's row a three-digit
            // rank as well as the percentile.
            fill(held(board, 0, 2), 1000, {{1, 2000000000, longName.c_str(), 3}, {999, 1999999999, "Me", 7}});
            fill(held(board, 1, 1), 1000, {{999, 1999999999, "Me", 7}});
            fill(held(board, 3, 5), 1, {{1, 2000000000, longName.c_str(), 3}});
        }
        layer->updateLeaderboardRows(-1);
        for (int32_t j = 0; j < c.columns; ++j) {
            SCOPED_TRACE(j);
            engine::Node* col = column(layer, SocialMenuLayer::kFirstPanelTag, j);
            // The name tags of both top rows and of the first friend; the score of a row is always
            // the next tag.
            for (int32_t tag : {1, 3, 5}) {
                SCOPED_TRACE(tag);
                engine::Node* name = col->findChildByTag(tag);
                engine::Node* score = col->findChildByTag(tag + 1);
                ASSERT_TRUE(name && score && name->isVisible() && score->isVisible());
                const engine::Rect nameBox = name->getBoundingBox();
                const engine::Rect scoreBox = score->getBoundingBox();
                ASSERT_GT(nameBox.size.width, 0.0f);
                // Both labels are children of the same column, so their boxes are in the same
                // coordinates and can be compared directly.
                EXPECT_LT(nameBox.getMaxX(), scoreBox.getMinX());
                // A row may run past its column's own width, but by no more than that width again:
                // 310 for a column of 155.
                EXPECT_LE(scoreBox.getMaxX(), col->getContentSize().width * 2.0f);
            }
        }
        scene->removeChildWithCleanup(opener, true);
        // The results are keyed by board and not by opener, so they are dropped before the next
        // layout is measured.
        leaderboardResults.clear();
    }
}

TEST_F(SocialMenuLayerTest, PagingByDragWheelAndKeys) {
    SocialMenuLayer* layer = openFromMainMenu();
    frames(20);
    engine::Node* box = layer->container();
    engine::Touch* touch = touchAt(600.0f, 300.0f);
    ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
    moveTouch(touch, 500.0f, 300.0f);
    layer->onTouchMoved(touch, nullptr);
    layer->onTouchEnded(touch, nullptr);
    EXPECT_EQ(layer->currentPage(), 0) << "less than a quarter of the page springs back";
    // The page springs back over several frames, so its position is read only after it has
    // settled.
    frames(60);
    EXPECT_NEAR(box->getPositionX(), 0.0f, 0.5f);

    // The same touch starts again at 500, where it was left, and moves 200 to the right, towards a
    // page that does not exist.
    ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
    moveTouch(touch, 600.0f, 300.0f);
    layer->onTouchMoved(touch, nullptr);
    moveTouch(touch, 700.0f, 300.0f);
    layer->onTouchMoved(touch, nullptr);
    layer->onTouchEnded(touch, nullptr);
    EXPECT_EQ(layer->currentPage(), 0) << "never before the first page";
    // The box has to be back at 0, since the wheel step below is checked as an absolute position.
    frames(60);

    layer->onScroll(-30.0f, 0.0f, 0);
    EXPECT_NEAR(box->getPositionX(), -300.0f, 1.0f) << "10 points per wheel unit";
    // The last argument marks the end of the gesture. No distance is added, so the turn to page 1
    // comes from the 300 points already scrolled.
    layer->onScroll(0.0f, 0.0f, 1);
    EXPECT_EQ(layer->currentPage(), 1) << "the end of a wheel gesture snaps";

    layer->onButtonDown(0, engine::PadButton::RightShoulder);
    // The first press goes from page 1 to page 2 and the second has nowhere to go, so the last
    // page is a stop and does not wrap round.
    layer->onButtonDown(0, engine::PadButton::RightShoulder);
    EXPECT_EQ(layer->currentPage(), 2);
    EXPECT_EQ(layer->item(layer->focusedItem())->tag, 10) << "the focus follows the page";
    layer->onButtonDown(0, engine::PadButton::LeftShoulder);
    layer->onButtonDown(0, engine::PadButton::LeftShoulder);
    // One press more than needed: the pages go 2, 1, 0 and then stay at 0.
    layer->onButtonDown(0, engine::PadButton::LeftShoulder);
    EXPECT_EQ(layer->currentPage(), 0);
}

TEST_F(SocialMenuLayerTest, OnlyTheAchievementsPageScrollsWithTheKeysWhileFocused) {
    SocialMenuLayer* layer = openFromMainMenu();
    frames(20);
    AchievementTableViewLayer* page = layer->achievementsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->padFocus);
    layer->onButtonDown(0, engine::PadButton::RightShoulder);
    layer->onButtonDown(0, engine::PadButton::RightShoulder);
    // The focus is handed to the table during the frame update and not by the key press, so one
    // frame must pass before it is checked.
    frame(kFrame);
    EXPECT_TRUE(page->padFocus);
}

TEST_F(SocialMenuLayerTest, CloseReturnsToTheOpenerOrAddsAMainMenu) {
    SocialMenuLayer* fromMenu = openFromMainMenu();
    fromMenu->onSystemKey(1);
    EXPECT_FALSE(fromMenu->closing()) << "back is ignored while the menu slides in";
    // Lets the slide in finish, as the close button would otherwise be ignored like the back key
    // above.
    frames(20);
    fromMenu->onButtonDown(0, engine::PadButton::Y);
    EXPECT_TRUE(fromMenu->closing());
    frames(17);
    EXPECT_EQ(made, std::vector<std::string>{"main menu 21"});
    EXPECT_EQ(scene->findChildByTag(21), nullptr);
    ASSERT_NE(scene->findChildByTag(6), nullptr);
    // The global listener must not keep pointing at a menu that has left the scene.
    EXPECT_EQ(theLeaderBoardListener, nullptr);

    // The second half closes a menu that has an opener. No main menu may be added then, which is
    // why the list of made screens still has one entry at the end.
    OpenerLayer* opener = OpenerLayer::make(SocialMenuOpener::kLevelSelection, 1);
    SocialMenuLayer* over = openOver(opener, false);
    frames(20);
    over->onButtonDown(0, engine::PadButton::B);
    frames(17);
    EXPECT_EQ(opener->findChildByTag(500), nullptr);
    EXPECT_EQ(opener->menuAnimationDirection(), engine::ui::MenuAnimator::kIn)
        << "the opener slides in again";
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(SocialMenuLayerTest, TheLinksOpenTheProductsPages) {
    // It is never handed to the menu, so it has to exist before the first link is pressed and stay
    // until the last check.
    platform::RecordingUrlOpener opener;
    SocialMenuLayer* layer = openFromMainMenu();
    frames(20);
    // Items 1, 3 and 4 are the web site, the news page and the community page, in the order the
    // list below expects.
    layer->onPadItemActivated(1, engine::PadButton::A);
    layer->onPadItemActivated(3, engine::PadButton::A);
    layer->onPadItemActivated(4, engine::PadButton::A);
    EXPECT_EQ(opener.opened,
              (std::vector<std::string>{SocialMenuLayer::kWebSiteLink, SocialMenuLayer::kNewsPageLink,
                                        SocialMenuLayer::kCommunityPageLink}));
    layer->onPadItemActivated(2, engine::PadButton::A); // the platform's own board: nothing to open here
    EXPECT_EQ(opener.opened.size(), 3u);

    // Signed out, the platform's board explains itself, and the keys wait for the popup.
    platform.signedIn = false;
    layer->platformBoardPressed(nullptr);
    ASSERT_NE(layer->findChildByTag(500), nullptr);
    // The lock follows the popup from frame to frame: it is set on the frame after the popup
    // appears and lifted on the frame after it is removed.
    frame(kFrame);
    EXPECT_TRUE(layer->locked);
    layer->removeChildWithCleanup(layer->findChildByTag(500), true);
    frame(kFrame);
    EXPECT_FALSE(layer->locked);
}

// The local store of this machine with the score of another player written into its file, as a
// store that shows other players keeps them.
class SeededLocalStore : public LocalStore {
public:
    using LocalStore::LocalStore;
    // Writes the name and score under any user id. The normal upload takes no user, so it cannot
    // place a second player on the board.
    void seed(const std::string& board, uint64_t user, const std::string& name, int32_t score) {
        putFriendName(user, name);
        putScore(board, user, score, true);
    }
};

TEST_F(SocialMenuLayerTest, TheLocalStoresBoardShowsBothPlayersWithTheOwnRowMarked) {
    TempTree tree;
    // Points the store at a temporary folder. It is declared before the stores, so the path is in
    // place when they load and write and is undone only after they are gone.
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    {
        // The file of user 7 ("Me"): another player ahead, and the user's own score (the upload
        // writes the file).
        SeededLocalStore writer(7, "Me");
        writer.init();
        writer.seed("clones_saved_total_new", 2, "Wren", 120);
        bool found = false;
        // The board handle arrives only in the callback, so the user's score is uploaded from
        // inside it. The callback refers to local variables and must therefore run before this
        // block ends.
        writer.findLeaderboard("clones_saved_total_new", StorePlatform::BoardSort::LargestFirst,
                               [&](bool ok, StorePlatform::BoardHandle board, bool) {
                                   found = ok;
                                   writer.uploadScore(board, true, 90);
                               });
        // Delivers the waiting result; without this call found would stay false.
        writer.runCallbacks();
        ASSERT_TRUE(found);
    }
    // A second store with the same user, so what the menu shows was read back from the file and
    // not from the writer's memory.
    LocalStore store(7, "Me");
    ASSERT_TRUE(store.init());
    SocialPlatformStore social(store, {});
    // Replaces the fixture's recording platform before the menu opens, because the menu sends its
    // requests while it is being created.
    theSocialPlatform = &social;

    SocialMenuLayer* layer = openFromMainMenu();
    // The update delivers the platform's answers and the frame then lets the menu use them.
    // Several rounds are run, since an answer may lead to further requests.
    for (int i = 0; i < 40; ++i) {
        social.update(); // the platform's results, once a world update
        frame(kFrame);
    }
    engine::Node* clones = column(layer, SocialMenuLayer::kFirstPanelTag, 0);
    EXPECT_EQ(shown(clones, 1), "1. Wren");
    EXPECT_EQ(shown(clones, 2), "120");
    // One of two players is ahead, so the percentile is (2 - 1) of 2, or 50%.
    EXPECT_EQ(shown(clones, 3), "2. Me (Best 50%)");
    EXPECT_EQ(dynamic_cast<engine::RGBAProtocol*>(clones->findChildByTag(3))->getColor().r, 254);
    EXPECT_EQ(dynamic_cast<engine::RGBAProtocol*>(clones->findChildByTag(1))->getColor().r, 137);
    EXPECT_EQ(shown(clones, 5), "2. Me") << "the friends list holds the user alone";
    // The local platform is destroyed when the test ends, so the global pointer goes back to the
    // fixture's own before that.
    theSocialPlatform = &platform;
}

// Finishes every request at once on the calling thread.
class InlineStarter : public ThreadStarter {
public:
    // Keeps a plain reference, which holds because the client owns the starter and so outlives it.
    explicit InlineStarter(HttpClient& client) : m_client(client) {}
    // The request is finished when this returns, but its listener hears nothing until the client
    // dispatches its responses. The test removes the menu in that gap.
    void start(HttpRequest* request) override { m_client.runRequest(request); }
    // Nothing is ever still running once start has returned, so the count is zero.
    int32_t activeCount() override { return 0; }

private:
    HttpClient& m_client;
};

class RepliesHeard : public k::NetworkDataListener {
public:
    void onDataReceived(const HttpResponse&) override { ++received; }
    void onRequestFailed(const RequestInfo&, const HttpError&) override { ++failed; }
    int received = 0;
    int failed = 0;
};

TEST_F(SocialMenuLayerTest, RepliesOfOtherScreensOutliveTheMenu) {
    HttpClient client;
    // Answers every request with status 200 and the body "ok", without touching the network.
    client.setup(nullptr, std::make_unique<FakeHttpTransport>([](const HttpTransferRequest&) {
                     HttpTransferResult result;
                     result.completed = true;
                     result.status = 200;
                     result.bytes = {'o', 'k'};
                     return result;
                 }));
    client.setThreadStarter(std::make_unique<InlineStarter>(client));
    theHttpClient = &client;
    RepliesHeard heard;
    {
        SocialMenuLayer* layer = openFromMainMenu();
        // The listener is the counter and not the menu, so this request belongs to another screen
        // although the menu is open when it is sent.
        client.enqueue(&heard, RequestInfo{23, {}}, 255, "https://levels.test/list");
        client.pump(); // finished, not yet handed over
        layer->removeFromParentWithCleanup(true);
        // Empties the autorelease pool, so no reference held there keeps the menu alive and its
        // teardown is over before the reply is handed out.
        engine::PoolManager::instance()->pop();
    }
    // If the menu's teardown dropped all waiting replies instead of only its own, the counter
    // would stay at zero here.
    client.dispatchResponses();
    // The client is a local variable, so the global pointer is cleared before it goes out of
    // scope.
    theHttpClient = nullptr;
    EXPECT_EQ(heard.received, 1) << "the online list's reply still reaches it";
}

} // namespace
