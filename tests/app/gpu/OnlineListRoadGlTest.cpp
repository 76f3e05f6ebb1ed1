// The online level list in the whole program, against the local level service on loopback with TLS
// on, which services.ini names: from the main menu through the level packs to the first online pack,
// whose list fills with the sample's cards and their downloaded pictures, and whose first card plays
// its level from the file the service serves; with the service stopped the list's error popup shows
// and its OK leads back to the level packs.
#include "engine/scene/director/Director.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/front/MainMenuScene.h"
#include "menus/online/OnlineLevelListLayer.h"
#include "menus/online/OnlineLevelListScene.h"
#include "menus/online/OnlineLevelMonitor.h"
#include "menus/packs/LevelPackLayer.h"
#include "menus/packs/LevelPackMonitor.h"
#include "menus/packs/LevelPackScene.h"
#include "online/service/OnlineLevel.h"
#include "play/screens/GameScene.h"
#include "tests/app/gpu/MenuRoadFixture.h"
#include "tests/support/LevelServiceProcess.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kOnlinePack = 4;
// The first level of the sample's pack 4, which its first card shows.
constexpr int32_t kFirstOnlineLevel = 1000001;

const engine::Scene* runningScene() {
    return programview::scene();
}

bool onlineRoadAtMainMenu() {
    auto* scene = dynamic_cast<const MainMenuScene*>(runningScene());
    return scene && scene->findChildByTag(MainMenuScene::kMenuLayerTag);
}

const LevelPackLayer* onlineRoadPacks() {
    auto* scene = dynamic_cast<const LevelPackScene*>(runningScene());
    return scene ? scene->layer() : nullptr;
}

const OnlineLevelListLayer* onlineRoadList() {
    auto* scene = dynamic_cast<const OnlineLevelListScene*>(runningScene());
    return scene ? scene->layer() : nullptr;
}

// The level cards of the list (not the coming-soon ones).
std::vector<const OnlineLevelMonitor*> levelCards(const OnlineLevelListLayer* list) {
    std::vector<const OnlineLevelMonitor*> cards;
    for (const OnlineLevelMonitor* card : list->cards())
        if (card->level() && !card->level()->comingSoon)
            cards.push_back(card);
    return cards;
}

