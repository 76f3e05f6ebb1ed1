// The pause menu over a running level: the layout per kind of game, the tips, the buttons, keys and
// pad items with the flows they start, the play counters handed to the save, and the save written
// once per pause.
#include "tests/menus/pause/gpu/PauseSceneFixture.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/sim/InputRecorder.h"
#include "menus/pause/PauseMenuTags.h"
#include "menus/pause/PauseOptionsLayer.h"
#include "play/screens/GameHudLayer.h"
#include "ui/screens/PopupLayer.h"
#include <vector>

#include <functional>

namespace {

// Each test builds a running level with start(), opens the menu through pause() or
// setPausedWithMenu, or creates one directly with PauseMenuLayer::create, and then drives it by
// keys, pad calls or handler calls. Results are read back from the world, the scene's children,
// the counting save and the screens object that notes scene changes. Animation advances only when
// run() moves the fake clock and draws frames, so a check made before run() sees the immediate
// effect of an input and one made after it sees the finished slide. Loops that call start() again
// release the scene first, because start() overwrites the pointer.
class PauseMenuGlTest : public PauseSceneFixture {};

// Counts the bitmap-font labels showing the text among the node's children.
int labelsShowing(engine::Node* node, const std::string& text) {
    int found = 0;
    // A null node or one without children counts as zero, so callers may pass a picture that was
    // not made.
    engine::Array* children = node ? node->getChildren() : nullptr;
    for (uint32_t i = 0; children && i < children->count(); ++i) {
        // Only direct children are looked at; those of another type fail the cast and add nothing
        // to the count.
        auto* label = dynamic_cast<engine::LabelBMFont*>(children->objectAtIndex(i));
        found += label && label->getText() == text ? 1 : 0;
    }
    return found;
}

// A layer the social menu maker hands out, noting that it was made.
class SocialStandIn : public engine::Layer {
public:
    static SocialStandIn* create() {
        // The layer is handed out autoreleased, so it lives on only if the receiver adds it to a
        // parent or retains it.
        auto* layer = new SocialStandIn;
        layer->init();
        layer->autorelease();
        return layer;
    }
};

// The later cases combine flags to fix their precedence: a test play wins over a community match,
// a community level wins over its rerun flag, and rerunOff turns a rerun back into the Story
// layout.
TEST_F(PauseMenuGlTest, TheLayoutFollowsTheKindOfGameInOrder) {
    start();
    struct Case {
        const char* what;
        std::function<void(World&)> set;
        PauseMenuLayer::Layout layout;
        // Both match layouts carry 543 and the others 1000, so the tag alone cannot tell the
        // layouts apart and layout() is checked beside it.
        int32_t tag;
    };
    const Case cases[] = {
        {"a level played the first time", [](World&) {}, PauseMenuLayer::Layout::Story, 1000},
        {"a completed level again", [](World& w) { w.levelInfo()->setRerun(true); },
         PauseMenuLayer::Layout::Rerun, 1000},
        {"again, with the story menu asked for",
         [](World& w) {
             w.levelInfo()->setRerun(true);
             w.levelInfo()->setRerunOff(true);
         },
         PauseMenuLayer::Layout::Story, 1000},
        {"a multiplayer match", [](World& w) { w.levelInfo()->setMode(GameMode::Multiplayer); },
         PauseMenuLayer::Layout::Multiplayer, 543},
        {"a community level",
         [](World& w) {
             w.levelInfo()->setUserLevel(true);
             w.levelInfo()->setRerun(true);
         },
         PauseMenuLayer::Layout::Community, 1000},
        {"a community match",
         [](World& w) {
             w.levelInfo()->setUserLevel(true);
             w.levelInfo()->setMode(GameMode::Multiplayer);
         },
         PauseMenuLayer::Layout::CommunityMultiplayer, 543},
        {"a test play of the editor",
         [](World& w) {
             // Set on the world, not through the LevelInfo that the loop saves and restores; being
             // the last case, it has no later one to carry over into.
             w.setEditorTestPlay(true);
             w.levelInfo()->setUserLevel(true);
             w.levelInfo()->setMode(GameMode::Multiplayer);
         },
         PauseMenuLayer::Layout::Editor, 1000},
    };
    // The community cases need a current online record. Without one the menu has no layout root,
    // as the next test shows.
    OnlineContent::instance().currentLevel().serviceLevelId = "community-1";
    for (const Case& c : cases) {
        // A copy by value, assigned back at the end of the body, so that the rerun, mode and
        // user-level flags of one case do not leak into the next.
        LevelInfo saved = *world->levelInfo();
        c.set(*world);
        EXPECT_EQ(PauseMenuLayer::chooseLayout(*world), c.layout) << c.what;
        // The menu is not added to the scene and no frame is run: the layout is already chosen and
        // its root built when create returns.
        PauseMenuLayer* menu = PauseMenuLayer::create(world);
        ASSERT_NE(menu, nullptr) << c.what;
        EXPECT_EQ(menu->layout(), c.layout) << c.what;
        ASSERT_NE(menu->layoutRoot(), nullptr) << c.what;
        EXPECT_EQ(menu->layoutRoot()->getTag(), c.tag) << c.what;
        EXPECT_EQ(menu->findChildByTag(c.tag), menu->layoutRoot()) << c.what;
        *world->levelInfo() = saved;
    }
}

TEST_F(PauseMenuGlTest, ACommunityLevelWithoutItsRecordResumesAndTheMenuLeaves) {
    start();
    world->levelInfo()->setUserLevel(true);
    // pause() is not used here because its 0.3 s of frames would run past the moment being
    // checked, when play has resumed but the closing menu is still in the scene.
    world->setPausedWithMenu(true);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->layoutRoot(), nullptr);
    EXPECT_TRUE(menu()->isClosing());
    EXPECT_FALSE(world->playState().paused()) << "play goes on at once in play";
    // Six frames in, the closing menu is still a child of the scene; after fifteen more, 0.35 s in
    // all, it is gone.
    run(0.1f);
    EXPECT_NE(menu(), nullptr);
    run(0.25f);
    EXPECT_EQ(menu(), nullptr);
}

