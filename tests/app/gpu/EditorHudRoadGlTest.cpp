// The editing screen by hand in the whole program, through the X server's mouse and the keyboard:
// - a new level from the main menu's editor button, "N" and Enter: Tab opens the catalogue panel; a
//   mouse drag on empty level pans the camera, which stops at the level's end; "T" starts test play
//   (the play HUD and input are there and the world ticks); Escape opens the pause menu, where a click
//   on "edit level" returns to editing with every object where it was;
// - "--editor" on the basic fixture: a click on the checkpoints strip moves the view to the slab, a
//   click selects it; "D" adds one object, "G" groups the selection, "X" deletes it and the undo
//   button brings it back; in test play Alt+Right restarts at the second checkpoint; the editor
//   menu's exit card writes the level into slot 1 and leaves for the community page.
#include "editor/menus/EditorMenuLayer.h"
#include "editor/screen/EditorCheckpointsStrip.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/containers/Array.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/pause/PauseMenuLayer.h"
#include "menus/pause/PauseMenuTags.h"
#include "play/render/WorldRenderLayer.h"
#include "services/config/DesktopConfig.h"
#include "services/localisation/Localisation.h"
#include "tests/app/gpu/EditorRoadFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace editor_hud_road {

// Drives the running program through scripted steps and checks what the editor did. Each test
// fills a vector of steps, each with a name, a condition to wait for and an action, and hands it
// to runProgram. The lambdas capture the test's locals by reference, so actions store what they
// saw there and the expectations read it after the run returns. Steps run in order and lean on
// earlier ones: a click needs the view, selection or mode that a previous step waited for. The
// class adds key codes and lookups into the live scene, which conditions use while polling.
class EditorHudRoadGlTest : public EditorRoadFixture {
protected:
    EditorHudRoadGlTest() : EditorRoadFixture("editor-hud-") {}

    // The numbers match the USB HID usage ids, where the letters count up from A = 4, so D is 4 +
    // 3 = 7. They name key positions, not characters.
    static constexpr int32_t kKeyD = 7;
    static constexpr int32_t kKeyG = 10;
    static constexpr int32_t kKeyX = 27;
    static constexpr int32_t kTab = 43;
    static constexpr int32_t kRight = 79;
    static constexpr int32_t kLeftShift = 225;

    static const EditorController* controller() { return programview::editor(); }
    // False when there is no editor scene, so a condition can poll it on other screens too.
    static bool sceneHas(int32_t tag) { return editor() && editor()->findChildByTag(tag); }

    // Every level object's place, by object.
    static std::map<const q::GameObject*, std::pair<float, float>> places() {
        // The key is the object's address, so two snapshots are equal when the same instances
        // stand at exactly the same coordinates; an object rebuilt at another address would count
        // as a difference.
        std::map<const q::GameObject*, std::pair<float, float>> kept;
        for (const q::GameObject* object : programview::world()->m_levelObjects)
            kept[object] = {object->position().x, object->position().y};
        return kept;
    }
    // The menu item of the editor pause menu's "edit level" button, or null.
    static const engine::Node* editLevelButton() {
        // With no editor scene the cast gets null and yields null, which falls through the loop to
        // the final return. A condition can therefore call this before the menu exists.
        auto* pause =
            dynamic_cast<const PauseMenuLayer*>(editor() ? editor()->findChildByTag(TagPauseMenu) : nullptr);
        const engine::Node* root = pause ? pause->layoutRoot() : nullptr;
        // Walks the tags from kEditLevel to kTakePicture, so those tags must stay consecutive with
        // these two as the ends.
        for (int32_t tag = PauseEditorTags::kEditLevel; root && tag <= PauseEditorTags::kTakePicture; ++tag) {
            const engine::Node* button = root->findChildByTag(tag);
            const engine::Node* holder =
                button ? button->findChildByTag(PauseEditorTags::kButtonPart) : nullptr;
            // The caption may sit under either label tag, so both are tried.
            for (int32_t label : {PauseEditorTags::kItemLabel, PauseEditorTags::kLabel}) {
                auto* text = dynamic_cast<const engine::LabelBMFont*>(holder ? holder->findChildByTag(label)
                                                                             : nullptr);
                const engine::Node* menu =
                    holder ? holder->findChildByTag(PauseItemButtonTags::kMenu) : nullptr;
                // The button is recognised by its localised caption, not by its tag, so it is
                // found at whichever tag of the range carries it. The menu must exist as well,
                // because the node to click is its child.
                if (text && text->getText() == localizedText("EDIT_LEVEL") && menu)
                    return menu->findChildByTag(PauseItemButtonTags::kBackground);
            }
        }
        return nullptr;
    }
    static const EditorCheckpointsStrip* strip() {
        return dynamic_cast<const EditorCheckpointsStrip*>(
            editor() ? editor()->findChildByTag(EditorScene::kCheckpointsTag) : nullptr);
    }
};

