// A level of 5,000 objects continued from the hub, as a level maker who has built that much meets it:
// a click selects a crate, its handle is dragged 2 m to the right, and the editor's undo and redo
// buttons each take the move back and give it again, both on the screen (the crate stands where
// the step put it) and in the slot file that the autosave keeps (the moved crate's x is there only
// while the move stands).
#include "editor/model/EditorController.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/scene/menus/Menu.h"
#include "game/world/core/World.h"
#include "tests/app/gpu/EditorRoadFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace editor_big_level_road {

class EditorBigLevelRoadGlTest : public EditorRoadFixture {
protected:
    EditorBigLevelRoadGlTest() : EditorRoadFixture("editor-big-") {}

    static const ObjectGroupSelection& selection() { return programview::editor()->selection(); }
    // The level object standing at the point (within a centimetre), or null.
    static const q::GameObject* objectAt(float x, float y) {
        const World* world = programview::world();
        if (!world)
            return nullptr;
        for (const q::GameObject* object : world->m_levelObjects) {
            const q::Position at = object->position();
            if (std::fabs(at.x - x) < 0.01f && std::fabs(at.y - y) < 0.01f)
                return object;
        }
        return nullptr;
    }
    // Whether the slot file holds the float's bytes (the autosaved slot is not compressed).
    bool slotHolds(float value) const {
        const std::string bytes = readFile(dataFile("editor_save_1.dat"));
        char pattern[sizeof value];
        std::memcpy(pattern, &value, sizeof value);
        return bytes.find(std::string(pattern, sizeof pattern)) != std::string::npos;
    }
};

TEST_F(EditorBigLevelRoadGlTest, AMoveInALevelOfFiveThousandObjectsIsUndoneAndRedone) {
    // Slot 1 holds the level; it is also the level to continue.
    writeSlots({{"editor/big.dat", "BIG"}});
    // The crate of the first column's second row.
    constexpr float kX = 10.0f;
    constexpr float kY = 2.0f;
    bool clicked = false;
    bool continued = false;
    int32_t objects = 0;
    float movedX = 0.0f;
    struct Seen {
        bool atStart = false;
        bool atMoved = false;
        bool slotHoldsMove = false;
    } afterMove, afterUndo, afterRedo;
    std::vector<Step> steps = toContinuedLevel(clicked, continued);
    steps.push_back({"editing the big level",
                     [] {
                         return editor() && mode() == 0 && controller().levelObjectCount() >= 4990 &&
                                cameraAtRest() && objectAt(kX, kY) != nullptr;
                     },
                     [&] { objects = controller().levelObjectCount(); }});
    steps.push_back(wait("faded in", 1.5f));
    steps.push_back(
        {"click on the crate", [] { return true; }, [] { clickAt(onScreen(objectAt(kX, kY)->position())); }});
    steps.push_back(
        {"selected",
         [] { return selection().members().size() == 1 && selection().contains(objectAt(kX, kY)); }, [] {}});
    steps.push_back(wait("gizmo in", 0.3f));
    heldDrag(
        steps, "the handle 2 m to the right", [] { return true; },
        [] {
            const engine::Point handle = selection().handlePosition();
            return std::make_pair(handle, engine::Point(handle.x + 128.0f, handle.y));
        });
    auto look = [this](Seen& seen, float moved) {
        seen.atStart = objectAt(kX, kY) != nullptr;
        seen.atMoved = objectAt(moved, kY) != nullptr;
        seen.slotHoldsMove = slotHolds(moved);
    };
    steps.push_back({"moved and kept",
                     [this, &movedX] {
                         if (selection().hasUncommittedMove() || selection().members().size() != 1)
                             return false;
                         movedX = selection().members().front()->position().x;
                         return std::fabs(movedX - kX) > 1.0f && slotHolds(movedX);
                     },
                     [&] { look(afterMove, movedX); }});
    steps.push_back(wait("history settles", 1.0f));
    steps.push_back({"click on undo", [] { return true; },
                     [] { running::click(screen()->undoBar()->findChildByTag(0)); }});
    steps.push_back({"undone", [this, &movedX] { return objectAt(kX, kY) && !slotHolds(movedX); },
                     [&] { look(afterUndo, movedX); }});
    steps.push_back(wait("history settles", 1.0f));
    steps.push_back({"click on redo", [] { return true; },
                     [] { running::click(screen()->undoBar()->findChildByTag(1)); }});
    steps.push_back({"redone", [this, &movedX] { return objectAt(movedX, kY) && slotHolds(movedX); },
                     [&] { look(afterRedo, movedX); }});
    steps.push_back(wait("drawn", 0.5f));
    steps.push_back({"picture", [] { return true; }, [this] { screenshot("big-level-redone"); }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(continued);
    EXPECT_GE(objects, 4990) << "the level's objects as the editor counts them";
    EXPECT_NEAR(movedX, kX + 2.0f, 0.05f);
    EXPECT_FALSE(afterMove.atStart);
    EXPECT_TRUE(afterMove.atMoved);
    EXPECT_TRUE(afterMove.slotHoldsMove);
    EXPECT_TRUE(afterUndo.atStart);
    EXPECT_FALSE(afterUndo.atMoved);
    EXPECT_FALSE(afterUndo.slotHoldsMove);
    EXPECT_FALSE(afterRedo.atStart);
    EXPECT_TRUE(afterRedo.atMoved);
    EXPECT_TRUE(afterRedo.slotHoldsMove);
}

} // namespace editor_big_level_road
