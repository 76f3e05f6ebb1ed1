// The seeded community in the whole program, against the local level service on loopback with TLS
// on, which services.ini names: the service's seed (levels of every mode made from the sample
// levels, with pictures, ratings and plays), and a community save in which the player has played and
// liked one of its levels. The main menu's community button opens the feed list, whose cards are the
// feeds of every kind: the service's three and the player's last played and favourites. Enter on the
// first feed opens its levels, whose first, the newest, nobody rated: its card shows no stars. Enter
// downloads that level and plays it until the frame rate has been measured; Escape opens the pause
// menu of a community level, which shows the level as unrated; a click on its report button opens
// the report popup, a click on PERFORMANCE sends the report and the skip question comes up, whose
// SKIP (Enter) leads back to the feed list. The service holds the report of the level played with
// that reason and the device and frame-rate details, whose figures were measured. Without an account
// of the service, SKIP's page of the feed's levels falls back to the feed list. The same level played
// again: the pause menu's recommend button opens the share screen, whose back key leads to the pause
// menu again.
#include "community/feeds/CommunityFeedContentLayer.h"
#include "community/feeds/CommunityFeedLayer.h"
#include "community/feeds/CommunityFeedMonitor.h"
#include "community/feeds/CommunityLevelMonitor.h"
#include "community/scene/CommunityScene.h"
#include "engine/scene/text/LabelProtocol.h"
#include "menus/community/CommunityReportLevelLayer.h"
#include "menus/community/CommunityShareLevelLayer.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/pause/PauseMenuLayer.h"
#include "online/content/CommunityProgress.h"
#include "online/content/OnlineContent.h"
#include "platform/CurlHttpTransport.h"
#include "services/config/DesktopConfig.h"
#include "tests/app/gpu/MenuRoadFixture.h"
#include "tests/app/gpu/RunningScreens.h"
#include "tests/support/CommunitySaveFile.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LevelServiceProcess.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kReportRoadCommunityTag = 11;

const CommunityScene* reportRoadCommunity() {
    return dynamic_cast<const CommunityScene*>(running::scene());
}

const CommunityFeedLayer* reportRoadFeedList() {
    const CommunityScene* community = reportRoadCommunity();
    return community ? dynamic_cast<const CommunityFeedLayer*>(
                           community->findChildByTag(CommunityScene::kFeedListTag))
                     : nullptr;
}

const CommunityFeedContentLayer* reportRoadLevels() {
    const CommunityScene* community = reportRoadCommunity();
    if (!community || community->shownPage() != 2)
        return nullptr;
    return dynamic_cast<const CommunityFeedContentLayer*>(
        community->findChildByTag(CommunityScene::pageTag(2)));
}

const PauseMenuLayer* reportRoadPause() {
    return running::overlay<PauseMenuLayer>(4);
}

const CommunityReportLevelLayer* reportRoadPopup() {
    const GameScene* game = running::game();
    return game ? dynamic_cast<const CommunityReportLevelLayer*>(
                      game->findChildByTag(PauseMenuLayer::TagPopup))
                : nullptr;
}

const CommunityShareLevelLayer* reportRoadShare() {
    const GameScene* game = running::game();
    return game
               ? dynamic_cast<const CommunityShareLevelLayer*>(game->findChildByTag(PauseMenuLayer::TagPopup))
               : nullptr;
}

// A click on a button of the community pause menu (the holder's tag).
void reportRoadPauseButton(int32_t holderTag) {
    const engine::Node* root = reportRoadPause() ? reportRoadPause()->layoutRoot() : nullptr;
    const engine::Node* holder = root ? root->findChildByTag(holderTag) : nullptr;
    running::click(holder ? holder->findChildByTag(10) : nullptr);
}

int32_t reportRoadJumpKey() {
    int32_t scancode = 0;
    programview::config().keyCodeForAction(1, scancode);
    return scancode;
}

