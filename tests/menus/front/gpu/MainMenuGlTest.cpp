// The main menu over its backdrop world: the pad graph of the layout variants and the focus a
// return from another screen brings, the pending actions and the screens they open, the online
// roads behind the connectivity check, the exit, the continue popup and the statistics monitor.
#include "FrontSceneFixture.h"
#include "tests/support/FileText.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/PadFocus.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/text/LabelProtocol.h"
#include "engine/scene/transitions/TransitionScene.h"
#include "menus/front/ContinueOrMainMenuPopup.h"
#include "menus/front/MenuStandInLayer.h"
#include "menus/social/AchievementTableViewLayer.h"
#include "online/http/HttpTypes.h"
#include "play/render/WorldRenderLayer.h"
#include "play/router/LoadingScene.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "save/banners/NotificationLayer.h"
#include "services/controllers/PlayerSlots.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "tests/services/social/SocialTestPlatform.h"
#include "ui/screens/PopupLayer.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::ui::MenuPadNavigator;

// The menu's pad items by a short name.
std::map<const engine::Node*, std::string> padNames(const MainMenuLayer& layer) {
    // Keyed by node address, so a focus or a link target can be turned straight into a readable
    // name. Buttons that the layout variant lacks get no entry.
    std::map<const engine::Node*, std::string> names;
    const char* modes[] = {"single", "coop", "multi", "options", "exit"};
    for (int32_t i = 0; i < 5; ++i)
        if (layer.modeButton(i))
            names[layer.modeButton(i)] = modes[i];
    names[layer.optionsIcon()] = "optionsIcon";
    names[layer.socialIcon()] = "social";
    if (layer.editorButton())
        names[layer.editorButton()] = "editor";
    if (layer.communityButton())
        names[layer.communityButton()] = "community";
    // Set last: should one of the icons above be null, its name would land on this key and is
    // overwritten here. The entry also lets a missing link target be looked up like any other.
    names[nullptr] = "-";
    return names;
}

// "up down left right" of an item ("-" where no move link leads).
std::string movesOf(const MainMenuLayer& layer, const engine::Node* node) {
    // Goes through the four keys in the fixed order up, down, left, right, and so gives four
    // words. For the single player button of the full menu that is "optionsIcon coop - editor".
    const auto names = padNames(layer);
    const MenuPadNavigator::Item* item = layer.item(const_cast<engine::Node*>(node));
    if (!item)
        return "not an item";
    std::string text;
    for (engine::PadButton key : {MenuPadNavigator::kKeyUp, MenuPadNavigator::kKeyDown,
                                  MenuPadNavigator::kKeyLeft, MenuPadNavigator::kKeyRight}) {
        // Stays null when no move link has this key, which the names map turns into "-".
        const engine::Node* target = nullptr;
        for (const auto& link : item->links)
            if (link.kind == MenuPadNavigator::kLinkMove && link.key == key)
                target = link.target;
        // at() throws for a node that is not in the map, so a link to something other than a known
        // item fails the test instead of passing as "-".
        text += (text.empty() ? "" : " ") + names.at(target);
    }
    return text;
}

// One combination of the two replaceable layouts, with the whole move graph expected of it.
struct PadGraphCase {
    const char* name;
    bool compactPanel; // no options and exit buttons
    bool editorPanel;
    std::map<std::string, std::string> moves; // item → "up down left right"
    const char* optionsReturnFocus;           // the focus of a return from the options
};

// Without the editor panel, "right" from single and coop leads nowhere and "down" from the social
// icon goes to single. With the compact panel, multi has no "down", and a return from the options
// focuses the options icon, since there is no options button.
const PadGraphCase kPadGraphCases[] = {
    {"full_with_editor",
     false,
     true,
     {{"single", "optionsIcon coop - editor"},
      {"coop", "single multi - community"},
      {"multi", "coop options - -"},
      {"options", "multi exit - -"},
      {"exit", "options - - -"},
      {"optionsIcon", "- single - social"},
      {"social", "- editor optionsIcon -"},
      {"editor", "social community single -"},
      {"community", "editor - coop -"}},
     "options"},
    {"full_without_editor",
     false,
     false,
     {{"single", "optionsIcon coop - -"},
      {"coop", "single multi - -"},
      {"multi", "coop options - -"},
      {"options", "multi exit - -"},
      {"exit", "options - - -"},
      {"optionsIcon", "- single - social"},
      {"social", "- single optionsIcon -"}},
     "options"},
    {"compact_with_editor",
     true,
     true,
     {{"single", "optionsIcon coop - editor"},
      {"coop", "single multi - community"},
      {"multi", "coop - - -"},
      {"optionsIcon", "- single - social"},
      {"social", "- editor optionsIcon -"},
      {"editor", "social community single -"},
      {"community", "editor - coop -"}},
     "optionsIcon"},
    {"compact_without_editor",
     true,
     false,
     {{"single", "optionsIcon coop - -"},
      {"coop", "single multi - -"},
      {"multi", "coop - - -"},
      {"optionsIcon", "- single - social"},
      {"social", "- single optionsIcon -"}},
     "optionsIcon"},
};

class MainMenuPadGraphTest : public FrontSceneFixture, public ::testing::WithParamInterface<PadGraphCase> {};

