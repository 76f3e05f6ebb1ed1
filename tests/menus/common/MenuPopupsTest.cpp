/*
 * Opens the menus' popups from the real sample layout and English texts, and checks what they show
 * and what their buttons report. The fixture runs a scene on a recording view, and each popup is
 * put on that scene. An answer travels from a key press through the popup to a selector on the
 * asking screen, which turns the sender into a yes or no. A last test checks the layout contract
 * helper itself, since a contract that never fails would prove nothing.
 */
#include "menus/common/MenuPopups.h"

#include "tests/support/FileText.h"
#include "tests/support/LayoutContract.h"
#include "tests/support/SceneTestSupport.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/input/PadFocus.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "services/localisation/Localisation.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutReader.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/screens/PopupLayer.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

// The one who asked the end-of-match question: notes what each answer meant.
class MatchScreen : public Object {
public:
    // The meaning of an answer is taken from the sender while the callback runs, so the test notes
    // it here and needs no popup afterwards.
    void onAnswer(Object* sender, uint32_t) { answers.push_back(endOfMatchConfirmed(sender)); }
    std::vector<bool> answers;
};

// The sample data's popup layout and English texts over a running scene of 1136 × 640 points.
class MenuPopupsTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        LayoutReader::resolutionScale = 1.0f;
        const std::string text = readFileText(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
        ASSERT_TRUE(loadLocalizations(text.data(), text.size()));
        director()->setView(new RecordingView(&log, 1136, 640));
        scene = Scene::create();
        director()->runWithScene(scene);
        // A frame of no length lets the director take up the scene before a popup is added to it.
        frame(0.0f);
        screen = new MatchScreen();
    }
    // Actions go first, while the nodes they run on still exist. The asking screen is released
    // only after the base has torn down the scene, because popups call back to it. The caches are
    // emptied so that the next test loads its files afresh.
    void TearDown() override {
        if (ActionManager* actions = engineActionManager())
            actions->removeAllActions();
        SceneGraphTest::TearDown();
        screen->release();
        resetLocalizations();
        clearLayoutFileCache();
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        FileUtils::purgeFileUtils();
        PoolManager::purge();
    }
    static void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame(1.0f / 60.0f);
    }
    // A child that is missing or is no bitmap-font label gives "(none)", so a wrong layout fails
    // the comparison instead of crashing.
    static std::string labelText(PopupLayer* popup, int tag) {
        auto* label = dynamic_cast<LabelBMFont*>(popup->layoutRoot()->findChildByTag(tag));
        return label ? label->getText() : std::string("(none)");
    }
    // The buttons 0 to 2 carry the tags 2 to 4 in the layout; tags 0 and 1 are the two texts.
    static Node* button(PopupLayer* popup, int n) { return popup->layoutRoot()->findChildByTag(2 + n); }
    PopupLayer* endOfMatch() {
        return showEndOfMatchConfirmation(scene, 1244, screen,
                                          static_cast<LayoutControlSelector>(&MatchScreen::onAnswer));
    }

    Scene* scene = nullptr;
    MatchScreen* screen = nullptr;
};

TEST_F(MenuPopupsTest, NotSignedInNamesOurStoreAndKeepsPlaceholdersInTheTextAsText) {
    PopupLayer* popup = showNotSignedInPopup(scene);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getParent(), scene);
    EXPECT_EQ(popup->getTag(), kMenuPopupTag);
    EXPECT_EQ(popup->getZOrder(), kMenuPopupZ);
    EXPECT_NE(popup->dimLayer(), nullptr);
    EXPECT_EQ(labelText(popup, 0), std::string("Not signed in to ") + kStorePlatformName);
    EXPECT_EQ(labelText(popup, 1),
              std::string("Sign in to ") + kStorePlatformName + " to see the leaderboards.");
    EXPECT_EQ(showNotSignedInPopup(nullptr), nullptr);

    // A translation is data: only its first %s is filled, every other sequence stays as written.
    localizedTexts[localizationKeyHash("POP_NOT_SIGNED")][0] = "%d %n 100%% %s %s";
    popup = showNotSignedInPopup(scene);
    ASSERT_NE(popup, nullptr);
    // The first %s takes the store's name and the second stays. A doubled percent sign comes out
    // as a single one, while %d and %n pass through untouched.
    EXPECT_EQ(labelText(popup, 0), std::string("%d %n 100% ") + kStorePlatformName + " %s");
}

