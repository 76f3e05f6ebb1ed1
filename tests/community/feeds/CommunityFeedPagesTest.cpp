/*
 * Drives a CommunityFeedPages against canned replies and checks both what it asks of the service
 * and which list it ends up with. A test sets the reply for the feed-content address, starts a
 * feed, runs the fixture until loading stops, then compares the levels shown with the recorded
 * request bodies. Later pages come through loadMore, which goes on from the last level shown until
 * a page adds nothing. Last-played feeds send the player's own short ids in a single request, and
 * searches show stored hits without a request.
 */
#include "tests/community/CommunityFixture.h"

#include "community/feeds/CommunityFeedPages.h"
#include "community/feeds/CommunityLevelRules.h"
#include "menus/community/CommunityNames.h"
#include "online/content/CommunityProgress.h"
#include "online/service/ReplyJson.h"

#include <json/json.h>

namespace {

constexpr const char* kFeedContentPath = "/api/feedcontent";

// The id goes into the JSON unescaped, so it must hold no quote or backslash. The short id is its
// first five characters, so CCCCC-3 gives CCCCC; a shorter id is taken whole, because substr stops
// at the end.
std::string levelJson(const std::string& id, int32_t mode = 0) {
    return R"({"LevelID":")" + id + R"(","LevelName":"Level )" + id + R"(","GameMode":)" +
           std::to_string(mode) + R"(,"ShortID":")" + id.substr(0, 5) +
           R"(","Timestamp":"2026-11-02 10:20:30","AuthorName":"Author",)" +
           R"("FunFactor":0.6,"DifficultyFactor":0.3,"ThumbnailUrl":"https://static.quillow.invalid/t/)" +
           id + R"(.jpg","SignedUrl":"N/A"})";
}

// Levels first to first + count - 1, as a reply's array.
std::string levelPage(int32_t first, int32_t count) {
    std::string text = "[";
    for (int32_t i = first; i < first + count; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "L%04d", i);
        text += (i > first ? "," : "") + levelJson(id);
    }
    return text + "]";
}

OnlineFeed plainFeed(const std::string& filter = "newest_sp") {
    OnlineFeed feed;
    feed.name = "Newest";
    feed.filterName = filter;
    feed.filterBits = 4;
    feed.countOfLevels = 45;
    return feed;
}

} // namespace

class CommunityFeedPagesTest : public CommunityTest {
protected:
    // The bodies sent to the feed-content address so far.
    std::vector<std::string> feedBodies() {
        std::vector<std::string> bodies;
        for (const auto& [url, body] : bodiesSent()) {
            if (url.find(kFeedContentPath) != std::string::npos) {
                bodies.push_back(body);
            }
        }
        return bodies;
    }
    // True only says that loading has ended. A failed page ends it as well, so callers check the
    // outcome themselves.
    bool waitForPage(CommunityFeedPages& pages) {
        return runUntil([&] { return !pages.loading(); });
    }
};

TEST_F(CommunityFeedPagesTest, PagesFollowByStartIdUntilOneBringsNothingNew) {
    CommunityFeedPages pages(client, *content);
    answer(kFeedContentPath, {200, levelPage(1, 30)});
    pages.start(plainFeed());
    ASSERT_TRUE(waitForPage(pages));
    ASSERT_EQ(pages.levels().size(), 30u);
    ASSERT_EQ(feedBodies().size(), 1u);
    // The first page asks for 30 levels from an empty start id, and the amount travels as a
    // string, not a number.
    EXPECT_EQ(feedBodies()[0], R"({"Filter":"newest_sp","Amount":"30","StartID":"","UserID":""})");

    answer(kFeedContentPath, {200, levelPage(31, 20)});
    ASSERT_TRUE(pages.loadMore());
    EXPECT_FALSE(pages.loadMore()); // one page at a time
    ASSERT_TRUE(waitForPage(pages));
    ASSERT_EQ(pages.levels().size(), 50u);
    ASSERT_EQ(feedBodies().size(), 2u);
    // Later pages ask for 20 and start from the last level shown; with L0001 to L0030 loaded that
    // is L0030.
    EXPECT_EQ(feedBodies()[1], R"({"Filter":"newest_sp","Amount":"20","StartID":"L0030","UserID":""})");

    // One new level among known ones is appended; then a page of known levels only ends the paging.
    answer(kFeedContentPath, {200, "[" + levelJson("L0049") + "," + levelJson("L0051") + "]"});
    ASSERT_TRUE(pages.loadMore());
    ASSERT_TRUE(waitForPage(pages));
    ASSERT_EQ(pages.levels().size(), 51u);
    EXPECT_EQ(pages.levels().back().serviceLevelId, "L0051");
    // A page shorter than the 20 asked for does not end the paging, as long as one level in it is
    // new.
    EXPECT_TRUE(pages.moreAvailable());
    answer(kFeedContentPath, {200, levelPage(40, 12)});
    ASSERT_TRUE(pages.loadMore());
    ASSERT_TRUE(waitForPage(pages));
    EXPECT_EQ(pages.levels().size(), 51u);
    EXPECT_FALSE(pages.moreAvailable());
    EXPECT_FALSE(pages.loadMore());
    EXPECT_EQ(feedBodies().size(), 4u);
}

