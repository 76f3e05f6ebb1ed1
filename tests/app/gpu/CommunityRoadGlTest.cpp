// The community in the whole program, against the local level service on loopback with TLS on,
// which services.ini names, holding 48 single-player levels with their files, pictures and ratings,
// and co-op and multiplayer levels: the main menu's community button (the pad on it, Enter) probes
// the service and opens the feed list, which probes it again, asks for the single-player feeds and
// takes their pictures one at a time. With a news item and its picture in the user folder, the news
// popup opens by itself over the list, is marked seen in the community save, and Escape gives the
// strip the focus. Enter on "Newest" opens its levels as cards with stars and pictures; eight
// columns to the right the next page comes (by StartID); Enter plays the focused level, and the
// pause menu's back leads to the feed list (without an account of the service), where the news
// does not open again. There, a search for "cloud" shows the hits of each mode, Enter opens the
// single-player hits without asking again, and Escape leads back to the list and to the main menu.
// With the service's answers overridden, each failed feed request or probe shows the failure
// popup, whose OK leads back to the main menu.
#include "community/feeds/CommunityFeedContentLayer.h"
#include "community/feeds/CommunityFeedLayer.h"
#include "community/feeds/CommunityFeedMonitor.h"
#include "community/feeds/CommunityFeedPages.h"
#include "community/feeds/CommunityFeedRules.h"
#include "community/feeds/CommunityLevelMonitor.h"
#include "community/feeds/CommunitySearchLayer.h"
#include "community/scene/CommunityScene.h"
#include "engine/core/containers/Array.h"
#include "engine/core/math/AffineTransform.h"
#include "engine/core/math/Rect.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/community/CommunityNewsLayer.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/lobby/MultiplayerCharacterSelectLayer.h"
#include "menus/lobby/MultiplayerLobbyLayer.h"
#include "menus/lobby/MultiplayerLobbyScene.h"
#include "menus/pause/PauseMenuLayer.h"
#include "menus/result/LevelResultLayer.h"
#include "online/content/CommunityProgress.h"
#include "online/content/OnlineContent.h"
#include "play/screens/GameHudLayer.h"
#include "save/format/SaveLevelRecord.h"
#include "services/config/DesktopConfig.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "tests/app/gpu/MenuRoadFixture.h"
#include "tests/app/gpu/RecordedKeys.h"
#include "tests/app/gpu/RunningScreens.h"
#include "tests/support/FileText.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LevelServiceProcess.h"
#include "ui/fields/TTFInputLabel.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kEditorPadTag = MainMenuLayer::kPadCommunity;

const CommunityScene* communityRoadScene() {
    return dynamic_cast<const CommunityScene*>(running::scene());
}

const CommunityFeedLayer* communityRoadList() {
    const CommunityScene* community = communityRoadScene();
    return community ? dynamic_cast<const CommunityFeedLayer*>(
                           community->findChildByTag(CommunityScene::kFeedListTag))
                     : nullptr;
}

const CommunityFeedContentLayer* communityRoadLevels() {
    const CommunityScene* community = communityRoadScene();
    if (!community || community->shownPage() != 2)
        return nullptr;
    return dynamic_cast<const CommunityFeedContentLayer*>(
        community->findChildByTag(CommunityScene::pageTag(2)));
}

const CommunitySearchLayer* communityRoadSearch() {
    const CommunityScene* community = communityRoadScene();
    if (!community || community->shownPage() != 5)
        return nullptr;
    return dynamic_cast<const CommunitySearchLayer*>(community->findChildByTag(CommunityScene::pageTag(5)));
}

// The level page's strip stands still with its first cards shown, their pictures in.
bool communityRoadLevelsSettled(int32_t firstCards) {
    const CommunityFeedContentLayer* levels = communityRoadLevels();
    if (!levels || !levels->pages().listReceived() || levels->cards().empty() || levels->containerMoving() ||
        levels->scrollView()->getPositionX() != 0.0f ||
        levels->menuAnimationDirection() != engine::ui::MenuAnimator::kIdle)
        return false;
    for (const CommunityLevelMonitor* card : levels->cards())
        if (card->getTag() < firstCards && !card->pictureSettled())
            return false;
    return true;
}

int32_t communityRoadJumpKey() {
    int32_t scancode = 0;
    programview::config().keyCodeForAction(1, scancode);
    return scancode;
}

std::string communityRoadFile(const fs::path& path) {
    return readFileText(path);
}

