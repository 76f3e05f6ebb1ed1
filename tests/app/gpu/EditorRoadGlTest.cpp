// The level editor in the whole program, on a screen of 640 × 360 without bloom, from a user folder
// whose only file is a save with the intro seen.
// - From the splash and the main menu, a mouse click (xdotool) on the editor button reaches the
//   community's page 3, whose N opens the editor scene on its new-level wizard (child 30, mode 3)
//   before the scene's first frame, as the golden picture shows it. Enter turns to the time of day,
//   a click on dusk fades the screen out and in around the change, clicks on the next button and
//   Enter lead through the background and foreground pages, and the last click starts editing the
//   dusk level (mode 0), which the screen shows as the golden picture does.
// - "--editor tests/fixtures/editor/basic.dat" opens the editor on the file's level: the editor
//   layer (7) with the world render layer (its child 8), the checkpoints strip (37) and the touch
//   layer (38), and no wizard. T starts a test play (mode 2), which adds the play input layer (1) and the HUD
//   (2); from the ready state the jump key starts play and the world's clock runs; Escape pauses into the
//   pause menu's editor layout (4), whose Escape goes back to editing (mode 0) without those three, every
//   object back at its edited place.
#include "app/standins/StandInScene.h"
#include "community/scene/CommunityScene.h"
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/menus/LevelWizardLayer.h"
#include "editor/model/EditorController.h"
#include "editor/screen/EditorCheckpointsStrip.h"
#include "editor/screen/EditorScene.h"
#include "editor/screen/TimeOfDayChangerLayer.h"
#include "engine/core/containers/Array.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/world/core/World.h"
#include "menus/pause/PauseMenuLayer.h"
#include "services/config/DesktopConfig.h"
#include "tests/app/gpu/ProgramRunFixture.h"
#include "tests/app/gpu/RunningScreens.h"
#include "ui/controls/SelectionMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kKeyN = 17;
constexpr int32_t kKeyT = 23;
constexpr int32_t kEnter = 40;
constexpr int32_t kEscape = 41;

class EditorRoadGlTest : public ProgramRunFixture {
protected:
    EditorRoadGlTest() : ProgramRunFixture(640, 360, "editor-") {}

    void SetUp() override {
        ProgramRunFixture::SetUp();
        drawWithoutBloom();
    }

    // The editor scene on screen, or null (also while a transition shows it).
    static const EditorScene* editor() { return dynamic_cast<const EditorScene*>(running::scene()); }
    static bool has(int32_t tag) {
        const EditorScene* scene = editor();
        return scene && scene->findChildByTag(tag) != nullptr;
    }
    static int32_t mode() {
        return programview::editor() ? static_cast<int32_t>(programview::editor()->mode()) : -1;
    }
    static const LevelWizardLayer* wizard() {
        const EditorScene* scene = editor();
        return dynamic_cast<const LevelWizardLayer*>(scene ? scene->findChildByTag(EditorScene::kWizardTag)
                                                           : nullptr);
    }
    static int32_t wizardStep() { return wizard() ? wizard()->step() : -1; }
    static const TimeOfDayChangerLayer* changer() {
        const EditorScene* scene = editor();
        if (const engine::Array* children = scene ? scene->getChildren() : nullptr) {
            for (const engine::Object* child : *children) {
                if (auto* shown = dynamic_cast<const TimeOfDayChangerLayer*>(child)) {
                    return shown;
                }
            }
        }
        return nullptr;
    }
    // Player 0's jump key.
    static int32_t jumpKey() {
        int32_t scancode = 0;
        programview::config().keyCodeForAction(1, scancode);
        return scancode;
    }

    static void tap(std::vector<Step>& steps, const std::string& what, int32_t scancode) {
        steps.push_back({what, [] { return true; }, [scancode] { key(scancode, true); }});
        steps.push_back({"release", [] { return true; }, [scancode] { key(scancode, false); }});
    }
};