TEST_P(MainMenuPadGraphTest, LinksItemsThatExistAndFocusesByMode) {
    const PadGraphCase& row = GetParam();
    // The layouts have to be exchanged before runMenu(), because the menu reads them while it is
    // built. An empty source leaves a document that cannot be read, and the menu then has to do
    // without the editor and community buttons.
    if (row.compactPanel)
        replaceLayout("main-menu-main", "main-menu-main-compact");
    if (!row.editorPanel)
        replaceLayout("main-menu-editor", "");
    runMenu();
    MainMenuLayer* layer = menu();
    ASSERT_NE(layer, nullptr);
    const auto names = padNames(*layer);
    // Holds every item the menu really has, so the comparison fails for an extra or a missing item
    // as well as for a wrong link.
    std::map<std::string, std::string> moves;
    for (const auto& [node, name] : names)
        if (node)
            moves[name] = movesOf(*layer, node);
    EXPECT_EQ(moves, row.moves);
    EXPECT_EQ(names.at(layer->focusedItem()), "single");
    // Every item is activated by key 4 with its tag.
    for (const auto& [node, name] : names) {
        // The null entry is only the name for "no target", not an item.
        if (!node)
            continue;
        const MenuPadNavigator::Item* item = layer->item(const_cast<engine::Node*>(node));
        ASSERT_NE(item, nullptr) << name;
        bool activates = false;
        for (const auto& link : item->links)
            activates |=
                link.kind == MenuPadNavigator::kLinkActivate && link.key == MenuPadNavigator::kKeyActivate;
        EXPECT_TRUE(activates) << name;
    }
    // A second menu without a world, built as on a return from the options (tag 20). It reads the
    // same exchanged layouts, so its focus depends on the panel in use.
    MainMenuLayer* back = MainMenuLayer::create(nullptr, 20);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(padNames(*back).at(back->focusedItem()), row.optionsReturnFocus);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MainMenuPadGraphTest, ::testing::ValuesIn(kPadGraphCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The screen a player comes back from, the co-op flag of its setup, and the focus and statistics
// the menu must then open with.
struct SourceCase {
    const char* name;
    SceneKind sourceKind;
    bool coop;
    const char* focus;
    bool coopStats;
};

class MainMenuSourceTest : public FrontSceneFixture, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(MainMenuSourceTest, ReturnFromAScreenFocusesItsMode) {
    const SourceCase& row = GetParam();
    runMenu();
    const SceneKind kind = row.sourceKind;
    // Makes the running main menu pass for a scene of the row's kind. It has to be in place before
    // the loading scene is created, which takes its source kind from it. The kind is captured by
    // value, so the stored hook does not lean on a local of this test.
    SceneMakers::kindOfScene = [kind](const engine::Scene*) -> std::optional<SceneKind> { return kind; };
    GameSetup setup;
    setup.coop = row.coop;
    LoadingScene* loading = LoadingScene::createForLevel(scene->world(), SceneKind::MainMenu, setup, false);
    ASSERT_NE(loading, nullptr);
    ASSERT_EQ(loading->sourceKind(), row.sourceKind);
    // The loading scene must be the running one when the menu below is built: the menu is given
    // neither a world nor a return tag, so the source can reach it only through the director.
    director()->replaceScene(loading);
    advance();
    ASSERT_EQ(director()->getRunningScene(), loading);
    MainMenuLayer* layer = MainMenuLayer::create(nullptr, -1);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(padNames(*layer).at(layer->focusedItem()), row.focus);
    EXPECT_EQ(layer->coopStats(), row.coopStats);
}

// For the lobby the co-op flag picks the focused button, yet both rows show the co-op statistics.
// The credits row sets the flag as well and must still end at the defaults, single and no co-op
// statistics.
const SourceCase kSourceCases[] = {
    {"lobby_coop", SceneKind::Lobby, true, "coop", true},
    {"lobby_versus", SceneKind::Lobby, false, "multi", true},
    {"community", SceneKind::Community, false, "editor", false},
    {"level_packs", SceneKind::LevelPacks, false, "single", false},
    {"credits_changes_nothing", SceneKind::Credits, true, "single", false},
};

INSTANTIATE_TEST_SUITE_P(Sources, MainMenuSourceTest, ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- pending actions ----

struct ActionCase {
    const char* name;
    // A plain function pointer: the lambdas in the table capture nothing and convert to it.
    void (*trigger)(MainMenuLayer&);
    int32_t code;
    int32_t tag;           // the screen in the menu's place
    const char* standIn;   // its stand-in's name
    const char* focusBack; // the focus of the menu it puts back
};

// Presses a button as a layout would bind it, by looking the handler up by name and calling it
// with a null sender. A name without a handler is a fatal failure, and the call is then skipped.
void pressSelector(MainMenuLayer& layer, const char* name) {
    const engine::MenuSelector handler = layer.resolveMenuItemSelector(&layer, name);
    ASSERT_NE(handler, nullptr) << name;
    (layer.*handler)(nullptr);
}

// Different ways to one action, by layout selector, pad item or shortcut button, must end in the
// same code and screen. Only a return from the options moves the focus; the social and
// achievements screens lead back to single.
const ActionCase kActionCases[] = {
    {"options_selector", [](MainMenuLayer& l) { pressSelector(l, "optionsPressed:"); }, 1, 20,
     "OptionsMenuLayer", "options"},
    {"options_pad_item", [](MainMenuLayer& l) { l.onPadItemActivated(2, engine::PadButton::A); }, 1, 20,
     "OptionsMenuLayer", "options"},
    {"options_button_6", [](MainMenuLayer& l) { l.onButtonDown(0, engine::PadButton::X); }, 1, 20,
     "OptionsMenuLayer", "options"},
    {"leaderboards_selector_opens_social", [](MainMenuLayer& l) { pressSelector(l, "leaderboardsPressed:"); },
     2, 21, "SocialMenuLayer", "single"},
    {"social_pad_item", [](MainMenuLayer& l) { l.onPadItemActivated(3, engine::PadButton::A); }, 2, 21,
     "SocialMenuLayer", "single"},
    {"social_button_7", [](MainMenuLayer& l) { l.onButtonDown(0, engine::PadButton::Y); }, 2, 21,
     "SocialMenuLayer", "single"},
    {"achievements_selector", [](MainMenuLayer& l) { pressSelector(l, "achievementsPressed:"); }, 3, 1000,
     "AchievementTableViewLayer", "single"},
};

class MainMenuActionTest : public FrontSceneFixture, public ::testing::WithParamInterface<ActionCase> {};

// Follows one action through its whole course: trigger, lock, slide-out, exchange of the layers,
// and the way back.
TEST_P(MainMenuActionTest, SlidesOutThenPutsTheScreenInItsPlace) {
    const ActionCase& row = GetParam();
    runMenu();
    advanceSeconds(0.3f);
    MainMenuLayer* layer = menu();
    ASSERT_NE(layer, nullptr);
    row.trigger(*layer);
    // The code and the lock are set by the press itself, before another frame runs.
    EXPECT_EQ(layer->pendingAction(), row.code);
    EXPECT_TRUE(layer->locked);
    // Still there a tenth of a second into the slide-out; gone at a fifth.
    advanceSeconds(0.1f);
    ASSERT_EQ(menu(), layer);
    // advanceSeconds() runs whole frames of 16 ms. The first wait is 7 frames, 0.112 s, and this
    // one 10 more, so the layer is looked for again at 0.272 s. From here on the old layer pointer
    // must not be used.
    advanceSeconds(0.15f);
    EXPECT_EQ(scene->findChildByTag(MainMenuScene::kMenuLayerTag), nullptr);
    auto* standIn = dynamic_cast<MenuStandInLayer*>(scene->findChildByTag(row.tag));
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->name(), row.standIn);
    standIn->onSystemKey(1);
    EXPECT_EQ(scene->findChildByTag(row.tag), nullptr);
    MainMenuLayer* back = menu();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(padNames(*back).at(back->focusedItem()), row.focusBack);
}

INSTANTIATE_TEST_SUITE_P(Codes, MainMenuActionTest, ::testing::ValuesIn(kActionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrontSceneFixture, AnInstalledScreenTakesTheStandInsPlace) {
    engine::Layer* options = nullptr;
    // Starts at a value the menu does not pass, so the 0 expected below also proves that the hook
    // was called.
    int32_t asked = -1;
    // Captures locals by reference, which holds because the hook is cleared in TearDown and is
    // only called by frames run inside this test.
    MenuLayers::optionsMenu = [&](World*, int32_t returnTag) {
        asked = returnTag;
        options = engine::Layer::create();
        return options;
    };
    runMenu();
    menu()->optionsPressed(nullptr);
    // 16 frames, 0.256 s, long enough for the slide-out to end and the options screen to be asked
    // for.
    advanceSeconds(0.25f);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(scene->findChildByTag(MainMenuScene::kOptionsTag), options);
}

TEST_F(FrontSceneFixture, StatisticsHandlersDoNothingAndUnknownNamesBindNothing) {
    runMenu();
    MainMenuLayer* layer = menu();
    // The names do resolve, since pressSelector() fails on a null handler, but the handlers leave
    // no action pending.
    for (const char* name : {"missionsPressed:", "clonesPressed:", "levelsPressed:"}) {
        pressSelector(*layer, name);
        EXPECT_EQ(layer->pendingAction(), 0) << name;
    }
    EXPECT_EQ(layer->resolveMenuItemSelector(layer, "backPressed:"), nullptr);
}

// The loading scene's returns: to the options hub in the menu's place, or to the menu with the
// server-error popup of a failed download.
TEST_F(FrontSceneFixture, ReturnsOverTheWorldOfTheScreenLeft) {
    runMenu();
    // The same world is handed from scene to scene by returnToMenu(), so this pointer stays good
    // over both returns, as the last check confirms.
    World* world = scene->world();
    ASSERT_TRUE(returnToMenu(world, 20, -1));
    EXPECT_EQ(menu(), nullptr);
    auto* options = dynamic_cast<MenuStandInLayer*>(scene->findChildByTag(20));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->name(), "OptionsMenuLayer");
    EXPECT_EQ(scene->findChildByTag(MainMenuScene::kRenderLayerTag),
              static_cast<engine::Node*>(scene->renderLayer()));
    // Starts from the options hub of the return before: -1 asks for no options screen, and error
    // kind 1 for the popup.
    ASSERT_TRUE(returnToMenu(world, -1, 1));
    ASSERT_NE(menu(), nullptr);
    EXPECT_NE(menu()->findChildByTag(MainMenuLayer::kPopupTag), nullptr);
    EXPECT_TRUE(menu()->locked);
    EXPECT_EQ(scene->world(), world);
}

// Every text that the node and its descendants show.
void collectTexts(const engine::Node* node, std::vector<std::string>& texts) {
    // Text is reached through the label interface, which a node may have besides its node type, so
    // a cast decides and no list of label classes is needed.
    if (const auto* label = dynamic_cast<const engine::LabelProtocol*>(node))
        texts.push_back(label->getText());
    // A node without children may have no array at all.
    if (const engine::Array* children = node->getChildren())
        for (uint32_t i = 0; i < children->count(); ++i)
            collectTexts(static_cast<const engine::Node*>(children->objectAtIndex(i)), texts);
}

// The popup tells a download that failed from one that brought no level.
TEST_F(FrontSceneFixture, TheServerErrorPopupSaysWhatWentWrong) {
    runMenu();
    World* world = scene->world();
    // Kind 0 stands for an error without a message of its own and has to fall back to the generic
    // text.
    const struct {
        int32_t kind;
        const char* key;
    } rows[] = {
        {SceneMakers::menuErrorDownload, "SERVER_ERROR_MESSAGE_LEVEL_DOWNLOAD"},
        {SceneMakers::menuErrorNotALevel, "SERVER_ERROR_MESSAGE_LEVEL_NOT_READABLE"},
        {0, "SERVER_ERROR_MESSAGE_GENERIC"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        // Each round replaces the scene of the round before, so the popup found below belongs to
        // this row.
        ASSERT_TRUE(returnToMenu(world, -1, row.kind));
        ASSERT_NE(menu(), nullptr);
        const engine::Node* popup = menu()->findChildByTag(MainMenuLayer::kPopupTag);
        ASSERT_NE(popup, nullptr);
        std::vector<std::string> texts;
        collectTexts(popup, texts);
        const std::string expected = localizedText(row.key);
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
}

// ---- the online roads ----

class MainMenuOnlineTest : public FrontSceneFixture {
protected:
    void SetUp() override {
        FrontSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Records who asked and gives no answer, so a test can decide when and how the check ends
        // by calling the menu's callbacks itself. It is set after the base's SetUp, which clears
        // the services, and before the menu runs.
        FrontServices::checkConnection = [this](ServerCallbackListener* owner) { probes.push_back(owner); };
        runMenu();
        advanceSeconds(0.3f);
    }
    // Null when no popup is open. The menu itself must be there.
    engine::ui::PopupLayer* popup() const {
        return dynamic_cast<engine::ui::PopupLayer*>(menu()->findChildByTag(MainMenuLayer::kPopupTag));
    }
    std::vector<ServerCallbackListener*> probes;
};

TEST_F(MainMenuOnlineTest, CommunityButtonWithThePadWaitsForTheConnectionThenOpensTheLevelWorld) {
    MainMenuLayer* layer = menu();
    layer->onPadItemActivated(MainMenuLayer::kPadCommunity, engine::PadButton::A);
    // The pad press asks for one check at once and names the menu as the one to be told.
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0], static_cast<ServerCallbackListener*>(layer));
    EXPECT_EQ(layer->pendingAction(), MainMenuLayer::kActionLevelWorld);
    // No slide ends this action: it waits for the answer.
    advanceSeconds(1.0f);
    EXPECT_EQ(menu(), layer);
    EXPECT_EQ(director()->getNextScene(), nullptr);
    // A second press while the first waits must not send another check.
    layer->levelWorldPressed(nullptr);
    EXPECT_EQ(probes.size(), 1u);
    // The answer, given by hand. It clears the action and sets the next scene in the same call, a
    // transition that carries the loading scene inside it.
    layer->onConnectionAvailable();
    EXPECT_EQ(layer->pendingAction(), 0);
    auto* next = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
    ASSERT_NE(next, nullptr);
    auto* loading = dynamic_cast<LoadingScene*>(next->getInScene());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->targetKind(), SceneKind::Community);
    EXPECT_EQ(loading->communityPage(), 1);
}

TEST_F(MainMenuOnlineTest, AFailedProbeShowsThePopupWhoseCloseClearsTheAction) {
    // Two rounds on the same menu, closed once by the confirming and once by the back button. The
    // second round can only get its popup if the first left the menu ready for another press.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "OK" : "back");
        MainMenuLayer* layer = menu();
        layer->levelWorldPressed(nullptr);
        layer->onRequestFailed(28, HttpError{httpTransferFailed, 0, {}});
        ASSERT_NE(popup(), nullptr);
        advanceSeconds(0.5f);
        EXPECT_TRUE(layer->locked);
        popup()->onButtonDown(0, way == 0 ? engine::PadButton::A : engine::PadButton::B);
        // The action is cleared by the button itself, while the popup and the lock last until the
        // closing has run, which the next half second allows for.
        EXPECT_EQ(layer->pendingAction(), 0);
        advanceSeconds(0.5f);
        EXPECT_EQ(popup(), nullptr);
        EXPECT_FALSE(layer->locked);
    }
    // One check for each round.
    EXPECT_EQ(probes.size(), 2u);
}

