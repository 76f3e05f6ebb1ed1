// The object catalogue by hand in the whole program, through the X server's mouse and the keyboard:
// a new level from the main menu's editor button, "N" and Enter; Tab opens the catalogue (golden
// picture); a click unfolds the obstacles' block, and one obstacle dragged out of it
// adds one object, autosaved in the level's slot as it is dropped; a click selects it, F8 saves it as a
// user group (its ".dat", ".png" and "group" element appear), and F5 reloads the groups: the user-group
// block shows the group's icon; unfolded, the group's trash asks first, over the level dimmed in the
// colour of its time of day, and "no" keeps it. A click on the question mark beside a machine shows what the
// machine is, and the machines' laser dragged out draws its beam.
#include "editor/catalogue/ObjectSelector.h"
#include "editor/catalogue/ObjectSelectorCategoryMenu.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/HelpMenuItem.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/elements/lasers/Laser.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "play/render/WorldRenderLayer.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/support/FileText.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace editor_catalogue_road {

class EditorCatalogueRoadGlTest : public EditorRoadFixture {
protected:
    EditorCatalogueRoadGlTest() : EditorRoadFixture("editor-catalogue-") {}

    static constexpr int32_t kTab = 43;
    static constexpr int32_t kF5 = 62;
    static constexpr int32_t kF8 = 65;
    static constexpr int32_t kObstacles = 1;
    static constexpr int32_t kMachines = 22;

    static const EditorController* controller() { return programview::editor(); }

    std::filesystem::path dataFile(const std::string& name) const {
        return folder / "Quillow" / "data" / name;
    }
    static std::string readFile(const std::filesystem::path& path) { return readFileText(path); }
    // Whether the level's slot file holds the float (the autosaved slot is not compressed).
    bool slotHolds(float value) const {
        const LevelContainer* level = controller()->level();
        if (!level || level->slotNumber <= 0)
            return false;
        const std::string bytes =
            readFile(dataFile("editor_save_" + std::to_string(level->slotNumber) + ".dat"));
        char pattern[sizeof value];
        std::memcpy(pattern, &value, sizeof value);
        return bytes.find(std::string(pattern, sizeof pattern)) != std::string::npos;
    }

    // From the main menu to a new level whose catalogue Tab has opened and slid in.
    std::vector<Step> toOpenCatalogue(bool& clicked) {
        std::vector<Step> steps = toPageThree(clicked);
        newLevel(steps);
        steps.push_back(wait("settled", 1.0f));
        tap(steps, "Tab", kTab);
        steps.push_back({"catalogue open", [] { return catalogue() && catalogue()->isOpen(); }, [] {}});
        steps.push_back(wait("slid in", 1.0f));
        return steps;
    }
};

