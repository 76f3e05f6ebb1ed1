// The editor scene's start and the controller's modes: the scene children each mode brings and
// takes away, the world resets and visibility masks, the key bindings, where play starts, the
// automatic thumbnail, the low frame-rate watch and the controller's hooks.
#include "EditorSceneFixture.h"

#include "editor/model/EditorStandIns.h"
#include "engine/core/input/KeyCodes.h"
#include "engine/scene/node/Node.h"
#include "game/logic/EventWorld.h"
#include "menus/pause/PauseMenuLayer.h"
#include "menus/result/LevelResultLayer.h"
#include "services/bytes/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Negative, so that it cannot be mistaken for one of the mode numbers it shares a list with;
// `step` tests for it before the cast to `EditorMode`.
constexpr int32_t kMenuStep = -1; // the editor layer's menu button

class EditorModesGlTest : public EditorSceneFixture {
public:
    // Runs a step: a mode's number, or the menu button.
    void step(int32_t mode) {
        if (mode == kMenuStep)
            dynamic_cast<EditorLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag))->menuPressed();
        else
            controller->setMode(static_cast<EditorMode>(mode));
    }
    // An empty node under the warning's tag stands for a warning on screen. The check keeps a
    // second one from being added under the same tag.
    void addWarning() {
        if (!has(EditorScene::kWarningTag))
            scene->addChildWithZAndTag(engine::Node::create(), 10000, EditorScene::kWarningTag);
    }
    // Players without avatars are passed over; null means that no active player has one.
    q::GameObject* firstAvatar() const {
        for (const Player* player : world->m_activePlayers)
            if (!player->avatars.empty())
                return player->avatars.front();
        return nullptr;
    }
};

TEST_F(EditorModesGlTest, TheSceneStartsWithTheWizardOnlyWhenNoLevelIsPending) {
    struct Row {
        bool loadPending;
        EditorMode mode;
        bool wizard;
        // A new level is saved into the first free slot at once; a pending one is not saved.
        int32_t slot;
    };
    for (const Row row :
         {Row{false, EditorMode::Wizard, true, 1}, Row{true, EditorMode::Editing, false, -1}}) {
        SCOPED_TRACE(row.loadPending ? "load pending" : "new level");
        // The scene is only made, not run, so everything checked below must already hold after its
        // construction.
        ASSERT_NE(makeScene(row.loadPending), nullptr);
        // Before the first frame.
        EXPECT_EQ(controller->mode(), row.mode);
        EXPECT_EQ(has(EditorScene::kWizardTag), row.wizard);
        engine::Node* editorLayer = scene->findChildByTag(EditorScene::kEditorLayerTag);
        ASSERT_NE(editorLayer, nullptr);
        // If the world has no render layer, the editor layer must not have such a child either:
        // both sides are then null.
        EXPECT_EQ(editorLayer->findChildByTag(EditorScene::kRenderLayerTag),
                  world->renderLayer() ? dynamic_cast<engine::Node*>(world->renderLayer()) : nullptr);
        EXPECT_TRUE(has(EditorScene::kCheckpointsTag));
        EXPECT_TRUE(has(EditorScene::kTouchLayerTag));
        EXPECT_TRUE(world->m_editor);
        EXPECT_EQ(EditorController::instance, controller);
        // The hook is tested for being set before the next line calls it.
        ASSERT_TRUE(WorldServices::editorMode);
        EXPECT_EQ(WorldServices::editorMode(), row.mode);
        ASSERT_TRUE(SceneMakers::kindOfScene);
        EXPECT_EQ(SceneMakers::kindOfScene(scene), SceneKind::Editor);
        EXPECT_EQ(world->m_level->slotNumber, row.slot);
        EXPECT_EQ(controller->keyBindingsInForce(), 2);
        if (row.loadPending) {
            EXPECT_EQ(world->checkpoints().list().size(), 3u) << "the pending level was read";
        }
        // The director never got this scene, so the test gives it up itself. The pointer is
        // cleared because it is a fixture member and would otherwise dangle until the next row
        // makes a new scene.
        scene->release();
        scene = nullptr;
    }
}