TEST_F(EditorRoadGlTest, TheEditorButtonOpensTheWizardWhosePagesMakeANewLevel) {
    bool clicked = false;
    // What the controller showed the first time it existed, before its scene's first frame.
    int32_t firstMode = -1;
    bool firstWizard = false;
    bool duskClicked = false;
    bool nextClicked = false;
    bool doneClicked = false;
    int32_t darkest = 0;
    int32_t editingMode = -1;
    int32_t timeOfDay = -1;
    golden::Image wizardPicture;
    golden::Image timePicture;
    golden::Image picture;
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                            wait("slid in", 1.0f),
                            {"click on the editor button", [] { return true; },
                             [&] { clicked = running::click(running::menuLayer()->editorButton()); }},
                            {"community page 3",
                             [] {
                                 auto* page = dynamic_cast<const CommunityScene*>(running::scene());
                                 return page && page->shownPage() == 3;
                             },
                             [] {}},
                            wait("faded in", 1.0f)};
    tap(steps, "N", kKeyN);
    steps.push_back({"editor made", [] { return programview::editor() != nullptr; },
                     [&] {
                         firstMode = mode();
                         const World* world = programview::world();
                         auto* scene = world ? dynamic_cast<const EditorScene*>(world->m_scene) : nullptr;
                         firstWizard = scene ? scene->findChildByTag(EditorScene::kWizardTag) != nullptr
                                             : has(EditorScene::kWizardTag);
                     }});
    steps.push_back({"editor on screen", [] { return has(EditorScene::kWizardTag); }, [] {}});
    steps.push_back(wait("faded in", 1.0f));
    steps.push_back({"the wizard", [] { return true; }, [&] { wizardPicture = screenshot("wizard"); }});
    tap(steps, "enter", kEnter);
    steps.push_back({"time of day", [] { return wizardStep() == 200; }, [] {}});
    steps.push_back(wait("built", 0.3f));
    steps.push_back(
        {"the time-of-day page", [] { return true; }, [&] { timePicture = screenshot("time-of-day"); }});
    steps.push_back({"click on dusk", [] { return true; },
                     [&] {
                         const engine::ui::SelectionMenu* menu = wizard()->timeOfDayMenu();
                         duskClicked = menu && running::click(static_cast<const engine::Node*>(
                                                   menu->getChildren()->objectAtIndex(2)));
                     }});
    steps.push_back({"darkest",
                     [&] {
                         const TimeOfDayChangerLayer* shown = changer();
                         darkest = std::max<int32_t>(darkest, shown ? shown->fadeOpacity() : 0);
                         return darkest == 200;
                     },
                     [] {}});
    steps.push_back(
        {"changed",
         [] { return !changer() && programview::world()->levelInfo()->timeOfDay() == TimeOfDay::Dusk; },
         [] {}});
    steps.push_back({"click on next", [] { return true; },
                     [&] { nextClicked = running::click(wizard()->nextButton()); }});
    steps.push_back({"background", [] { return wizardStep() == 300; }, [] {}});
    tap(steps, "enter", kEnter);
    steps.push_back({"foreground", [] { return wizardStep() == 400; }, [] {}});
    steps.push_back(wait("built", 0.3f));
    steps.push_back({"click on done", [] { return true; },
                     [&] { doneClicked = running::click(wizard()->nextButton()); }});
    steps.push_back({"editing", [] { return mode() == 0 && !has(EditorScene::kWizardTag); },
                     [&] {
                         editingMode = mode();
                         timeOfDay = static_cast<int32_t>(programview::world()->levelInfo()->timeOfDay());
                     }});
    steps.push_back(wait("drawn", 1.0f));
    steps.push_back({"picture", [] { return true; }, [&] { picture = screenshot("new-level"); }});
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), 29u) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(firstMode, 3);
    EXPECT_TRUE(firstWizard);
    EXPECT_TRUE(duskClicked);
    EXPECT_EQ(darkest, 200);
    EXPECT_TRUE(nextClicked);
    EXPECT_TRUE(doneClicked);
    EXPECT_EQ(editingMode, 0);
    EXPECT_EQ(timeOfDay, 2);
    ASSERT_GT(wizardPicture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-wizard-game-mode", wizardPicture, 8, 0.01));
    // Each time of day's button shows its sky and its light.
    EXPECT_TRUE(golden::matchesGolden("editor-wizard-time-of-day", timePicture, 8, 0.01));
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-new-level-dusk", picture, 8, 0.01));
}

