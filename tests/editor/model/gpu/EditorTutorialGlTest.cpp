// The editor's tutorial through a whole run: it starts when the wizard is left, the selection's
// measures and the modes move it on, and its completion is kept in the editor settings.
#include "EditorSceneFixture.h"

#include "editor/model/EditorStandIns.h"
#include "editor/model/EditorTutorialState.h"
#include "engine/core/input/KeyCodes.h"

namespace {

using EditorTutorialGlTest = EditorSceneFixture;

TEST_F(EditorTutorialGlTest, ARunFromTheWizardToCompletion) {
    // With false the scene stays at its wizard, which the test then finds by its tag and leaves
    // with the Enter key.
    ASSERT_NE(start(false), nullptr);
    EditorTutorialState* tutorial = controller->tutorial();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->step(), 0);
    auto* wizard = dynamic_cast<EditorWizardLayer*>(scene->findChildByTag(EditorScene::kWizardTag));
    ASSERT_NE(wizard, nullptr);
    wizard->onKeyDown(0, engine::scancode::kEnter);
    ASSERT_EQ(tutorial->step(), 1) << "leaving the wizard starts the tutorial";

    // The selection reaches the tutorial through these static hooks, so the test reports progress
    // the same way. An unset hook is empty, hence the check before the call.
    const ObjectGroupSelection::TutorialHooks& hooks = ObjectGroupSelection::tutorialHooks;
    ASSERT_TRUE(hooks.exists && hooks.exists());
    // Finishing an action leads to the step after it, even from further back: 3 done at step 1
    // gives 4, and 7 done at step 6 gives 8.
    tutorial->actionDone(3);
    EXPECT_EQ(hooks.currentStep(), 4);
    EXPECT_TRUE(controller->selection().m_moveTutorialWanted);
    EXPECT_FALSE(controller->selection().m_rotateTutorialWanted);
    // A single 0.2 does not complete the step; the second one brings the sum to 0.4, which does.
    hooks.addProgress(4, 0.2f);
    run(1);
    EXPECT_EQ(tutorial->step(), 4);
    hooks.addProgress(4, 0.2f);
    run(2);
    EXPECT_EQ(tutorial->step(), 6) << "moved enough, then nothing dragged out of the catalogue";
    EXPECT_TRUE(controller->selection().m_rotateTutorialWanted);
    EXPECT_FALSE(controller->selection().m_moveTutorialWanted);
    tutorial->actionDone(7);
    ASSERT_EQ(tutorial->step(), 8);
    EXPECT_FALSE(controller->selection().m_rotateTutorialWanted);

    // Test play from step 8 goes to 10, which ends after 5 s of play; leaving play goes to 12.
    controller->setMode(EditorMode::TestPlay);
    EXPECT_EQ(tutorial->step(), 10);
    // At 60 steps a second, 5 s are 300 steps: 290 stay just short of that, and 20 more make 310.
    run(290);
    EXPECT_EQ(tutorial->step(), 10);
    run(20);
    EXPECT_EQ(tutorial->step(), 11);
    controller->setMode(EditorMode::Editing);
    EXPECT_EQ(tutorial->step(), 12);
    EXPECT_FALSE(controller->tutorialCompleted());
    tutorial->actionDone(12);
    EXPECT_EQ(tutorial->step(), EditorTutorialState::kCompleted);
    EXPECT_TRUE(controller->tutorialCompleted());
    bool advanced = false;
    bool completed = false;
    // Both flags start as false, so a true can only have come from the stored settings.
    loadEditorSettings(advanced, completed);
    EXPECT_TRUE(completed) << "the settings file keeps the completion";
}

TEST_F(EditorTutorialGlTest, ACompletedTutorialDoesNotStartAgain) {
    ASSERT_NE(makeScene(false), nullptr);
    // The scene is made and run separately here, so that the settings already say completed when
    // it starts running.
    settingsSay(false, true);
    director()->runWithScene(scene);
    frame();
    auto* wizard = dynamic_cast<EditorWizardLayer*>(scene->findChildByTag(EditorScene::kWizardTag));
    ASSERT_NE(wizard, nullptr);
    wizard->onKeyDown(0, engine::scancode::kEnter);
    // The same key press moves the tutorial to step 1 in the test above.
    EXPECT_EQ(controller->tutorial()->step(), 0);
}

} // namespace