TEST_F(PauseMenuGlTest, ACommunityLevelsRatingsShowOnTheFiveStarScaleOfTheResultScreen) {
    start();
    OnlineLevel& level = OnlineContent::instance().currentLevel();
    level.serviceLevelId = "community-1";
    // The two factors differ so that each expected text shows up once; equal ones would give two
    // labels with the same text and break the counts of 1. They are set before pause() because the
    // labels are filled while the menu is built.
    level.funFactor = 0.5f;
    level.difficultyFactor = 0.25f;
    world->levelInfo()->setUserLevel(true);
    PauseMenuLayer* shown = pause();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->layoutRoot(), nullptr);
    engine::Node* info = shown->layoutRoot()->findChildByTag(PauseCommunityTags::kInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(labelsShowing(info, "3.00"), 1) << "fun: 4 × 0.5 + 1";
    EXPECT_EQ(labelsShowing(info, "2.00"), 1) << "difficulty: 4 × 0.25 + 1";
}

TEST_F(PauseMenuGlTest, TheFirstTipCarriesTwoHoldLabelsForTheKeyboardAndOneForAPad) {
    start();
    struct Case {
        bool controller;
        int labels;
    };
    for (const Case c : {Case{false, 2}, Case{true, 1}}) {
        // The device is looked up under the player who gave the last input, and it has to be set
        // before create, which makes the labels. start() chose tip 1, so both menus open on the
        // first tip.
        engine::controllerInUseByPlayer()[world->m_lastInputPlayer] = c.controller;
        PauseMenuLayer* menu = PauseMenuLayer::create(world);
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->tipPicture(), nullptr);
        EXPECT_EQ(labelsShowing(menu->tipPicture(), localizedText("HOLD")), c.labels)
            << "controller " << c.controller;
        EXPECT_EQ(menu->tipSheet(), "level tips/tips.plist");
    }
    // The map belongs to the engine and not to this world, so it is emptied to keep the pad entry
    // from reaching later tests.
    engine::controllerInUseByPlayer().clear();
}

