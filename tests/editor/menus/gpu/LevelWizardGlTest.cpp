// The new-level wizard in a running editor scene: its pages in both modes, the template pickers, the
// game mode, finishing and leaving.
#include "tests/editor/model/gpu/EditorSceneFixture.h"
#include "tests/support/GoldenImage.h"

#include "editor/menus/EditorWizardInstall.h"
#include "editor/menus/LevelWizardLayer.h"
#include "editor/screen/TimeOfDayChangerLayer.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "play/screens/GameInputLayer.h"
#include "ui/controls/ControlIndicatorPicker.h"
#include "ui/controls/SelectionMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Shared set-up for the wizard tests: a 640 by 360 editor scene with the wizard installed, plus
// lookups that query the live scene on each call instead of caching. A wizard or changer that has
// left therefore shows up as nullptr or false, while a pointer returned by open() is not updated.
class LevelWizardGlTest : public EditorSceneFixture {
public:
    LevelWizardGlTest() : EditorSceneFixture(640, 360) {}

    void SetUp() override {
        EditorSceneFixture::SetUp();
        installEditorWizard();
    }
    void TearDown() override {
        // The factory is static and would outlive this fixture, so it is cleared before the scene
        // is torn down and the next SetUp has to install it again.
        EditorWizardLayer::factory = nullptr;
        EditorSceneFixture::TearDown();
    }

    // Gives nullptr both when nothing in the scene carries the wizard tag and when the node that
    // does is of another type.
    LevelWizardLayer* wizard() const {
        return dynamic_cast<LevelWizardLayer*>(scene->findChildByTag(EditorScene::kWizardTag));
    }
    // A fresh scene with the new-level wizard, or a loaded level with the wizard opened for a change.
    LevelWizardLayer* open(int32_t changeStep) {
        // A step of 0 starts the scene without a level and any other step starts it with one; if
        // the start fails there is no scene to search, so the caller gets nullptr.
        if (!start(changeStep == 0 ? false : true)) {
            return nullptr;
        }
        if (changeStep != 0) {
            EditorWizardLayer::openForChange(changeStep);
        }
        // The result of openForChange is not checked here. A wizard that did not open is noticed
        // by the lookup after this frame, which is why callers assert on the returned pointer.
        frame();
        return wizard();
    }
    bool changerShown() const {
        // The child array may be null when the scene has no children, which counts as no changer.
        if (engine::Array* children = scene->getChildren()) {
            for (engine::Object* child : *children) {
                if (dynamic_cast<TimeOfDayChangerLayer*>(child)) {
                    return true;
                }
            }
        }
        return false;
    }
    // Frames of 1/60 s until no changer is left (a change takes 49).
    void settle() {
        // The limit of 120 frames is two seconds, more than twice what one change needs, so a
        // change that never ends fails the test instead of hanging it.
        for (int i = 0; i < 120 && changerShown(); ++i) {
            run(1);
        }
        // A fatal assertion leaves only this helper: the failure is recorded, but the calling test
        // carries on with its next line.
        ASSERT_FALSE(changerShown());
    }
    // Counts the level objects on any layer other than 0, so what lies on layer 0 does not disturb
    // the checks on background templates.
    size_t backgroundObjects() const {
        size_t count = 0;
        for (q::GameObject* object : world->m_levelObjects) {
            count += object->layer() != 0 ? 1 : 0;
        }
        return count;
    }
    // Slot 3, for example, gives editor_save_3.dat in the user data folder.
    static std::string slotFile(int32_t slot) {
        return userFilePath("editor_save_" + std::to_string(slot) + ".dat", userFileInData);
    }
};

