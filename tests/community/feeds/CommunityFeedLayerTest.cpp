// The feed list against a fake level service: the probe before the feeds, hostile replies, the
// pictures one at a time, the mode switch, opening a feed, the reload and the pad's ways between
// the tabs, the cards and the buttons.
#include "tests/community/CommunityFixture.h"

#include "engine/scene/sprites/Sprite.h"
#include "online/content/OnlineSession.h"
#include "services/layout/ScreenLayout.h"
#include "services/user/UserFolder.h"
#include "ui/scroll/ScrollView.h"

#include <filesystem>
#include <optional>
#include <set>

namespace {

using communitytest::Answer;
using communitytest::feedJson;
using communitytest::feedList;
using Navigator = engine::ui::MenuPadNavigator;

// Searches the labels collected from the layer's popup for one that equals the localized text of
// `key`. Without a popup the answer is false, so a single call checks both that a popup is up and
// that it carries this message.
bool popupShows(engine::Node* layer, const char* key) {
    engine::Node* popup = layer->findChildByTag(CommunityFeedLayer::kPopupTag);
    if (!popup)
        return false;
    std::vector<std::string> texts;
    communitytest::collectTexts(popup, texts);
    return std::find(texts.begin(), texts.end(), localizedText(key)) != texts.end();
}

// The PNG chunk checksum.
uint32_t crc32Of(const std::string& bytes) {
    // The register starts as all ones and is inverted at the end, as PNG requires; readers that
    // check the checksum would refuse the chunk if either half were left out.
    uint32_t crc = 0xffffffffu;
    // Read as unsigned char, because a signed char from 0x80 up would extend its sign into the
    // upper 24 bits of the register.
    for (unsigned char c : bytes) {
        crc ^= c;
        // One round per bit, lowest first. `0u - (crc & 1u)` is all ones when the low bit is set
        // and zero otherwise, so the polynomial is mixed in just for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Every file below the folder, by its path.
std::set<std::string> filesBelow(const std::string& folder) {
    std::set<std::string> files;
    std::error_code error;
    // With the error code, a folder that does not exist gives an empty set instead of an
    // exception. Directories are entries too, so callers get folders as well as files in the
    // result.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        files.insert(entry.path().string());
    return files;
}

TEST_F(CommunityTest, TheListProbesTheServiceThenAsksForTheFeedsOfItsMode) {
    // Set before the page opens, as the list takes its first mode from here: co-op is mode 2 in
    // the request below, although its tab has index 1.
    content->feedTab = GameMode::Coop;
    CommunityFeedLayer* layer = openFeedList("[" + feedJson("Newest", "newest_coop", 12) + "," +
                                             feedJson("Top rated", "top_coop", 3) + "," +
                                             feedJson("Last played", "lastplayed_coop", 0) + "]");
    ASSERT_NE(layer, nullptr);
    const std::vector<std::string> paths = startedPaths();
    // A lower bound, since picture requests may already have followed the probe and the feed
    // request by the time the list is shown.
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[0], "/");
    EXPECT_EQ(paths[1], "/api/feeds?gameMode=2");
    // Three feeds came in the reply but the one with a level count of 0 gets no card, so two
    // remain, in the order of the reply.
    ASSERT_EQ(layer->cards().size(), 2u);
    EXPECT_EQ(layer->cards()[0]->title(), "Newest");
    EXPECT_EQ(layer->cards()[1]->title(), "Top rated");
    EXPECT_FALSE(community->spinnerVisible());
    EXPECT_FLOAT_EQ(layer->scrollTargetX(), 0.0f);
    EXPECT_FLOAT_EQ(layer->tabTargetY(), safeAreaTop());
    // The co-op tab is the second one.
    ASSERT_NE(layer->tabHighlight(1), nullptr);
    EXPECT_TRUE(layer->tabHighlight(1)->isVisible());
    EXPECT_FALSE(layer->tabHighlight(0)->isVisible());
    EXPECT_FALSE(layer->tabHighlight(2)->isVisible());
    // The chosen tab is drawn one step above its neighbours, 101 against 100.
    EXPECT_EQ(layer->tab(1)->getZOrder(), 101);
    EXPECT_EQ(layer->tab(0)->getZOrder(), 100);
    // Two cards fit the window: they stand centred and the strip does not scroll.
    EXPECT_FALSE(layer->scrollView()->isTouchEnabled());
}

TEST_F(CommunityTest, TheSpinnerShowsWhileTheServiceIsAskedAndWithoutAnAnswerNothingFollows) {
    answer("/", {200, "ok", false});
    holding = false;
    open(1);
    CommunityFeedLayer* layer = feedLayer();
    ASSERT_NE(layer, nullptr);
    // One step is enough for the layer to count as started, with the spinner up at zero delay. The
    // test stops here and runs no further frames.
    step();
    EXPECT_TRUE(layer->started());
    EXPECT_TRUE(community->spinnerVisible());
    EXPECT_FLOAT_EQ(community->spinnerDelay(), 0.0f);
}

// Opens the page anew for each row with that row's two answers, waits for either outcome, then
// compares the popup or the cards, and last the files on disk. The rows separate a reply refused
// as a whole, which brings a popup, from one whose unusable entries are dropped, which leaves a
// shorter or empty strip.
TEST_F(CommunityTest, HostileFeedRepliesEndInThePopupAnEmptyStripOrBoundedCards) {
    std::string many = "[";
    for (int i = 0; i < 10000; ++i)
        many += std::string(i ? "," : "") + feedJson("F", "f" + std::to_string(i), 1);
    many += "]";
    // `probe` answers the first request and `feeds` the second; an empty `{}` leaves the fixture's
    // default answer. `cards` counts only for rows without a popup.
    struct Row {
        const char* what;
        Answer probe;
        Answer feeds;
        const char* popupKey; // null: no popup
        size_t cards;
    };
    // A JSON null passes as an empty list, but an object does not. A failed probe gives the
    // connection message even though good feeds are ready behind it. Entries of the wrong type
    // vanish silently, while 10,000 well-formed ones are refused together rather than cut down to
    // a limit. A broken name or a filter that looks like a path still yields a card; what such
    // filters may do is checked on disk further down.
    const Row rows[] = {
        {"empty list", {}, {200, "[]"}, nullptr, 0},
        {"null", {}, {200, "null"}, nullptr, 0},
        {"object", {}, {200, "{}"}, "SERVER_ERROR_MESSAGE_FEED_CONTENT", 0},
        {"html page", {}, {200, "<html><body>Welcome</body></html>"}, "SERVER_ERROR_MESSAGE_FEED_CONTENT", 0},
        {"status 500", {}, {500, feedList(3)}, "SERVER_ERROR_MESSAGE_FEED_CONTENT", 0},
        {"cut feeds", {}, {200, "", true}, "SERVER_ERROR_MESSAGE_FEED_CONTENT", 0},
        {"cut probe", {200, "", true}, {200, feedList(3)}, "SERVER_ERROR_MESSAGE_NO_CONNECTION", 0},
        {"probe 500", {500, ""}, {200, feedList(3)}, "SERVER_ERROR_MESSAGE_NO_CONNECTION", 0},
        {"wrong types",
         {},
         {200, R"([{"Name":7,"FilterName":["a"],"CountOfLevels":"5"},3,"x",null])"},
         nullptr,
         0},
        {"10,000 feeds", {}, {200, many}, "SERVER_ERROR_MESSAGE_FEED_CONTENT", 0},
        {"long name", {}, {200, "[" + feedJson(std::string(100000, 'N'), "long", 4) + "]"}, nullptr, 1},
        {"invalid text",
         {},
         {200, "[" + feedJson("a\\u0000b", "nul", 4) + "," + feedJson("caf\xff", "bad", 2) + "]"},
         nullptr,
         2},
        {"paths",
         {},
         {200, "[" + feedJson("x", "../../x", 4) + "," + feedJson("y", "a/b", 4) + "," +
                   feedJson("z", ".", 4) + "]"},
         nullptr,
         3},
    };
    const std::string userFolder = userTree.path("xdg");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        answers.clear();
        // The narrower paths are registered before "/", which all of them begin with.
        answer("/api/feeds", row.feeds);
        // No picture is served in this test, so each card has to settle on its decoration, which
        // the card checks below rely on.
        answer("/feeds/", {404, ""});
        answer("/", row.probe);
        // Taken afresh for each row, because earlier rows may have left files behind that must not
        // count against this one.
        const std::set<std::string> before = filesBelow(userFolder);
        open(1);
        CommunityFeedLayer* layer = feedLayer();
        ASSERT_NE(layer, nullptr);
        // Waits for the list or the popup, whichever comes, so that a wrong outcome fails at the
        // checks below with the row's name instead of running into the time limit.
        ASSERT_TRUE(runUntil(
            [&] { return layer->listShown() || layer->findChildByTag(CommunityFeedLayer::kPopupTag); }));
        if (row.popupKey) {
            EXPECT_TRUE(popupShows(layer, row.popupKey));
            EXPECT_FALSE(community->spinnerVisible());
        } else {
            EXPECT_EQ(layer->findChildByTag(CommunityFeedLayer::kPopupTag), nullptr);
            EXPECT_EQ(layer->cards().size(), row.cards);
            // Rows with no cards pass at once, as `all_of` holds for an empty range.
            ASSERT_TRUE(runUntil([&] {
                return std::all_of(layer->cards().begin(), layer->cards().end(),
                                   [](CommunityFeedMonitor* card) { return card->pictureSettled(); });
            }));
            for (CommunityFeedMonitor* card : layer->cards()) {
                // The 100,000-character name has to arrive shortened to at most 64 bytes; the
                // other names are below that anyway.
                EXPECT_LE(card->title().size(), 64u);
                EXPECT_TRUE(card->showsDecorationPicture());
            }
        }
        // Nothing of the user folder was written beside the cache (and the folders on its way),
        // whatever the names said; the data folder itself may be made by a read of the news.
        const std::string cache =
            std::filesystem::path(userFilePath("x", userFileInCache)).parent_path().string();
        const std::string data =
            std::filesystem::path(userFilePath("x", userFileInData)).parent_path().string();
        for (const std::string& file : filesBelow(userFolder)) {
            // `cache.rfind(file, 0) == 0` asks whether the cache path begins with this entry,
            // which holds for the cache folder and its parents: with a cache at a/b/c, the entries
            // a/b and a/b/c pass. They are in the listing because it includes directories.
            const bool onTheWay = cache.rfind(file, 0) == 0 || file == data;
            // The slash after the cache path matters: without it a sibling whose name merely
            // starts with the cache folder's name would pass as lying inside it.
            EXPECT_TRUE(before.count(file) || onTheWay || file.rfind(cache + "/", 0) == 0) << file;
        }
        // Held transfers are let go before the scene is dropped and the pool emptied, so the next
        // row starts with a new page. `layer` must not be used after this point.
        transport->releaseAll();
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

// Cuts the probe so that the popup comes up at the first request, then calls its close handler
// directly instead of tapping OK.
TEST_F(CommunityTest, OkOnTheFailurePopupLeavesForTheMainMenu) {
    answer("/", {200, "", true});
    open(1);
    CommunityFeedLayer* layer = feedLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(runUntil([&] { return layer->findChildByTag(CommunityFeedLayer::kPopupTag) != nullptr; }));
    EXPECT_TRUE(layer->locked);
    layer->onErrorPopupClosed(nullptr, engine::ui::PopupLayer::kCallbackEvent);
    EXPECT_TRUE(layer->leaving());
    // `listShown()` is true here although no feeds ever arrived, so on this path it does not mean
    // that there are cards.
    EXPECT_TRUE(layer->listShown());
    EXPECT_EQ(nextLoadingKind(), 1);
}

// Card pictures: at most one request open at a time, whatever the answers.
class CommunityPictureTest : public CommunityTest {
protected:
    // Transfers wait until the test releases them, which lets it look at the state between a
    // request's start and its end. Set in the constructor, so it is in place before the fixture's
    // SetUp and before a page opens.
    CommunityPictureTest() { holding = true; }
};

// Serves six feeds, two with a good picture and four with bytes that must not become one, and
// releases the transfers step by step. Good and bad are mixed so that a failed picture has to pass
// the turn on just as a loaded one does.
TEST_F(CommunityPictureTest, CardsAskForTheirPicturesOneAtATimeAndBadPicturesShowADecoration) {
    std::string png20000 = communitytest::pngPicture(userTree, 4, 4);
    // The header's width and height (big-endian, after the signature and the chunk's length and type).
    for (int i = 0; i < 2; ++i) {
        // 20000 is 0x4E20, so the four bytes written are 00 00 4E 20: the width at offset 16 (8
        // signature, 4 length, 4 type) and the height at 20. The image data still belongs to a 4
        // by 4 picture.
        const uint32_t side = 20000;
        for (int k = 0; k < 4; ++k)
            png20000[size_t(16 + i * 4 + k)] = static_cast<char>((side >> (24 - 8 * k)) & 0xff);
    }
    // The header chunk's checksum over its type and data, so that only the size is wrong.
    const uint32_t crc = crc32Of(png20000.substr(12, 17));
    // The 17 bytes summed start at 12, so the checksum is stored at 12 + 17 = 29, highest byte
    // first. With a stale checksum a decoder could refuse the file for that reason, and the size
    // would go untested.
    for (int k = 0; k < 4; ++k)
        png20000[size_t(29 + k)] = static_cast<char>((crc >> (24 - 8 * k)) & 0xff);
    // A little-endian TIFF header whose first directory is at offset 8. The explicit length of 8
    // is needed because the text contains zero bytes, at which the plain constructor would stop.
    const std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0');
    const std::string good = communitytest::pngPicture(userTree, 64, 48);
    // `filter` serves as the feed's name, its filter and the start of its picture's path, so each
    // card can be matched to its row; `decoration` is the expected result.
    struct Picture {
        const char* filter;
        std::string bytes;
        bool decoration;
    };
    const Picture pictures[] = {
        {"good_0", good, false},     {"tiff_1", tiff, true},  {"huge_2", png20000, true},
        {"junk_3", "garbage", true}, {"good_4", good, false}, {"empty_5", "", true},
    };
    std::string feeds = "[";
    for (const Picture& picture : pictures) {
        // The text starts as "[", so a size above 1 means that a feed is already in it and a comma
        // is due.
        feeds += std::string(feeds.size() > 1 ? "," : "") + feedJson(picture.filter, picture.filter, 3);
        answer(std::string("/feeds/") + picture.filter, {200, picture.bytes});
    }
    feeds += "]";
    answer("/api/feeds", {200, feeds});
    answer("/", {200, "ok"});
    open(1);
    CommunityFeedLayer* layer = feedLayer();
    ASSERT_NE(layer, nullptr);
    size_t released = 0;
    // `listShown()` has to be part of this: before the feeds arrive there are no cards, `all_of`
    // would be true for the empty strip and the loop would end without a single picture asked for.
    const auto allSettled = [&] {
        return layer->listShown() &&
               std::all_of(layer->cards().begin(), layer->cards().end(),
                           [](CommunityFeedMonitor* card) { return card->pictureSettled(); });
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Each round releases what has started and waits for one more start. With 3 transfers started,
    // the first 3 may finish and a fourth may begin; a fifth would break the bound, since nothing
    // has released the fourth.
    while (!allSettled()) {
        // The outer limit ends the test if rounds keep passing without the cards settling.
        ASSERT_LT(std::chrono::steady_clock::now(), limit);
        // Let the transfers started so far finish, then run frames until the next one starts.
        const size_t started = transport->started().size();
        released = started;
        transport->release(released);
        ASSERT_TRUE(runUntil([&] { return transport->started().size() > started || allSettled(); }));
        // Never more than one transfer beyond those released.
        EXPECT_LE(transport->started().size(), released + 1);
        // At most one callback is registered with the client as well, so a card does not queue
        // there while another one has the turn.
        EXPECT_LE(client.listenerCount(), 1u);
    }
    // The loop samples between frames; this peak comes from the transport itself and also covers
    // overlaps between two samples.
    EXPECT_EQ(transport->mostRunning(), 1u);
    ASSERT_EQ(layer->cards().size(), std::size(pictures));
    for (size_t i = 0; i < std::size(pictures); ++i) {
        SCOPED_TRACE(pictures[i].filter);
        CommunityFeedMonitor* card = layer->cards()[i];
        EXPECT_EQ(card->showsDecorationPicture(), pictures[i].decoration);
        // Holds for the failed pictures too: a decorated card still has a picture node.
        EXPECT_NE(card->picture(), nullptr);
        EXPECT_FALSE(card->requestPending());
        // The two decorations of a card must differ from each other.
        EXPECT_NE(card->decoration(0), card->decoration(1));
    }
    // The turn is shared by all cards, so leaving it taken would keep later cards from loading.
    EXPECT_FALSE(CommunityFeedMonitor::pictureInFlight());
}

// Destroys a card while its transfer is held, checks that the turn is free at once, and only then
// lets the transfer finish. The late reply has to be dispatched without reaching the card.
TEST_F(CommunityPictureTest, ACardGoneWithItsRequestInFlightHearsNothingAndFreesTheTurn) {
    OnlineFeed feed;
    feed.name = "Newest";
    feed.filterName = "newest_sp";
    feed.countOfLevels = 3;
    feed.thumbnailUrl = std::string("https://") + communitytest::kStaticHost + "/feeds/newest_sp.jpg";
    answer("/feeds/", {200, communitytest::pngPicture(userTree, 32, 32)});
    CommunityFeedMonitor* card = CommunityFeedMonitor::create(feed, feed.name);
    ASSERT_NE(card, nullptr);
    // Keeps the card alive independently of the autorelease pool, so that the test decides when it
    // goes.
    card->retain();
    card->loadPicture();
    EXPECT_TRUE(card->requestPending());
    EXPECT_TRUE(CommunityFeedMonitor::pictureInFlight());
    http.pump();
    // Waits for the transfer to have really started; dropping the card earlier would test a queued
    // request rather than one in flight.
    transport->waitUntil([](size_t started, size_t, size_t) { return started == 1; });
    card->release();
    // `release` gives up the test's reference and the purge the pool's, so the card is destroyed
    // here. `card` must not be touched from now on.
    engine::PoolManager::purge();
    // Checked while the transfer is still held: the turn comes back with the card's end, not with
    // the reply.
    EXPECT_FALSE(CommunityFeedMonitor::pictureInFlight());
    transport->releaseAll();
    transport->waitUntil([](size_t, size_t, size_t finished) { return finished == 1; });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // A finished transfer still has to be carried through the client, so pump and dispatch are
    // repeated until its listener is gone. On a timeout the loop just ends and the check after it
    // fails.
    while (client.listenerCount() != 0 && std::chrono::steady_clock::now() < limit) {
        http.pump();
        http.dispatchResponses();
        std::this_thread::yield();
    }
    EXPECT_EQ(client.listenerCount(), 0u);
}

// Tries plain http, a foreign host, a file address, an empty text and a user name in front of the
// host. Each must be turned down inside `loadPicture` itself, without a frame being run.
TEST_F(CommunityPictureTest, AnAddressOffTheServicesHostsIsNeverAsked) {
    OnlineFeed feed;
    feed.filterName = "elsewhere";
    feed.countOfLevels = 1;
    const char* urls[] = {"http://static.quillow.invalid/feeds/a.jpg", "https://example.invalid/a.jpg",
                          "file:///etc/passwd", "", "https://user@static.quillow.invalid/a.jpg"};
    for (const char* url : urls) {
        feed.thumbnailUrl = url;
        CommunityFeedMonitor* card = CommunityFeedMonitor::create(feed, "x");
        ASSERT_NE(card, nullptr);
        card->loadPicture();
        EXPECT_TRUE(card->pictureSettled()) << url;
        EXPECT_TRUE(card->showsDecorationPicture()) << url;
        // A refused card must not take the turn, or the cards after it would wait for a reply that
        // does not come.
        EXPECT_FALSE(CommunityFeedMonitor::pictureInFlight()) << url;
    }
    // Pumped once after the loop, so that a request that had merely been queued would show up as
    // started.
    http.pump();
    EXPECT_TRUE(transport->started().empty());
}

// Brings the list into each state in which a switch must be ignored, calls `switchMode` and checks
// that the requested mode has not moved.
TEST_F(CommunityTest, TheModeSwitchIsIgnoredWhilePendingUnshownTheSameOrSliding) {
    CommunityFeedLayer* layer = openFeedList(feedList(3));
    ASSERT_NE(layer, nullptr);
    struct Row {
        const char* what;
        std::function<void()> before;
        GameMode mode;
        bool switches;
    };
    // The lambdas put the list into the row's state just before the call under test; the first row
    // needs nothing, as the list already shows single player.
    const Row rows[] = {
        {"the mode shown", [] {}, GameMode::SinglePlayer, false},
        {"sliding", [&] { layer->startMenuAnimation(0.0f, engine::ui::MenuAnimator::kIn); }, GameMode::Coop,
         false},
        {"a switch pending", [&] { layer->switchMode(GameMode::Multiplayer); }, GameMode::Coop, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from rest, because the slide or the pending switch of the row before
        // would otherwise be the reason for the refusal.
        ASSERT_TRUE(runUntil([&] {
            return !layer->switchPending() && layer->listShown() &&
                   layer->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
        }));
        const std::optional<GameMode> requestedBefore = layer->requestedMode();
        row.before();
        // In the last row `before` itself requests multiplayer, so that is the value to keep: the
        // later co-op request must not replace it. In the other rows the mode from before the row
        // must stand.
        const std::optional<GameMode> pendingMode =
            layer->switchPending() ? layer->requestedMode() : requestedBefore;
        layer->switchMode(row.mode);
        EXPECT_EQ(layer->requestedMode(), pendingMode);
    }
    // Not shown yet: a new list ignores the tabs until its feeds are there.
    CommunityFeedLayer* fresh = CommunityFeedLayer::create();
    ASSERT_NE(fresh, nullptr);
    // Called on a list that was created but has not been put into a scene, so it has no feeds yet.
    fresh->switchMode(GameMode::Coop);
    EXPECT_FALSE(fresh->switchPending());
}

// Goes to co-op and back with the shoulder buttons. The modes answer with different numbers of
// feeds and different titles, 2 against 3, so cards left over from the previous mode would be
// noticed.
TEST_F(CommunityTest, AModeSwitchSlidesOutEmptiesTheStripAndAsksForTheNewModesFeeds) {
    answer("/api/feeds?gameMode=2", {200, "[" + feedJson("Co-op newest", "newest_coop", 4) + "," +
                                              feedJson("Co-op top", "top_coop", 2) + "]"});
    CommunityFeedLayer* layer = openFeedList(feedList(3));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->cards().size(), 3u);
    layer->onButtonDown(0, engine::PadButton::RightShoulder); // the next tab: co-op
    // The request and the tab's highlight change at the press, while the mode and the feeds follow
    // after the slide out.
    EXPECT_TRUE(layer->switchPending());
    EXPECT_EQ(layer->requestedMode(), GameMode::Coop);
    EXPECT_TRUE(layer->tabHighlight(1)->isVisible());
    EXPECT_FALSE(layer->tabHighlight(0)->isVisible());
    ASSERT_TRUE(runUntil([&] {
        const std::vector<std::string> paths = startedPaths();
        return std::find(paths.begin(), paths.end(), "/api/feeds?gameMode=2") != paths.end();
    }));
    EXPECT_EQ(layer->feedMode(), GameMode::Coop);
    // The choice is stored in the content as well, from where a newly opened list takes its mode.
    EXPECT_EQ(content->feedTab, GameMode::Coop);
    ASSERT_TRUE(runUntil([&] { return layer->listShown(); }));
    // The co-op feeds, under the co-op tab.
    ASSERT_EQ(layer->cards().size(), 2u);
    EXPECT_EQ(layer->cards()[0]->title(), "Co-op newest");
    EXPECT_EQ(layer->cards()[1]->title(), "Co-op top");
    EXPECT_EQ(layer->cards()[0]->feed().filterName, "newest_coop");
    EXPECT_TRUE(layer->tabHighlight(1)->isVisible());
    EXPECT_FALSE(layer->tabHighlight(0)->isVisible());
    // The list may be shown while it is still sliding in, and a mode switch is ignored during a
    // slide, so the next press has to wait.
    ASSERT_TRUE(runUntil([&] { return layer->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle; }));
    layer->onButtonDown(0, engine::PadButton::LeftShoulder); // back to single player
    EXPECT_EQ(layer->requestedMode(), GameMode::SinglePlayer);
    // The slide out empties the strip before the mode changes: cards under mode 0 are the new reply's.
    ASSERT_TRUE(runUntil([&] {
        return layer->feedMode() == GameMode::SinglePlayer && layer->listShown() && !layer->cards().empty();
    }));
    ASSERT_EQ(layer->cards().size(), 3u);
    EXPECT_EQ(layer->cards()[0]->title(), "Feed 0");
    EXPECT_TRUE(layer->tabHighlight(0)->isVisible());
}

TEST_F(CommunityTest, ReloadAsksForTheSameModeAgainButNotWithTheLeaderboardsOpen) {
    CommunityFeedLayer* layer = openFeedList(feedList(2));
    ASSERT_NE(layer, nullptr);
    // Counts exact paths, so the probe, the pictures and other modes do not add to it.
    const auto feedRequests = [&] {
        const std::vector<std::string> paths = startedPaths();
        return std::count(paths.begin(), paths.end(), "/api/feeds?gameMode=0");
    };
    EXPECT_EQ(feedRequests(), 1);
    community->refresh();
    // Both conditions are needed: the list was already shown before the refresh, and the second
    // request alone does not mean that its reply has been taken in.
    ASSERT_TRUE(runUntil([&] { return feedRequests() == 2 && layer->listShown(); }));
    EXPECT_FALSE(layer->reloadRequested());
    EXPECT_EQ(layer->feedMode(), GameMode::SinglePlayer);

    ASSERT_TRUE(runUntil([&] { return layer->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle; }));
    layer->leaderboardsPressed();
    EXPECT_TRUE(layer->leaderboardsPending());
    // Once the leaderboards are pending a refresh must be dropped, not remembered for later.
    community->refresh();
    EXPECT_FALSE(layer->reloadRequested());
}

// Opens a list in each mode and activates the third card, then checks what the session received
// for the next page and that the page arrives.
TEST_F(CommunityTest, ACardOpensItsFeedOnPageTwoWithItsModesFilter) {
    struct Row {
        GameMode mode;
        int32_t bits;
    };
    const Row rows[] = {{GameMode::SinglePlayer, 4}, {GameMode::Coop, 8}, {GameMode::Multiplayer, 16}};
    for (const Row& row : rows) {
        content->feedTab = row.mode;
        CommunityFeedLayer* layer = openFeedList(feedList(4));
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->cards().size(), 4u);
        // A newly shown list puts the focus on its first card.
        EXPECT_EQ(layer->focusedItem(), layer->cards()[0]);
        layer->focusItem(layer->cards()[2]);
        layer->onButtonDown(0, Navigator::kKeyActivate);
        EXPECT_TRUE(layer->leaving());
        // The page is pending from the activation on; it falls back to 0 once the new layer is in
        // place, as checked after the wait.
        EXPECT_EQ(community->pendingPage(), 2);
        EXPECT_EQ(content->session().currentFeed.filterName, "newest_2");
        // The same feed gets a different filter value depending on the mode: 4, 8 or 16.
        EXPECT_EQ(content->session().currentFeed.filterBits, row.bits) << numberOf(row.mode);
        ASSERT_TRUE(runUntil([&] {
            return community->pageLayer() &&
                   community->pageLayer()->getTag() == CommunityScene::kFeedContentTag;
        }));
        EXPECT_EQ(community->pendingPage(), 0);
        // The scene is dropped so that the next row opens a new list that reads its own mode.
        community->release();
        community = nullptr;
        engine::PoolManager::purge();
    }
}

TEST_F(CommunityTest, ATapOnACardOpensItsFeedAndATapThatMovesOffDoesNot) {
    CommunityFeedLayer* layer = openFeedList(feedList(4));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isTouchEnabled());
    // A card's picture stands centred on its position.
    const auto centre = [](engine::Node* card) {
        // A node's position places its anchor point, so converting the anchor from the card's own
        // space gives the card's place on screen, including the strip's scrolling.
        return card->convertToWorldSpace(card->getAnchorPointInPoints());
    };
    // Pressed on card 1, released on card 0: nothing.
    engine::Touch* touch = touchAt(centre(layer->cards()[1]));
    // The layer has to claim the touch, also for a press that later comes to nothing.
    ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
    moveTouch(touch, centre(layer->cards()[0]));
    layer->onTouchEnded(touch, nullptr);
    // Neither the card pressed nor the one under the finger at the end may open.
    EXPECT_FALSE(layer->leaving());
    // Pressed and released on card 3.
    touch = touchAt(centre(layer->cards()[3]));
    ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
    layer->onTouchEnded(touch, nullptr);
    EXPECT_TRUE(layer->leaving());
    EXPECT_EQ(content->session().currentFeed.filterName, "newest_3");
    EXPECT_EQ(community->pendingPage(), 2);
}

// Walks the focus through the page. Cards fill the strip column by column, two to a column: 0 is
// above 1, and 2 is to the right of 0, so even indexes are the upper row.
TEST_F(CommunityTest, ThePadMovesBetweenTheTabsTheCardsAndTheButtons) {
    CommunityFeedLayer* layer = openFeedList(feedList(12));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->cards().size(), 12u);
    // A press, then frames until the strip has come to rest (direction keys wait for it).
    const auto press = [&](engine::PadButton key) {
        // The ASSERT after this leaves only the lambda when it fails; the test itself goes on with
        // its next check.
        layer->onButtonDown(0, key);
        ASSERT_TRUE(runUntil([&] { return !layer->containerMoving(); }));
    };
    // Down from each tab to an upper-row card under it, further right from the tabs further right.
    float lastX = -1.0f;
    // The x of the card reached must grow from tab to tab; starting at -1 lets the first card
    // stand as far left as 0.
    for (int32_t tab = 0; tab < 3; ++tab) {
        layer->focusItem(layer->tab(tab));
        press(Navigator::kKeyDown);
        // The focus can also be on a tab or a button, for which the cast gives null.
        auto* card = dynamic_cast<CommunityFeedMonitor*>(layer->focusedItem());
        ASSERT_NE(card, nullptr) << tab;
        EXPECT_GT(card->getPositionX(), lastX) << tab;
        lastX = card->getPositionX();
    }
    // Up from the first upper card: the single-player tab; down from the first lower card: the
    // search button (no news here), as the card stands on the left half.
    layer->focusItem(layer->cards()[0]);
    press(Navigator::kKeyUp);
    EXPECT_EQ(layer->focusedItem(), layer->tab(0));
    // Card 1 is the lower card of the first column, so there is no card below it and the focus
    // leaves the strip.
    layer->focusItem(layer->cards()[1]);
    press(Navigator::kKeyDown);
    EXPECT_EQ(layer->focusedItem(), layer->searchNode());
    // Up from search to a card again.
    press(Navigator::kKeyUp);
    EXPECT_NE(dynamic_cast<CommunityFeedMonitor*>(layer->focusedItem()), nullptr);
    // Between the cards: down from an upper card to the one below, right two along.
    layer->focusItem(layer->cards()[0]);
    press(Navigator::kKeyDown);
    EXPECT_EQ(layer->focusedItem(), layer->cards()[1]);
    press(Navigator::kKeyUp);
    EXPECT_EQ(layer->focusedItem(), layer->cards()[0]);
    press(Navigator::kKeyRight);
    EXPECT_EQ(layer->focusedItem(), layer->cards()[2]);
    // Along the tabs to the leaderboards.
    layer->focusItem(layer->tab(0));
    press(Navigator::kKeyRight);
    EXPECT_EQ(layer->focusedItem(), layer->tab(1));
    EXPECT_EQ(layer->tab(1)->getZOrder(), 101);
    // From tab 1 the first press reaches the last tab and the second goes past it to the
    // leaderboards button.
    press(Navigator::kKeyRight);
    press(Navigator::kKeyRight);
    EXPECT_EQ(layer->focusedItem(), layer->leaderboardsButton());
}

// The strip slides so that the card the pad moves to stands in the window, to the strip's last
// column and back to its first.
TEST_F(CommunityTest, TheStripSlidesToTheFocusedCard) {
    CommunityFeedLayer* layer = openFeedList(feedList(12));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->cards().size(), 12u);
    // Waits until the strip lies at its start, since the check on the last column depends on where
    // it stands.
    ASSERT_TRUE(runUntil([&] { return layer->scrollView()->getPositionX() == 0.0f; }));
    const float width = director()->getWindowSize().width;
    // A card's picture stands centred on its position; the focused card's pulse may stretch it a
    // little past its place.
    const auto shownWhole = [&](engine::Node* card) {
        const float centre = card->convertToWorldSpace(card->getAnchorPointInPoints()).x;
        const float half = card->getBoundingBox().size.width * 0.5f;
        // A tenth of the card's width may stick out on either side. With a half width of 100 the
        // slack is 20: a card centred at 90 has its left edge at -10 and passes, one centred at 70
        // has it at -30 and fails.
        const float slack = half * 0.2f;
        return centre - half >= -slack && centre + half <= width + slack;
    };
    // The last column lies beyond the window at first.
    EXPECT_FALSE(shownWhole(layer->cards()[10]));
    layer->focusItem(layer->cards()[0]);
    // Five presses to the right go from card 0 over 2, 4, 6 and 8 to 10, the upper card of the
    // sixth and last column, and five to the left come back the same way.
    for (engine::PadButton key : {Navigator::kKeyRight, Navigator::kKeyLeft}) {
        for (int i = 0; i < 5; ++i) {
            layer->onButtonDown(0, key);
            // The position is judged only after the slide has ended; halfway through, the card may
            // still be partly outside.
            ASSERT_TRUE(runUntil([&] { return !layer->containerMoving(); }));
            auto* card = dynamic_cast<CommunityFeedMonitor*>(layer->focusedItem());
            ASSERT_NE(card, nullptr);
            EXPECT_TRUE(shownWhole(card)) << engine::padCode(key) << " " << i;
        }
    }
    // Ending on card 0 shows that each press moved exactly as far back as its counterpart moved
    // forward, in total.
    EXPECT_EQ(layer->focusedItem(), layer->cards()[0]);
}

} // namespace