std::string communityRoadSha256(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return LevelServiceProcess::hex(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

const CommunityNewsLayer* communityRoadNews() {
    const CommunityFeedLayer* list = communityRoadList();
    return list ? dynamic_cast<const CommunityNewsLayer*>(list->findChildByTag(CommunityFeedLayer::kPopupTag))
                : nullptr;
}

// The list is shown and every card's picture has settled.
bool communityRoadPicturesSettled() {
    const CommunityFeedLayer* list = communityRoadList();
    if (!list || !list->listShown() || list->cards().empty())
        return false;
    const std::vector<CommunityFeedMonitor*>& shown = list->cards();
    return std::all_of(shown.begin(), shown.end(), [](auto* card) { return card->pictureSettled(); });
}

bool communityRoadPage(int32_t page) {
    const CommunityScene* community = communityRoadScene();
    return community && community->shownPage() == page &&
           community->findChildByTag(CommunityScene::pageTag(page)) != nullptr;
}

// Every label's text below the node.
void communityRoadTexts(const engine::Node* node, std::vector<std::string>& out) {
    if (auto* label = dynamic_cast<const engine::LabelBMFont*>(node))
        out.push_back(label->getText());
    const uint32_t count = node->getChildCount();
    for (uint32_t i = 0; i < count; ++i)
        communityRoadTexts(static_cast<const engine::Node*>(node->getChildren()->objectAtIndex(i)), out);
}

// The feed list's failure popup (tag 500) with the message of the key.
bool communityRoadPopupSays(const char* key) {
    const CommunityFeedLayer* list = communityRoadList();
    const engine::Node* popup = list ? list->findChildByTag(CommunityFeedLayer::kPopupTag) : nullptr;
    if (!popup)
        return false;
    std::vector<std::string> texts;
    communityRoadTexts(popup, texts);
    return std::find(texts.begin(), texts.end(), localizedText(key)) != texts.end();
}

MultiplayerLobbyLayer* communityRoadLobby() {
    const auto* scene = dynamic_cast<const MultiplayerLobbyScene*>(running::scene());
    return scene ? scene->layer() : nullptr;
}

int32_t communityRoadPlayerKey(int32_t player, int32_t action) {
    int32_t scancode = 0;
    programview::config().keyCodeForAction(5 * player + action, scancode);
    return scancode;
}

class CommunityRoadGlTest : public MenuRoadFixture {
protected:
    void SetUp() override {
        MenuRoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The level service answers in wall-clock time: the frames wait for its replies.
        waitForTransfers = true;
        // The road looks at no picture's detail.
        drawWithoutBloom();
        // 48 single-player levels, every seventh named with a cloud, and two cloud levels of co-op
        // and of multiplayer; each single-player level's file is story level 1, its picture one of
        // three, its ratings set by its row.
        const fs::path pictures = fs::path(QUILLOW_ONLINE_SAMPLE) / "thumbs";
        const std::string level = LevelServiceProcess::hex(
            communityRoadFile(fs::path(QUILLOW_SAMPLE_RESOURCES) / "levels" / "level1.dat"));
        ASSERT_FALSE(level.empty());
        // The co-op and multiplayer levels hold a level of their mode (the sample's co-op and versus
        // levels): a level file keeps the mode it was made for.
        const std::string coopLevel = LevelServiceProcess::hex(
            communityRoadFile(fs::path(QUILLOW_SAMPLE_RESOURCES) / "levels" / "level101.dat"));
        const std::string versusLevel = LevelServiceProcess::hex(
            communityRoadFile(fs::path(QUILLOW_SAMPLE_RESOURCES) / "levels" / "level201.dat"));
        ASSERT_FALSE(coopLevel.empty() || versusLevel.empty());
        std::string thumbs[3];
        for (int i = 0; i < 3; ++i) {
            thumbs[i] = LevelServiceProcess::hex(
                communityRoadFile(pictures / ("100000" + std::to_string(i + 1) + ".jpg")));
            ASSERT_FALSE(thumbs[i].empty());
        }
        service = std::make_unique<LevelServiceProcess>(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 48) "
            "insert into levels (level_id, short_id, user_id, name, game_mode, author, meta, timestamp, "
            "finalized, played) select printf('level-%02d', i), printf('S%04d', i), 'user-a', "
            "printf(case when i % 7 = 0 then 'Cloud %d' else 'Hill %d' end, i), 0, "
            "case when i % 2 = 0 then 'Ann' else 'Bo' end, '{}', printf('2026-01-%02d 10:00:00', 1 + i % "
            "28), 1, "
            "i % 5 from n;"
            "insert into levels (level_id, short_id, user_id, name, game_mode, author, meta, timestamp, "
            "finalized, played) values "
            "('pair-1', 'C0001', 'user-b', 'Cloud Pair', 2, 'Bo', '{}', '2026-02-01 10:00:00', 1, 0), "
            "('pair-2', 'C0002', 'user-b', 'Sea Pair', 2, 'Bo', '{}', '2026-02-02 10:00:00', 1, 0), "
            "('race-1', 'M0001', 'user-b', 'Cloud Race', 1, 'Bo', '{}', '2026-02-03 10:00:00', 1, 0), "
            "('race-2', 'M0002', 'user-b', 'Cloudy Run', 1, 'Bo', '{}', '2026-02-04 10:00:00', 1, 0);"
            "insert into ratings select level_id, 'user-c', (rowid % 11) / 10.0, ((rowid * 3) % 11) / 10.0 "
            "from levels;"
            "insert into files select '/signed/' || level_id || '.dat', case game_mode when 2 then X'" +
            coopLevel + "' when 1 then X'" + versusLevel + "' else X'" + level +
            "' end from levels;"
            "insert into files select '/signed/' || level_id || '.jpg', case rowid % 3 when 0 then X'" +
            thumbs[0] + "' when 1 then X'" + thumbs[1] + "' else X'" + thumbs[2] + "' end from levels;");
        ASSERT_NE(service->port, 0) << service->problem;
        fs::create_directories(service->tree.path("static/feeds"));
        const char* const feeds[] = {"newest", "top", "played"};
        for (size_t i = 0; i < std::size(feeds); ++i)
            fs::copy_file(pictures / ("100000" + std::to_string(i + 1) + ".jpg"),
                          service->tree.path(std::string("static/feeds/") + feeds[i] + ".jpg"));
        writeUserFile("services.ini", service->programServicesIni(folder));
    }
    void TearDown() override {
        service.reset();
        MenuRoadFixture::TearDown();
    }

    // The requests the service began whose path starts with the text (or is it, when whole).
    size_t requestsFor(const std::string& path, bool whole) const {
        size_t count = 0;
        for (const Json::Value& line : service->log()) {
            const std::string begun = line["path"].asString();
            if (line["event"].asString() == "begin" && (whole ? begun == path : begun.rfind(path, 0) == 0))
                ++count;
        }
        return count;
    }

    // From the main menu (once it has slid in), the keys to the community button and Enter, until the
    // feed list stands with its pictures and without the news.
    // Once a mode's feeds show: the newest feed's first card opened, and both players through the
    // lobby's frames to ready; the steps' names end in the suffix.
    void newestCardThroughTheLobby(std::vector<Step>& steps, const std::string& suffix) {
        steps.push_back(wait("feeds in" + suffix, 1.5f));
        tap(steps, "enter on newest" + suffix, kEnter);
        steps.push_back({"the feed's cards" + suffix, [] { return communityRoadLevelsSettled(1); }, [] {}});
        steps.push_back(wait("levels in" + suffix, 0.5f));
        tap(steps, "enter on the first card" + suffix, kEnter);
        steps.push_back({"the lobby" + suffix, [] { return communityRoadLobby() != nullptr; }, [] {}});
        steps.push_back(wait("slid in" + suffix, 0.6f));
        for (int32_t state = 1; state <= 2; ++state) {
            for (int32_t player = 0; player < 2; ++player) {
                tap(steps, "jump of player " + std::to_string(player + 1), communityRoadPlayerKey(player, 1));
                steps.push_back({"the frame moved on",
                                 [player, state] {
                                     MultiplayerLobbyLayer* lobby = communityRoadLobby();
                                     MultiplayerCharacterSelectLayer* frame =
                                         lobby ? lobby->frame(player) : nullptr;
                                     return frame && frame->state() == state;
                                 },
                                 [] {}});
            }
        }
    }
    void toTheFeedList(std::vector<Step>& steps) {
        steps.push_back(wait("slid in", 1.0f));
        tap(steps, "down", kDown);
        tap(steps, "right", kRight);
        steps.push_back({"the community button has the focus",
                         [] { return running::menuFocus() == kEditorPadTag; }, [] {}});
        tap(steps, "enter on the community button", kEnter);
        steps.push_back(
            {"the feed list", [] { return communityRoadPicturesSettled() && !communityRoadNews(); }, [] {}});
        steps.push_back(wait("list in", 1.5f));
    }

    std::unique_ptr<LevelServiceProcess> service;
};

TEST_F(CommunityRoadGlTest, TheCommunityButtonOpensTheNewsAndTheFeedsWithTheirPicturesAndEscapeLeadsBack) {
    // A news item of this platform for the feed list, and its picture, kept as the loader keeps them.
    constexpr int32_t newsId = 7;
    writeUserFile("data/lw_news.xml",
                  "<news><item id=\"7\" platforms=\"windows\" img_url=\"https://static.test/news/7.jpg\" "
                  "feed_filter=\"coop\" feed_name=\"Co-op picks\"/></news>");
    fs::create_directories(folder / "Quillow" / "cache");
    fs::copy_file(fs::path(QUILLOW_ONLINE_SAMPLE) / "thumbs" / "1000004.jpg",
                  folder / "Quillow" / "cache" / "lw_news_item_7.jpg");

    size_t cards = 0;
    size_t decorations = 0;
    bool newsShown = false;
    bool stripFocused = false;
    bool newsAgain = true;
    golden::Image newsPicture;
    golden::Image feedsPicture;
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                            wait("slid in", 1.0f)};
    tap(steps, "down", kDown);
    tap(steps, "right", kRight);
    steps.push_back(
        {"the community button has the focus", [] { return running::menuFocus() == kEditorPadTag; }, [] {}});
    tap(steps, "enter on the community button", kEnter);
    steps.push_back({"the news over the feed list with its pictures",
                     [] {
                         const CommunityNewsLayer* news = communityRoadNews();
                         return news && news->picture() &&
                                news->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle &&
                                communityRoadPicturesSettled();
                     },
                     [&] {
                         newsShown = true;
                         for (const CommunityFeedMonitor* card : communityRoadList()->cards()) {
                             ++cards;
                             decorations += card->showsDecorationPicture() ? 1 : 0;
                         }
                     }});
    steps.push_back(wait("news and list in", 1.5f));
    steps.push_back(
        {"news screenshot", [] { return true; }, [&] { newsPicture = screenshot("community-news"); }});
    tap(steps, "escape on the news", kEscape);
    steps.push_back({"the strip has the focus",
                     [] {
                         const CommunityFeedLayer* list = communityRoadList();
                         return list && !communityRoadNews() && !list->locked && list->listShown() &&
                                !list->cards().empty();
                     },
                     [&] {
                         const CommunityFeedLayer* list = communityRoadList();
                         stripFocused = list->focusedItem() == list->cards()[0];
                     }});
    steps.push_back(wait("news out", 1.0f));
    steps.push_back(
        {"screenshot", [] { return true; }, [&] { feedsPicture = screenshot("community-feeds"); }});

    // Newest: its levels as cards with their stars and pictures.
    tap(steps, "enter on newest", kEnter);
    steps.push_back(
        {"the first cards with their pictures", [] { return communityRoadLevelsSettled(10); }, [] {}});
    steps.push_back(wait("levels in", 0.5f));
    golden::Image levelsPicture;
    float firstCardLeft = -1000.0f;
    float firstCardOffCentre = 1000.0f;
    std::vector<std::string> firstNames;
    size_t firstPictures = 0;
    steps.push_back({"screenshot of the levels", [] { return communityRoadLevelsSettled(10); },
                     [&] {
                         levelsPicture = screenshot("community-levels");
                         // Where the first card is drawn on the screen, against where it stands.
                         if (const CommunityLevelMonitor* first = communityRoadLevels()->card(0)) {
                             const engine::Rect drawn =
                                 engine::rectApplyAffineTransform(programview::boundingBox(*first->layout()),
                                                                  programview::nodeToWorld(*first));
                             firstCardLeft = drawn.origin.x;
                             firstCardOffCentre =
                                 drawn.origin.x + drawn.size.width * 0.5f -
                                 programview::toWorld(*first->getParent(), first->getPosition()).x;
                         }
                         for (const CommunityLevelMonitor* card : communityRoadLevels()->cards())
                             if (card->getTag() < 2)
                                 firstNames.push_back(card->level()->levelName);
                         for (const CommunityLevelMonitor* card : communityRoadLevels()->cards())
                             firstPictures += card->getTag() < 10 && card->showsPicture() ? 1 : 0;
                     }});
    // Eight columns to the right: the strip's end comes near and the next page is asked for.
    for (int column = 0; column < 8; ++column) {
        steps.push_back(
            {"the strip stands", [] { return !communityRoadLevels()->containerMoving(); }, [] {}});
        tap(steps, "right", kRight);
    }
    int32_t focusedTag = -1;
    size_t shownLevels = 0;
    steps.push_back({"the second page",
                     [] {
                         const CommunityFeedContentLayer* levels = communityRoadLevels();
                         return levels->pages().levels().size() > 30 && !levels->containerMoving();
                     },
                     [&] {
                         shownLevels = communityRoadLevels()->pages().levels().size();
                         if (auto* card = dynamic_cast<const CommunityLevelMonitor*>(
                                 communityRoadLevels()->focusedItem()))
                             focusedTag = card->getTag();
                     }});
    // Enter plays the focused level.
    std::string playedShortId;
    tap(steps, "enter on the focused level", kEnter);
    steps.push_back({"the community level is ready",
                     [] {
                         const World* world = running::world();
                         return world && world->levelInfo() && world->levelInfo()->userLevel() &&
                                world->playState().state() == PlayState::Ready;
                     },
                     [&] { playedShortId = programview::online().currentLevel().shortId; }});
    steps.push_back({"fly into play", [] { return true; }, [] { key(communityRoadJumpKey(), true); }});
    steps.push_back({"playing", [] { return running::world()->playState().state() == PlayState::Playing; },
                     [] { key(communityRoadJumpKey(), false); }});
    steps.push_back(wait("a moment of play", 0.3f));
    tap(steps, "escape", kEscape);
    steps.push_back({"the pause menu of a community level",
                     [] {
                         auto* menu = running::overlay<PauseMenuLayer>(4);
                         return menu && !menu->locked && menu->layout() == PauseMenuLayer::Layout::Community;
                     },
                     [] {}});
    steps.push_back(wait("pause menu in", 0.5f));
    steps.push_back({"click on back", [] { return true; },
                     [] {
                         const engine::Node* root = running::overlay<PauseMenuLayer>(4)->layoutRoot();
                         const engine::Node* holder = root ? root->findChildByTag(103) : nullptr;
                         running::click(holder ? holder->findChildByTag(10) : nullptr);
                     }});
    // Page 2 falls back to the feed list without an account of the service.
    steps.push_back({"the feed list after the level",
                     [] { return communityRoadPage(1) && communityRoadList()->listShown(); }, [] {}});
    steps.push_back(wait("list in after the level", 1.5f));

    // The search: "cloud" typed, Enter; the result cards with their counts.
    steps.push_back({"click on search", [] { return communityRoadList()->searchNode() != nullptr; },
                     [] { running::click(communityRoadList()->searchNode()); }});
    steps.push_back({"the search field takes the keys",
                     [] {
                         const CommunitySearchLayer* search = communityRoadSearch();
                         return search && search->textField() && search->textField()->isAttached();
                     },
                     [] {
                         if (!xkeyboard::type("cloud") || !xkeyboard::tap(kEnter))
                             ADD_FAILURE() << "the X server took no typing";
                     }});
    int32_t hits[3] = {-1, -1, -1};
    size_t keywordRequests = 0;
    size_t contentRequests = 0;
    golden::Image resultsPicture;
    steps.push_back({"the result cards",
                     [] {
                         const CommunitySearchLayer* search = communityRoadSearch();
                         return search && search->resultsShown() &&
                                search->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                     },
                     [] {}});
    steps.push_back(wait("results in", 0.5f));
    steps.push_back({"screenshot of the results", [] { return true; },
                     [&] {
                         resultsPicture = screenshot("community-search");
                         for (int32_t card = 0; card < 3; ++card)
                             hits[card] = communityRoadSearch()->hitCount(card);
                         keywordRequests = service->begun("keyword=").size();
                         contentRequests = requestsFor("/api/feedcontent", true);
                     }});
    tap(steps, "enter on single player", kEnter);
    std::vector<std::string> hitNames;
    steps.push_back({"the single-player hits", [] { return communityRoadLevelsSettled(0); },
                     [&] {
                         for (const OnlineLevel& hit : communityRoadLevels()->pages().levels())
                             hitNames.push_back(hit.levelName);
                     }});
    steps.push_back(wait("hits in", 0.5f));
    tap(steps, "escape", kEscape);
    steps.push_back({"page 1 again", [] { return communityRoadPage(1) && communityRoadList()->listShown(); },
                     [&] { newsAgain = communityRoadNews() != nullptr; }});
    steps.push_back(wait("list in again", 1.5f));
    tap(steps, "escape", kEscape);
    steps.push_back({"main menu again", [] { return running::menuLayer() != nullptr; }, [] {}});
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->next, driver->steps.size()) << "stopped after: " << driver->reached();

    // The newest level first.
    EXPECT_EQ(firstNames, (std::vector<std::string>{"Hill 48", "Hill 47"}));
    EXPECT_EQ(firstPictures, 10u);
    // The first column stands whole on the screen, right of the safe area's edge, and is drawn
    // centred on its place in the strip.
    EXPECT_GE(firstCardLeft, safeAreaLeft());
    EXPECT_NEAR(firstCardOffCentre, 0.0f, 1.0f);
    // The cards' pictures were asked for one at a time.
    int openPictures = 0;
    int mostOpenPictures = 0;
    for (const Json::Value& line : service->log()) {
        const std::string path = line["path"].asString();
        if (path.rfind("/signed/", 0) != 0 || path.size() < 4 ||
            path.compare(path.size() - 4, 4, ".jpg") != 0)
            continue;
        openPictures += line["event"].asString() == "begin" ? 1 : -1;
        mostOpenPictures = std::max(mostOpenPictures, openPictures);
    }
    EXPECT_EQ(mostOpenPictures, 1);
    // The cards between the ground strips at the top and the bottom (the backdrop level moves
    // behind the pages, so only what the page covers or the sky is compared), left of the column
    // that the screen's right edge cuts: its cards wait for their pictures, or come in, at the
    // service's pace.
    EXPECT_TRUE(
        golden::matchesGolden("community-levels", golden::crop(levelsPicture, 0, 50, 620, 260), 8, 0.01));
    // The first page of 30 and the next of 20 from the 30th level on.
    const std::vector<Json::Value> pagesAsked = [&] {
        std::vector<Json::Value> lines;
        for (const Json::Value& line : service->log())
            if (line["event"].asString() == "begin" && line["path"].asString() == "/api/feedcontent" &&
                line["method"].asString() == "POST")
                lines.push_back(line);
        return lines;
    }();
    ASSERT_GE(pagesAsked.size(), 2u);
    EXPECT_EQ(pagesAsked[0]["body_sha256"].asString(),
              communityRoadSha256(R"({"Filter":"newest_sp","Amount":"30","StartID":"","UserID":""})"));
    EXPECT_EQ(
        pagesAsked[1]["body_sha256"].asString(),
        communityRoadSha256(R"({"Filter":"newest_sp","Amount":"20","StartID":"level-19","UserID":""})"));
    EXPECT_EQ(shownLevels, 48u);
    EXPECT_EQ(focusedTag, 16);
    // The focused level was downloaded by its short id and its signed file fetched.
    EXPECT_EQ(playedShortId, "S0032");
    EXPECT_EQ(service->begun("shortID=S0032").size(), 1u);
    EXPECT_GE(requestsFor("/signed/level-32.dat", true), 1u);
    // The search asked once and split its hits by mode; the single-player card opened them with no
    // request more.
    EXPECT_EQ(keywordRequests, 1u);
    EXPECT_EQ(hits[0], 6);
    EXPECT_EQ(hits[1], 1);
    EXPECT_EQ(hits[2], 2);
    // The field's panel and the result cards.
    EXPECT_TRUE(golden::matchesGolden("community-search-field", golden::crop(resultsPicture, 120, 5, 400, 78),
                                      8, 0.01));
    EXPECT_TRUE(
        golden::matchesGolden("community-search", golden::crop(resultsPicture, 0, 87, 640, 203), 8, 0.01));
    EXPECT_EQ(requestsFor("/api/feedcontent", true), contentRequests);
    EXPECT_EQ(hitNames.size(), 6u);

    // The news opened once, was marked seen in the community save, and left the strip the focus.
    EXPECT_TRUE(newsShown);
    EXPECT_TRUE(stripFocused);
    EXPECT_FALSE(newsAgain);
    std::ifstream saved(folder / "Quillow" / "data" / CommunityProgress::fileName, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(saved),
                                           std::istreambuf_iterator<char>()};
    CommunityProgress progress;
    EXPECT_TRUE(progress.readCommunityProgress(bytes, false).tagMatched);
    EXPECT_EQ(progress.lastSeenNewsId(0), newsId);
    // The popup and the cards may stand a pixel apart from run to run (where the slide-in ended
    // between two frames): their edges are allowed to differ.
    EXPECT_TRUE(
        golden::matchesGolden("community-news", golden::crop(newsPicture, 120, 50, 400, 260), 8, 0.03));
    EXPECT_TRUE(
        golden::matchesGolden("community-feeds", golden::crop(feedsPicture, 0, 50, 640, 260), 8, 0.03));

    // The three single-player feeds, each with the picture the service sent.
    EXPECT_EQ(cards, 3u);
    EXPECT_EQ(decorations, 0u);
    // The main menu's probe and the list's, the feeds of mode 0, each picture once, and never two
    // pictures asked for at once.
    EXPECT_GE(requestsFor("/", true), 2u);
    size_t feedRequests = 0;
    for (const Json::Value& line : service->begun("gameMode="))
        if (line["path"].asString() == "/api/feeds") {
            ++feedRequests;
            EXPECT_EQ(line["query"].asString(), "gameMode=0");
        }
    EXPECT_GE(feedRequests, 1u);
    for (const char* feed : {"newest", "top", "played"})
        EXPECT_GE(requestsFor(std::string("/feeds/") + feed + ".jpg", true), 1u) << feed;
    int open = 0;
    int mostOpen = 0;
    for (const Json::Value& line : service->log()) {
        if (line["path"].asString().rfind("/feeds/", 0) != 0)
            continue;
        open += line["event"].asString() == "begin" ? 1 : -1;
        mostOpen = std::max(mostOpen, open);
    }
    EXPECT_EQ(mostOpen, 1);
}