TEST_F(MainMenuOnlineTest, ASecondPressWhileASceneChangeIsPendingStartsNothing) {
    MainMenuLayer* layer = menu();
    // Unlike the options, this road sets its next scene without waiting for a slide, so the scene
    // can be read right after the press.
    layer->spPressed(nullptr);
    engine::Scene* first = director()->getNextScene();
    ASSERT_NE(first, nullptr);
    auto* loading = dynamic_cast<LoadingScene*>(dynamic_cast<engine::TransitionScene*>(first)->getInScene());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->targetKind(), SceneKind::LevelPacks);
    layer->coopPressed(nullptr);
    layer->mpPressed(nullptr);
    layer->createLevelsPressed(nullptr);
    layer->levelWorldPressed(nullptr);
    // Comparing the pointer shows that none of the four presses replaced the transition, even by
    // one to the same place.
    EXPECT_EQ(director()->getNextScene(), first);
    EXPECT_TRUE(probes.empty());
}

TEST_F(MainMenuOnlineTest, ModeButtonsGoToTheLobbyWithTheirCoopFlag) {
    // Each round takes a new menu and plays its scene change to the end, so no change is left
    // pending that would make the next press do nothing.
    for (bool coop : {false, true}) {
        runMenu();
        MainMenuLayer* layer = menu();
        coop ? layer->coopPressed(nullptr) : layer->mpPressed(nullptr);
        auto* next = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
        ASSERT_NE(next, nullptr);
        auto* loading = dynamic_cast<LoadingScene*>(next->getInScene());
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->targetKind(), SceneKind::Lobby);
        EXPECT_EQ(loading->setup().coop, coop);
        // The fade ends and the loading scene takes the backdrop's world over.
        advanceSeconds(1.5f);
    }
}