TEST_F(PauseMenuGlTest, TheArrowsStepThroughTheUnlockedTipsAndWrap) {
    start();
    PauseMenuLayer* shown = pause();
    ASSERT_NE(shown, nullptr);
    // A fresh save opens the first two sample tips.
    ASSERT_NE(shown->tipArrow(0), nullptr);
    ASSERT_NE(shown->tipArrow(1), nullptr);
    std::vector<int32_t> seen;
    // Pad item 6 steps forward and 5 steps back. With two tips open and index 0 at the start, the
    // first 6 gives 1, the second wraps to 0, and 5 wraps backwards to 1.
    for (int pad : {6, 6, 5}) {
        shown->onPadItemActivated(pad, engine::PadButton::A);
        seen.push_back(shown->tips()->currentIndex());
        ASSERT_NE(shown->tipPicture(), nullptr);
        // The hold labels belong to the first tip alone, so this ties the picture on show to the
        // index and catches a step that changes one without the other.
        EXPECT_EQ(labelsShowing(shown->tipPicture(), localizedText("HOLD")) > 0,
                  shown->tips()->currentIsFirst());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, 1}));
}

TEST_F(PauseMenuGlTest, ATipWithoutItsPictureShowsTheArrowsBesideItsPlace) {
    start();
    // The second tip's picture is not in its sheet; the third names an empty sheet.
    static char tips[] = R"(<tips>
  <tip id="1" gfx="tip-1.png" spritesheet="tips.plist"/>
  <tip id="2" gfx="no-such-tip.png" spritesheet="tips.plist"/>
  <tip id="3" gfx="tip-3.png" spritesheet=""/>
</tips>)";
    tipsDocument.clear();
    // The parser works in place: it writes into the buffer and its nodes point there. The text is
    // therefore a writable array, and static so that it outlasts this function while the document
    // still refers to it.
    tipsDocument.parse<0>(tips);
    // Two ways to end up without a picture: tip 2 names a frame its sheet lacks, and tip 3 names
    // no sheet.
    for (int32_t id : {2, 3}) {
        world->levelInfo()->setTipId(id);
        PauseMenuLayer* menu = PauseMenuLayer::create(world);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->tipPicture(), nullptr) << id;
        engine::Node* anchor = menu->layoutRoot()->findChildByTag(PauseStoryTags::kTipAnchor);
        ASSERT_NE(menu->tipArrow(1), nullptr) << id;
        // With no picture to stand beside, the arrows are placed from the tip anchor: arrow 1 is 5
        // units to its right and arrow 0 is 5 units to its left.
        EXPECT_FLOAT_EQ(menu->tipArrow(1)->getPosition().x, anchor->getPosition().x + 5.0f) << id;
        EXPECT_FLOAT_EQ(menu->tipArrow(0)->getPosition().x, anchor->getPosition().x - 5.0f) << id;
        EXPECT_FLOAT_EQ(menu->tipArrow(1)->getPosition().y, anchor->getPosition().y + 10.0f) << id;
    }
}

TEST_F(PauseMenuGlTest, ThePlayCountersGoToTheStatisticsWithTheFractionKept) {
    start();
    // The save takes whole seconds, so 2.75 adds 2 and leaves 0.75 in the world for the next
    // hand-over. The distance is handed over with its fraction and starts again from zero.
    world->m_playTime = 2.75f;
    world->m_distance = 12.5f;
    world->m_inputCounter = 7;
    // Read before and after, so that the checks rest on what this pause added and not on what the
    // save already held.
    SaveStatsRecord before;
    save.stats(before);
    ASSERT_NE(pause(), nullptr);
    SaveStatsRecord after;
    save.stats(after);
    EXPECT_EQ(after.counters[SaveStatsRecord::playSeconds] - before.counters[SaveStatsRecord::playSeconds],
              2u);
    EXPECT_EQ(after.counters[SaveStatsRecord::touches] - before.counters[SaveStatsRecord::touches], 7u);
    EXPECT_NEAR(after.distance() - before.distance(), 12.5f, 1e-3f);
    // pause() runs 18 frames with the menu open, so the tight tolerance also shows that play time
    // stands still during a pause.
    EXPECT_NEAR(world->m_playTime, 0.75f, 1e-4f);
    EXPECT_EQ(world->m_distance, 0.0f);
}

