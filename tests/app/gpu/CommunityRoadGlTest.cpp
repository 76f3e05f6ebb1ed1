// The community in the whole program, against the local level service on loopback with TLS on,
// which services.ini names, holding three single-player levels and a co-op one: the main menu's
// community button (the pad on it, Enter) probes the service and opens the feed list, which probes
// it again, asks for the single-player feeds and takes their pictures one at a time. With a news
// item and its picture in the user folder, the news popup opens by itself over the list, is marked
// seen in the community save, and Escape gives the strip the focus. Enter on the first card opens
// page 2, Escape goes back to a new list (without the news popup) and Escape again to the main
// menu. With the
// service's answers overridden, each failed feed request or probe shows the failure popup, whose OK
// leads back to the main menu.
#include "community/screens/CommunityFeedLayer.h"
#include "community/screens/CommunityFeedMonitor.h"
#include "community/screens/CommunityScene.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/common/CommunityNewsLayer.h"
#include "menus/front/MainMenuLayer.h"
#include "online/content/CommunityProgress.h"
#include "services/localisation/Localisation.h"
#include "tests/app/gpu/MenuRoadFixture.h"
#include "tests/app/gpu/RunningScreens.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LevelServiceProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kEditorPadTag = 11;

CommunityScene* communityRoadScene() {
    return dynamic_cast<CommunityScene*>(running::scene());
}

CommunityFeedLayer* communityRoadList() {
    CommunityScene* community = communityRoadScene();
    return community ? dynamic_cast<CommunityFeedLayer*>(community->findChildByTag(CommunityScene::kFeedListTag))
                     : nullptr;
}

CommunityNewsLayer* communityRoadNews() {
    CommunityFeedLayer* list = communityRoadList();
    return list ? dynamic_cast<CommunityNewsLayer*>(list->findChildByTag(CommunityFeedLayer::kPopupTag)) : nullptr;
}

// The list is shown and every card's picture has settled.
bool communityRoadPicturesSettled() {
    CommunityFeedLayer* list = communityRoadList();
    if (!list || !list->listShown() || list->cards().empty())
        return false;
    const std::vector<CommunityFeedMonitor*>& shown = list->cards();
    return std::all_of(shown.begin(), shown.end(), [](auto* card) { return card->pictureSettled(); });
}

bool communityRoadPage(int32_t page) {
    CommunityScene* community = communityRoadScene();
    return community && community->shownPage() == page &&
           community->findChildByTag(CommunityScene::pageTag(page)) != nullptr;
}

// Every label's text below the node.
void communityRoadTexts(engine::Node* node, std::vector<std::string>& out) {
    if (auto* label = dynamic_cast<engine::LabelBMFont*>(node))
        out.push_back(label->getText());
    const uint32_t count = node->getChildCount();
    for (uint32_t i = 0; i < count; ++i)
        communityRoadTexts(static_cast<engine::Node*>(node->getChildren()->objectAtIndex(i)), out);
}

// The feed list's failure popup (tag 500) with the message of the key.
bool communityRoadPopupSays(const char* key) {
    CommunityFeedLayer* list = communityRoadList();
    engine::Node* popup = list ? list->findChildByTag(CommunityFeedLayer::kPopupTag) : nullptr;
    if (!popup)
        return false;
    std::vector<std::string> texts;
    communityRoadTexts(popup, texts);
    return std::find(texts.begin(), texts.end(), localizedText(key)) != texts.end();
}