TEST_F(EditorModesGlTest, TheWizardsEnterMakesADawnLevelToEdit) {
    ASSERT_NE(start(false), nullptr);
    auto* wizard = dynamic_cast<EditorWizardLayer*>(scene->findChildByTag(EditorScene::kWizardTag));
    ASSERT_NE(wizard, nullptr);
    // The key goes straight to the wizard, without the input dispatch.
    wizard->onKeyDown(0, engine::scancode::kEnter);
    EXPECT_EQ(controller->mode(), EditorMode::Editing);
    EXPECT_FALSE(has(EditorScene::kWizardTag));
    // A playable level needs more than its start, so at least two checkpoints are asked for and
    // not an exact number.
    EXPECT_GE(world->checkpoints().list().size(), 2u);
    EXPECT_EQ(world->levelInfo()->timeOfDay(), TimeOfDay::Dawn);
    run(2);
}

TEST_F(EditorModesGlTest, ModeTransitionsBuildAndRemoveThePlayScreens) {
    struct Row {
        const char* name;
        // The last step is the one under test; those before it only bring the controller to its
        // starting mode.
        std::vector<int32_t> steps;
        EditorMode mode;
        // Child tags of the scene that must be there, and below those that must not, right after
        // the last step and before another frame.
        std::vector<int32_t> present;
        std::vector<int32_t> absent;
        // The flags of the last reset depend on where the mode was entered from: editing gives
        // 0x41 out of the menu but 0x40 out of a play. Test play gives 0xc1, and validation play
        // the same without the bit 0x40, 0x81.
        uint32_t resetFlags;
        // Both kinds of play narrow the mask to 131; editing and the menu show all sixteen bits.
        uint32_t worldMask;
        int switches; // key-binding installs over three updates after the last step
    };
    const Row rows[] = {
        {"0 -> 1", {kMenuStep}, EditorMode::MenuOpen, {9, 40}, {1, 2}, 0x41, 0xffff, 0},
        {"1 -> 0", {kMenuStep, 0}, EditorMode::Editing, {40}, {1, 2, 9}, 0x41, 0xffff, 0},
        {"0 -> 2", {2}, EditorMode::TestPlay, {1, 2, 40}, {9}, 0xc1, 131, 1},
        {"0 -> 2 -> 0", {2, 0}, EditorMode::Editing, {}, {1, 2, 40}, 0x40, 0xffff, 1},
        {"1 -> 4", {kMenuStep, 4}, EditorMode::ValidationPlay, {1, 2}, {9}, 0x81, 131, 1},
        {"1 -> 4 -> 0", {kMenuStep, 4, 0}, EditorMode::Editing, {}, {1, 2, 9, 40}, 0x40, 0xffff, 1},
        {"2 -> 4", {2, 4}, EditorMode::ValidationPlay, {1, 2}, {40}, 0x81, 131, 0},
        {"0 -> 0", {0}, EditorMode::Editing, {40}, {1, 2, 9, 30}, 0x41, 0xffff, 0},
        {"2 -> 2 repeats only the entry", {2, 2}, EditorMode::TestPlay, {1, 2, 40}, {}, 0xc1, 131, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(start(true), nullptr);
        run(1);
        for (size_t i = 0; i < row.steps.size(); ++i) {
            const bool last = i + 1 == row.steps.size();
            // Added just before the last step, so that no earlier step can have taken the warning
            // away.
            if (last)
                addWarning();
            step(row.steps[i]);
            // The frame lets an earlier step's key bindings be installed before the counting
            // starts. That is why "0 -> 2 -> 0" counts one switch and not two. After the last step
            // there is none, as its install is what gets counted.
            if (!last)
                run(1);
        }
        EXPECT_EQ(controller->mode(), row.mode);
        for (int32_t tag : row.present)
            EXPECT_TRUE(has(tag)) << "tag " << tag;
        for (int32_t tag : row.absent)
            EXPECT_FALSE(has(tag)) << "tag " << tag;
        EXPECT_EQ(controller->lastResetFlags(), row.resetFlags);
        EXPECT_EQ(static_cast<uint32_t>(world->m_visibilityMask), row.worldMask);
        // Read after the last step, so only installs made by the updates count. Going from 2 to 4
        // gives 0, as both plays use the same bindings.
        const int before = controller->keyBindingSwitches();
        run(3);
        EXPECT_EQ(controller->keyBindingSwitches() - before, row.switches);
        // Play uses set 0, editing and the menu set 1.
        EXPECT_EQ(controller->keyBindingsInForce(),
                  row.mode == EditorMode::TestPlay || row.mode == EditorMode::ValidationPlay ? 0 : 1);
        // Each row needs a fresh fixture, but the framework sets one up only once per test. The
        // closing `SetUp` also leaves something for the framework's own `TearDown` after the last
        // row.
        TearDown();
        SetUp();
    }
}

TEST_F(EditorModesGlTest, TestPlayStartsAtTheCurrentCheckpointAndPublishPlayAtTheFirst) {
    ASSERT_NE(start(true), nullptr);
    ASSERT_EQ(world->checkpoints().list().size(), 3u);
    // A jump to the second checkpoint, as the checkpoint strip makes it.
    world->activateCheckpoint(world->checkpoints().list()[1], true);
    controller->setMode(EditorMode::TestPlay);
    // The index counts from 0, so 1 is the second checkpoint.
    EXPECT_EQ(world->checkpoints().index(), 1);
    ASSERT_NE(firstAvatar(), nullptr);
    // The avatar stands near the checkpoint rather than exactly on it, hence the wide tolerance.
    EXPECT_NEAR(firstAvatar()->position().x, 50.0f, 5.0f);
    run(10);
    controller->setMode(EditorMode::Editing);
    EXPECT_EQ(world->checkpoints().index(), 1) << "leaving play keeps the checkpoint";
    // Back in editing the camera aims at height 0 and at the world's own camera point.
    EXPECT_EQ(controller->camera().target.y, 0.0f);
    EXPECT_EQ(controller->camera().target.x, world->m_cameraPointX);

    // The second checkpoint is made current again, so that index 0 below can only come from the
    // validation play going back to the first.
    world->activateCheckpoint(world->checkpoints().list()[1], true);
    controller->setMode(EditorMode::ValidationPlay);
    EXPECT_EQ(world->checkpoints().index(), 0);
    EXPECT_NEAR(firstAvatar()->position().x, 10.0f, 5.0f);
    // The one counted is the test play at the top of this test.
    EXPECT_EQ(controller->testPlayCount(), 1) << "publish play counts no test play";
}

TEST_F(EditorModesGlTest, LevelReplacedDropsTheGameLogicEventsOfAction8) {
    ASSERT_NE(start(true), nullptr);
    auto* dropped = new q::SignalSystem::EventGameLogic();
    // The two events differ in nothing but this number, so it alone decides which one goes.
    dropped->mode = 8;
    auto* kept = new q::SignalSystem::EventGameLogic();
    kept->mode = 7;
    for (q::GameObject* event : {static_cast<q::GameObject*>(dropped), static_cast<q::GameObject*>(kept)}) {
        event->setPlacementAll(q::Position{20.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(event, true, true);
    }
    controller->levelReplaced(true, false);
    const auto& all = world->m_allObjects;
    // The dropped event may already be deleted, so its pointer is only compared, not followed.
    EXPECT_EQ(std::count(all.begin(), all.end(), static_cast<q::GameObject*>(dropped)), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), static_cast<q::GameObject*>(kept)), 1);
    // A frame with the event gone must still run through.
    run(1);
}

TEST_F(EditorModesGlTest, TheAutomaticThumbnailIsRetakenWhereTheDrawnFractionSays) {
    struct Row {
        bool autoThumbnails;
        int capturesAtStart;
        int capturesAtEnd;
    };
    for (const Row row : {Row{true, 1, 2}, Row{false, 0, 0}}) {
        SCOPED_TRACE(row.autoThumbnails ? "automatic thumbnails" : "none");
        ASSERT_NE(start(true), nullptr);
        // Set before the mode changes, because the first capture is taken on entering the test
        // play.
        world->m_level->autoThumbnails = row.autoThumbnails;
        clock.now = 123456789000000u; // 123456789 ms
        // Cleared so that captures made while the scene started do not count.
        captures = 0;
        controller->setMode(EditorMode::TestPlay);
        EXPECT_EQ(captures, row.capturesAtStart);
        // The controller seeds its generator with the clock's milliseconds. The same seed and a
        // first draw give the test the same fraction.
        RandomGenerator random(123456789u);
        // The clamp keeps the crossing away from both ends: between 10 + 90 × 0.02 = 11.8 and 10 +
        // 90 × 0.98 = 98.2.
        const float fraction = std::clamp(random.nextUnit(), 0.02f, 0.98f);
        if (row.autoThumbnails) {
            EXPECT_FLOAT_EQ(controller->thumbnailFraction(), fraction);
        }
        // The first checkpoint at 10 and the end at 100: the avatar crosses 10 + 90 × fraction.
        run(3);
        q::GameObject* avatar = firstAvatar();
        ASSERT_NE(avatar, nullptr);
        ASSERT_NE(avatar->body(), nullptr);
        // With the world paused the avatar stays where the loop puts it, and only the controller's
        // update looks at its place.
        world->playState().assignPaused(true);
        // A fraction of 0.5, for example, would put the crossing at 55.
        const float crossing = 10.0f + 90.0f * fraction;
        // One place short of the crossing and two past it: the second capture must come at the
        // first of these, and the last place must not add a third.
        for (float x : {crossing - 1.0f, crossing + 1.0f, crossing + 5.0f}) {
            avatar->body()->SetTransform(b2Vec2(x, 2.0f), 0.0f);
            // No time passes in this update, so the capture can depend only on the avatar's place.
            controller->update(0.0f);
            if (x < crossing) {
                EXPECT_EQ(captures, row.capturesAtStart) << "short of the fraction";
            }
        }
        EXPECT_EQ(captures, row.capturesAtEnd);
        // An image exists exactly when automatic thumbnails are on.
        EXPECT_EQ(controller->thumbnailImage() != nullptr, row.autoThumbnails);
        TearDown();
        SetUp();
    }
}

TEST_F(EditorModesGlTest, TheLowFrameRateWarningFollowsTheCounterNotTheMachine) {
    struct Row {
        const char* name;
        // 500 ms a frame are 2 frames a second, 16 ms are 62.5, and at 0 the clock gives no time
        // to measure a rate by.
        uint32_t msPerFrame; // of the frame-rate clock
        bool warning;
    };
    for (const Row row : {Row{"clock standing still", 0, false}, Row{"2 frames a second", 500, true},
                          Row{"60 frames a second", 16, false}}) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(start(true), nullptr);
        controller->setMode(EditorMode::TestPlay);
        // Stops as soon as the warning shows; the rows that expect none must get through all 200
        // frames without it.
        for (int i = 0; i < 200 && !has(EditorScene::kWarningTag); ++i) {
            // The frame-rate clock is moved by hand before each frame, so the measured rate does
            // not depend on how fast the test itself runs.
            frameClockMs += row.msPerFrame;
            run(1);
        }
        EXPECT_EQ(has(EditorScene::kWarningTag), row.warning);
        TearDown();
        SetUp();
    }
}

