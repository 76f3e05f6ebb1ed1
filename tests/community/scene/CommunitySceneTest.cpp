// The community scene: which page opens for which request, the download-error popup and the page
// after its OK, the pending page, the spinner's fade and turn, and the backdrop by time of day.
#include "tests/community/CommunityFixture.h"

#include "engine/scene/node/NodeTreeOpacity.h"
#include "engine/scene/sprites/Sprite.h"

namespace {

// Texts the popup shows.
std::vector<std::string> popupTexts(engine::Node* popup) {
    std::vector<std::string> texts;
    communitytest::collectTexts(popup, texts);
    return texts;
}

// Matches a whole text, not a part of one, so a message joined with other words in a single label
// would not be found.
bool shows(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Each row builds a fresh scene with error kind 0, so the page layer is there as soon as create
// returns. Page 2 needs a user id: with "" it falls back to the feed list, with "u1" it opens the
// feed content. Pages 0, 4, 5 and -7 fall back as well.
TEST_F(CommunityTest, EachRequestedPageOpensItsLayerOrTheFeedList) {
    struct Row {
        int32_t page;
        std::string userId;
        int32_t tag;
    };
    const Row rows[] = {
        {0, "", CommunityScene::kFeedListTag}, {1, "", CommunityScene::kFeedListTag},
        {2, "", CommunityScene::kFeedListTag}, {2, "u1", CommunityScene::kFeedContentTag},
        {3, "", CommunityScene::kHubTag},      {4, "", CommunityScene::kFeedListTag},
        {5, "", CommunityScene::kFeedListTag}, {-7, "", CommunityScene::kFeedListTag},
    };
    for (const Row& row : rows) {
        // Set before create, because the page is chosen while the scene is being made. Rows
        // without a user must write "" too, or "u1" would carry over from the row before.
        client.identity().userId = row.userId;
        CommunityScene* scene = CommunityScene::create(nullptr, row.page, 0);
        ASSERT_NE(scene, nullptr) << row.page;
        ASSERT_NE(scene->pageLayer(), nullptr) << row.page;
        EXPECT_EQ(scene->pageLayer()->getTag(), row.tag) << row.page << " " << row.userId;
        EXPECT_EQ(scene->pageLayer()->getZOrder(), 1);
        EXPECT_EQ(scene->pendingPage(), 0);
        EXPECT_EQ(scene->findChildByTag(CommunityScene::kPopupTag), nullptr);
        ASSERT_NE(scene->spinner(), nullptr);
        // One above the page layer's 1, so the spinner draws over whichever page is open.
        EXPECT_EQ(scene->spinner()->getZOrder(), 2);
        engine::PoolManager::purge();
    }
}

// A non-zero error kind holds the page back: the scene starts with the popup alone, and the
// requested page opens when the popup closes. Kind 1 picks the level download message and kind 7
// the generic one, while the header and OK are the same for both.
TEST_F(CommunityTest, ADownloadErrorShowsItsMessageAloneAndOkOpensThePageRemembered) {
    struct Row {
        int32_t page;
        int32_t errorKind;
        const char* messageKey;
        int32_t tagAfterOk;
    };
    const Row rows[] = {
        {0, 1, "SERVER_ERROR_MESSAGE_LEVEL_DOWNLOAD", CommunityScene::kFeedListTag},
        {3, 7, "SERVER_ERROR_MESSAGE_GENERIC", CommunityScene::kHubTag},
        {2, 1, "SERVER_ERROR_MESSAGE_LEVEL_DOWNLOAD", CommunityScene::kFeedListTag},
        {3, 1, "SERVER_ERROR_MESSAGE_LEVEL_DOWNLOAD", CommunityScene::kHubTag},
    };
    for (const Row& row : rows) {
        CommunityScene* scene = CommunityScene::create(nullptr, row.page, row.errorKind);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->pageLayer(), nullptr) << row.page;
        engine::Node* popup = scene->findChildByTag(CommunityScene::kPopupTag);
        ASSERT_NE(dynamic_cast<engine::ui::PopupLayer*>(popup), nullptr);
        EXPECT_EQ(popup->getZOrder(), 100);
        // Collected while the popup is still up; the close handler below changes what the scene
        // holds.
        const std::vector<std::string> texts = popupTexts(popup);
        EXPECT_TRUE(shows(texts, localizedText(row.messageKey))) << row.messageKey;
        EXPECT_TRUE(shows(texts, localizedText("SERVER_ERROR_HEADER_GENERIC")));
        EXPECT_TRUE(shows(texts, "OK"));
        // The number is kept as requested, so 0 stays 0 here and turns into the feed list only
        // when the page opens.
        EXPECT_EQ(scene->pageAfterError(), row.page);
        // The handler is called directly with no sender, so the test needs no touch or pad input
        // to press OK.
        scene->onDownloadErrorClosed(nullptr, engine::ui::PopupLayer::kCallbackEvent);
        ASSERT_NE(scene->pageLayer(), nullptr);
        EXPECT_EQ(scene->pageLayer()->getTag(), row.tagAfterOk) << row.page << " " << row.errorKind;
        EXPECT_EQ(scene->pendingPage(), 0);
        engine::PoolManager::purge();
    }
}

// A pending page is looked up differently from a requested one. Pages 4 and 5 open the loader and
// the search here, though create turns them into the feed list, and page 2 opens the feed content
// with no user id set by this test.
TEST_F(CommunityTest, ThePendingPageReplacesTheShownOneOnlyForPagesOneToFive) {
    struct Row {
        int32_t pending;
        int32_t tag; // the layer shown afterwards; the feed list's when the page was no page
    };
    const Row rows[] = {
        {0, CommunityScene::kFeedListTag},  {6, CommunityScene::kFeedListTag},
        {-1, CommunityScene::kFeedListTag}, {2, CommunityScene::kFeedContentTag},
        {3, CommunityScene::kHubTag},       {4, CommunityScene::kLoaderTag},
        {5, CommunityScene::kSearchTag},    {1, CommunityScene::kFeedListTag},
    };
    for (const Row& row : rows) {
        CommunityScene* scene = CommunityScene::create(nullptr, 1, 0);
        ASSERT_NE(scene, nullptr);
        // Kept only to compare addresses; it must not be dereferenced once showPendingPage has
        // run, since the layer may be gone.
        engine::Node* before = scene->pageLayer();
        scene->setPendingPage(row.pending);
        scene->showPendingPage();
        EXPECT_EQ(scene->pendingPage(), 0);
        ASSERT_NE(scene->pageLayer(), nullptr);
        EXPECT_EQ(scene->pageLayer()->getTag(), row.tag) << row.pending;
        // The tag alone cannot tell a kept layer from a rebuilt one. Pending 1 ends with the feed
        // list's tag but a new layer, while 0, 6 and -1 leave the very same layer in place.
        if (row.pending < 1 || row.pending > 5)
            EXPECT_EQ(scene->pageLayer(), before) << row.pending;
        else
            EXPECT_NE(scene->pageLayer(), before) << row.pending;
        // One page layer at a time.
        int pages = 0;
        for (int32_t page = 1; page <= 5; ++page)
            pages += scene->findChildByTag(CommunityScene::pageTag(page)) ? 1 : 0;
        EXPECT_EQ(pages, 1);
        engine::PoolManager::purge();
    }
}

TEST_F(CommunityTest, TheSpinnerWaitsOnlyAtItsFirstShowingAndKeepsTurningAcrossScenes) {
    // Plain layers stand in for the real pages, so no page's own code shows or hides the spinner
    // while the steps below are counted.
    CommunityScene::makePageLayer = [](int32_t) -> engine::Layer* { return engine::Layer::create(); };
    CommunityScene* scene = open(1);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->shredder(), nullptr);
    EXPECT_EQ(scene->shredder()->getOpacity(), 0);
    // The angle is shared by all scenes and may already have moved, so later checks measure from
    // this value.
    const float angle = CommunityScene::spinnerAngle();
    scene->showSpinner(true);
    // Four steps of 0.1 add up to 0.4 s, still inside the first delay. The 0.2 step takes the
    // total to 0.6 s and uses the delay up without fading; the fade begins with the step after it.
    for (int i = 0; i < 4; ++i) {
        scene->update(0.1f);
        EXPECT_EQ(scene->spinnerOpacity(), 0) << i;
    }
    scene->update(0.2f); // the delay runs out
    EXPECT_EQ(scene->spinnerOpacity(), 0);
    scene->update(0.1f);
    EXPECT_EQ(scene->spinnerOpacity(), 100);
    EXPECT_EQ(scene->shredder()->getOpacity(), 100);
    scene->showSpinner(false);
    scene->update(0.1f);
    scene->update(0.1f);
    EXPECT_EQ(scene->spinnerOpacity(), 0);
    EXPECT_EQ(scene->shredder()->getOpacity(), 0);
    scene->showSpinner(true);
    scene->update(0.1f);
    EXPECT_EQ(scene->spinnerOpacity(), 100); // no delay the second time
    // The steps so far sum to 0.4 + 0.2 + 0.1 + 0.2 + 0.1 = 1.0 s, which gives 100 degrees. The
    // angle therefore advances during the delay and while hidden too, at 100 degrees a second.
    EXPECT_NEAR(CommunityScene::spinnerAngle(), angle + 100.0f, 1e-3);
    EXPECT_NEAR(scene->shredder()->getRotation(), CommunityScene::spinnerAngle(), 1e-3);