class CommunityReportRoadGlTest : public MenuRoadFixture {
protected:
    void SetUp() override {
        MenuRoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The level service answers in wall-clock time: the frames wait for its replies.
        waitForTransfers = true;
        // The road looks at no picture's detail.
        drawWithoutBloom();
        service = std::make_unique<LevelServiceProcess>(
            LevelServiceProcess::SeededCommunity{fs::path(QUILLOW_SAMPLE_RESOURCES).parent_path().string()});
        // The player played and liked one of the seeded single-player levels before.
        fs::create_directories(folder / "Quillow" / "data");
        writeUserFile(std::string("data/") + CommunityProgress::fileName,
                      communitySaveWithLikedLevel("seed-sp-05", "SPA05", "2026-01-05 10:00:00", 0));
        ASSERT_NE(service->port, 0) << service->problem;
        writeUserFile("services.ini", service->programServicesIni(folder));
    }
    void TearDown() override {
        service.reset();
        MenuRoadFixture::TearDown();
    }

    // What the service stores of the level: its reports among the rest.
    Json::Value stored(const std::string& levelId) const {
        CurlHttpTransport transport(service->settings());
        HttpTransferRequest request;
        request.url = "https://levels.test/hook/stored?levelID=" + levelId;
        const HttpTransferResult answer = transport.transfer(request);
        Json::Value value;
        if (answer.completed && answer.status == 200) {
            const auto* text = reinterpret_cast<const char*>(answer.bytes.data());
            platform::parseJsonText(text, text + answer.bytes.size(), value);
        }
        return value;
    }

    // From the feed list: the first feed's levels, the first level played a moment, then the pause
    // menu of a community level; the steps' names end with the pass's.
    void playFirstLevel(std::vector<Step>& steps, const std::string& pass, std::string* playedId,
                        bool measured = false) {
        tap(steps, "enter on the first feed" + pass, kEnter);
        steps.push_back({"the feed's levels" + pass,
                         [] { return reportRoadLevels() && !reportRoadLevels()->cards().empty(); },
                         [this] {
                             const CommunityLevelMonitor* first = reportRoadLevels()->cards().front();
                             firstCardName = first->level() ? first->level()->levelName : "";
                             firstCardFunHalves = first->funHalfStars();
                             firstCardDifficultyHalves = first->difficultyHalfStars();
                         }});
        steps.push_back(wait("levels in" + pass, 1.5f));
        tap(steps, "enter on the first level" + pass, kEnter);
        steps.push_back({"the community level is ready" + pass,
                         [] {
                             const World* world = running::world();
                             return world && world->levelInfo() && world->levelInfo()->userLevel() &&
                                    world->playState().state() == PlayState::Ready;
                         },
                         [playedId] { *playedId = programview::online().currentLevel().serviceLevelId; }});
        steps.push_back(
            {"fly into play" + pass, [] { return true; }, [] { key(reportRoadJumpKey(), true); }});
        steps.push_back({"playing" + pass,
                         [] { return running::world()->playState().state() == PlayState::Playing; },
                         [] { key(reportRoadJumpKey(), false); }});
        steps.push_back(wait("a moment of play" + pass, 0.3f));
        if (measured) {
            // The frame rate is measured over whole seconds of play.
            steps.push_back({"the frame rate measured" + pass,
                             [] { return programview::online().frameRateStatistics.count > 0.0f; }, [] {}});
        }
        tap(steps, "escape" + pass, kEscape);
        steps.push_back({"the pause menu of a community level" + pass,
                         [] {
                             const PauseMenuLayer* menu = reportRoadPause();
                             return menu && !menu->locked &&
                                    menu->layout() == PauseMenuLayer::Layout::Community;
                         },
                         [] {}});
        steps.push_back(wait("pause menu in" + pass, 0.5f));
        steps.push_back({"the ratings shown" + pass, [] { return true; },
                         [this] {
                             const engine::Node* root = reportRoadPause()->layoutRoot();
                             const engine::Node* info = root ? root->findChildByTag(10000) : nullptr;
                             for (int32_t tag : {601, 701}) {
                                 auto* label = dynamic_cast<const engine::LabelProtocol*>(
                                     info ? info->findChildByTag(tag) : nullptr);
                                 pauseRatings.push_back(label ? label->getText() : "(none)");
                             }
                         }});
    }