TEST_F(EditorModesGlTest, TheSceneRefreshResetsTheFrameTimerOnlyWithThePublishFlow) {
    ASSERT_NE(start(true), nullptr);
    for (int i = 0; i < 3; ++i) {
        // Three ticks a second apart give the counter enough to form an average, without which the
        // reset below would prove nothing.
        frameClockMs += 1000;
        frameRateTick();
    }
    ASSERT_GE(averageFrameRate(), 0.0f);
    scene->refresh();
    EXPECT_GE(averageFrameRate(), 0.0f);
    // An empty node is enough, as the refresh goes by the publish tag among the scene's children.
    scene->addChildWithZAndTag(engine::Node::create(), 10, EditorScene::kPublishTag);
    scene->refresh();
    // -1 means that there is no average, which tells a reset timer from a measured rate of 0.
    EXPECT_EQ(averageFrameRate(), -1.0f);
}

TEST_F(EditorModesGlTest, ThePauseMenusReturnToEditingOutlivesItsHandler) {
    ASSERT_NE(start(true), nullptr);
    controller->setMode(EditorMode::TestPlay);
    run(2);
    world->setPausedWithMenu(true);
    // Gives the menu time to come up before it is looked for.
    run(20);
    auto* menu = dynamic_cast<PauseMenuLayer*>(scene->findChildByTag(TagPauseMenu));
    ASSERT_NE(menu, nullptr);
    // The test's own reference keeps the menu alive, so that its parent and count can still be
    // read after the scene lets it go.
    menu->retain();
    // The handler takes its own menu off the scene while it is still running. Without a further
    // reference the menu would be destroyed inside its own method.
    menu->editLevelPressed(nullptr);
    // Taken off the scene, but held by the frame besides the test until the frame ends.
    EXPECT_EQ(menu->getParent(), nullptr);
    // One reference is the test's, the other is held until the end of the frame.
    EXPECT_EQ(menu->retainCount(), 2u);
    EXPECT_EQ(controller->mode(), EditorMode::Editing);
    for (int32_t tag : {1, 2, 4})
        EXPECT_FALSE(has(tag)) << "tag " << tag;
    run(1);
    // The frame has let go of its reference; what remains is the test's, given back below.
    EXPECT_EQ(menu->retainCount(), 1u);
    menu->release();
}