TEST_F(CommunityFeedPagesTest, ALastPlayedFeedAsksItsRecentLevelsOnce) {
    CommunityProgress& progress = content->communityProgress();
    // The clock stands still, so the newest-first order checked below cannot come from differing
    // times and has to follow the order of recording.
    progress.clock = [] { return int64_t{1'800'000'000}; };
    progress.uploadSave = [] {};
    for (const char* id : {"AAAAA-1", "BBBBB-2", "CCCCC-3"}) {
        progress.recordCommunityLevelPlayed(id, std::string(id).substr(0, 5), "2026-11-02 10:20:30",
                                            GameMode::SinglePlayer);
    }
    // Played last, but in another mode: it would make the amount 4 and head the list if the
    // request for a single-player feed let it in.
    progress.recordCommunityLevelPlayed("MMMMM-4", "MMMMM", "2026-11-02 10:20:30", GameMode::Multiplayer);
    OnlineFeed feed = plainFeed("lastplayed_sp");
    feed.flags = communitylevels::kLastPlayedFlag;
    feed.countOfLevels = 0;
    answer(kFeedContentPath, {200, "[" + levelJson("CCCCC-3") + "," + levelJson("AAAAA-1") + "]"});
    CommunityFeedPages pages(client, *content);
    pages.start(feed);
    ASSERT_TRUE(waitForPage(pages));
    ASSERT_EQ(feedBodies().size(), 1u);
    Json::Value body;
    const std::string sent = feedBodies()[0];
    ASSERT_TRUE(parseReply(reinterpret_cast<const unsigned char*>(sent.data()), sent.size(), body)) << sent;
    EXPECT_EQ(body["Amount"].asString(), "3");
    ASSERT_TRUE(body["LevelIDs"].isArray());
    EXPECT_EQ(body["LevelIDs"].size(), 3u);
    EXPECT_EQ(body["LevelIDs"][0].asString(), "CCCCC"); // newest first
    EXPECT_EQ(pages.levels().size(), 2u);
    EXPECT_FALSE(pages.moreAvailable());
    EXPECT_FALSE(pages.loadMore());
    EXPECT_EQ(feedBodies().size(), 1u);
}

TEST_F(CommunityFeedPagesTest, FilterNamesReachTheServiceExactly) {
    // A quote, a backslash and a newline must be escaped inside a JSON string, and the two bytes
    // of é must come through unchanged, so parsing the sent body has to give back the same bytes.
    const std::string names[] = {"say \"hi\"", "back\\slash", "two\nlines", "caf\xC3\xA9_sp"};
    for (const std::string& name : names) {
        answer(kFeedContentPath, {200, "[]"});
        CommunityFeedPages pages(client, *content);
        pages.start(plainFeed(name));
        ASSERT_TRUE(waitForPage(pages));
        const std::string sent = feedBodies().back();
        Json::Value body;
        ASSERT_TRUE(parseReply(reinterpret_cast<const unsigned char*>(sent.data()), sent.size(), body))
            << sent;
        EXPECT_EQ(body["Filter"].asString(), name);
        EXPECT_TRUE(pages.levels().empty());
        EXPECT_FALSE(pages.moreAvailable());
    }
}

TEST_F(CommunityFeedPagesTest, HostileRepliesFailOrArriveBounded) {
    struct Row {
        const char* name;
        communitytest::Answer reply;
        bool fails;
    };
    const std::string longName(100'000, 'x');
    // A reply that is not an array, has an error status, breaks off or holds 31 levels where 30
    // were asked fails as a whole. Missing or wrongly typed members and overlong or broken names
    // do not fail the page.
    const Row rows[] = {
        {"an object", {200, "{}"}, true},
        {"an HTML page", {200, "<html><body>Bad gateway</body></html>"}, true},
        {"status 500", {500, "[]"}, true},
        {"more levels than asked", {200, levelPage(1, 31)}, true},
        {"a cut connection", {200, "", true}, true},
        {"levels without members", {200, R"([{},{"LevelID":7},{"LevelID":"x","FunFactor":"high"}])"}, false},
        {"a huge and broken name",
         {200, R"([{"LevelID":"big","LevelName":")" + longName + R"(\u0000","AuthorName":")" +
                   std::string("\xFF\xFE\xC3") + R"("}])"},
         false},
    };
    for (const Row& row : rows) {
        answer(kFeedContentPath, row.reply);
        CommunityFeedPages pages(client, *content);
        int32_t failures = 0;
        pages.onFailed = [&](int32_t, const HttpError&) { ++failures; };
        pages.start(plainFeed());
        ASSERT_TRUE(waitForPage(pages)) << row.name;
        EXPECT_EQ(failures, row.fails ? 1 : 0) << row.name;
        EXPECT_EQ(pages.failed(), row.fails) << row.name;
        if (row.fails) {
            EXPECT_FALSE(pages.loadMore()) << row.name; // a failed feed asks nothing more
        } else {
            EXPECT_FALSE(pages.levels().empty()) << row.name;
        }
        for (const OnlineLevel& level : pages.levels()) {
            EXPECT_LE(level.levelName.size(), CommunityFeedPages::kMaxTextBytes) << row.name;
            EXPECT_LE(level.authorName.size(), CommunityFeedPages::kMaxTextBytes) << row.name;
            // The limit is far above the length of the names here, so boundedTitle could change
            // the text only by replacing invalid bytes. Equality shows that the stored name is
            // already valid UTF-8.
            EXPECT_EQ(communitynames::boundedTitle(level.levelName, 1'000'000), level.levelName) << row.name;
            EXPECT_EQ(communitynames::boundedTitle(level.authorName, 1'000'000), level.authorName)
                << row.name;
        }
    }
}