    std::unique_ptr<LevelServiceProcess> service;
    std::string firstCardName;
    int32_t firstCardFunHalves = -1;
    int32_t firstCardDifficultyHalves = -1;
    std::vector<std::string> pauseRatings;
};

TEST_F(CommunityReportRoadGlTest, APlayedCommunityLevelIsReportedThenRecommendedFromThePauseMenu) {
    std::string playedId;
    bool skipQuestion = false;
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                            wait("slid in", 1.0f)};
    tap(steps, "down", kDown);
    tap(steps, "right", kRight);
    steps.push_back({"the community button has the focus",
                     [] { return running::menuFocus() == kReportRoadCommunityTag; }, [] {}});
    tap(steps, "enter on the community button", kEnter);
    std::vector<std::string> feeds;
    steps.push_back({"feed list", [] { return reportRoadFeedList() && reportRoadFeedList()->listShown(); },
                     [&] {
                         for (const CommunityFeedMonitor* card : reportRoadFeedList()->cards())
                             feeds.push_back(card->feed().filterName);
                     }});
    steps.push_back(wait("list in", 1.5f));
    playFirstLevel(steps, "", &playedId, true);
    steps.push_back({"click on report", [] { return true; }, [] { reportRoadPauseButton(106); }});
    steps.push_back({"the reasons",
                     [] {
                         const CommunityReportLevelLayer* report = reportRoadPopup();
                         return report && report->layoutRoot() &&
                                report->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                     },
                     [] {}});
    steps.push_back(wait("reasons in", 0.5f));
    steps.push_back({"click on performance", [] { return true; },
                     [] { running::click(reportRoadPopup()->reasonButton(1)); }});
    steps.push_back({"the skip question",
                     [] {
                         const CommunityReportLevelLayer* report = reportRoadPopup();
                         return report && report->reportSent() &&
                                dynamic_cast<const engine::ui::PopupLayer*>(
                                    report->findChildByTag(CommunityReportLevelLayer::kPopupTag)) != nullptr;
                     },
                     [&] { skipQuestion = true; }});
    steps.push_back(wait("question in", 1.0f));
    steps.push_back({"screenshot", [] { return true; }, [&] { screenshot("community-report-skip"); }});
    // SKIP has the focus; with nothing queued it asks for the feed's levels, which without an account
    // of the service fall back to the feed list.
    tap(steps, "enter on skip", kEnter);
    steps.push_back({"the feed list again",
                     [] {
                         const CommunityScene* community = reportRoadCommunity();
                         return community && community->shownPage() == 1 && reportRoadFeedList() &&
                                reportRoadFeedList()->listShown();
                     },
                     [] {}});
    // Recommended from the pause menu of the level played again: the share screen, then back.
    std::string recommendedId;
    golden::Image sharePicture;
    bool pauseMenuAgain = false;
    steps.push_back(wait("list in again", 1.5f));
    playFirstLevel(steps, " again", &recommendedId);
    steps.push_back(
        {"pause menu screenshot", [] { return true; }, [&] { screenshot("community-pause-menu"); }});
    steps.push_back({"click on recommend", [] { return true; }, [] { reportRoadPauseButton(108); }});
    steps.push_back({"the share screen",
                     [] {
                         const CommunityShareLevelLayer* share = reportRoadShare();
                         return share && share->layoutRoot() && !share->spinnerVisible() &&
                                share->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle;
                     },
                     [] {}});
    steps.push_back(wait("share screen in", 1.0f));
    steps.push_back({"share screenshot", [] { return true; },
                     [&] { sharePicture = screenshot("community-share-road"); }});
    steps.push_back(backKeyStep());
    steps.push_back({"the pause menu again",
                     [] {
                         const PauseMenuLayer* menu = reportRoadPause();
                         return !reportRoadShare() && menu && menu->layoutRoot() &&
                                menu->layoutRoot()->isVisible() && !menu->locked;
                     },
                     [&] { pauseMenuAgain = true; }});
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->next, driver->steps.size()) << "stopped after: " << driver->reached();
    EXPECT_TRUE(skipQuestion);
    EXPECT_TRUE(pauseMenuAgain);
    EXPECT_EQ(recommendedId, playedId);
    EXPECT_TRUE(golden::matchesGolden("community-share-road", golden::crop(sharePicture, 128, 52, 384, 244),
                                      8, 0.01));

    // The feeds of every kind, the player's own among them.
    EXPECT_EQ(feeds, (std::vector<std::string>{"newest_sp", "top_sp", "played_sp", "lastplayed_sp",
                                               "favourite_sp"}));
    // The newest level, which nobody rated: no stars on its card, and unrated in the pause menu.
    EXPECT_EQ(firstCardName, "Long Valley");
    EXPECT_EQ(firstCardFunHalves, 0);
    EXPECT_EQ(firstCardDifficultyHalves, 0);
    EXPECT_EQ(pauseRatings, (std::vector<std::string>{"N/A", "N/A", "N/A", "N/A"}));

    // The level downloaded by its short id is the one reported, with the reason and the details.
    ASSERT_FALSE(playedId.empty());
    EXPECT_EQ(playedId, "seed-sp-08");
    size_t reports = 0;
    for (const Json::Value& line : service->log())
        if (line["event"].asString() == "begin" && line["path"].asString() == "/api/report")
            ++reports;
    EXPECT_EQ(reports, 1u);
    const Json::Value level = stored(playedId);
    ASSERT_TRUE(level["Reports"].isArray()) << level.toStyledString();
    ASSERT_EQ(level["Reports"].size(), 1u) << level.toStyledString();
    EXPECT_EQ(level["Reports"][0][0].asString(), "PERFORMANCE");
    // The frame rates measured while the level played.
    const std::string details = level["Reports"][0][1].asString();
    float average = 0.0f, minimum = 0.0f, maximum = 0.0f;
    ASSERT_EQ(std::sscanf(details.c_str(),
                          "Device: Unknown ; Performance (FPS): avg - %f min - %f max - %f ; ", &average,
                          &minimum, &maximum),
              3)
        << details;
    EXPECT_GT(average, 0.0f) << details;
    EXPECT_GT(minimum, 0.0f) << details;
    EXPECT_LE(minimum, average) << details;
    EXPECT_LE(average, maximum) << details;
}