TEST_F(PauseMenuGlTest, ThePauseOptionsReturnToTheMenuWithoutASecondSave) {
    start();
    ASSERT_NE(pause(), nullptr);
    EXPECT_EQ(save.saves, 1) << "the save is written once the menu has slid in";
    EXPECT_TRUE(menu()->savedOnce());
    menu()->optionsPressed(nullptr);
    // Long enough for the menu to slide out and leave the scene; the options then stand in its
    // place while the world stays paused.
    run(0.3f);
    EXPECT_EQ(menu(), nullptr);
    auto* options = dynamic_cast<PauseOptionsLayer*>(scene->findChildByTag(PauseMenuLayer::TagPauseOptions));
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(world->playState().paused());
    // Back in the options brings up a menu again, and it must know that this pause has already
    // been saved.
    options->onSystemKey(1);
    run(0.3f);
    EXPECT_EQ(scene->findChildByTag(PauseMenuLayer::TagPauseOptions), nullptr);
    ASSERT_NE(menu(), nullptr);
    auto* layer = dynamic_cast<WorldRenderLayer*>(world->renderLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_FLOAT_EQ(layer->tintStrength, 1.0f) << "no second tint fade";
    // Longer than the slide-in after which the first menu wrote the save, so a second write would
    // have happened by now.
    run(0.5f);
    EXPECT_EQ(save.saves, 1);
    EXPECT_TRUE(world->playState().paused());
}

TEST_F(PauseMenuGlTest, ResumingWhileTheOptionsAreOpenClosesThem) {
    start();
    ASSERT_NE(pause(), nullptr);
    PauseMenuLayer* shown = menu();
    // The scene drops the menu when the options take over; this reference keeps it alive so that
    // it can be put back below.
    shown->retain();
    shown->optionsPressed(nullptr);
    run(0.3f);
    auto* options = dynamic_cast<PauseOptionsLayer*>(scene->findChildByTag(PauseMenuLayer::TagPauseOptions));
    ASSERT_NE(options, nullptr);
    // The HUD's pause button resumes the menu it finds; here the old one, still held.
    scene->addChildWithZAndTag(shown, 10, TagPauseMenu);
    shown->resume(nullptr);
    // No frames are run after resume, so this checks that the options have begun to close, not
    // that they have left.
    EXPECT_TRUE(options->isClosing());
    // Taken out of the scene before the release that balances the retain above.
    scene->removeChildWithCleanup(shown, true);
    shown->release();
}

TEST_F(PauseMenuGlTest, ResumeUnpausesAtOnceInPlayAndAfterTheSlideOtherwise) {
    // State 3 is in play, where start() leaves the world, and 2 is Ready.
    for (int32_t state : {3, 2}) {
        start();
        ASSERT_NE(pause(), nullptr);
        if (state == 2) {
            world->playState().assignState(PlayState::Ready);
        }
        menu()->onSystemKey(1);
        // Checked before any frame runs: in play the key has already lifted the pause, while in
        // Ready the world stays paused until the menu has slid out.
        EXPECT_EQ(world->playState().paused(), state != 3) << state;
        EXPECT_NE(menu(), nullptr);
        run(0.3f);
        EXPECT_EQ(menu(), nullptr) << state;
        EXPECT_FALSE(world->playState().paused()) << state;
        // Balances the retain in start(). The pointer is cleared as well, because TearDown
        // releases any scene it still finds.
        scene->release();
        scene = nullptr;
    }
}

TEST_F(PauseMenuGlTest, KeysAndPadButtonsReachTheirHandlers) {
    struct Case {
        const char* what;
        std::function<void(PauseMenuLayer&)> input;
        std::function<bool(PauseSceneFixture&)> after;
    };
    // Both halves are needed: opening the options also removes the menu, but leaves the world
    // paused.
    const auto closed = [](PauseSceneFixture& f) { return !f.menu() && !f.world->playState().paused(); };
    const auto options = [](PauseSceneFixture& f) {
        return !f.menu() && f.scene->findChildByTag(PauseMenuLayer::TagPauseOptions) != nullptr;
    };
    // The case that presses A relies on a new menu having its focus on resume, which makes it end
    // like pad item 2.
    const Case cases[] = {
        {"back", [](PauseMenuLayer& m) { m.onSystemKey(1); }, closed},
        {"button 5", [](PauseMenuLayer& m) { m.onButtonDown(0, engine::PadButton::B); }, closed},
        {"button 12", [](PauseMenuLayer& m) { m.onButtonDown(0, engine::PadButton::Start); }, closed},
        {"button 6", [](PauseMenuLayer& m) { m.onButtonDown(0, engine::PadButton::X); }, options},
        {"pad 1", [](PauseMenuLayer& m) { m.onPadItemActivated(1, engine::PadButton::A); }, options},
        {"pad 2", [](PauseMenuLayer& m) { m.onPadItemActivated(2, engine::PadButton::A); }, closed},
        {"pad 3 restarts the level", [](PauseMenuLayer& m) { m.onPadItemActivated(3, engine::PadButton::A); },
         [](PauseSceneFixture& f) { return !f.menu() && f.world->playState().state() == PlayState::Ready; }},
        {"button 7 opens the social menu", [](PauseMenuLayer& m) { m.onButtonDown(0, engine::PadButton::Y); },
         [](PauseSceneFixture& f) {
             return f.menu() && f.menu()->findChildByTag(PauseMenuLayer::TagPopup) != nullptr;
         }},
        {"activate presses the focused resume",
         [](PauseMenuLayer& m) { m.onButtonDown(2, engine::PadButton::A); }, closed},
        {"pad 7 skips to the next checkpoint",
         [](PauseMenuLayer& m) { m.onPadItemActivated(7, engine::PadButton::A); },
         [](PauseSceneFixture& f) {
             return !f.menu() && f.world->playState().state() == PlayState::CheckpointSkip;
         }},
    };
    // Put in place before the loop so that Y has a layer to open. The menu keeps it as its own
    // child under TagPopup and stays in the scene itself.
    MenuLayers::socialMenu = [](World*, engine::ui::MenuAnimator*, bool) -> engine::Layer* {
        return SocialStandIn::create();
    };
    for (const Case& c : cases) {
        // A new level for each case, since the inputs close the menu or change the play state.
        start();
        ASSERT_NE(pause(), nullptr) << c.what;
        c.input(*menu());
        run(0.3f);
        EXPECT_TRUE(c.after(*this)) << c.what;
        scene->release();
        scene = nullptr;
    }
}

TEST_F(PauseMenuGlTest, ResumingAReplayAtTheEndOfItsRecordingHandsControlBack) {
    start();
    ASSERT_NE(pause(), nullptr);
    world->replay().setPlaying(true);
    world->inputRecorder().startPlayback();
    // Moves the tick well past the short recording, so that resume finds nothing left to play
    // back.
    world->m_tick = 100;
    menu()->resume(nullptr);
    // Both changes are made within the resume call, with no frame run in between.
    EXPECT_FALSE(world->replay().playing());
    EXPECT_EQ(world->inputRecorder().mode(), InputRecorder::Recording);
}

TEST_F(PauseMenuGlTest, LeavingAMatchAsksFirstAndCancelShowsTheMenuAgain) {
    start(1);
    ASSERT_NE(pause(), nullptr);
    ASSERT_EQ(menu()->layout(), PauseMenuLayer::Layout::Multiplayer);
    // In a match this opens a question over the menu and leaves the scene alone until it is
    // answered.
    menu()->levelSelectionPressed(nullptr);
    auto* popup = dynamic_cast<engine::ui::PopupLayer*>(menu()->findChildByTag(PauseMenuLayer::TagPopup));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->focusedItem(), nullptr);
    EXPECT_EQ(popup->item(popup->focusedItem())->tag, 2) << "EXIT has the focus";
    EXPECT_FALSE(menu()->layoutRoot()->isVisible());
    // The first wait lets the popup slide in before back cancels it; the second covers its way out
    // and the return of the layout that was hidden behind it.
    run(0.3f);
    popup->onSystemKey(1);
    run(0.5f);
    EXPECT_EQ(menu()->findChildByTag(PauseMenuLayer::TagPopup), nullptr);
    EXPECT_TRUE(menu()->layoutRoot()->isVisible());
    EXPECT_TRUE(world->playState().paused());
    EXPECT_EQ(screens.loadingTarget, std::nullopt);
    // EXIT (a button of tag 2) ends the match for the multiplayer level selection.
    menu()->levelSelectionPressed(nullptr);
    engine::Node* exitButton = engine::Node::create();
    exitButton->setTag(2);
    // The handler goes by the tag of the node it is given, so a bare node with tag 2 stands for a
    // press on EXIT.
    menu()->onMpEndConfirm(exitButton, 0);
    EXPECT_EQ(screens.loadingTarget, SceneKind::MultiplayerLevelSelect);
}