TEST_F(MenuPopupsTest, EndOfMatchFocusesExitAndTellsExitFromCancelAndBack) {
    PopupLayer* popup = endOfMatch();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getTag(), 1244);
    EXPECT_EQ(popup->getZOrder(), kMenuPopupZ);
    EXPECT_EQ(popup->dimLayer(), nullptr);
    EXPECT_EQ(labelText(popup, 0), "End the match?");
    EXPECT_TRUE(button(popup, 0)->isVisible());
    // The question has two answers, so the middle button is hidden: button 0 cancels and button 2
    // exits.
    EXPECT_FALSE(button(popup, 1)->isVisible());
    EXPECT_TRUE(button(popup, 2)->isVisible());
    EXPECT_EQ(popup->focusedItem(), button(popup, 2));
    frames(30);

    // Exit with the pad on the focused button.
    setPadInUse();
    popup->onButtonDown(0, MenuPadNavigator::kKeyActivate);
    EXPECT_EQ(screen->answers, std::vector<bool>{true});

    // Back is a cancel, and so is the cancel button.
    popup = endOfMatch();
    ASSERT_NE(popup, nullptr);
    frames(30);
    popup->onSystemKey(1);
    popup = endOfMatch();
    ASSERT_NE(popup, nullptr);
    frames(30);
    // Moves the focus from exit to the cancel button, so the same activate key now gives the other
    // answer.
    popup->linkButtons(0);
    popup->onButtonDown(0, MenuPadNavigator::kKeyActivate);
    // The list grows over all three popups, so it also shows that each of them answered exactly
    // once.
    EXPECT_EQ(screen->answers, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(showEndOfMatchConfirmation(nullptr, 500, screen, nullptr), nullptr);
}

TEST_F(MenuPopupsTest, LayoutContractNamesEveryBrokenRow) {
    // A row is a path of tags from the layout's root and the kind expected there: {4, 0} is the
    // child 0 of the node 4.
    EXPECT_TRUE(checkLayoutContract("menu-popup", {
                                                      {{0}, LayoutNodeKind::Label},
                                                      {{1}, LayoutNodeKind::BMFontLabel},
                                                      {{2, 0}, LayoutNodeKind::Label},
                                                      {{4, 0}, LayoutNodeKind::Label},
                                                  }));
    // The three rows break in different ways: a wrong kind, a missing node, and a right kind whose
    // extra list cannot be met. All three must turn up in the one message, so the check may not
    // stop at the first.
    const ::testing::AssertionResult broken =
        checkLayoutContract("menu-popup", {{{0}, LayoutNodeKind::Sprite},
                                           {{2, 77}, LayoutNodeKind::Any},
                                           {{1}, LayoutNodeKind::Label, {-1, 99999}}});
    ASSERT_FALSE(broken);
    const std::string message = broken.message();
    EXPECT_NE(message.find("0: a bitmap-font label, not a sprite"), std::string::npos) << message;
    EXPECT_NE(message.find("2/77: missing"), std::string::npos) << message;
    EXPECT_NE(message.find("1: "), std::string::npos) << message;
    EXPECT_NE(message.find("(in menu-popup)"), std::string::npos) << message;
    // Even a row that accepts any node at the root fails when the layout itself cannot be loaded.
    EXPECT_FALSE(checkLayoutContract("no-such-layout", {{{}, LayoutNodeKind::Any}}));
}

} // namespace