TEST_F(EditorModesGlTest, TheResultScreensEditorButtonsReachTheEditor) {
    ASSERT_NE(start(true), nullptr);
    controller->setMode(EditorMode::TestPlay);
    run(2);
    ASSERT_TRUE(world->m_screens->showResultLayer(false));
    auto* result = dynamic_cast<LevelResultLayer*>(scene->findChildByTag(TagResultLayer));
    ASSERT_NE(result, nullptr);
    // The button switches between 2 and 0, so the starting value is fixed first; from another one
    // the two presses would prove less.
    ASSERT_EQ(controller->hudMode(), 2);
    result->hudPressed(nullptr);
    EXPECT_EQ(controller->hudMode(), 0);
    result->hudPressed(nullptr);
    EXPECT_EQ(controller->hudMode(), 2);
    // The debug button must have something to lift: the play layers alone are shown, and pressing
    // it opens the mask to all sixteen bits.
    ASSERT_TRUE(controller->playLayersOnly());
    result->debugPressed(nullptr);
    EXPECT_FALSE(controller->playLayersOnly());
    EXPECT_EQ(world->m_visibilityMask, 0xffff);
    // The layer goes during its own handler here too, so the frame at the end shows that nothing
    // still reaches for it.
    result->editLevelPressed(nullptr);
    EXPECT_EQ(controller->mode(), EditorMode::Editing);
    EXPECT_FALSE(has(TagResultLayer));
    run(1);
}