// ---- the exit ----

class MainMenuExitTest : public FrontSceneFixture {
protected:
    void SetUp() override {
        FrontSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The three services are replaced by notes in one list, which makes their order visible
        // and keeps the director running for the rest of the test. They are set after the base's
        // SetUp, which clears them.
        FrontServices::saveProgress = [this] { steps.push_back("save"); };
        FrontServices::saveAchievementCache = [this] { steps.push_back("achievement cache"); };
        FrontServices::endDirector = [this] { steps.push_back("end"); };
        runMenu();
        advanceSeconds(0.3f);
    }
    // Opens the exit question with the back button and waits half a second before handing it out,
    // so the keys that follow meet an open popup. The menu is locked as soon as the question is
    // up.
    engine::ui::PopupLayer* openPopup() {
        menu()->onButtonDown(0, engine::PadButton::B);
        auto* popup = dynamic_cast<engine::ui::PopupLayer*>(menu()->findChildByTag(MainMenuLayer::kPopupTag));
        EXPECT_NE(popup, nullptr);
        EXPECT_TRUE(menu()->locked);
        advanceSeconds(0.5f);
        return popup;
    }
    std::vector<std::string> steps;
};

TEST_F(MainMenuExitTest, ExitSavesThenWritesTheAchievementCacheThenEnds) {
    engine::ui::PopupLayer* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // The focus starts on cancel, as the test below shows by activating without a move; one step
    // to the right reaches the exit button.
    popup->onButtonDown(0, MenuPadNavigator::kKeyRight);
    popup->onButtonDown(0, MenuPadNavigator::kKeyActivate);
    // Compares the whole list, so a step that is missing, doubled or out of order fails.
    EXPECT_EQ(steps, (std::vector<std::string>{"save", "achievement cache", "end"}));
}

