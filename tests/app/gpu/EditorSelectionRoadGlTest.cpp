// The selection in the whole program: from the main menu's editor button, page 3's "N" and Enter make
// a new level. The level's end point, selected through the controller and moved 2 m to the left, ends
// its gesture with one undo snapshot, and the gizmo shows around it as the golden picture does. Out of
// the editor and back in through "L", the level read from its slot has the end point at the new
// place. Moved past the right border marker, the end point stops at the marker.
#include "editor/core/EditorStorage.h"
#include "editor/core/ObjectGroupSelection.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/World.h"
#include "tests/app/gpu/EditorRoadFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editor_selection_road {

class EditorSelectionRoadGlTest : public EditorRoadFixture {
protected:
    EditorSelectionRoadGlTest() : EditorRoadFixture("editor-selection-") {}

    static ObjectGroupSelection& selection() { return EditorController::instance->m_selection; }
    static q::GameObject* endPoint() { return World::instance()->m_endPoint; }
    // The end of a touch on the gizmo: a change the gesture made is kept in one snapshot.
    static void endGesture() {
        if (selection().hasUncommittedMove()) {
            EditorController::instance->pushUndoSnapshot();
            selection().setModified(false);
        }
    }
};

TEST_F(EditorSelectionRoadGlTest, AMovedEndPointIsKeptAndStopsAtTheRightBorder) {
    bool clicked = false;
    float startX = 0.0f;
    float movedX = 0.0f;
    int32_t snapshotsBefore = -1;
    int32_t snapshotsAfter = -1;
    bool gizmoShown = false;
    float reopenedX = 0.0f;
    float borderX = 0.0f;
    float pushedX = 0.0f;
    golden::Image picture;
    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    steps.push_back({"end point moved 2 m left", [] { return endPoint() != nullptr; },
                     [&] {
                         q::GameObject* end = endPoint();
                         startX = end->position().x;
                         selection().selectObject(end, false);
                         snapshotsBefore = EditorController::instance->undoSnapshotsPushed();
                         const q::Position at = end->position();
                         selection().moveSelectionTo(q::Position{at.x - 2.0f, at.y, at.z});
                         endGesture();
                         snapshotsAfter = EditorController::instance->undoSnapshotsPushed();
                         movedX = end->position().x;
                         gizmoShown = selection().m_handle && selection().m_handle->isVisible();
                         // The camera goes to the end point, so that the picture holds the gizmo.
                         EditorCameraRecord& camera = EditorController::instance->camera();
                         camera.target = engine::Point((movedX - 8.0f) * 64.0f, 0.0f);
                         camera.jump();
                     }});
    steps.push_back(wait("drawn", 1.0f));
    steps.push_back({"picture", [] { return true; }, [&] { picture = screenshot("gizmo"); }});
    steps.push_back({"left", [] { return true; }, [] { leaveEditor(); }});
    steps.push_back({"community again", [] { return community() != nullptr; }, [] {}});
    steps.push_back(wait("faded in", 1.0f));
    tap(steps, "L", kKeyL);
    steps.push_back({"editing again", [] { return editor() && mode() == 0 && endPoint(); },
                     [&] { reopenedX = endPoint()->position().x; }});
    steps.push_back({"past the right border", [] { return World::instance()->m_borderRight != nullptr; },
                     [&] {
                         borderX = World::instance()->m_borderRight->position().x;
                         q::GameObject* end = endPoint();
                         selection().selectObject(end, false);
                         const q::Position at = end->position();
                         selection().moveSelectionTo(q::Position{borderX + 5.0f, at.y, at.z});
                         pushedX = end->position().x;
                     }});
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), 32u) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_NEAR(movedX, startX - 2.0f, 1e-4f);
    EXPECT_EQ(snapshotsAfter, snapshotsBefore + 1) << "the gesture's end keeps the move";
    EXPECT_TRUE(gizmoShown);
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-end-point-gizmo", picture, 8, 0.01));
    EXPECT_NEAR(reopenedX, movedX, 1e-4f) << "the slot holds the moved end point";
    EXPECT_NEAR(pushedX, borderX, 1e-4f);
}

} // namespace editor_selection_road
