// The in-game options, the mission brief and the skip-checkpoint question over a running level.
#include "tests/menus/pause/gpu/PauseSceneFixture.h"

#include "menus/pause/MissionBriefLayer.h"
#include "menus/pause/PauseOptionsLayer.h"
#include "menus/pause/SkipCheckpointPopup.h"
#include "play/screens/GameHudLayer.h"
#include "ui/controls/ControlSlider.h"
#include "ui/controls/ControlToggle.h"

#include <functional>

namespace {

// The options and the brief are created directly and, where motion or removal matters, added under
// tags 17 and 18, the same tags they have when one opens the other. The skip question is instead
// raised by putting the world into SkipOffer, and is found under tag 22. Input goes in through
// key, pad or handler calls, with run() moving the clock between them. The effects are read from
// the volume in GameData, the save, the level info, the play state and the level list that was
// noted.
class PauseOverlaysGlTest : public PauseSceneFixture {};

TEST_F(PauseOverlaysGlTest, TheOptionsShowTheSwitchOfTheKindOfLevel) {
    start();
    struct Case {
        const char* what;
        std::function<void(World&, CountingSave&)> set;
        bool storyMenu;
        bool checkpointSkip;
    };
    // In each case exactly one of the two switches is there: the story menu switch for the
    // completed rerun, the checkpoint switch for the rest.
    const Case cases[] = {
        {"a story level completed before",
         [](World& w, CountingSave& s) {
             w.levelInfo()->setRerun(true);
             s.recordLevelCompleted(w.levelId(), false);
         },
         true, false},
        {"a level not completed yet", [](World&, CountingSave&) {}, false, true},
        {"a community level", [](World& w, CountingSave&) { w.levelInfo()->setUserLevel(true); }, false,
         true},
        {"a test play", [](World& w, CountingSave&) { w.setEditorTestPlay(true); }, false, true},
    };
    for (const Case& c : cases) {
        const LevelInfo saved = *world->levelInfo();
        // A new save for each case keeps the completion recorded by the first one from counting in
        // the others.
        CountingSave fresh;
        world->m_save = &fresh;
        c.set(*world, fresh);
        PauseOptionsLayer* options = PauseOptionsLayer::create(world, true);
        ASSERT_NE(options, nullptr) << c.what;
        EXPECT_EQ(options->storyMenuToggle() != nullptr, c.storyMenu) << c.what;
        EXPECT_EQ(options->skipCheckpointToggle() != nullptr, c.checkpointSkip) << c.what;
        *world->levelInfo() = saved;
        // The case's save ends with this pass of the loop, so the world is pointed back at the
        // fixture's save before that.
        world->m_save = &save;
    }
}

TEST_F(PauseOverlaysGlTest, TheSwitchesWriteTheLevelsFlagAndTheSave) {
    start();
    world->levelInfo()->setRerun(true);
    PauseOptionsLayer* story = PauseOptionsLayer::create(world, true);
    ASSERT_NE(story, nullptr);
    ASSERT_NE(story->storyMenuToggle(), nullptr);
    // Pad item 1 flips the story menu switch. The level remains a rerun, but with rerunOff set the
    // next pause menu gets the Story layout.
    story->onPadItemActivated(1, engine::PadButton::A);
    EXPECT_TRUE(world->levelInfo()->rerunOff());
    EXPECT_EQ(PauseMenuLayer::chooseLayout(*world), PauseMenuLayer::Layout::Story);

    // With the rerun flag off the options offer the checkpoint switch instead. It takes its state
    // from the save when it is created, so the save is set first.
    world->levelInfo()->setRerun(false);
    save.setCheckpointSkip(true);
    PauseOptionsLayer* skip = PauseOptionsLayer::create(world, true);
    ASSERT_NE(skip, nullptr);
    ASSERT_NE(skip->skipCheckpointToggle(), nullptr);
    EXPECT_TRUE(skip->skipCheckpointToggle()->isOn);
    skip->onPadItemActivated(2, engine::PadButton::A);
    EXPECT_FALSE(save.checkpointSkip());
}

TEST_F(PauseOverlaysGlTest, HoldingRightOnTheVolumeRaisesItOneAPerSecondUpToTheTop) {
    start();
    GameData::instance()->masterVolume = 0.25f;
    auto* options = PauseOptionsLayer::create(world, true);
    ASSERT_NE(options, nullptr);
    scene->addChildWithZAndTag(options, 10, 17);
    run(0.3f);
    // The volume moves by 1.0 per second while the button is held: 0.25 becomes 0.75 after half a
    // second, and the next half would give 1.25 but stops at 1.
    options->onButtonDown(0, engine::PadButton::Right);
    run(0.5f);
    EXPECT_NEAR(GameData::instance()->masterVolume, 0.75f, 0.05f);
    run(0.5f);
    EXPECT_FLOAT_EQ(GameData::instance()->masterVolume, 1.0f);
    options->onButtonUp(0, engine::PadButton::Right);
    // Left goes down and up with no frame in between, so it has no time to lower the volume, and
    // the frames after it must not either.
    options->onButtonDown(0, engine::PadButton::Left);
    options->onButtonUp(0, engine::PadButton::Left);
    run(0.2f);
    EXPECT_NEAR(GameData::instance()->masterVolume, 1.0f, 0.05f) << "releasing stops the motion";
    // A newly built SaveManager supplies the expected value, so the check holds whatever the
    // default volume is.
    EXPECT_FLOAT_EQ(save.masterVolume(), SaveManager().masterVolume()) << "the in-game volume is not kept";
}

// Right held on the thumb, Down moves the focus to the switch below it, then Right is let go: the
// volume stops where it was, and so does it for Left.
TEST_F(PauseOverlaysGlTest, LettingGoOfLeftOrRightStopsTheVolumeAfterTheFocusMoved) {
    start();
    struct Case {
        engine::PadButton held;
        float from;
    };
    // Both cases meet in the middle: a quarter of a second takes 0.25 up to 0.5 and 0.75 down to
    // 0.5, well away from the ends where a limit could hide further motion.
    for (const Case c : {Case{engine::PadButton::Right, 0.25f}, Case{engine::PadButton::Left, 0.75f}}) {
        SCOPED_TRACE(engine::padCode(c.held));
        GameData::instance()->masterVolume = c.from;
        auto* options = PauseOptionsLayer::create(world, true);
        ASSERT_NE(options, nullptr);
        ASSERT_NE(options->skipCheckpointToggle(), nullptr);
        scene->addChildWithZAndTag(options, 10, 17);
        run(0.3f);
        options->onButtonDown(0, c.held);
        run(0.25f);
        options->onButtonDown(0, engine::PadButton::Down);
        ASSERT_EQ(options->focusedItem(), options->skipCheckpointToggle()) << "Down moved the focus on";
        options->onButtonUp(0, engine::PadButton::Down);
        // The release arrives while the switch has the focus, so the options must stop the slider
        // even though it is no longer the focused item.
        options->onButtonUp(0, c.held);
        const float left = GameData::instance()->masterVolume;
        EXPECT_NEAR(left, 0.5f, 0.05f);
        // A volume still in motion would reach the top or the bottom within this second.
        run(1.0f);
        EXPECT_FLOAT_EQ(GameData::instance()->masterVolume, left) << "the volume ran on";
        // Frees tag 17 for the options of the next case.
        options->removeFromParentWithCleanup(true);
    }
}

TEST_F(PauseOverlaysGlTest, TheBriefShownByTheWorldTakesNoInputForItsFirst700Ms) {
    start();
    struct Case {
        bool inputDelay;
        float quietUntil;
    };
    // With the delay, back is ignored at 0.6 s and accepted at 0.75 s. Without it, back is ignored
    // at 0.15 s and accepted at 0.3 s.
    for (const Case c : {Case{true, 0.7f}, Case{false, 0.25f}}) {
        auto* brief = MissionBriefLayer::create(world, c.inputDelay);
        ASSERT_NE(brief, nullptr);
        scene->addChildWithZAndTag(brief, 3, 18);
        run(c.quietUntil - 0.1f);
        brief->onSystemKey(1);
        EXPECT_FALSE(brief->isClosing()) << "delay " << c.inputDelay;
        run(0.15f);
        brief->onSystemKey(1);
        EXPECT_TRUE(brief->isClosing()) << "delay " << c.inputDelay;
        run(0.3f);
        EXPECT_EQ(scene->findChildByTag(18), nullptr);
    }
}

TEST_F(PauseOverlaysGlTest, TheBriefLeavesForThePacksLevelSelectionOrTheOnlineList) {
    start();
    for (const auto& [pack, target] :
         {std::pair{1, SceneKind::LevelSelect}, std::pair{3, SceneKind::LevelSelect},
          std::pair{4, SceneKind::OnlineLevelList}, std::pair{6, SceneKind::OnlineLevelList}}) {
        // Each pack differs from the one before, so the pack id checked below also proves that
        // this press was noted and not an earlier one.
        world->levelInfo()->setPackId(pack);
        auto* brief = MissionBriefLayer::create(world, false);
        ASSERT_NE(brief, nullptr);
        brief->levelSelectionPressed(nullptr);
        EXPECT_EQ(screens.levelList.target, target) << "pack " << pack;
        EXPECT_EQ(screens.levelList.packId, pack);
    }
}

TEST_F(PauseOverlaysGlTest, TheBriefsOptionsBringTheBriefBackWithFullTint) {
    start();
    auto* brief = MissionBriefLayer::create(world, false);
    ASSERT_NE(brief, nullptr);
    scene->addChildWithZAndTag(brief, 3, 18);
    run(0.3f);
    // X swaps the brief for the options, and leaving those makes a new brief under the old tag.
    brief->onButtonDown(0, engine::PadButton::X);
    run(0.3f);
    auto* options = dynamic_cast<PauseOptionsLayer*>(scene->findChildByTag(17));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(scene->findChildByTag(18), nullptr);
    options->backPressed(nullptr);
    run(0.3f);
    auto* again = dynamic_cast<MissionBriefLayer*>(scene->findChildByTag(18));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->shownAt(), 0.0) << "without the input delay";
    EXPECT_FLOAT_EQ(dynamic_cast<WorldRenderLayer*>(world->renderLayer())->tintStrength, 1.0f);
}

