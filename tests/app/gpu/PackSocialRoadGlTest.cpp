// The social menu over the level packs in the whole program, reached as a player reaches it: the
// story button, Up to the leaderboard button, Enter, and Escape again. While the social menu is open
// a key acts on it alone; once it has closed the level packs are the one menu on screen (no main menu
// among them) and the keys move their carousel, nothing else.
#include "engine/core/containers/Array.h"
#include "engine/scene/director/Director.h"
#include "game/world/core/World.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/packs/LevelPackLayer.h"
#include "menus/packs/LevelPackScene.h"
#include "menus/social/SocialMenuLayer.h"
#include "tests/app/gpu/MenuRoadFixture.h"
#include "tests/app/gpu/RunningScreens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const LevelPackLayer* socialRoadPacks() {
    auto* scene = dynamic_cast<const LevelPackScene*>(running::scene());
    return scene ? scene->layer() : nullptr;
}

// The nodes of the type in the running scene's tree.
template <typename Kind> int socialRoadCount(const engine::Node* node) {
    if (!node)
        return 0;
    int count = dynamic_cast<const Kind*>(node) ? 1 : 0;
    if (const engine::Array* children = node->getChildren())
        for (const engine::Object* child : *children)
            count += socialRoadCount<Kind>(static_cast<const engine::Node*>(child));
    return count;
}

// The packs rest: in, unlocked, without a popup.
bool socialRoadPacksRest() {
    const LevelPackLayer* packs = socialRoadPacks();
    return packs && !packs->locked && packs->menuAnimationDirection() == engine::ui::MenuAnimator::kIdle &&
           !packs->findChildByTag(LevelPackLayer::kPopupTag);
}

// The frames the packs' backdrop level has run, -1 without the packs.
int32_t socialRoadBackdropTick() {
    auto* scene = dynamic_cast<const LevelPackScene*>(running::scene());
    return scene && scene->world() ? scene->world()->m_tick : -1;
}

// Three seconds of the backdrop: well after the social menu has closed and the packs have come to rest.
constexpr int32_t kPictureTick = 180;

struct MenusOnScreen {
    int mainMenus = -1;
    int socialMenus = -1;
};

MenusOnScreen socialRoadMenus() {
    return {socialRoadCount<MainMenuLayer>(running::scene()),
            socialRoadCount<SocialMenuLayer>(running::scene())};
}

class PackSocialRoadGlTest : public MenuRoadFixture {
protected:
    PackSocialRoadGlTest() : MenuRoadFixture(640, 360) {}
    void SetUp() override {
        MenuRoadFixture::SetUp();
        if (!HasFatalFailure())
            drawWithoutBloom();
    }
};

TEST_F(PackSocialRoadGlTest, TheSocialMenuOverThePacksHandsBackToThemAlone) {
    golden::Image picture;
    MenusOnScreen open;
    MenusOnScreen closed;
    MenusOnScreen afterKey;
    int32_t packBeforeRight = -1;
    int32_t packWhileOpen = -1;
    int32_t pageWhileOpen = -1;
    int32_t packAfterRight = -1;
    const SocialMenuLayer* social = nullptr;
    std::vector<Step> steps{
        {"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
        wait("slid in", 0.5f),
        press("enter on the story button", kEnter),
        lift(kEnter),
        {"level packs", [] { return socialRoadPacksRest(); }, [] {}},
        press("up to the leaderboard button", kUp),
        lift(kUp),
        press("enter", kEnter),
        lift(kEnter),
        {"social menu",
         [&] {
             const LevelPackLayer* packs = socialRoadPacks();
             social =
                 packs
                     ? dynamic_cast<const SocialMenuLayer*>(packs->findChildByTag(LevelPackLayer::kPopupTag))
                     : nullptr;
             return social != nullptr;
         },
         [&] { packBeforeRight = socialRoadPacks()->currentIndex(); }},
        wait("social menu in", 0.5f),
        press("right on the social menu", kRight),
        lift(kRight),
        wait("paged", 0.3f),
        {"while open", [] { return true; },
         [&] {
             open = socialRoadMenus();
             packWhileOpen = socialRoadPacks()->currentIndex();
             pageWhileOpen = social->currentPage();
         }},
        press("escape", kEscape),
        lift(kEscape),
        {"packs again", [] { return socialRoadPacksRest() && socialRoadMenus().socialMenus == 0; },
         [&] { social = nullptr; }},
        // The backdrop level scrolls on behind the packs: the picture is taken at a set moment of it,
        // whenever the keys before it arrived.
        {"picture", [] { return socialRoadBackdropTick() >= kPictureTick; },
         [&] {
             closed = socialRoadMenus();
             picture = screenshot("packs-after-social");
         }},
        press("down to the cards", kDown),
        lift(kDown),
        press("right on the packs", kRight),
        lift(kRight),
        wait("moved", 0.3f),
        {"after right", [] { return true; },
         [&] {
             afterKey = socialRoadMenus();
             packAfterRight = socialRoadPacks() ? socialRoadPacks()->currentIndex() : -1;
         }}};
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    // Open: the social menu alone takes the key; the carousel stays.
    EXPECT_EQ(open.mainMenus, 0);
    EXPECT_EQ(open.socialMenus, 1);
    EXPECT_EQ(pageWhileOpen, 1) << "Right pages the social menu";
    EXPECT_EQ(packWhileOpen, packBeforeRight);
    // Closed: the packs alone, without a main menu among them, and the key moves their carousel.
    EXPECT_EQ(closed.mainMenus, 0);
    EXPECT_EQ(closed.socialMenus, 0);
    EXPECT_EQ(afterKey.mainMenus, 0);
    EXPECT_EQ(packAfterRight, packBeforeRight + 1);
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("packs-after-social", picture, 8, 0.01));
}

} // namespace