TEST_F(EditorModesGlTest, TheWorldEndsTheEditorsPlayThroughItsHook) {
    struct Row {
        const char* name;
        EditorMode mode;
    };
    for (const Row row : {Row{"validation play reaches the end", EditorMode::ValidationPlay},
                          Row{"a replay is stopped", EditorMode::TestPlay}}) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(start(true), nullptr);
        // Validation play is entered from the open menu, test play straight from editing; both
        // must nevertheless end in the menu.
        if (row.mode == EditorMode::ValidationPlay)
            step(kMenuStep);
        controller->setMode(row.mode);
        run(2);
        if (row.mode == EditorMode::ValidationPlay) {
            // A level whose brief is still pending ends on the result screen outside the editor.
            world->levelInfo()->setBriefFlag(true);
            // Even with the brief pending, the editor's hook must take over and no result screen
            // may stay.
            world->completeLevel();
        } else {
            // Marks a replay as running, so that the HUD's exit has one to stop.
            world->replay().setPlaying(true);
            auto* hud = dynamic_cast<GameHudLayer*>(scene->findChildByTag(TagHud));
            ASSERT_NE(hud, nullptr);
            hud->exitReplay();
        }
        // Back to editing with the editor menu open.
        EXPECT_EQ(controller->mode(), EditorMode::MenuOpen);
        EXPECT_TRUE(has(EditorScene::kMenuTag));
        for (int32_t tag : {1, 2, 5})
            EXPECT_FALSE(has(tag)) << "tag " << tag;
        run(1);
        TearDown();
        SetUp();
    }
}