// The second round opens the question again on the same menu, which works only if the first close
// really unlocked it. No exit step may have run in either.
TEST_F(MainMenuExitTest, CancelAndBackOnlyCloseAndUnlock) {
    for (engine::PadButton key : {MenuPadNavigator::kKeyActivate, MenuPadNavigator::kKeyBack}) {
        engine::ui::PopupLayer* popup = openPopup();
        ASSERT_NE(popup, nullptr);
        popup->onButtonDown(0, key);
        advanceSeconds(0.5f);
        EXPECT_EQ(menu()->findChildByTag(MainMenuLayer::kPopupTag), nullptr);
        EXPECT_FALSE(menu()->locked);
    }
    EXPECT_TRUE(steps.empty());
}

// ---- the continue popup ----

class ContinuePopupTest : public FrontSceneFixture {
protected:
    // The continue popup hangs in the scene itself, in the menu's place, and not under the menu as
    // the other popups do.
    ContinueOrMainMenuPopup* popup() const {
        return dynamic_cast<ContinueOrMainMenuPopup*>(
            scene->findChildByTag(MainMenuScene::kContinuePopupTag));
    }
    std::vector<bool> continues;
};

// Completing 3 levels covers ids 1001 to 1003, so in the third row the last level 1003 counts as
// finished. The id 2001 is in the co-op list and brings no popup either.
TEST_F(ContinuePopupTest, StandsInTheMenusPlaceExactlyWhenTheLastLevelIsUnfinished) {
    const struct {
        FrontProgressRow progress;
        bool popup;
    } rows[] = {
        {{}, false},
        {{.unfinishedLast = 1003}, true},
        {{.completed = 3, .unfinishedLast = 1003}, false}, // completed
        {{.unfinishedLast = 2001}, false},                 // a co-op level
    };
    for (const auto& row : rows) {
        // The progress has to be written first, since the scene chooses between popup and menu
        // while it is made.
        FrontProgress::apply(row.progress);
        runMenu();
        EXPECT_EQ(popup() != nullptr, row.popup) << row.progress.unfinishedLast;
        // Exactly one of the two is present.
        EXPECT_EQ(menu() != nullptr, !row.popup);
    }
}