// The pointer reaches the feeds too: a click on the main menu's community button opens the feed list.
TEST_F(CommunityRoadGlTest, AClickOnTheCommunityButtonOpensTheFeedList) {
    bool clicked = false;
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                            wait("slid in", 1.0f),
                            {"click on the community button", [] { return true; },
                             [&] { clicked = running::click(running::menuLayer()->communityButton()); }},
                            {"the feed list with its cards",
                             [] {
                                 const CommunityFeedLayer* list = communityRoadList();
                                 return communityRoadPage(1) && list && list->listShown() &&
                                        !list->cards().empty();
                             },
                             [] {}}};
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), 4u) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
}

TEST_F(CommunityRoadGlTest, FailedFeedRepliesAndACutProbeShowThePopupWhoseOkLeadsToTheMainMenu) {
    struct Visit {
        const char* what;
        int status;
        std::string body;
        bool cutProbe; // the feed list's probe is cut in place of a feed reply
        const char* messageKey;
    };
    const std::string feeds = R"([{"Name":"Newest","FilterName":"newest","CountOfLevels":3,)"
                              R"("ThumbnailUrl":"https://static.test/feeds/newest.jpg"}])";
    // The client keeps a reply of status 200 for an hour, whatever it holds, so the page of status
    // 200 comes last of the feed replies (the other bodies are covered on the fake transport).
    const Visit visits[] = {
        {"status 500", 500, feeds, false, "SERVER_ERROR_MESSAGE_FEED_CONTENT"},
        {"an html page", 200, "<html><body>Welcome</body></html>", false,
         "SERVER_ERROR_MESSAGE_FEED_CONTENT"},
        {"a cut probe", 0, "", true, "SERVER_ERROR_MESSAGE_NO_CONNECTION"},
    };
    for (const Visit& visit : visits) {
        if (!visit.cutProbe) {
            ASSERT_TRUE(service->overrideNext("/api/feeds", 1, visit.status, visit.body)) << visit.what;
        }
    }

    std::vector<std::string> popups;
    std::vector<Step> steps;
    for (const Visit& visit : visits) {
        const std::string what = visit.what;
        steps.push_back({what + ": main menu", [] { return running::menuLayer() != nullptr; }, [] {}});
        steps.push_back(wait(what + ": slid in", 1.0f));
        if (&visit == visits) {
            tap(steps, "down", kDown);
            tap(steps, "right", kRight);
        } else {
            // Back from the community the editor button has the focus; the community button is
            // below it.
            tap(steps, "down", kDown);
        }
        steps.push_back({what + ": the community button has the focus",
                         [] { return running::menuFocus() == kEditorPadTag; }, [] {}});
        tap(steps, what + ": enter on the community button", kEnter);
        if (visit.cutProbe) {
            // The main menu's own probe has passed once it leaves; the feed list probes later.
            steps.push_back({what + ": the main menu left", [] { return running::menuLayer() == nullptr; },
                             [this] { EXPECT_TRUE(service->overrideNext("/", 1, 200, "", true)); }});
        }
        const char* key = visit.messageKey;
        steps.push_back({what + ": the failure popup", [key] { return communityRoadPopupSays(key); },
                         [&popups, what] { popups.push_back(what); }});
        steps.push_back(wait(what + ": popup in", 1.0f));
        tap(steps, what + ": enter on OK", kEnter);
    }
    steps.push_back({"main menu at the end", [] { return running::menuLayer() != nullptr; }, [] {}});
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->next, driver->steps.size()) << "stopped after: " << driver->reached();
    EXPECT_EQ(popups.size(), std::size(visits));

    // Each visit asked for the single-player feeds once, but the one whose probe was cut.
    size_t feedRequests = 0;
    for (const Json::Value& line : service->begun("gameMode="))
        feedRequests += line["path"].asString() == "/api/feeds" ? 1 : 0;
    EXPECT_EQ(feedRequests, std::size(visits) - 1);
    // No feed picture was asked for: no list was shown.
    EXPECT_EQ(requestsFor("/feeds/", false), 0u);
}

