// The property panel in the whole program: slot 1 holds the property test level; from the main menu
// the editor button and "L" open it. A click selects the area trigger, "N" opens the property panel,
// (a picture of the open panel), a mouse drag from the trigger's object-list link button onto the
// stone slab lists the slab again (the slot's file, written by the undo step, holds the link), and "N"
// closes the panel.
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/TriggerArea.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/support/SavedLevel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace editor_property_road {

using q::SignalSystem::TriggerArea;

class EditorPropertyRoadGlTest : public EditorRoadFixture {
protected:
    EditorPropertyRoadGlTest() : EditorRoadFixture("editor-property-") {}

    // The link button of the trigger's object list in the open panel, or null.
    static const engine::Node* listButton() {
        for (const engine::Node* candidate : panel()->linkButtons())
            if (candidate->getTag() == 40)
                return candidate;
        return nullptr;
    }
    template <typename T> static const T* first() {
        for (const q::GameObject* object : programview::world()->m_levelObjects)
            if (auto* found = dynamic_cast<const T*>(object))
                return found;
        return nullptr;
    }
    // The area triggers' object lists of a level file: the number of listed slabs.
    static size_t listedSlabs(const std::filesystem::path& file) {
        size_t count = 0;
        const SavedLevel level(file);
        {
            if (level.read()) {
                for (const q::GameObject* object : level.world().m_levelObjects)
                    if (auto* area = dynamic_cast<const TriggerArea*>(object))
                        for (const q::GameObject* target : area->targets)
                            count += target->typeId() == q::ObjectType::Obstacle ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(EditorPropertyRoadGlTest, AClickedTriggerIsLinkedToASlabFromThePanel) {
    writeSlots({{"editor/properties.dat", "PROPERTIES"}});
    bool clicked = false;
    const TriggerArea* trigger = nullptr;
    const q::Obstacle* slab = nullptr;
    bool selected = false;
    bool opened = false;
    int32_t snapshotsBefore = -1;
    int32_t snapshotsAfter = -1;
    size_t listedBefore = 0;
    size_t listedAfter = 0;
    bool closed = false;
    golden::Image picture;
    std::vector<Step> steps = toPageThree(clicked);
    tap(steps, "L", kKeyL);
    steps.push_back({"editing the slot", [] { return editor() && mode() == 0; },
                     [&] {
                         trigger = first<TriggerArea>();
                         slab = first<q::Obstacle>();
                         if (!trigger || !slab)
                             return;
                         listedBefore = trigger->targets.size();
                     }});
    steps.push_back(wait("faded in", 1.0f));
    // The camera shows the trigger and the slab right of the panel.
    panLevel(steps, "the trigger two metres from the left edge", [&] {
        return engine::Point(
            trigger ? (trigger->position().x - 2.0f) * 64.0f : controller().camera().target.x, 0.0f);
    });
    steps.push_back({"a click on the trigger", [&] { return trigger != nullptr; },
                     [&] {
                         const std::string at = pixel(onActiveLayer(trigger->position()));
                         std::system(("xdotool mousemove " + at + " click 1").c_str());
                     }});
    steps.push_back(wait("tapped", 0.5f));
    steps.push_back({"the trigger selected", [&] { return trigger != nullptr; },
                     [&] {
                         const std::vector<q::GameObject*>& members = controller().selection().members();
                         selected = !members.empty() && members.front() == trigger;
                     }});
    tap(steps, "N", kKeyN);
    steps.push_back(wait("slid in", 1.0f));
    // The level lists the slab: a tap on the list's link button takes it off, and the drag below lists
    // it again.
    steps.push_back({"a tap on the list's link button",
                     [] { return panel() && panel()->isOpen() && listButton(); },
                     [] { running::click(listButton()); }});
    steps.push_back({"the slab taken off the list", [&] { return trigger->targets.empty(); }, [] {}});
    steps.push_back(wait("rebuilt", 0.5f));
    steps.push_back(
        {"picture", [] { return panel() && panel()->isOpen(); }, [&] { picture = screenshot("panel"); }});
    steps.push_back(
        {"a drag from the list's link button onto the slab", [&] { return panel() && panel()->isOpen(); },
         [&] {
             opened = true;
             const engine::Node* button = listButton();
             if (!button)
                 return;
             snapshotsBefore = controller().undoSnapshotsPushed();
             const engine::Size size = button->getContentSize();
             const std::string from =
                 pixel(programview::toWorld(*button, engine::Point(size.width / 2, size.height / 2)));
             const engine::Point slabAt = onActiveLayer(slab->position());
             const std::string middle = pixel(engine::Point(slabAt.x - 60.0f, slabAt.y));
             const std::string to = pixel(slabAt);
             std::system(("xdotool mousemove " + from + " mousedown 1 sleep 0.1 mousemove " + middle +
                          " sleep 0.1 mousemove " + to + " sleep 0.1 mouseup 1")
                             .c_str());
         }});
    steps.push_back(wait("dropped", 0.5f));
    steps.push_back({"the link and its undo step", [] { return true; },
                     [&] {
                         snapshotsAfter = controller().undoSnapshotsPushed();
                         listedAfter = trigger ? trigger->targets.size() : 0;
                     }});
    tap(steps, "N", kKeyN);
    steps.push_back(
        {"the panel closed", [] { return panel() && !panel()->isOpen(); }, [&] { closed = true; }});
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    const size_t savedSlabs = listedSlabs(dataFile("editor_save_1.dat"));
    EXPECT_TRUE(clicked);
    ASSERT_NE(trigger, nullptr) << "stopped after: " << driver->reached();
    EXPECT_TRUE(selected);
    EXPECT_TRUE(opened);
    ASSERT_GT(picture.width, 0) << "stopped after: " << driver->reached();
    EXPECT_TRUE(golden::matchesGolden("editor-property-panel", picture, 8, 0.01));
    EXPECT_EQ(listedBefore, 1u);
    EXPECT_EQ(listedAfter, 1u);
    EXPECT_EQ(snapshotsAfter, snapshotsBefore + 1);
    EXPECT_EQ(savedSlabs, 1u);
    EXPECT_TRUE(closed) << "stopped after: " << driver->reached();
}

} // namespace editor_property_road