TEST_F(ContinuePopupTest, ContinueStartsTheLevelOrFallsBackToTheMenu) {
    FrontProgress::apply({.unfinishedLast = 1003});
    // Any assignment other than four times -1 will do here; the check at the end must find it
    // cleared.
    deviceFrameMap = {2, 0, 1, 3};
    // Captured by reference, so one hook can first accept and later refuse to start the level.
    bool starts = true;
    FrontServices::continueLastLevel = [&](World*, bool showBrief) {
        continues.push_back(showBrief);
        return starts;
    };
    runMenu();
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->focusedItem(),
              popup()->root()->findChildByTag(ContinueOrMainMenuPopup::kContinueButtonTag));
    popup()->onButtonDown(0, MenuPadNavigator::kKeyActivate);
    // One call, without the brief. As the level starts, the popup stays open and does not begin to
    // close.
    EXPECT_EQ(continues, std::vector<bool>{false});
    EXPECT_FALSE(popup()->closing());
    // Now the level cannot start: the same button has to close the popup and bring the menu
    // instead.
    starts = false;
    popup()->continuePressed(nullptr);
    EXPECT_TRUE(popup()->closing());
    // 13 frames, 0.208 s, are not enough to close; the 7 frames after them, 0.32 s in all, are.
    advanceSeconds(0.2f);
    EXPECT_NE(popup(), nullptr);
    advanceSeconds(0.1f);
    EXPECT_EQ(popup(), nullptr);
    ASSERT_NE(menu(), nullptr);
    // The menu's build cleared the stored last level (no popup next time) and the lobby's slots.
    EXPECT_FALSE(SaveManager::instance().canResumeLastLevel());
    EXPECT_EQ(deviceFrameMap, (std::array<int32_t, 4>{-1, -1, -1, -1}));
}

TEST_F(ContinuePopupTest, BackChoosesTheMainMenuOnce) {
    for (int way = 0; way < 2; ++way) {
        // Needed in each round, because the menu built at the end of a round clears the stored
        // last level.
        FrontProgress::apply({.unfinishedLast = 1003});
        runMenu();
        ASSERT_NE(popup(), nullptr);
        way == 0 ? popup()->onSystemKey(1) : popup()->onButtonDown(0, MenuPadNavigator::kKeyBack);
        EXPECT_TRUE(popup()->closing());
        advanceSeconds(0.15f);
        // Taken 0.16 s into the closing. The two further presses must leave it as it is.
        const float clock = popup()->clock();
        popup()->onSystemKey(1);
        popup()->mainMenuPressed(nullptr);
        EXPECT_FLOAT_EQ(popup()->clock(), clock);
        // Brings the closing to 0.32 s after the first press. Had a later press started it over,
        // only 0.16 s would have passed and the popup would still be there.
        advanceSeconds(0.15f);
        EXPECT_EQ(popup(), nullptr);
        EXPECT_NE(menu(), nullptr);
    }
}

// A node's bounding box in world space.
engine::Rect worldBox(engine::Node* node) {
    // The bounding box is given in the parent's space, so its corners go through the parent and
    // not through the node itself. Two opposite corners carry scale and offset; a rotated ancestor
    // would need all four.
    const engine::Rect box = node->getBoundingBox();
    const engine::Point low = node->getParent()->convertToWorldSpace(box.origin);
    const engine::Point high =
        node->getParent()->convertToWorldSpace(engine::Point(box.getMaxX(), box.getMaxY()));
    return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
}

// The margin counts for the left and right sides only. With an outer box from 0 to 100 and a
// margin of 8, the inner one has to lie between 8 and 92 across, but may touch the top and bottom
// edges.
bool holds(const engine::Rect& outer, const engine::Rect& inner, float margin) {
    return inner.getMinX() >= outer.getMinX() + margin && inner.getMaxX() <= outer.getMaxX() - margin &&
           inner.getMinY() >= outer.getMinY() && inner.getMaxY() <= outer.getMaxY();
}