TEST_F(EditorModesGlTest, AWorldThatShowedAMenusBackdropEndsTheValidationPlayWhenTheAvatarsAreHome) {
    // The program's one world shows a menu's backdrop level, whose plays never end, before the
    // editor takes it.
    ASSERT_NE(makeScene(true), nullptr);
    // Set between making and running the scene, so that the editor's first frame already meets a
    // world marked as a menu's. `start` would leave no room for this.
    world->m_menuLevel = true;
    director()->runWithScene(scene);
    frame();
    step(kMenuStep);
    controller->setMode(EditorMode::ValidationPlay);
    run(2);
    // The state is set directly, so the test does not depend on how long the play takes to begin.
    world->setState(PlayState::Playing);
    // Without a player the loop below would mark nobody and the test would fail for the wrong
    // reason.
    ASSERT_FALSE(world->m_activePlayers.empty());
    for (Player* player : world->m_activePlayers)
        for (q::GameObject* avatar : player->avatars)
            world->markAvatarHome(avatar);
    // Marking the avatars does not end the play by itself; the world has to notice it in its next
    // frames.
    run(2);
    EXPECT_EQ(controller->mode(), EditorMode::MenuOpen);
    EXPECT_TRUE(has(EditorScene::kMenuTag));
}

// The controller is gone with its scene: nothing may reach it through the instance or the world's
// hooks any more.
TEST_F(EditorModesGlTest, TheControllersDestructorForgetsTheInstanceAndTheWorldsHooks) {
    ASSERT_NE(start(true), nullptr);
    // All five hooks must be set beforehand, or finding them empty at the end would say nothing
    // about the destructor.
    ASSERT_TRUE(WorldServices::editorMode && WorldServices::editedLayer && WorldServices::editorCameraPoint &&
                WorldServices::moveAvatarsWithCheckpoint && WorldServices::finishTestPlay);
    // Puts an empty scene in place, and the two frames let the director drop the editor's.
    director()->replaceScene(engine::Scene::create());
    frame();
    frame();
    // Gives back the fixture's own reference, the last one, so the controller is destroyed here
    // and the checks below see its traces gone.
    scene->release();
    scene = nullptr;
    EXPECT_EQ(EditorController::instance, nullptr);
    EXPECT_FALSE(WorldServices::editorMode);
    EXPECT_FALSE(WorldServices::editedLayer);
    EXPECT_FALSE(WorldServices::editorCameraPoint);
    EXPECT_FALSE(WorldServices::moveAvatarsWithCheckpoint);
    EXPECT_FALSE(WorldServices::finishTestPlay);
}

} // namespace