class CommunityRoadGlTest : public MenuRoadFixture {
protected:
    void SetUp() override {
        MenuRoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        service = std::make_unique<LevelServiceProcess>(
            "insert into levels (level_id, short_id, user_id, name, game_mode, author, meta, timestamp, "
            "finalized, played) values "
            "('level-a', 'AAAA', 'user-a', 'Cliffs', 0, 'Ann', '{}', '2026-01-01T10:00:00', 1, 3), "
            "('level-b', 'BBBB', 'user-a', 'Caves', 0, 'Ann', '{}', '2026-01-02T10:00:00', 1, 1), "
            "('level-c', 'CCCC', 'user-b', 'Lakes', 0, 'Bo', '{}', '2026-01-03T10:00:00', 1, 0), "
            "('level-d', 'DDDD', 'user-b', 'Pairs', 2, 'Bo', '{}', '2026-01-04T10:00:00', 1, 0);");
        ASSERT_NE(service->port, 0) << service->problem;
        const fs::path pictures = fs::path(QUILLOW_ONLINE_SAMPLE) / "thumbs";
        fs::create_directories(service->tree.path("static/feeds"));
        const char* const feeds[] = {"newest", "top", "played"};
        for (size_t i = 0; i < std::size(feeds); ++i)
            fs::copy_file(pictures / ("100000" + std::to_string(i + 1) + ".jpg"),
                          service->tree.path(std::string("static/feeds/") + feeds[i] + ".jpg"));
        fs::copy_file(service->caFile, folder / "ca.pem");
        std::string connectTo;
        for (const std::string& entry : service->settings().connectTo)
            connectTo += entry + " ";
        writeUserFile("services.ini", "[services]\nlevel_service = levels.test\nstatic = static.test\n"
                                      "probe = levels.test\nca_file = " +
                                          (folder / "ca.pem").string() + "\nconnect_to = " + connectTo +
                                          "\n");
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
    steps.push_back({"the community button has the focus", [] { return running::menuFocus() == kEditorPadTag; },
                     [] {}});
    tap(steps, "enter on the community button", kEnter);
    steps.push_back({"the news over the feed list with its pictures",
                     [] {
                         CommunityNewsLayer* news = communityRoadNews();
                         return news && news->picture() &&
                                news->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle &&
                                communityRoadPicturesSettled();
                     },
                     [&] {
                         newsShown = true;
                         for (CommunityFeedMonitor* card : communityRoadList()->cards()) {
                             ++cards;
                             decorations += card->showsDecorationPicture() ? 1 : 0;
                         }
                     }});
    steps.push_back(wait("news and list in", 1.5f));
    steps.push_back({"news screenshot", [] { return true; }, [&] { newsPicture = screenshot("community-news"); }});
    tap(steps, "escape on the news", kEscape);
    steps.push_back({"the strip has the focus",
                     [] {
                         CommunityFeedLayer* list = communityRoadList();
                         return list && !communityRoadNews() && !list->locked && list->listShown() &&
                                !list->cards().empty();
                     },
                     [&] {
                         CommunityFeedLayer* list = communityRoadList();
                         stripFocused = list->focusedItem() == list->cards()[0];
                     }});
    steps.push_back(wait("news out", 1.0f));
    steps.push_back({"screenshot", [] { return true; }, [&] { feedsPicture = screenshot("community-feeds"); }});
    tap(steps, "enter on the first card", kEnter);
    steps.push_back({"page 2", [] { return communityRoadPage(2); }, [] {}});
    steps.push_back(wait("page 2 in", 1.0f));
    tap(steps, "escape", kEscape);
    steps.push_back({"page 1 again", [] { return communityRoadPage(1) && communityRoadList()->listShown(); },
                     [&] { newsAgain = communityRoadNews() != nullptr; }});
    steps.push_back(wait("list in again", 1.5f));
    tap(steps, "escape", kEscape);
    steps.push_back({"main menu again", [] { return running::menuLayer() != nullptr; }, [] {}});
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->next, driver->steps.size()) << "stopped after: " << driver->reached();

    // The news opened once, was marked seen in the community save, and left the strip the focus.
    EXPECT_TRUE(newsShown);
    EXPECT_TRUE(stripFocused);
    EXPECT_FALSE(newsAgain);
    std::ifstream saved(folder / "Quillow" / "data" / CommunityProgress::fileName, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
    CommunityProgress progress;
    EXPECT_TRUE(progress.readCommunityProgress(bytes, false).tagMatched);
    EXPECT_EQ(progress.lastSeenNewsId(0), newsId);
    EXPECT_TRUE(golden::matchesGolden("community-news", newsPicture, 8, 0.01));
    EXPECT_TRUE(golden::matchesGolden("community-feeds", feedsPicture, 8, 0.01));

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
        {"an html page", 200, "<html><body>Welcome</body></html>", false, "SERVER_ERROR_MESSAGE_FEED_CONTENT"},
        {"a cut probe", 0, "", true, "SERVER_ERROR_MESSAGE_NO_CONNECTION"},
    };
    for (const Visit& visit : visits)
        if (!visit.cutProbe)
            ASSERT_TRUE(service->overrideNext("/api/feeds", 1, visit.status, visit.body)) << visit.what;

    std::vector<std::string> popups;
    std::vector<Step> steps;
    for (const Visit& visit : visits) {
        const std::string what = visit.what;
        steps.push_back({what + ": main menu", [] { return running::menuLayer() != nullptr; }, [] {}});
        steps.push_back(wait(what + ": slid in", 1.0f));
        if (&visit == visits) {
            tap(steps, "down", kDown);
            tap(steps, "right", kRight);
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

} // namespace