TEST_F(EditorCatalogueRoadGlTest, AnObstacleDraggedOutOfTheCatalogueIsSavedAsAGroupThatTheCatalogueShows) {
    bool clicked = false;
    golden::Image picture;
    bool unfolded = false;
    bool draggedOut = false;
    int32_t objects = -1;
    int32_t afterDrag = -1;
    std::set<const q::GameObject*> before;
    const q::GameObject* placed = nullptr;
    bool selectedAlone = false;
    std::string index;
    bool groupIcon = false;
    bool autosaved = false;
    std::vector<Step> steps = toOpenCatalogue(clicked);
    steps.push_back({"picture", [] { return true; }, [&] { picture = screenshot("open"); }});
    steps.push_back({"unfold the obstacles", [] { return block(kObstacles) != nullptr; },
                     [&] { clickAt(headerCentre(block(kObstacles))); }});
    steps.push_back({"unfolded", [] { return block(kObstacles) && block(kObstacles)->isExpanded(); },
                     [&] { unfolded = true; }});
    steps.push_back(wait("drawn", 0.5f));
    steps.push_back({"drag an obstacle out", [] { return true; },
                     [&] {
                         objects = controller()->levelObjectCount();
                         before.clear();
                         for (const q::GameObject* object : programview::world()->m_levelObjects)
                             before.insert(object);
                         const engine::Point from = entryCentre(block(kObstacles), 0);
                         draggedOut = dragFrom(from, engine::Point(460.0f, 200.0f), 6);
                     }});
    steps.push_back({"placed", [&] { return controller()->levelObjectCount() == objects + 1; },
                     [&] {
                         afterDrag = controller()->levelObjectCount();
                         for (const q::GameObject* object : programview::world()->m_levelObjects)
                             if (!before.count(object))
                                 placed = object;
                     }});
    // Dropped, the new object is in the slot file before any other edit: a crash now keeps it.
    steps.push_back(
        {"autosaved", [&] { return placed && slotHolds(placed->position().x); }, [&] { autosaved = true; }});
    steps.push_back(wait("dropped", 0.5f));
    // A click on empty level (the sky right of the middle) lets the new object go.
    steps.push_back({"click on empty level", [] { return true; },
                     [] {
                         const engine::Size design = programview::glView()->getDesignSize();
                         clickAt(engine::Point(design.width * 0.8f, design.height * 0.65f));
                     }});
    steps.push_back({"deselected",
                     [] { return controller()->pickMode() == 0 && controller()->selection().empty(); },
                     [] {}});
    steps.push_back(
        {"click on it", [&] { return placed != nullptr; }, [&] { clickAt(onScreen(placed->position())); }});
    steps.push_back({"selected", [&] { return controller()->selection().contains(placed); },
                     [&] { selectedAlone = controller()->selection().members().size() == 1; }});
    tap(steps, "F8", kF8);
    steps.push_back({"saved", [&] { return std::filesystem::exists(dataFile("saved_group_1.png")); },
                     [&] { index = readFile(dataFile("editor_levels.xml")); }});
    tap(steps, "F5", kF5);
    steps.push_back({"the group's block",
                     [] {
                         const ObjectSelectorCategoryMenu* groups =
                             block(ObjectSelectorCategoryMenu::kUserGroupCategory);
                         return groups && groups->findChildByTag(ObjectSelectorCategoryMenu::kHeaderIconTag);
                     },
                     [&] { groupIcon = true; }});
    steps.push_back(wait("drawn again", 0.5f));
    steps.push_back({"second picture", [] { return true; }, [&] { screenshot("with-group"); }});
    const auto userGroups = [] { return block(ObjectSelectorCategoryMenu::kUserGroupCategory); };
    steps.push_back(
        {"unfold the groups", [] { return true; }, [userGroups] { clickAt(headerCentre(userGroups())); }});
    bool trashClicked = false;
    steps.push_back({"the group's trash",
                     [userGroups] {
                         return userGroups() && userGroups()->isExpanded() &&
                                userGroups()->findChildByTag(ObjectSelectorCategoryMenu::kTrashMenuTag);
                     },
                     [userGroups, &trashClicked] {
                         const engine::Node* menu =
                             userGroups()->findChildByTag(ObjectSelectorCategoryMenu::kTrashMenuTag);
                         const engine::Array* items = menu->getChildren();
                         trashClicked =
                             items && items->count() > 0 &&
                             running::click(static_cast<const engine::Node*>(items->objectAtIndex(0)));
                     }});
    const auto question = [] {
        const engine::Scene* scene = programview::scene();
        return scene ? dynamic_cast<const engine::ui::PopupLayer*>(
                           scene->findChildByTag(ObjectSelectorCategoryMenu::kDeleteQuestionTag))
                     : nullptr;
    };
    steps.push_back({"the question", [question] { return question() != nullptr; }, [] {}});
    steps.push_back(wait("question in", 0.5f));
    TimeOfDay timeOfDay = TimeOfDay::None;
    engine::Color3B dim{0, 0, 0};
    int32_t dimOpacity = -1;
    steps.push_back({"the dim", [] { return true; },
                     [question, &timeOfDay, &dim, &dimOpacity] {
                         timeOfDay = programview::world()->levelInfo()->timeOfDay();
                         if (const engine::LayerColor* layer = question()->dimLayer()) {
                             dim = layer->getColor();
                             dimOpacity = layer->getOpacity();
                         }
                     }});
    // "NO" (the popup's first button place) keeps the group.
    steps.push_back({"click on no", [] { return true; },
                     [question] {
                         const engine::Node* root = question()->layoutRoot();
                         running::click(root ? root->findChildByTag(2) : nullptr);
                     }});
    bool keptAfterNo = false;
    steps.push_back(
        {"the question closed", [question] { return question() == nullptr; },
         [&keptAfterNo, this] { keptAfterNo = std::filesystem::exists(dataFile("saved_group_1.dat")); }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-catalogue-open", picture, 8, 0.01));
    EXPECT_TRUE(unfolded);
    EXPECT_TRUE(draggedOut);
    EXPECT_EQ(afterDrag, objects + 1) << "one object for one drag";
    EXPECT_TRUE(autosaved);
    EXPECT_TRUE(selectedAlone);
    EXPECT_TRUE(std::filesystem::exists(dataFile("saved_group_1.dat")));
    EXPECT_NE(index.find("<group"), std::string::npos) << index;
    EXPECT_NE(index.find("saved_group_1.dat"), std::string::npos) << index;
    EXPECT_TRUE(groupIcon);
    EXPECT_TRUE(trashClicked);
    EXPECT_NE(timeOfDay, TimeOfDay::Night)
        << "a level whose dim is not the night's, which a screen without one takes";
    EXPECT_EQ(dim, engine::ui::PopupLayer::dimColorFor(timeOfDay)) << numberOf(timeOfDay);
    EXPECT_GT(dimOpacity, 0) << "the level behind the question is dimmed";
    EXPECT_TRUE(keptAfterNo) << "no keeps the group";
}

// The machines' block is open when the catalogue first opens; its first entry, the rectangle filler,
// has no help text of its own in the definitions and is named by the texts' catalogue name. The laser
// dragged out of the block places a laser whose beam is drawn: the screen along the beam's first stretch
// is no longer what it was before.
TEST_F(EditorCatalogueRoadGlTest, TheQuestionMarkBesideAMachineNamesItAndItsLaserDrawsItsBeam) {
    const auto help = []() -> const HelpMenuItem* {
        const ObjectSelectorCategoryMenu* machines = block(kMachines);
        return machines ? dynamic_cast<const HelpMenuItem*>(
                              machines->findChildByTag(ObjectSelectorCategoryMenu::kHelpIconTag))
                        : nullptr;
    };
    std::string shown;
    bool clicked = false;
    std::vector<Step> steps = toOpenCatalogue(clicked);
    steps.push_back({"the first machine's question mark", [&] { return help() && help()->icon(); },
                     [&] { clickAt(middleOf(help()->icon())); }});
    steps.push_back({"its name shown", [&] { return help()->isHelpShown(); },
                     [&] { shown = help()->textLabel() ? help()->textLabel()->getText() : std::string(); }});
    steps.push_back(wait("drawn", 0.5f));
    steps.push_back({"picture", [] { return true; }, [&] { screenshot("machine-help"); }});
    // The laser's entry: the one whose picture is a laser's glow.
    const auto laserEntry = []() -> size_t {
        const std::vector<CatalogueItem>& entries = block(kMachines)->entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].icon == "obstacles/lazer-hit.png")
                return i;
        return entries.size();
    };
    golden::Image before;
    golden::Image after;
    // The screen pixels ("x y") along the beam.
    std::vector<std::string> along;
    steps.push_back({"the level before", [] { return true; }, [&] { before = screenshot("before-laser"); }});
    steps.push_back(
        {"drag the laser out", [&] { return laserEntry() < block(kMachines)->entries().size(); },
         [&] { dragFrom(entryCentre(block(kMachines), laserEntry()), engine::Point(460.0f, 120.0f), 6); }});
    steps.push_back({"a laser", [] { return !programview::world()->m_lasers.all.empty(); }, [] {}});
    steps.push_back(wait("dropped", 0.5f));
    tap(steps, "Tab closes the catalogue", kTab);
    steps.push_back({"catalogue closed", [] { return !catalogue()->isOpen(); }, [] {}});
    steps.push_back(wait("slid out", 1.0f));
    steps.push_back(
        {"the beam", [] { return true; },
         [&] {
             after = screenshot("laser");
             const auto* laser = dynamic_cast<const q::Laser*>(programview::world()->m_lasers.all.front());
             if (!laser || laser->beamPoints.size() < 2)
                 return;
             const b2Vec2 from = laser->beamPoints[0];
             const b2Vec2 to = laser->beamPoints[1];
             const engine::Size design = programview::glView()->getDesignSize();
             for (const float t : {0.2f, 0.4f, 0.6f, 0.8f}) {
                 const engine::Point at =
                     onScreen(q::Position{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 0.0f});
                 if (at.x > 0.0f && at.y > 0.0f && at.x < design.width && at.y < design.height)
                     along.push_back(pixel(at));
             }
         }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(shown, "A rectangle of one colour.");
    ASSERT_FALSE(along.empty()) << "the laser has a beam in view";
    ASSERT_EQ(before.width, after.width);
    for (const std::string& at : along) {
        int x = 0;
        int y = 0;
        std::istringstream(at) >> x >> y;
        ASSERT_TRUE(x >= 0 && y >= 0 && x < after.width && y < after.height);
        const size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(after.width) + static_cast<size_t>(x)) * 3;
        int change = 0;
        for (size_t c = 0; c < 3; ++c)
            change += std::abs(static_cast<int>(after.rgb[i + c]) - static_cast<int>(before.rgb[i + c]));
        EXPECT_GT(change, 60) << "the beam at " << x << ", " << y;
    }
}

} // namespace editor_catalogue_road