TEST_F(LevelWizardGlTest, ThePagesAndTheirButtonsInBothModes) {
    enum Action { Start, Next, Previous };
    struct Expect {
        Action action;
        // The step expected after the action. 500 is the finished state, in which there is no page
        // any more.
        int32_t step;
        bool previous;
        bool done;
    };
    struct Row {
        const char* name;
        int32_t changeStep; // 0 for a new level
        std::vector<Expect> script;
    };
    // Each script is walked in order within one wizard. Previous on the opening page must leave
    // the step alone, so a change opened at 200 cannot get back to 100. The done marker belongs to
    // the last page, which is 400 for a new level but 300 for both changes, and at 500 both
    // markers keep the state of that last page.
    const std::vector<Row> rows = {
        {"a new level",
         0,
         {{Start, 100, false, false},
          {Previous, 100, false, false},
          {Next, 200, true, false},
          {Next, 300, true, false},
          {Next, 400, true, true},
          {Previous, 300, true, false},
          {Previous, 200, true, false},
          {Previous, 100, false, false},
          {Next, 200, true, false},
          {Next, 300, true, false},
          {Next, 400, true, true},
          {Next, 500, true, true}}},
        {"a time-of-day change",
         200,
         {{Start, 200, false, false},
          {Previous, 200, false, false},
          {Next, 300, true, true},
          {Previous, 200, false, false},
          {Next, 300, true, true},
          {Next, 500, true, true}}},
        {"a background change",
         300,
         {{Start, 300, false, true}, {Previous, 300, false, true}, {Next, 500, false, true}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LevelWizardLayer* shown = open(row.changeStep);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->mode(), row.changeStep == 0 ? 0 : 1);
        EXPECT_EQ(controller->mode(), EditorMode::Wizard);
        // No frame runs inside this loop, so the layer can still be read at step 500; it leaves
        // the scene during the frames run afterwards.
        for (const Expect& expect : row.script) {
            if (expect.action == Next) {
                shown->nextStep();
            } else if (expect.action == Previous) {
                shown->previousStep();
            }
            EXPECT_EQ(shown->step(), expect.step);
            EXPECT_EQ(shown->previousButton()->isVisible(), expect.previous) << expect.step;
            EXPECT_EQ(shown->doneMarker()->isVisible(), expect.done) << expect.step;
            EXPECT_EQ(shown->page() != nullptr, expect.step != 500) << expect.step;
        }
        // The slide out ends the wizard: editing again.
        settle();
        run(30);
        EXPECT_EQ(wizard(), nullptr);
        EXPECT_EQ(controller->mode(), EditorMode::Editing);
        // Every row needs a fresh scene. The pair stays balanced with the framework's own calls:
        // its SetUp is closed here, and the one below is closed by its final TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(LevelWizardGlTest, OnlyATouchThatBeginsAndEndsOnAVisibleButtonTurnsThePage) {
    LevelWizardLayer* shown = open(0);
    ASSERT_NE(shown, nullptr);
    run(30); // slid in
    // A bounding box is given in the parent's space, so the conversion goes through the parent and
    // not through the node itself.
    auto centre = [](engine::Node* node) {
        const engine::Rect box = node->getBoundingBox();
        return node->getParent()->convertToWorldSpace(
            engine::Point(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));
    };
    int32_t id = 0;
    // Touches take y from the top while scene points take it from the bottom, hence the flip: with
    // a window height of 320, a point at y 50 is sent as 270.
    auto send = [&](engine::Touch* touch, engine::Point at, int32_t phase) {
        const float height = director()->getWindowSize().height;
        touch->setTouchInfo(id, at.x, height - at.y);
        engine::Set touches;
        touches.addObject(touch);
        director()->getTouchDispatcher()->dispatchTouches(&touches, nullptr, phase);
    };
    // One Touch object goes through both phases under one new id, so the dispatcher sees a single
    // finger going down and up. The release gives back the reference held since the object was
    // created.
    auto press = [&](engine::Point from, engine::Point to) {
        auto* touch = new engine::Touch();
        ++id;
        send(touch, from, engine::TouchDispatcher::Began);
        send(touch, to, engine::TouchDispatcher::Ended);
        touch->release();
    };
    // Both centres are measured once, after the slide in; taken earlier they would be points the
    // buttons had since moved away from.
    const engine::Point next = centre(shown->nextButton());
    const engine::Point previous = centre(shown->previousButton());
    press(previous, previous);
    EXPECT_EQ(shown->step(), 100) << "the previous button is hidden on the first page";
    press(next, engine::Point(5.0f, 5.0f));
    EXPECT_EQ(shown->step(), 100) << "the touch ended elsewhere";
    press(next, next);
    EXPECT_EQ(shown->step(), 200);
    settle();
    press(previous, previous);
    EXPECT_EQ(shown->step(), 100);
}

TEST_F(LevelWizardGlTest, ANewLevelGetsTheFirstTemplatesAndTheBackgroundsOfItsTimeOfDay) {
    LevelWizardLayer* shown = open(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->backgroundIndex(), 0);
    EXPECT_EQ(shown->foregroundIndex(), 0);
    EXPECT_GT(backgroundObjects(), 0u) << "background template 1";
    EXPECT_EQ(world->levelInfo()->mode(), GameMode::SinglePlayer)
        << "the foreground's load leaves a single player's level";

    shown->nextStep();
    ASSERT_NE(shown->timeOfDayMenu(), nullptr);
    EXPECT_EQ(shown->timeOfDayMenu()->selectedIndex(), 0);
    // Dusk: the time of day and its first background in one change.
    shown->timeOfDayMenu()->selectItemAtIndex(2);
    // The handler gets no sender, so it has to take the choice from the menu, where index 2 was
    // selected just before.
    shown->onTimeOfDayChosen(nullptr);
    EXPECT_TRUE(changerShown());
    settle();
    EXPECT_EQ(world->levelInfo()->timeOfDay(), TimeOfDay::Dusk);
    // The same time of day again changes nothing.
    shown->onTimeOfDayChosen(nullptr);
    EXPECT_FALSE(changerShown());

    shown->nextStep();
    const std::vector<std::string> dusk = {"EDITOR_TEMPLATE_BACKGROUND_DUSK",
                                           "EDITOR_TEMPLATE_BACKGROUND_DUSK_2", "EDITOR_NONE"};
    EXPECT_EQ(shown->pickerKeys(), dusk);
    ASSERT_NE(shown->picker(), nullptr);
    EXPECT_EQ(shown->picker()->getSelectedIndex(), 0);
    struct Choice {
        int32_t index;
        bool backgroundLeft;
    };
    // Starting from index 0 the picker goes 2, 1, 0, 2: from a template to none, from none to a
    // template, from one template to another and back to none. Only index 2, the none entry, may
    // leave no background objects.
    for (const Choice& choice : {Choice{2, false}, Choice{1, true}, Choice{0, true}, Choice{2, false}}) {
        SCOPED_TRACE(choice.index);
        shown->picker()->setSelectedIndex(choice.index, true);
        settle();
        EXPECT_EQ(shown->backgroundIndex(), choice.index);
        EXPECT_EQ(backgroundObjects() > 0, choice.backgroundLeft);
    }

    shown->nextStep();
    const std::vector<std::string> foregrounds = {"EDITOR_TEMPLATE_FOREGROUND_COURSE",
                                                  "EDITOR_TEMPLATE_FOREGROUND_STEPS"};
    EXPECT_EQ(shown->pickerKeys(), foregrounds);
    // Sorted, so that two layouts compare by their heights alone and the order in which the world
    // keeps its obstacles does not matter.
    auto heights = [&] {
        std::vector<float> ys;
        for (q::GameObject* obstacle : world->m_obstacles) {
            ys.push_back(obstacle->position().y);
        }
        std::sort(ys.begin(), ys.end());
        return ys;
    };
    const std::vector<float> course = heights();
    shown->picker()->setSelectedIndex(1, true);
    settle();
    EXPECT_EQ(shown->foregroundIndex(), 1);
    EXPECT_NE(heights(), course) << "the steps replace the course";
    EXPECT_EQ(heights().size(), 4u);
    EXPECT_EQ(world->levelInfo()->mode(), GameMode::SinglePlayer);
}

TEST_F(LevelWizardGlTest, TheGameModeFollowsThePickerWithoutAnUndoStep) {
    LevelWizardLayer* shown = open(0);
    ASSERT_NE(shown, nullptr);
    struct Row {
        int32_t index;
        int32_t mode;
        size_t players;
        std::array<int32_t, 4> inputs;
    };
    // Taken once before the loop, so the check at the end covers all three mode changes together.
    const int32_t pushed = controller->undoSnapshotsPushed();
    // The picker's index is not the mode number: index 1 gives mode 2 and index 2 gives mode 1.
    // Index 0 comes last so that the return from four players to one is covered too, with every
    // input entry back at -1.
    for (const Row& row :
         {Row{1, 2, 4, {-1, 1, 2, 3}}, Row{2, 1, 4, {-1, 1, 2, 3}}, Row{0, 0, 1, {-1, -1, -1, -1}}}) {
        SCOPED_TRACE(row.index);
        // Cleared before each choice, so finding it true afterwards shows that this choice set it
        // and not an earlier one.
        world->m_runLogicInEditor = false;
        shown->picker()->setSelectedIndex(row.index, true);
        EXPECT_EQ(numberOf(world->levelInfo()->mode()), row.mode);
        EXPECT_EQ(world->m_activePlayers.size(), row.players);
        EXPECT_EQ(inputPlayerMap, row.inputs);
        EXPECT_TRUE(world->m_runLogicInEditor);
    }
    EXPECT_EQ(controller->undoSnapshotsPushed(), pushed);
}

TEST_F(LevelWizardGlTest, FinishingAChangeIsOneUndoStepAndANewLevelStartsAFreshHistory) {
    for (int32_t changeStep : {300, 0}) {
        SCOPED_TRACE(changeStep);
        LevelWizardLayer* shown = open(changeStep);
        ASSERT_NE(shown, nullptr);
        settle();
        const size_t history = controller->undoHistory().size();
        // Read before the background is picked, so the single snapshot expected later has to cover
        // both the pick and the finish.
        const int32_t pushed = controller->undoSnapshotsPushed();
        if (changeStep == 300) {
            shown->picker()->setSelectedIndex(1, true);
            settle();
        }
        // Four calls cover the longest way, from 100 to 500. A change opened at 300 is finished by
        // the first, and the lookup ends the loop once the layer has gone.
        for (int i = 0; i < 4 && wizard(); ++i) {
            shown->nextStep();
        }
        run(30);
        EXPECT_EQ(wizard(), nullptr);
        if (changeStep != 0) {
            EXPECT_EQ(controller->undoSnapshotsPushed(), pushed + 1);
            EXPECT_EQ(controller->undoHistory().size(), history + 1);
        } else {
            EXPECT_EQ(controller->undoHistory().size(), 1u);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(LevelWizardGlTest, LeavingAChangeKeepsTheLevelAndReturnsToTheMenuWhileLeavingANewLevelDeletesItsSlot) {
    LevelWizardLayer* shown = open(200);
    ASSERT_NE(shown, nullptr);
    // The first autosave gives the level its slot.
    controller->pushUndoSnapshot();
    const int32_t slot = world->m_level->slotNumber;
    ASSERT_GT(slot, 0);
    ASSERT_TRUE(std::filesystem::exists(slotFile(slot)));
    shown->backPressed(nullptr);
    EXPECT_TRUE(std::filesystem::exists(slotFile(slot))) << "a change never deletes the level";
    EXPECT_EQ(wizard(), nullptr);
    EXPECT_EQ(controller->mode(), EditorMode::MenuOpen) << "the editor menu is open again";
    EXPECT_TRUE(has(EditorScene::kMenuTag));

    // The same level seen as a new one: its slot goes.
    controller->setMode(EditorMode::Editing);
    // Created by hand because open() would start another scene, while this check needs the level
    // whose slot file was just written.
    LevelWizardLayer* fresh = LevelWizardLayer::create(controller, 100, 0, -1);
    ASSERT_NE(fresh, nullptr);
    scene->addChildWithZAndTag(fresh, 2, EditorScene::kWizardTag);
    controller->setMode(EditorMode::Wizard);
    fresh->backPressed(nullptr);
    EXPECT_FALSE(std::filesystem::exists(slotFile(slot)));
}

TEST_F(LevelWizardGlTest, AChangeOpenedOverTheMenuTakesTheMenuAway) {
    for (const int32_t step : {200, 300}) {
        SCOPED_TRACE(step);
        ASSERT_NE(start(true), nullptr);
        frame();
        // A menu at its z of 3, over the wizard's 2.
        scene->addChildWithZAndTag(engine::Layer::create(), 3, EditorScene::kMenuTag);
        controller->setMode(EditorMode::MenuOpen);
        // Called directly and not through open(), since the menu has to be put in between starting
        // the scene and opening the wizard.
        ASSERT_NE(EditorWizardLayer::openForChange(step), nullptr);
        frame();
        EXPECT_FALSE(has(EditorScene::kMenuTag));
        LevelWizardLayer* shown = wizard();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->step(), step);
        EXPECT_EQ(controller->mode(), EditorMode::Wizard);
        TearDown();
        SetUp();
    }
}

// Writes one picture per page for viewing. Nothing is compared with a stored image; the test fails
// only if a page cannot be reached or a file cannot be written.
TEST_F(LevelWizardGlTest, ThePagesOnScreen) {
    LevelWizardLayer* shown = open(0);
    ASSERT_NE(shown, nullptr);
    std::filesystem::create_directories("pictures");
    for (int32_t page = 100; page <= 400; page += 100) {
        settle();
        // Half a second more after any change has ended, so that the page has finished sliding
        // before the framebuffer is read.
        run(30);
        EXPECT_TRUE(golden::writePng("pictures/level-wizard-" + std::to_string(page) + ".png",
                                     golden::readFramebuffer(640, 360)));
        shown->nextStep();
    }
}

} // namespace