TEST_F(EditorRoadGlTest, ALevelFileOpensForEditingAndComesBackFromATestPlay) {
    struct Place {
        const q::GameObject* object;
        float x;
        float y;
    };
    std::vector<Place> edited;
    bool editorLayer = false;
    bool renderLayer = false;
    bool checkpoints = false;
    bool touchLayer = false;
    bool wizard = true;
    int32_t openingMode = -1;
    bool playLayers = false;
    int32_t tickAtStart = 0;
    int32_t tickLater = 0;
    bool editorPause = false;
    int32_t backMode = -1;
    bool playLayersGone = false;
    std::vector<std::string> moved;
    std::vector<Step> steps{{"editing", [] { return editor() != nullptr && mode() == 0; },
                             [&] {
                                 const EditorScene* scene = editor();
                                 const engine::Node* layer =
                                     scene->findChildByTag(EditorScene::kEditorLayerTag);
                                 editorLayer = layer != nullptr;
                                 renderLayer =
                                     layer && layer->findChildByTag(EditorScene::kRenderLayerTag) != nullptr;
                                 checkpoints = has(EditorScene::kCheckpointsTag);
                                 touchLayer = has(EditorScene::kTouchLayerTag);
                                 wizard = has(EditorScene::kWizardTag);
                                 openingMode = mode();
                                 for (const q::GameObject* object : programview::world()->m_levelObjects) {
                                     const q::Position at = object->position();
                                     edited.push_back({object, at.x, at.y});
                                 }
                             }},
                            wait("shown", 1.0f)};
    tap(steps, "T", kKeyT);
    steps.push_back({"test play", [] { return mode() == 2 && has(1) && has(2); },
                     [&] { playLayers = has(1) && has(2); }});
    steps.insert(steps.end(),
                 {{"ready", [] { return programview::world()->playState().state() == PlayState::Ready; },
                   [] { key(jumpKey(), true); }},
                  {"playing", [] { return programview::world()->playState().state() == PlayState::Playing; },
                   [&] {
                       key(jumpKey(), false);
                       tickAtStart = programview::world()->m_tick;
                   }},
                  wait("played", 1.0f),
                  {"clock", [] { return true; }, [&] { tickLater = programview::world()->m_tick; }}});
    tap(steps, "escape", kEscape);
    steps.push_back({"pause menu", [] { return has(4); },
                     [&] {
                         auto* menu = dynamic_cast<const PauseMenuLayer*>(editor()->findChildByTag(4));
                         editorPause = menu && menu->layout() == PauseMenuLayer::Layout::Editor;
                     }});
    steps.push_back(wait("slid in", 1.0f));
    tap(steps, "escape", kEscape);
    steps.push_back({"editing again", [] { return mode() == 0 && !has(4); },
                     [&] {
                         backMode = mode();
                         playLayersGone = !has(1) && !has(2) && !has(4);
                         for (const Place& place : edited) {
                             const q::Position at = place.object->position();
                             if (std::abs(at.x - place.x) > 0.01f || std::abs(at.y - place.y) > 0.01f)
                                 moved.push_back("type " + std::to_string(place.object->typeId()) + " at " +
                                                 std::to_string(place.x) + ", " + std::to_string(place.y));
                         }
                     }});
    const std::string file = std::string(QUILLOW_FIXTURES) + "/editor/basic.dat";
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true, {"--editor", file}), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(editorLayer);
    EXPECT_TRUE(renderLayer);
    EXPECT_TRUE(checkpoints);
    EXPECT_TRUE(touchLayer);
    EXPECT_FALSE(wizard);
    EXPECT_EQ(openingMode, 0);
    EXPECT_FALSE(edited.empty());
    EXPECT_TRUE(playLayers);
    EXPECT_GT(tickLater, tickAtStart);
    EXPECT_TRUE(editorPause);
    EXPECT_EQ(backMode, 0);
    EXPECT_TRUE(playLayersGone);
    EXPECT_TRUE(moved.empty()) << moved.size() << " objects left their place, the first " << moved.front();
}

// The linker of the editor's linked level, which ties two crates: a touch on the checkpoints strip's
// bar brings it to the middle of the screen, where its two links show as curves from the linker to
// each crate, and the pulse wave that starts after 4 s runs along them.
TEST_F(EditorRoadGlTest, ALinkersLinksShowAsCurvedLines) {
    // Where the linked level has its linker.
    constexpr float kLinkerX = 28.0f;
    size_t lines = 0;
    bool barClicked = false;
    golden::Image picture;
    auto strip = [] {
        return dynamic_cast<const EditorCheckpointsStrip*>(
            editor() ? editor()->findChildByTag(EditorScene::kCheckpointsTag) : nullptr);
    };
    auto linker = [] {
        for (const q::GameObject* object : programview::world()->m_levelObjects)
            if (dynamic_cast<const q::LinkerObject*>(object))
                return object;
        return static_cast<const q::GameObject*>(nullptr);
    };
    std::vector<Step> steps{
        {"editing", [&] { return editor() != nullptr && mode() == 0 && strip() && strip()->bar(); }, [] {}},
        wait("shown", 1.0f),
        {"a touch on the bar where the view has the linker in its middle", [] { return true; },
         [&] {
             const engine::Node* bar = strip()->bar();
             const CheckpointStripScale scale = strip()->levelScale();
             const float fraction = ((kLinkerX - scale.halfView) - scale.start) / scale.length;
             const engine::Size size = bar->getContentSize();
             barClicked = running::clickAt(
                 programview::toWorld(*bar, engine::Point(size.width * fraction, size.height * 0.5f)));
         }},
        {"the view there",
         [] {
             const EditorCameraRecord& camera = programview::editor()->camera();
             return std::abs(camera.current.x - camera.target.x) < 0.01f && camera.target.x > 0.0f;
         },
         [] {}},
        wait("a pulse on its way", 4.3f),
        {"picture", [] { return true; },
         [&] {
             const EditorPropertyLineRegistry* registry =
                 EditorPropertyLineRegistry::of(programview::world());
             const EditorPropertyLineRegistry::LineSet* ofLinker =
                 registry ? registry->linesOf(linker()) : nullptr;
             lines = ofLinker ? ofLinker->size() : 0;
             picture = screenshot("connection-lines");
         }}};
    const std::string file = std::string(QUILLOW_FIXTURES) + "/editor/linked.dat";
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true, {"--editor", file}), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(barClicked);
    EXPECT_EQ(lines, 2u);
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-connection-lines", picture, 8, 0.01));
}

} // namespace