    // A new scene starts with the first delay again, and the angle goes on from where it was.
    CommunityScene* next = CommunityScene::create(nullptr, 1, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_FLOAT_EQ(next->spinnerDelay(), CommunityScene::kFirstSpinnerDelay);
    // Half a second adds 50 degrees to the earlier 100, before this scene has been asked to show
    // its spinner.
    next->update(0.5f);
    EXPECT_NEAR(CommunityScene::spinnerAngle(), angle + 150.0f, 1e-3);
    // A page asking for the spinner at once skips the delay.
    next->showSpinner(true, true);
    next->update(0.1f);
    EXPECT_EQ(next->spinnerOpacity(), 100);
}

TEST_F(CommunityTest, TheBackdropFollowsTheTimeOfDay) {
    // Pairs of raw time of day and expected level. Values outside 0 to 3, here -1 and 99, end at
    // 177 just as 3 does.
    const int32_t rows[][2] = {{0, 143}, {1, 169}, {2, 173}, {3, 177}, {-1, 177}, {99, 177}};
    for (const auto& row : rows)
        EXPECT_EQ(CommunityScene::backdropLevel(timeOfDayFrom(row[0])), row[1]) << row[0];
}

TEST_F(CommunityTest, TreeOpacityChangesTheSpritesBelowAPlainNode) {
    engine::Node* plain = engine::Node::create();
    engine::Sprite* a = engine::Sprite::createWithFrameName("UI Assets/button-bg.png");
    engine::Sprite* b = engine::Sprite::createWithFrameName("UI Assets/loading-shredder.png");
    ASSERT_TRUE(plain && a && b);
    engine::Node* middle = engine::Node::create();
    // One sprite sits directly under the plain node and the other a level deeper, below a second
    // plain node, so the call has to pass through nodes that are not sprites.
    plain->addChild(a);
    plain->addChild(middle);
    middle->addChild(b);
    engine::setNodeTreeOpacity(plain, 77);
    EXPECT_EQ(a->getOpacity(), 77);
    EXPECT_EQ(b->getOpacity(), 77);
    // Starting from a leaf changes that leaf only; the sprite in the neighbouring branch keeps its
    // 77.
    engine::setNodeTreeOpacity(a, 5);
    EXPECT_EQ(a->getOpacity(), 5);
    EXPECT_EQ(b->getOpacity(), 77);
}

TEST_F(CommunityTest, RefreshReloadsTheFeedListUnlessItsLeaderboardsAreOpen) {
    CommunityScene* scene = open(1);
    ASSERT_NE(feedLayer(), nullptr);
    // The effect is read from a flag on the feed layer, so the test does not wait for a reload to
    // finish.
    scene->refresh();
    EXPECT_TRUE(feedLayer()->reloadRequested());

    CommunityScene* hub = CommunityScene::create(nullptr, 3, 0);
    hub->refresh(); // no feed list: nothing happens
    EXPECT_EQ(hub->pageLayer()->getTag(), CommunityScene::kHubTag);
}

} // namespace