// Once it has slid in, each button's text lies inside the button's picture in every language the
// table fills, both buttons lie apart inside the popup's panel, and the popup looks as its golden.
TEST_F(ContinuePopupTest, EachButtonHoldsItsTextInEveryLanguage) {
    const std::string text = readFileText(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
    // The layouts' labels show the texts of the current language, as the program sets them up.
    struct Texts {
        Texts() {
            engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
            engine::engineHooks().localizedFontFile = [] { return std::string(localizedFontFile()); };
        }
        // Runs at every way out of the test, a failed assertion included, so the global hooks and
        // tables do not leak into the next test.
        ~Texts() {
            engine::engineHooks().localizedText = nullptr;
            engine::engineHooks().localizedFontFile = nullptr;
            resetLocalizations();
        }
    } texts;
    ASSERT_TRUE(loadLocalizations(text.data(), text.size()));
    // Counts down, so a loop that runs to its end leaves the current language at 0, and the golden
    // picture is compared last.
    for (int32_t language = kLanguageCount - 1; language >= 0; --language) {
        currentLanguage = language;
        // Languages for which the table lacks either of the two texts have nothing to measure.
        if (localizedText("MAIN_MENU").empty() || localizedText("CONTINUE").empty())
            continue;
        SCOPED_TRACE(language);
        engine::setPadInUse(); // the keys move the focus: the focused button pulses
        FrontProgress::apply({.unfinishedLast = 1003});
        // A new scene for each language, since the labels take their texts while the popup is
        // built.
        runMenu();
        ASSERT_NE(popup(), nullptr);
        // Measured after 32 frames, 0.512 s, because the boxes are in world space and would still
        // move during the slide.
        advanceSeconds(0.5f);
        engine::Node* root = popup()->root();
        const engine::Rect panel = worldBox(root);
        // Filled in the order of the tags below: the main menu button first, then continue.
        std::vector<engine::Rect> buttons;
        for (int32_t tag :
             {ContinueOrMainMenuPopup::kMainMenuButtonTag, ContinueOrMainMenuPopup::kContinueButtonTag}) {
            SCOPED_TRACE(tag);
            engine::Node* button = root->findChildByTag(tag);
            ASSERT_NE(button, nullptr);
            // The layout's menu with the button's picture comes first; the tappable text's menu,
            // which the popup adds, last.
            engine::Node* picture = button->findChildByTag(1)->findChildByTag(0);
            ASSERT_NE(picture, nullptr);
            auto* menus = button->getChildren();
            auto* textMenu = static_cast<engine::Node*>(menus->objectAtIndex(menus->count() - 1));
            // Makes sure that the last child really is an added menu and not the layout's own,
            // whose picture would otherwise be measured against itself.
            ASSERT_NE(textMenu, button->findChildByTag(1));
            engine::Node* label = static_cast<engine::Node*>(textMenu->getChildren()->objectAtIndex(0));
            const engine::Rect pictureBox = worldBox(picture);
            EXPECT_TRUE(holds(pictureBox, worldBox(label), 8.0f))
                << "the text runs past its button: " << worldBox(label).size.width << " in "
                << pictureBox.size.width;
            EXPECT_TRUE(holds(panel, pictureBox, 8.0f));
            buttons.push_back(pictureBox);
        }
        EXPECT_FALSE(buttons[0].intersectsRect(buttons[1]));
        // One picture is enough for the look; the other languages are covered by the measurements.
        if (language == 0) {
            EXPECT_TRUE(golden::matchesGolden("continue-popup", picture()));
        }
    }
}

// ---- the statistics monitor ----

TEST_F(FrontSceneFixture, StatisticsShowTheSavesCountsForEachMode) {
    // Five story levels, two of them with a mission, and two co-op levels, so the two modes give
    // different figures.
    FrontProgress::apply({.completed = 5, .coopCompleted = 2, .eggs = 2});
    runMenu();
    MainMenuLayer* layer = menu();
    const SaveManager& save = SaveManager::instance();
    // Achievements are not counted by mode, so the same text is expected before and after the
    // switch.
    const std::string achievements =
        std::to_string(completedAchievementCount) + "/" + std::to_string(achievementDefinitionCount());
    EXPECT_FALSE(layer->coopStats());
    EXPECT_EQ(layer->statsText(0), std::to_string(save.totalClonesSaved(false)));
    // The story list holds the 90 levels of pack 0 and one of pack 3: three eggs each.
    EXPECT_EQ(layer->statsText(1), std::to_string(save.totalEggsCollected(false)) + "/273");
    EXPECT_EQ(layer->statsText(2), achievements);
    // 5 completed of the 90 + 1 story levels.
    EXPECT_EQ(layer->statsText(3), "5/91");
    layer->refreshStats(true);
    EXPECT_EQ(layer->statsText(0), std::to_string(save.totalClonesSaved(true)));
    // Two co-op levels with three eggs each make 6.
    EXPECT_EQ(layer->statsText(1), std::to_string(save.totalEggsCollected(true)) + "/6");
    EXPECT_EQ(layer->statsText(2), achievements);
    EXPECT_EQ(layer->statsText(3), "2/2");
}

TEST_F(FrontSceneFixture, StatisticsFollowTheHoveredModeAndAreBuiltOnlyOnAChange) {
    runMenu();
    advanceSeconds(0.3f);
    MainMenuLayer* layer = menu();
    // Building the menu may already have counted, so only the growth from here matters.
    const int32_t builds = layer->statsBuildCount();
    layer->onButtonDown(0, MenuPadNavigator::kKeyDown); // to co-op, with the pad
    advanceSeconds(0.5f);
    EXPECT_TRUE(layer->coopStats());
    layer->onButtonDown(0, MenuPadNavigator::kKeyDown); // to multiplayer: still co-op
    advanceSeconds(0.5f);
    // Two moves but one build: going from co-op to multiplayer keeps the co-op figures.
    EXPECT_EQ(layer->statsBuildCount(), builds + 1);
    // Two presses without a frame between them, from multiplayer over co-op to single. Only the
    // last step changes the figures, hence one more build.
    layer->onButtonDown(0, MenuPadNavigator::kKeyUp);
    layer->onButtonDown(0, MenuPadNavigator::kKeyUp); // back to single player
    advanceSeconds(0.5f);
    EXPECT_FALSE(layer->coopStats());
    EXPECT_EQ(layer->statsBuildCount(), builds + 2);
}

// ---- the developer access ----

TEST_F(FrontSceneFixture, DeveloperAccessNeedsTheWholeSequenceAndAStrayTapStartsItOver) {
    // Points of the 1138 × 640 design area with y pointing up, so 600 is near the top.
    const engine::Point topLeft(40.0f, 600.0f);
    const engine::Point bottomRight(1100.0f, 40.0f);
    const engine::Point middle(569.0f, 320.0f);
    // The full sequence is three taps at the top left and then two at the bottom right. In
    // "stray_then_whole" the tap in the middle voids the first one, and the full sequence after it
    // still counts; in "whole_then_more" taps after the end take nothing back.
    const struct {
        const char* name;
        std::vector<engine::Point> taps;
        bool developer;
    } rows[] = {
        {"whole", {topLeft, topLeft, topLeft, bottomRight, bottomRight}, true},
        {"whole_then_more", {topLeft, topLeft, topLeft, bottomRight, bottomRight, middle, middle}, true},
        {"second_region_first", {bottomRight, bottomRight, topLeft, topLeft, topLeft}, false},
        {"too_few_first", {topLeft, topLeft, bottomRight, bottomRight}, false},
        {"stray_tap", {topLeft, topLeft, topLeft, middle, bottomRight, bottomRight}, false},
        {"stray_then_whole", {topLeft, middle, topLeft, topLeft, topLeft, bottomRight, bottomRight}, true},
    };
    runMenu();
    for (const auto& row : rows) {
        // A new menu for each row, so no taps are carried over, and building it has to switch the
        // mode off that the row before may have left on.
        MainMenuLayer* layer = MainMenuLayer::create(nullptr, -1);
        ASSERT_NE(layer, nullptr);
        EXPECT_FALSE(GameData::instance()->developerMenu) << "a new menu starts without it";
        for (const engine::Point& tap : row.taps)
            layer->developerTap(tap);
        EXPECT_EQ(GameData::instance()->developerMenu, row.developer) << row.name;
    }
    // A stray tap before the end turns the mode off again.
    MainMenuLayer* layer = MainMenuLayer::create(nullptr, -1);
    // Stops one tap short of the end, so the sequence is still open when the stray tap comes.
    for (const engine::Point& tap : {topLeft, topLeft, topLeft, bottomRight})
        layer->developerTap(tap);
    // Set by hand, because four taps do not switch it on; without this the check below would pass
    // by itself.
    GameData::instance()->developerMenu = true;
    layer->developerTap(middle);
    EXPECT_FALSE(GameData::instance()->developerMenu);
}

} // namespace