TEST_F(CommunityFeedPagesTest, MembersMissingFromALevelReadAsTheirDefaults) {
    answer(kFeedContentPath, {200, R"([{"LevelID":"only-id"}])"});
    CommunityFeedPages pages(client, *content);
    pages.start(plainFeed());
    ASSERT_TRUE(waitForPage(pages));
    ASSERT_EQ(pages.levels().size(), 1u);
    const OnlineLevel& level = pages.levels()[0];
    EXPECT_EQ(level.levelName, "N/A");
    EXPECT_EQ(level.authorName, "N/A");
    // A missing mode reads as -1, not as 0, which would put the level among the single-player
    // ones.
    EXPECT_EQ(level.gameMode, gameModeFrom(-1));
    EXPECT_EQ(level.funFactor, 0.0f);
    EXPECT_EQ(communitylevels::ratingHalfStars(level.funFactor), 2); // a missing rating reads as one star
}

TEST_F(CommunityFeedPagesTest, ASearchShowsTheHitsOfItsModeWithoutARequest) {
    // The reference leads to hits that outlive this test, so they are filled before start and
    // cleared at the end; otherwise a later test would find them.
    communitylevels::SearchHits& hits = communitylevels::searchHits();
    std::vector<OnlineLevel> found(3);
    found[0].serviceLevelId = "single";
    found[0].gameMode = GameMode::SinglePlayer;
    found[1].serviceLevelId = "coop-1";
    found[1].gameMode = GameMode::Coop;
    found[2].serviceLevelId = "coop-2";
    found[2].gameMode = GameMode::Coop;
    hits.fill(found);
    OnlineFeed feed = plainFeed();
    feed.flags = OnlineFeed::searchFlag;
    feed.text = "cloud";
    // Card 1 is co-op, so the list shows the two co-op hits and leaves out the single-player one.
    feed.filterBits = communitylevels::filterBitOfCard(1);
    CommunityFeedPages pages(client, *content);
    pages.start(feed);
    EXPECT_TRUE(pages.listReceived());
    ASSERT_EQ(pages.levels().size(), 2u);
    EXPECT_EQ(pages.levels()[1].serviceLevelId, "coop-2");
    EXPECT_FALSE(pages.loadMore());
    // A request would have several steps to get started before the check that none was.
    for (int32_t i = 0; i < 5; ++i) {
        step();
    }
    EXPECT_TRUE(transport->started().empty());
    hits.clear();
}