TEST_F(EditorHudRoadGlTest, ANewLevelPansPlaysPausesAndComesBackToEditing) {
    bool clicked = false;
    bool catalogueOpen = false;
    bool dragged = false;
    float panStart = 0.0f;
    float panned = 0.0f;
    // Starts different from lowest, so the equality check fails if the step that fills both never
    // runs.
    float clamped = 1.0f;
    float lowest = 0.0f;
    int32_t tickAtStart = -1;
    int32_t tickLater = -1;
    bool playOverlays = false;
    bool paused = false;
    bool backToEditing = false;
    std::map<const q::GameObject*, std::pair<float, float>> before;
    std::map<const q::GameObject*, std::pair<float, float>> after;
    // The steps that lead to the editor come from the base fixture; clicked is handed over to be
    // set while they run.
    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    steps.push_back(wait("settled", 1.0f));
    tap(steps, "Tab", kTab);
    steps.push_back({"catalogue open",
                     [] { return screen() && screen()->catalogue() && screen()->catalogue()->isOpen(); },
                     [&] {
                         catalogueOpen = true;
                         // Read before the drag, because the pan is measured as the difference
                         // from this value.
                         panStart = controller()->camera().target.x;
                         // The pointer goes 200 to the left and the level follows it, so the
                         // camera's x grows.
                         dragged = dragFrom(engine::Point(520.0f, 200.0f), engine::Point(320.0f, 200.0f));
                     }});
    steps.push_back(wait("panned", 0.5f));
    steps.push_back(
        {"dragged far right", [] { return true; },
         [&] {
             panned = controller()->camera().target.x - panStart;
             // Twenty drags of 300 to the right add up to 6000, far more than the single 200 drag
             // before, so the camera is pushed against its limit. The call stands left of && so
             // that each drag is still made after one has failed, while the failure is kept.
             for (int i = 0; i < 20; ++i)
                 dragged = dragFrom(engine::Point(300.0f, 200.0f), engine::Point(600.0f, 200.0f)) && dragged;
         }});
    steps.push_back(wait("panned back", 0.5f));
    steps.push_back({"clamped", [] { return true; },
                     [&] {
                         clamped = controller()->camera().target.x;
                         // The expected limit comes from the world itself, by clamping a point a
                         // million to the left, so the test holds no fixed edge value.
                         lowest =
                             programview::world()->clampEditorCameraPoint(engine::Point(-1.0e6f, 0.0f)).x;
                         // Taken after the panning and just before play starts, so it holds the
                         // layout that play must give back.
                         before = places();
                     }});
    tap(steps, "T", kKeyT);
    // Mode 2 is test play; the nodes tagged 1 and 2 are its overlays, which must be gone again
    // once editing resumes.
    steps.push_back({"test play", [] { return mode() == 2 && sceneHas(1) && sceneHas(2); },
                     [&] {
                         playOverlays = true;
                         tickAtStart = programview::world()->m_tick;
                     }});
    // The play starts with the player's first jump.
    steps.push_back({"jump", [] { return true; }, [] { key(jumpKey(), true); }});
    // The key stays down for a moment between press and release, so the press is not over before
    // the game can notice it.
    steps.push_back(wait("held", 0.1f));
    steps.push_back({"jump released", [] { return true; }, [] { key(jumpKey(), false); }});
    // Waits for the tick to pass 0. With 0 stored at the start, the value read here is at least 1
    // and the later comparison holds.
    steps.push_back({"ticking", [] { return programview::world()->m_tick > 0; },
                     [&] { tickLater = programview::world()->m_tick; }});
    tap(steps, "Escape", kEscape);
    steps.push_back({"pause menu", [] { return sceneHas(4); }, [&] { paused = true; }});
    // The menu's node is found as soon as it is in the scene; the pause gives it time before its
    // button is clicked.
    steps.push_back(wait("pause menu in", 1.0f));
    steps.push_back({"click on edit level", [] { return editLevelButton() != nullptr; },
                     [] { running::click(editLevelButton()); }});
    // Mode 0 alone is not enough: both play overlays and the pause menu must have left the scene
    // before the places are read again.
    steps.push_back({"editing again",
                     [] { return mode() == 0 && !sceneHas(1) && !sceneHas(2) && !sceneHas(4); },
                     [&] {
                         backToEditing = true;
                         after = places();
                     }});
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    // Counts finished steps, including those added by the helpers: 15 are written out here and the
    // other 28 come from toPageThree, newLevel and the three taps. Adding or removing a step
    // anywhere among these changes the number.
    EXPECT_EQ(driver->done.size(), 43u) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(catalogueOpen);
    EXPECT_TRUE(dragged);
    EXPECT_GT(panned, 100.0f) << "the drag to the left moved the view to the right";
    EXPECT_FLOAT_EQ(clamped, lowest) << "dragged far to the right, the view stops at the level's start";
    EXPECT_TRUE(playOverlays);
    EXPECT_GT(tickLater, tickAtStart);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(backToEditing);
    // Both maps start empty and would compare equal, so this makes sure a snapshot was really
    // taken.
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(after, before) << "the same objects where they were";
}