// The first node below the node (itself included) with the tag, breadth first; null without one.
const engine::Node* communityRoadFind(const engine::Node* node, int32_t tag) {
    std::vector<const engine::Node*> queue{node};
    for (size_t at = 0; at < queue.size(); ++at) {
        const engine::Node* here = queue[at];
        if (!here)
            continue;
        if (here->getTag() == tag && here != node)
            return here;
        const uint32_t count = here->getChildCount();
        for (uint32_t i = 0; i < count; ++i)
            queue.push_back(static_cast<const engine::Node*>(here->getChildren()->objectAtIndex(i)));
    }
    return nullptr;
}

const LevelResultLayer* communityRoadResult() {
    return running::overlay<LevelResultLayer>(5);
}

// The point of a rating row's track at the share of its width, in the window's points.
engine::Point communityRoadTrackPoint(int32_t row, float share) {
    const LevelResultLayer* result = communityRoadResult();
    const engine::Node* panel = result ? communityRoadFind(result->root(), 20000) : nullptr;
    const engine::Node* rowNode = panel ? panel->findChildByTag(row) : nullptr;
    const engine::Node* track = rowNode ? rowNode->findChildByTag(1) : nullptr;
    if (!track)
        return {-1.0f, -1.0f};
    const engine::Size size = track->getContentSize();
    return programview::toWorld(*track, engine::Point(size.width * share, size.height * 0.5f));
}