// A merge of the cloud copy asks the running scene to refresh: the achievements table in the menu's
// place builds its cards again, with the marks the merge brought.
TEST_F(FrontSceneFixture, ARefreshShowsTheAchievementsTableWithTheMarksAsTheyAreNow) {
    // The parser works inside this buffer and its nodes point into it, so the string must stay
    // unchanged and outlive the document's contents. That is why the document is cleared at the
    // end of the test.
    std::string definitions = R"(<achievements>
  <achievement id="day_1_dawn_cleared" name="ACH_DAY_1_DAWN_CLEARED" gfx="achievement_00.png" spritesheet="day_1_dawn_cleared.plist"/>
  <achievement id="eggs_10" name="ACH_EGGS_10" gfx="achievement_04.png" spritesheet="eggs.plist"/>
</achievements>)";
    achievementDefinitionsDocument.clear();
    achievementDefinitionsDocument.parse<0>(definitions.data());
    resetSocialState();
    // The cache and the platform are locals reached through global pointers, so the table that
    // uses them is removed before the test returns.
    AchievementCache cache;
    cache.setDefinitions(achievementDefinitionIds());
    RecordingSocialPlatform platform;
    theAchievementCache = &cache;
    theSocialPlatform = &platform;
    achievementTotal = 2;
    runMenu();
    AchievementTableViewLayer* table = AchievementTableViewLayer::create(scene->world(), false);
    ASSERT_NE(table, nullptr);
    table->setWorld(scene->world(), false);
    scene->addChildWithZAndTag(table, 1, MainMenuScene::kAchievementsTag);
    advance();
    // Looks the card up anew at each call, since a refresh builds the cards again and an old
    // pointer would be stale. Gives null for a row that is not visible. Row 1, with tag 1001, is
    // the second definition, "eggs_10".
    const auto card = [table](uint32_t row) {
        engine::ui::TableViewCell* cell = table->table()->cellAtIndexIfVisible(row);
        return cell ? dynamic_cast<NotificationLayer*>(cell->findChildByTag(1000 + static_cast<int32_t>(row)))
                    : nullptr;
    };
    ASSERT_NE(card(1), nullptr);
    EXPECT_FALSE(card(1)->hasNewBadge());

    // What the merge brought.
    cache.setProgress("eggs_10", 100);
    // Changes the cache behind the table's back, as a merge would; the table shows it only after
    // the refresh.
    cache.setNotified("eggs_10", true);
    scene->refresh();
    advance();
    ASSERT_NE(card(1), nullptr);
    EXPECT_TRUE(card(1)->hasNewBadge());
    // Just the one marked achievement, so the first card must not have been taken for new as well.
    EXPECT_EQ(table->shownNewAchievements(), std::set<std::string>{"eggs_10"});

    scene->removeChildByTagWithCleanup(MainMenuScene::kAchievementsTag, true);
    resetSocialState();
    achievementDefinitionsDocument.clear();
}