TEST_F(PauseOverlaysGlTest, TheSkipQuestionRestartsAtTheCheckpointEitherWay) {
    struct Case {
        const char* what;
        bool yes;
    };
    for (const Case c : {Case{"yes", true}, Case{"no", false}}) {
        start();
        // Entering this state makes the world show the question at once, so it is in the scene
        // before any frame runs.
        world->setState(PlayState::SkipOffer);
        auto* popup = dynamic_cast<SkipCheckpointPopup*>(scene->findChildByTag(22));
        ASSERT_NE(popup, nullptr) << c.what;
        if (c.yes) {
            popup->skipPressedYes(nullptr);
        } else {
            popup->skipPressedNo(nullptr);
        }
        // Either answer closes the question and starts the restart within the call; only the two
        // skip flags tell them apart.
        EXPECT_EQ(world->playState().state(), PlayState::RestartFade) << c.what;
        EXPECT_EQ(scene->findChildByTag(22), nullptr) << c.what;
        EXPECT_EQ(world->skipInProgress(), c.yes) << c.what;
        EXPECT_EQ(world->skipDeclined(), !c.yes) << c.what;
        scene->release();
        scene = nullptr;
    }
}

TEST_F(PauseOverlaysGlTest, TheDontAskSwitchTurnsTheOfferOff) {
    start();
    // The offer has to be on for the switch below to start in its off position, as it shows the
    // opposite of the saved setting.
    save.setCheckpointSkip(true);
    world->setState(PlayState::SkipOffer);
    auto* popup = dynamic_cast<SkipCheckpointPopup*>(scene->findChildByTag(22));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->dontAskToggle(), nullptr);
    EXPECT_FALSE(popup->dontAskToggle()->isOn);
    EXPECT_EQ(popup->focusedItem(), popup->findChildByTag(0)->findChildByTag(0)) << "no has the focus";
    // Turning the switch on writes to the save at once, without waiting for an answer to the
    // question.
    popup->onPadItemActivated(2, engine::PadButton::A);
    EXPECT_FALSE(save.checkpointSkip());
    // Back counts as no: the level restarts at the checkpoint with the skip declined.
    popup->onSystemKey(1);
    EXPECT_EQ(world->playState().state(), PlayState::RestartFade);
    EXPECT_TRUE(world->skipDeclined());
}

} // namespace