// A community level of one player flown to its end on the keys of the recording that finishes the
// level its file holds: the community's result screen shows (never a story level after it) and stays,
// with its rating panel, half a minute later while the camera has long passed the level's end; a
// rating given on its panel with the pointer reaches the service when the player leaves for the community,
// the community progress holds the level as completed, and the save marks no story level played
// that was not.
TEST_F(CommunityRoadGlTest, ACommunityLevelFlownToItsEndIsRatedOnItsResultScreen) {
    const InputRecording recording = recordedkeys::read("level1-finish.qrec");
    ASSERT_FALSE(recording.stream.empty());
    std::vector<int32_t> playedBefore;
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; },
                             [this, &playedBefore] {
                                 SaveData data;
                                 if (readSave(data))
                                     for (const auto& [id, record] : data.levels)
                                         if (record.flags & (levelPlayed | levelCompleted))
                                             playedBefore.push_back(id);
                             }}};
    toTheFeedList(steps);
    tap(steps, "enter on newest", kEnter);
    steps.push_back({"the first cards", [] { return communityRoadLevelsSettled(2); }, [] {}});
    steps.push_back(wait("levels in", 0.5f));
    tap(steps, "enter on the first level", kEnter);
    std::string levelId;
    steps.push_back({"the community level is ready",
                     [] {
                         const World* world = running::world();
                         return world && world->levelInfo() && world->levelInfo()->userLevel() &&
                                world->playState().state() == PlayState::Ready &&
                                !world->playState().paused();
                     },
                     [&levelId] { levelId = programview::online().currentLevel().serviceLevelId; }});
    for (Step& step : recordedkeys::playToTheEnd(recording))
        steps.push_back(std::move(step));
    int32_t layout = -1;
    PlayState stateAtResult = PlayState::None;
    steps.push_back({"the community's result screen",
                     [] {
                         const LevelResultLayer* result = communityRoadResult();
                         return result && !result->locked;
                     },
                     [&layout, &stateAtResult] {
                         layout = communityRoadResult()->layoutKind();
                         stateAtResult = running::world()->playState().state();
                     }});
    steps.push_back(wait("slid in", 1.0f));
    // The screen opens on its rating panel.
    bool panelShown = false;
    steps.push_back({"the rating panel", [] { return true; },
                     [this, &panelShown] {
                         const LevelResultLayer* result = communityRoadResult();
                         const engine::Node* panel = communityRoadFind(result->root(), 20000);
                         panelShown = panel && panel->isVisible();
                         screenshot("community-result");
                     }});
    bool stillUp = false;
    PlayState stateLater = PlayState::None;
    steps.push_back(wait("half a minute with no input", 30.0f));
    steps.push_back({"the result screen is still up", [] { return true; },
                     [&stillUp, &stateLater] {
                         const LevelResultLayer* result = communityRoadResult();
                         const engine::Node* panel =
                             result ? communityRoadFind(result->root(), 20000) : nullptr;
                         stillUp = panel && panel->isVisible();
                         stateLater =
                             running::world() ? running::world()->playState().state() : PlayState::None;
                     }});
    steps.push_back(wait("panel in", 0.3f));
    steps.push_back({"click near the fun row's end", [] { return true; },
                     [] { running::clickAt(communityRoadTrackPoint(10, 0.97f)); }});
    steps.push_back(wait("clicked", 0.2f));
    steps.push_back({"click on the difficulty row's first quarter", [] { return true; },
                     [] { running::clickAt(communityRoadTrackPoint(20, 0.3f)); }});
    float fun = -1.0f;
    float difficulty = -1.0f;
    steps.push_back({"rated",
                     [] {
                         const LevelResultLayer* result = communityRoadResult();
                         return result && result->funRating() > 0.5f && result->difficultyRating() >= 0.0f &&
                                result->difficultyRating() < 0.5f;
                     },
                     [&fun, &difficulty] {
                         fun = communityRoadResult()->funRating();
                         difficulty = communityRoadResult()->difficultyRating();
                     }});
    tap(steps, "escape leaves for the community", kEscape);
    steps.push_back({"the community again", [] { return communityRoadScene() != nullptr; }, [] {}});
    steps.push_back(wait("settled", 1.0f));
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_EQ(layout, LevelResultLayer::CommunityLayout);
    EXPECT_EQ(stateAtResult, PlayState::Done) << "the level stays completed under its result screen";
    EXPECT_TRUE(panelShown);
    EXPECT_TRUE(stillUp) << "the result screen leaves only by the player's choice";
    EXPECT_EQ(stateLater, PlayState::Done);
    EXPECT_GT(fun, 0.5f);
    EXPECT_LT(difficulty, 0.5f);
    EXPECT_FALSE(levelId.empty());
    // The rating went to the service for the level played.
    size_t ratings = 0;
    for (const Json::Value& line : service->log())
        if (line["event"].asString() == "begin" && line["path"].asString() == "/api/rating")
            ++ratings;
    EXPECT_EQ(ratings, 1u);
    // The community progress holds the level as completed.
    std::ifstream saved(folder / "Quillow" / "data" / CommunityProgress::fileName, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(saved),
                                           std::istreambuf_iterator<char>()};
    CommunityProgress progress;
    EXPECT_TRUE(progress.readCommunityProgress(bytes, false).tagMatched);
    EXPECT_TRUE(progress.isCommunityLevelCompleted(levelId));
    // No story level is marked played or completed that was not before.
    SaveData data;
    ASSERT_TRUE(readSave(data));
    std::vector<int32_t> playedAfter;
    for (const auto& [id, record] : data.levels)
        if (record.flags & (levelPlayed | levelCompleted))
            playedAfter.push_back(id);
    EXPECT_EQ(playedAfter, playedBefore);
}