TEST_F(EditorHudRoadGlTest, AFileIsEditedByKeysAndButtonsThenSavedAndLeft) {
    const std::string file = std::string(QUILLOW_FIXTURES) + "/editor/basic.dat";
    // Filled by the first step and read by later ones through their captures; it stays null if no
    // object matches.
    const q::GameObject* slab = nullptr;
    bool slabClicked = false;
    bool selectedAlone = false;
    golden::Image picture;
    int32_t objects = -1;
    int32_t afterDuplicate = -1;
    bool grouped = false;
    int32_t banded = 0;
    int32_t afterDelete = -1;
    int32_t afterUndo = -1;
    int32_t checkpointAfterJump = -1;
    int32_t saveFiles = 0;
    auto count = [] { return controller()->levelObjectCount(); };
    // Three checkpoints show that the fixture's level is loaded, not just that an editor is open.
    std::vector<Step> steps{
        {"editing the file",
         [] { return editor() && mode() == 0 && programview::world()->checkpoints().list().size() == 3; },
         [&] {
             // The slab is the widest obstacle: the one at 12 m.
             for (const q::GameObject* object : programview::world()->m_levelObjects) {
                 if (object->typeId() == q::ObjectType::Obstacle &&
                     std::abs(object->position().x - 12.0f) < 0.01f)
                     slab = object;
             }
         }},
        // A click on the checkpoints strip's bar where the level's 7 m mark is: the view heads there,
        // the slab at 12 m in its middle.
        {"click on the strip", [] { return strip() && strip()->bar(); },
         [] {
             const CheckpointStripScale scale = strip()->levelScale();
             // Turns a level position into a share of the bar's width. With a start of -1 and a
             // length of 16, for example, 7 gives 8 / 16 = 0.5, the middle of the bar.
             const float fraction = (7.0f - scale.start) / scale.length;
             const engine::Node* bar = strip()->bar();
             clickAt(programview::toWorld(*bar, engine::Point(bar->getContentSize().width * fraction,
                                                              bar->getContentSize().height * 0.5f)));
         }},
        {"the view there",
         [] {
             // The current camera trails its target, so the step waits until they are within 0.01.
             // The next clicks are computed from level positions, and a view still moving would
             // shift them off their objects.
             const EditorCameraRecord& camera = controller()->camera();
             return camera.target.x > 0.0f && std::abs(camera.current.x - camera.target.x) < 0.01f;
         },
         [] {}},
        wait("drawn", 0.5f),
        {"click on the slab's left end", [&] { return slab != nullptr; },
         [&] {
             // With the slab at 12 the click lands at 11.2, left of its centre.
             slabClicked =
                 clickAt(onScreen(q::Position{slab->position().x - 0.8f, slab->position().y, 0.0f}));
         }},
        {"selected", [&] { return controller()->selection().contains(slab); },
         [&] { selectedAlone = controller()->selection().members().size() == 1; }},
        wait("gizmo drawn", 0.5f),
        {"picture", [] { return true; },
         [&] {
             picture = screenshot("gizmo");
             // The baseline for the later counts, read before D adds anything.
             objects = count();
         }}};
    tap(steps, "D", kKeyD);
    steps.push_back(
        {"duplicated", [&] { return count() == objects + 1; }, [&] { afterDuplicate = count(); }});
    // With Shift held a drag around the slab, its copy and the crate selects them all.
    steps.push_back({"shift down", [] { return true; }, [] { key(kLeftShift, true); }});
    // Multi-select mode shows that the held Shift has been taken in; a drag made earlier could pan
    // the view instead.
    steps.push_back({"rubber band", [] { return controller()->isMultiSelect(); },
                     [&] {
                         const q::Position at = slab->position();
                         // With the slab at x = 12 the band runs from 9 to 14.5, and from 3 above
                         // its centre to 1.5 below.
                         dragFrom(onScreen(q::Position{at.x - 3.0f, at.y + 3.0f, 0.0f}),
                                  onScreen(q::Position{at.x + 2.5f, at.y - 1.5f, 0.0f}));
                     }});
    // Multi-select switches off once the band is done, even though Shift is still down. Shift is
    // released only then, and before G is pressed.
    steps.push_back({"area selected", [] { return !controller()->isMultiSelect(); },
                     [&] {
                         banded = static_cast<int32_t>(controller()->selection().members().size());
                         key(kLeftShift, false);
                     }});
    tap(steps, "G", kKeyG);
    steps.push_back(
        {"grouped", [] { return controller()->selection().isRegisteredGroup(); }, [&] { grouped = true; }});
    tap(steps, "X", kKeyX);
    // One X removes the whole group. With 10 objects at first and 3 banded, the count goes 10 + 1
    // - 3 = 8, and a single undo must bring it back to 11.
    steps.push_back(
        {"deleted", [&] { return count() == objects + 1 - banded; }, [&] { afterDelete = count(); }});
    steps.push_back(wait("history settles", 1.0f));
    steps.push_back(
        {"undo button", [] { return true; },
         [] { running::click(screen()->undoBar()->findChildByTag(EditorScreenLayer::kUndoTag)); }});
    steps.push_back({"restored", [&] { return count() == objects + 1; }, [&] { afterUndo = count(); }});
    tap(steps, "T", kKeyT);
    steps.push_back({"test play", [] { return mode() == 2 && sceneHas(1); }, [] {}});
    steps.push_back(wait("playing", 0.5f));
    keyWithAlt(steps, "Alt+Right", kRight);
    steps.push_back(wait("restarted", 0.5f));
    // The index is read without waiting for a value, so a wrong checkpoint shows up as a failed
    // expectation and not as a stalled run.
    steps.push_back({"at the second checkpoint", [] { return true; },
                     [&] { checkpointAfterJump = programview::world()->checkpoints().index(); }});
    tap(steps, "T", kKeyT);
    steps.push_back({"editing", [] { return mode() == 0; }, [] {}});
    steps.push_back({"menu button", [] { return true; },
                     [] {
                         running::click(screen()->menuBar()->getChildren()
                                            ? static_cast<const engine::Node*>(
                                                  screen()->menuBar()->getChildren()->objectAtIndex(0))
                                            : nullptr);
                     }});
    steps.push_back({"menu",
                     [] {
                         auto* menu = dynamic_cast<const EditorMenuLayer*>(
                             editor() ? editor()->findChildByTag(EditorScene::kMenuTag) : nullptr);
                         // The menu must also accept touches, since the next step clicks one of
                         // its cards.
                         return mode() == 1 && menu && menu->isTouchEnabled();
                     },
                     [] {}});
    // The exit card saves the level into a slot of its own and leaves.
    steps.push_back({"exit card", [] { return true; }, [] { clickCard(kExitCard); }});
    steps.push_back({"saved", [&] { return std::filesystem::exists(dataFile("editor_save_1.dat")); },
                     [&] { saveFiles = std::filesystem::exists(dataFile("editor_levels.xml")) ? 2 : 1; }});
    steps.push_back({"community page", [] { return community() != nullptr; }, [] {}});
    EXPECT_EQ(runProgram(std::move(steps), true, {"--editor", file}), 0);
    // 27 steps are written out here; the other 14 come from the five taps and keyWithAlt.
    EXPECT_EQ(driver->done.size(), 41u) << "stopped after: " << driver->reached();
    EXPECT_TRUE(slabClicked);
    EXPECT_TRUE(selectedAlone);
    // An assertion, not an expectation: without a picture there is nothing to compare, so the test
    // ends here.
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-hud-selected-slab", picture, 8, 0.01));
    EXPECT_EQ(afterDuplicate, objects + 1);
    EXPECT_TRUE(grouped);
    EXPECT_GE(banded, 3) << "the slab, its copy and the crate";
    EXPECT_EQ(afterDelete, objects + 1 - banded);
    EXPECT_EQ(afterUndo, objects + 1);
    // Checkpoints are counted from zero, so 1 is the second of the three.
    EXPECT_EQ(checkpointAfterJump, 1);
    EXPECT_EQ(saveFiles, 2);
    const std::string index = readFile(dataFile("editor_levels.xml"));
    EXPECT_NE(index.find("device_level_id=\"1\""), std::string::npos) << index;
}

} // namespace editor_hud_road