// A fresh install against the seeded service: the main menu's featured cards show the seeded
// levels that the service's online level list features, the last single-player and the last
// multiplayer one, each with its picture; the list is asked for of the static host by its name.
TEST_F(CommunityReportRoadGlTest, TheMainMenuFeaturesTheSeededLevels) {
    std::array<std::string, 2> names;
    std::array<bool, 2> shown{};
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                            {"the featured cards settled",
                             [] {
                                 const MainMenuLayer* menu = running::menuLayer();
                                 return menu && menu->featuredState() == MainMenuLayer::kFeaturedIdle;
                             },
                             [&names, &shown] {
                                 const MainMenuLayer* menu = running::menuLayer();
                                 for (int32_t tile = 0; tile < 2; ++tile) {
                                     engine::Node* card = menu->featuredTile(tile);
                                     engine::Node* content = card ? card->findChildByTag(20) : nullptr;
                                     auto* name = dynamic_cast<engine::LabelProtocol*>(
                                         content ? content->findChildByTag(30) : nullptr);
                                     names[static_cast<size_t>(tile)] = name ? name->getText() : "(none)";
                                     shown[static_cast<size_t>(tile)] =
                                         card && card->isVisible() && menu->hasFeaturedLevel(tile);
                                 }
                             }},
                            wait("looked at", 0.5f)};
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_EQ(names, (std::array<std::string, 2>{"Long Valley", "Dash Derby"}));
    EXPECT_EQ(shown, (std::array<bool, 2>{true, true}));
    std::vector<std::string> hosts;
    for (const Json::Value& line : service->log())
        if (line["event"].asString() == "begin" && line["path"].asString() == "/online/onlinelevels.xml")
            hosts.push_back(line["headers"]["host"].asString());
    EXPECT_FALSE(hosts.empty());
    for (const std::string& host : hosts)
        EXPECT_EQ(host, "static.test");
}

} // namespace