// A co-op and a versus level of the community, each the newest of its feed.
struct TogetherCard {
    const char* name;
    GameMode mode;         // the feed list's mode
    const char* shortId;   // the card's level
    const char* levelFile; // its signed file on the service
};

void PrintTo(const TogetherCard& card, std::ostream* out) {
    *out << card.name;
}

class CommunityTogetherRoadGlTest : public CommunityRoadGlTest,
                                    public ::testing::WithParamInterface<TogetherCard> {};

// The mode's tab of the feed list, its newest feed, its newest level: the lobby. Escape there, with
// nobody in, returns to the community's levels; the same card again, two players join and get
// ready, and Enter starts: the level is asked for by its short id, its signed file downloaded, and
// the world plays that level in the card's mode.
TEST_P(CommunityTogetherRoadGlTest, ACardOfSeveralPlayersGoesThroughTheLobbyIntoItsDownloadedLevel) {
    const TogetherCard card = GetParam();
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}}};
    toTheFeedList(steps);
    steps.push_back(
        {"click on the mode's tab", [] { return true; },
         [card] { running::click(communityRoadList()->tab(communityfeed::tabOfMode(card.mode))); }});
    steps.push_back({"the mode's feeds",
                     [card] {
                         const CommunityFeedLayer* list = communityRoadList();
                         return list && list->feedMode() == card.mode && communityRoadPicturesSettled() &&
                                !list->locked;
                     },
                     [] {}});
    steps.push_back(wait("feeds in", 1.5f));
    tap(steps, "enter on newest", kEnter);
    steps.push_back({"the feed's cards", [] { return communityRoadLevelsSettled(1); }, [] {}});
    steps.push_back(wait("levels in", 0.5f));
    tap(steps, "enter on the first card", kEnter);
    steps.push_back({"the lobby", [] { return communityRoadLobby() != nullptr; }, [] {}});
    steps.push_back(wait("slid in", 0.6f));
    tap(steps, "escape with nobody in", kEscape);
    // Back in the community: without an account of the service its page of levels falls back to
    // the feed list, which keeps the mode.
    bool backInTheCommunity = false;
    steps.push_back({"the community again", [] { return communityRoadScene() != nullptr; },
                     [&backInTheCommunity] { backInTheCommunity = true; }});
    steps.push_back({"the mode's feeds again",
                     [card] {
                         const CommunityFeedLayer* list = communityRoadList();
                         return communityRoadPage(1) && list && list->feedMode() == card.mode &&
                                communityRoadPicturesSettled() && !list->locked;
                     },
                     [] {}});
    newestCardThroughTheLobby(steps, " again");
    tap(steps, "enter starts", kEnter);
    std::optional<GameMode> mode;
    int32_t levelNumber = 0;
    std::string shortId;
    size_t players = 0;
    steps.push_back({"the downloaded level waits for its players",
                     [] {
                         const World* world = running::world();
                         return world && !communityRoadLobby() && world->levelInfo() &&
                                world->levelInfo()->userLevel() && !world->m_menuLevel &&
                                world->playState().state() == PlayState::Ready;
                     },
                     [&] {
                         const World* world = running::world();
                         mode = world->levelInfo()->mode();
                         levelNumber = world->m_level ? world->m_level->levelNumber : 0;
                         shortId = programview::online().currentLevel().shortId;
                         players = world->m_activePlayers.size();
                     }});
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), count)
        << "stopped after: " << driver->done.size() << " " << driver->reached();
    EXPECT_TRUE(backInTheCommunity) << "Escape in the lobby led back to the community";
    EXPECT_EQ(mode, card.mode);
    EXPECT_EQ(players, 2u);
    EXPECT_EQ(levelNumber, -1) << "a community level, not one of the packs";
    EXPECT_EQ(shortId, card.shortId);
    EXPECT_EQ(service->begun(std::string("shortID=") + card.shortId).size(), 1u);
    EXPECT_GE(requestsFor(card.levelFile, true), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, CommunityTogetherRoadGlTest,
    ::testing::Values(TogetherCard{"Coop", GameMode::Coop, "C0002", "/signed/pair-2.dat"},
                      TogetherCard{"Versus", GameMode::Multiplayer, "M0002", "/signed/race-2.dat"}),
    [](const ::testing::TestParamInfo<TogetherCard>& info) { return info.param.name; });

