// The main menu in the whole program under an X server with Mesa, on the sample data, from a data
// folder of its own: the splash leads to the main menu over its moving backdrop, the arrow keys move
// the focus along the pad graph, Enter on the story button reaches the level packs, Enter on the
// editor button the level editor's hub, and Escape, Right
// and Enter on the exit popup end the program with status 0 and the save written. Game time moves a
// sixtieth of a second per frame, whatever the machine's speed.
#include "app/standins/StandInScene.h"
#include "community/scene/CommunityScene.h"
#include "engine/scene/director/Director.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/front/MainMenuScene.h"
#include "menus/packs/LevelPackScene.h"
#include "tests/app/gpu/MenuRoadFixture.h"
#include "tests/app/gpu/RunningScreens.h"
#include "tests/support/NestedText.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The share of pixels that differ between two pictures inside a box of them.
double changedShare(const golden::Image& a, const golden::Image& b, int x0, int y0, int x1, int y1) {
    if (a.width != b.width || a.height != b.height || a.width < x1 || a.height < y1)
        return 0.0;
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t at = (static_cast<size_t>(y) * a.width + x) * 3;
            changed += std::abs(a.rgb[at] - b.rgb[at]) + std::abs(a.rgb[at + 1] - b.rgb[at + 1]) +
                                   std::abs(a.rgb[at + 2] - b.rgb[at + 2]) >
                               24
                           ? 1
                           : 0;
        }
    return static_cast<double>(changed) / ((x1 - x0) * (y1 - y0));
}

class MainMenuRoadGlTest : public MenuRoadFixture {};

TEST_F(MainMenuRoadGlTest, FromTheSplashToTheMenuItsFocusAndTheExit) {
    golden::Image first;
    golden::Image second;
    std::vector<int32_t> focus;
    bool popupShown = false;
    const auto noteFocus = [&focus] { focus.push_back(running::menuFocus()); };
    std::vector<Step> steps{
        {"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
        wait("slid in", 1.0f),
        {"backdrop picture", [] { return true; }, [&] { first = screenshot("backdrop-a"); }},
        wait("a second later", 1.0f),
        {"backdrop picture again", [] { return true; }, [&] { second = screenshot("backdrop-b"); }},
        {"focus at start", [] { return true; }, noteFocus},
        press("down", kDown),
        lift(kDown),
        {"co-op", [] { return true; }, noteFocus},
        press("right", kRight),
        lift(kRight),
        {"community", [] { return true; }, noteFocus},
        press("up", kUp),
        lift(kUp),
        {"editor", [] { return true; }, noteFocus},
        press("up", kUp),
        lift(kUp),
        {"social", [] { return true; }, noteFocus},
        press("left", kLeft),
        lift(kLeft),
        {"options icon", [] { return true; }, noteFocus},
        press("down", kDown),
        lift(kDown),
        {"single player", [] { return true; }, noteFocus},
        press("escape", kEscape),
        lift(kEscape),
        {"exit popup",
         [] { return running::menuLayer()->findChildByTag(MainMenuLayer::kPopupTag) != nullptr; },
         [&] { popupShown = true; }},
        wait("popup in", 0.6f),
        press("right", kRight),
        lift(kRight),
        press("enter", kEnter),
        lift(kEnter)};
    EXPECT_EQ(run(std::move(steps), false), 0);
    // The program ends once the press of Enter arrives through the X server, a frame or more after it
    // was sent; the release has been sent by then and ends nothing.
    ASSERT_EQ(driver->done.size(), 32u) << "stopped after: " << driver->done.back();
    EXPECT_LT(driver->frames, 6000) << "the exit did not end the program";
    EXPECT_TRUE(popupShown);
    EXPECT_EQ(focus, (std::vector<int32_t>{0, 8, MainMenuLayer::kPadCommunity, MainMenuLayer::kPadEditorHub,
                                           3, 2, 0}));
    // The backdrop moves between the two pictures (the menu's panels stand still): its ground
    // bands along the top and the bottom edge scroll by.
    ASSERT_GT(first.width, 0);
    ASSERT_GT(second.width, 0);
    EXPECT_GT(changedShare(first, second, 0, 0, first.width, first.height), 0.02);
    EXPECT_GT(changedShare(first, second, 0, 0, first.width, first.height / 8), 0.1);
    SaveData saved;
    ASSERT_TRUE(readSave(saved));
    EXPECT_EQ(saved.global.lastLevel, 0);
    EXPECT_EQ(saved.global.introShown, 1);
}

// The editor panel's upper button leads to the level editor's hub, by the keys as by the pointer: Right
// from the story button and Enter.
TEST_F(MainMenuRoadGlTest, RightAndEnterOnTheEditorButtonReachTheCreationHub) {
    int32_t focused = -1;
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                            wait("slid in", 0.5f),
                            press("right", kRight),
                            lift(kRight),
                            {"focus", [] { return true; }, [&] { focused = running::menuFocus(); }},
                            press("enter", kEnter),
                            lift(kEnter),
                            {"the hub",
                             [] {
                                 auto* community = dynamic_cast<const CommunityScene*>(running::scene());
                                 return community && community->shownPage() == 3 &&
                                        community->findChildByTag(CommunityScene::kHubTag) != nullptr;
                             },
                             [] {}}};
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), 8u) << "stopped after: " << driver->reached();
    EXPECT_EQ(focused, MainMenuLayer::kPadEditorHub);
}

// The news document an earlier run kept is a hostile one, nested far past the readers' limit behind a
// declaration: the menu shows without news and the road goes on.
TEST_F(MainMenuRoadGlTest, EnterOnTheStoryButtonReachesTheLevelPacks) {
    std::ofstream(folder / "Quillow" / "data" / "menu_news.xml")
        << "<!X[>" + nestedText("<a>", "</a>", 200000);
    std::vector<Step> steps{
        {"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
        wait("slid in", 0.5f),
        press("enter", kEnter),
        lift(kEnter),
        {"level packs", [] { return dynamic_cast<const LevelPackScene*>(programview::scene()) != nullptr; },
         [] {}}};
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), 5u);
}

} // namespace