// The editor as the HUD of a test play sees it, noting what the pause menu asks of it.
class NotingEditor : public EditorHud {
public:
    EditorMode mode() const override { return EditorMode::TestPlay; }
    int32_t hudMode() const override { return m_hudMode; }
    EditorPublishPreview* publishLayer() override { return nullptr; }
    // The request is noted but not applied: mode() goes on answering TestPlay, so the checks made
    // after back still run within a test play.
    void setMode(EditorMode mode) override { modes.push_back(mode); }
    void setHudMode(int32_t mode) override { m_hudMode = mode; }
    bool playLayersOnly() const override { return m_playLayersOnly; }
    void setPlayLayerMask(bool only) override { m_playLayersOnly = only; }

    std::vector<EditorMode> modes;
    int32_t m_hudMode = 0;
    bool m_playLayersOnly = false;
};

TEST_F(PauseMenuGlTest, InATestPlayBackReturnsToEditingAndTheEyesFollowTheEditor) {
    start();
    NotingEditor editor;
    world->setEditorTestPlay(true);
    // The scene's own HUD gives way to one that knows the editor, under the same tag. The menu
    // reaches the editor through that HUD, so the swap has to come before the buttons are pressed.
    scene->removeChildByTagWithCleanup(TagHud, true);
    GameHudLayer* hud = GameHudLayer::create(world, &editor);
    ASSERT_NE(hud, nullptr);
    scene->addChildWithZAndTag(hud, 2, TagHud);
    ASSERT_NE(pause(), nullptr);
    ASSERT_EQ(menu()->layout(), PauseMenuLayer::Layout::Editor);
    menu()->hudPressed(nullptr);
    EXPECT_EQ(editor.m_hudMode, 2);
    menu()->debugPressed(nullptr);
    EXPECT_TRUE(editor.m_playLayersOnly);
    menu()->onSystemKey(1);
    // Exactly one request, made in the key call itself; the menu stays open and leaves the change
    // to the editor.
    EXPECT_EQ(editor.modes, (std::vector<EditorMode>{EditorMode::Editing}));
    EXPECT_FALSE(menu()->isClosing()) << "back does not resume a test play";
    menu()->levelSelectionPressed(nullptr);
    EXPECT_EQ(screens.levelList.target, std::nullopt) << "no level selection from a test play";
}

TEST_F(PauseMenuGlTest, LevelSelectionLeavesForThePackOrTheOnlineList) {
    start();
    // Packs 3 and 4 sit on either side of the boundary: up to 3 the pack's own level selection
    // opens, from 4 on the online list.
    for (const auto& [pack, target] :
         {std::pair{0, SceneKind::LevelSelect}, std::pair{3, SceneKind::LevelSelect},
          std::pair{4, SceneKind::OnlineLevelList}, std::pair{5, SceneKind::OnlineLevelList}}) {
        world->levelInfo()->setPackId(pack);
        // Cleared so that the target noted for the previous pack cannot satisfy the check for this
        // one.
        screens.levelList = {};
        PauseMenuLayer* menu = PauseMenuLayer::create(world);
        ASSERT_NE(menu, nullptr);
        menu->levelSelectionPressed(nullptr);
        EXPECT_EQ(screens.levelList.target, target) << "pack " << pack;
    }
}

} // namespace