// The node's box in the window's points.
engine::Rect boxInWindow(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    const engine::Point a = programview::toWorld(*node, engine::Point(0.0f, 0.0f));
    const engine::Point b = programview::toWorld(*node, engine::Point(size.width, size.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

// How many distinct colours (to 5 bits a channel) a box of the picture holds.
size_t coloursIn(const golden::Image& image, int x0, int y0, int x1, int y1) {
    std::vector<bool> seen(1u << 15, false);
    size_t count = 0;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
            const size_t colour =
                (image.rgb[at] >> 3) << 10 | (image.rgb[at + 1] >> 3) << 5 | (image.rgb[at + 2] >> 3);
            if (!seen[colour]) {
                seen[colour] = true;
                ++count;
            }
        }
    return count;
}

class OnlineListRoadGlTest : public MenuRoadFixture {
protected:
    // The cards' pictures are told apart from a spinner by their colours, on a screen of 1280 × 720.
    OnlineListRoadGlTest() : MenuRoadFixture(1280, 720) {}

    void SetUp() override {
        MenuRoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The level service answers in wall-clock time: the frames wait for its replies.
        waitForTransfers = true;
        service = std::make_unique<LevelServiceProcess>();
        ASSERT_NE(service->port, 0) << service->problem;
        // What the level service serves: the sample's online list and pictures, and the first
        // level's file (a story level of the sample).
        const fs::path sample = QUILLOW_ONLINE_SAMPLE;
        const fs::path served = service->tree.path("static");
        fs::create_directories(served / "online");
        fs::create_directories(served / "levels");
        fs::copy_file(sample / "online_levels.xml", served / "online" / "onlinelevels.xml");
        fs::copy(sample / "thumbs", served / "thumbs", fs::copy_options::recursive);
        fs::copy_file(fs::path(QUILLOW_SAMPLE_RESOURCES) / "levels" / "level1.dat",
                      served / "levels" / (std::to_string(kFirstOnlineLevel) + ".dat"));
        // The CA stays with the data folder, so that a stopped service is the only thing missing.
        writeUserFile("services.ini", service->programServicesIni(folder));
    }
    void TearDown() override {
        service.reset();
        MenuRoadFixture::TearDown();
    }

    // The requests the service began whose path holds the text.
    size_t requestsFor(const std::string& pathPart) const {
        size_t count = 0;
        for (const Json::Value& line : service->log())
            if (line["event"].asString() == "begin" &&
                line["path"].asString().find(pathPart) != std::string::npos)
                ++count;
        return count;
    }

    // The steps from the main menu to the first online pack's list, past its intro page.
    std::vector<Step> toOnlineList() {
        auto lefts = std::make_shared<int>(0);
        return {{"main menu", [] { return onlineRoadAtMainMenu(); }, [] {}},
                wait("slid in", 0.5f),
                press("enter on the story button", kEnter),
                lift(kEnter),
                {"level packs", [] { return onlineRoadPacks() != nullptr; }, [] {}},
                wait("packs in", 1.0f),
                // Towards the online pack's card until it is the middle one: a press and its release,
                // then a look a few frames later.
                {"online pack in the middle",
                 [lefts] {
                     const LevelPackLayer* packs = onlineRoadPacks();
                     const int32_t index = packs->currentIndex();
                     const int32_t step = (*lefts)++ % 10;
                     int32_t target = index;
                     for (size_t i = 0; i < packs->cards().size(); ++i)
                         if (packs->cards()[i]->packId() == kOnlinePack)
                             target = static_cast<int32_t>(i);
                     if (step == 0 && target == index)
                         return true;
                     if (step < 2)
                         key(target < index ? kLeft : kRight, step == 0);
                     return false;
                 },
                 [] {}},
                wait("carousel settled", 0.5f),
                press("enter on the pack", kEnter),
                lift(kEnter),
                {"intro page",
                 [] {
                     const OnlineLevelListLayer* list = onlineRoadList();
                     return list && list->introPage() &&
                            list->menuAnimationDirection() == OnlineLevelListLayer::kIdle;
                 },
                 [] {}},
                wait("intro in", 0.5f),
                press("enter on continue", kEnter),
                lift(kEnter)};
    }

    std::unique_ptr<LevelServiceProcess> service;
};

TEST_F(OnlineListRoadGlTest, TheListFillsWithCardsAndPicturesAndACardPlaysItsLevel) {
    golden::Image shot;
    std::vector<engine::Rect> pictures;
    float windowWidth = 0.0f;
    std::string playedName;
    std::vector<Step> steps = toOnlineList();
    const std::vector<Step> rest{
        {"cards", [] { return onlineRoadList() && !onlineRoadList()->cards().empty(); }, [] {}},
        // Every card's download ends, shown or failed (the checks below tell which).
        {"pictures",
         [] {
             const std::vector<const OnlineLevelMonitor*> cards = levelCards(onlineRoadList());
             if (cards.empty())
                 return false;
             for (const OnlineLevelMonitor* card : cards)
                 if (card->thumbnail().state() != RemoteThumbnail::State::shown &&
                     card->thumbnail().state() != RemoteThumbnail::State::failed)
                     return false;
             return true;
         },
         [] {}},
        wait("list in", 1.5f),
        {"screenshot", [] { return true; },
         [&] {
             shot = screenshot("online-list");
             windowWidth = programview::director().getWindowSize().width;
             for (const OnlineLevelMonitor* card : levelCards(onlineRoadList())) {
                 const engine::Node* picture =
                     card->layout()->findChildByTag(OnlineLevelMonitor::kPictureTag);
                 if (picture && card->thumbnail().state() == RemoteThumbnail::State::shown &&
                     !card->spinnerShown())
                     pictures.push_back(boxInWindow(picture));
             }
         }},
        press("enter on the first card", kEnter),
        lift(kEnter),
        {"the level plays",
         [] {
             const World* world = programview::world();
             return dynamic_cast<const GameScene*>(runningScene()) && world && world->m_level &&
                    world->m_level->levelNumber == kFirstOnlineLevel;
         },
         [&] { playedName = programview::world()->m_level->name(); }},
        wait("a second of play", 1.0f)};
    steps.insert(steps.end(), rest.begin(), rest.end());
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->next, driver->steps.size()) << "stopped after: " << driver->reached();

    // Every level of the pack has its card, each with the picture the service sent.
    EXPECT_EQ(requestsFor("/online/onlinelevels.xml"), 1u);
    for (int32_t id = kFirstOnlineLevel; id < kFirstOnlineLevel + 8; ++id)
        EXPECT_EQ(requestsFor("/thumbs/" + std::to_string(id) + ".jpg"), 1u) << id;
    EXPECT_EQ(requestsFor("/levels/" + std::to_string(kFirstOnlineLevel) + ".dat"), 1u);
    ASSERT_EQ(pictures.size(), 8u) << "cards that show a picture";
    ASSERT_GT(shot.width, 0);
    // The pictures are drawn: a sky, hills and a sun, many colours where a spinner or the static
    // picture would show few. The screen is 1280 × 720 pixels for the window's points.
    ASSERT_GT(windowWidth, 0.0f);
    const float scale = static_cast<float>(shot.width) / windowWidth;
    for (const engine::Rect& box : pictures) {
        SCOPED_TRACE(box.origin.x);
        const int x0 = static_cast<int>(box.origin.x * scale);
        const int x1 = static_cast<int>((box.origin.x + box.size.width) * scale);
        const int y1 = shot.height - static_cast<int>(box.origin.y * scale);
        const int y0 = shot.height - static_cast<int>((box.origin.y + box.size.height) * scale);
        EXPECT_GT(coloursIn(shot, x0 + 4, y0 + 4, x1 - 4, y1 - 4), 40u);
    }
    // The level played is the card's, from the file the service sent, which is kept in the cache.
    EXPECT_EQ(playedName, "Cloud Harbour");
    EXPECT_TRUE(fs::exists(folder / "Quillow" / "cache" / (std::to_string(kFirstOnlineLevel) + "_1.dat")));
}

TEST_F(OnlineListRoadGlTest, WithTheServiceStoppedTheErrorPopupLeadsBackToThePacks) {
    service.reset();
    std::vector<Step> steps = toOnlineList();
    const std::vector<Step> rest{
        {"error popup",
         [] {
             const OnlineLevelListLayer* list = onlineRoadList();
             return list && dynamic_cast<const engine::ui::PopupLayer*>(
                                list->findChildByTag(OnlineLevelListLayer::kPopupTag)) != nullptr;
         },
         [] {}},
        wait("popup in", 0.6f),
        {"screenshot", [] { return true; }, [&] { screenshot("online-error"); }},
        // The popup's panel, drawn from the program's sheets, is wide enough for its message.
        {"message on the panel", [] { return true; },
         [&] {
             auto* popup = dynamic_cast<const engine::ui::PopupLayer*>(
                 onlineRoadList()->findChildByTag(OnlineLevelListLayer::kPopupTag));
             const engine::Node* root = popup ? popup->layoutRoot() : nullptr;
             const engine::Node* panel = root ? root->findChildByTag(10) : nullptr;
             const engine::Node* message = root ? root->findChildByTag(1) : nullptr;
             ASSERT_TRUE(panel && message);
             const engine::Rect outer = programview::boundingBox(*panel);
             const engine::Rect text = programview::boundingBox(*message);
             EXPECT_LE(outer.origin.x, text.origin.x);
             EXPECT_GE(outer.origin.x + outer.size.width, text.origin.x + text.size.width);
         }},
        press("enter on OK", kEnter),
        lift(kEnter),
        {"level packs again", [] { return onlineRoadPacks() != nullptr; }, [] {}}};
    steps.insert(steps.end(), rest.begin(), rest.end());
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->next, driver->steps.size()) << "stopped after: " << driver->reached();
}

} // namespace