// The newest co-op level of the community won by two players through the lobby, both holding right
// and beating their wings: its result screen opens on the rating panel and stays, untouched, half a
// minute later while the camera has long passed the level's end; its community button leads to the
// community.
TEST_F(CommunityRoadGlTest, ACoopCommunityLevelWonKeepsItsResultScreenUntilThePlayerLeaves) {
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}}};
    toTheFeedList(steps);
    steps.push_back(
        {"click on the co-op tab", [] { return true; },
         [] { running::click(communityRoadList()->tab(communityfeed::tabOfMode(GameMode::Coop))); }});
    steps.push_back({"the co-op feeds",
                     [] {
                         const CommunityFeedLayer* list = communityRoadList();
                         return list && list->feedMode() == GameMode::Coop &&
                                communityRoadPicturesSettled() && !list->locked;
                     },
                     [] {}});
    newestCardThroughTheLobby(steps, "");
    tap(steps, "enter starts", kEnter);
    steps.push_back({"the join screen",
                     [] {
                         const World* world = running::world();
                         const GameHudLayer* hud = running::hud();
                         return world && !communityRoadLobby() && world->levelInfo() &&
                                world->levelInfo()->userLevel() &&
                                world->playState().state() == PlayState::Ready && hud &&
                                hud->joinPanels().size() == 2;
                     },
                     [] {}});
    steps.push_back(wait("settled", 0.5f));
    for (int32_t player = 0; player < 2; ++player) {
        steps.push_back({"player jumps", [] { return true; },
                         [player] { key(communityRoadPlayerKey(player, 1), true); }});
        steps.push_back(wait("held", 0.1f));
        steps.push_back(
            {"let go", [] { return true; }, [player] { key(communityRoadPlayerKey(player, 1), false); }});
        steps.push_back(wait("released", 0.1f));
    }
    steps.push_back({"fly", [] { return true; },
                     [] {
                         key(communityRoadPlayerKey(0, 3), true);
                         key(communityRoadPlayerKey(1, 3), true);
                     }});
    auto beats = std::make_shared<int>(0);
    std::optional<GameMode> mode;
    steps.push_back({"flying to the end",
                     [beats] {
                         const World* world = running::world();
                         if (world && world->playState().state() == PlayState::Done)
                             return true;
                         const int frame = (*beats)++;
                         if (frame % 30 == 0 || frame % 30 == 12)
                             for (int32_t player = 0; player < 2; ++player)
                                 key(communityRoadPlayerKey(player, 1), frame % 30 == 0);
                         return false;
                     },
                     [&mode] {
                         for (int32_t player = 0; player < 2; ++player) {
                             key(communityRoadPlayerKey(player, 1), false);
                             key(communityRoadPlayerKey(player, 3), false);
                         }
                         mode = running::world()->levelInfo()->mode();
                     }});
    int32_t layout = -1;
    steps.push_back({"the community's result screen",
                     [] {
                         const LevelResultLayer* result = communityRoadResult();
                         return result && !result->locked;
                     },
                     [&layout] { layout = communityRoadResult()->layoutKind(); }});
    steps.push_back(wait("half a minute with no input", 30.0f));
    bool stillUp = false;
    PlayState stateLater = PlayState::None;
    engine::Node* community = nullptr;
    steps.push_back({"the result screen is still up", [] { return true; },
                     [&stillUp, &stateLater, &community] {
                         const LevelResultLayer* result = communityRoadResult();
                         const engine::Node* panel =
                             result ? communityRoadFind(result->root(), 20000) : nullptr;
                         stillUp = panel && panel->isVisible();
                         stateLater =
                             running::world() ? running::world()->playState().state() : PlayState::None;
                         community = result ? result->root()->findChildByTag(400) : nullptr;
                     }});
    steps.push_back({"click on the community button", [&community] { return community != nullptr; },
                     [&community] { running::click(community); }});
    steps.push_back({"the community again", [] { return communityRoadScene() != nullptr; }, [] {}});
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_EQ(mode, GameMode::Coop);
    EXPECT_EQ(layout, LevelResultLayer::CommunityLayout);
    EXPECT_TRUE(stillUp) << "the result screen leaves only by the player's choice";
    EXPECT_EQ(stateLater, PlayState::Done);
}

} // namespace
