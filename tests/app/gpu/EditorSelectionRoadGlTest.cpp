// The selection in the whole program: from the main menu's editor button, page 3's "N" and Enter make
// a new level. A touch on the checkpoints strip's bar brings the level's end point to the middle of
// the screen; a click selects it and a drag of the gizmo's handle moves it 2 m to the left, the
// gesture's end keeping one undo snapshot, and the gizmo shows around it as the golden picture does.
// Out of the editor through its menu and back in through "L", the level read from its slot has the
// end point at the new place. Dragged on past the right border marker, the end point stops at the
// marker.
#include "editor/model/EditorStorage.h"
#include "editor/screen/EditorCheckpointsStrip.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/World.h"
#include "tests/app/gpu/EditorRoadFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace editor_selection_road {

class EditorSelectionRoadGlTest : public EditorRoadFixture {
protected:
    EditorSelectionRoadGlTest() : EditorRoadFixture("editor-selection-") {}

    static const ObjectGroupSelection& selection() { return programview::editor()->selection(); }
    static const q::GameObject* endPoint() { return programview::world()->checkpoints().endPoint(); }
    static const EditorCheckpointsStrip* strip() {
        const EditorScene* scene = editor();
        return dynamic_cast<const EditorCheckpointsStrip*>(
            scene ? scene->findChildByTag(EditorScene::kCheckpointsTag) : nullptr);
    }
    static bool gizmoShown() { return selection().m_handle && selection().m_handle->isVisible(); }
    // A click on the strip's bar where the view has the end point in its middle, then the wait for
    // the camera to come to rest there.
    static void endPointInView(std::vector<Step>& steps) {
        steps.push_back({"a touch on the bar under the end point",
                         [] { return mode() == 0 && endPoint() && strip() && strip()->bar(); },
                         [] {
                             const engine::Node* bar = strip()->bar();
                             const CheckpointStripScale scale = strip()->levelScale();
                             const float viewLeft = endPoint()->position().x - scale.halfView;
                             const float fraction = (viewLeft - scale.start) / scale.length;
                             const engine::Size size = bar->getContentSize();
                             clickAt(programview::toWorld(
                                 *bar, engine::Point(size.width * fraction, size.height * 0.5f)));
                         }});
        steps.push_back({"the view there",
                         [] {
                             const float x = onScreen(endPoint()->position()).x;
                             const float width = programview::glView()->getDesignSize().width;
                             // At rest to the last hundredth of a point: a drifting view would
                             // carry the dragged selection along.
                             const EditorCameraRecord& camera = programview::editor()->camera();
                             return std::fabs(camera.current.x - camera.target.x) < 0.01f &&
                                    std::fabs(camera.current.y - camera.target.y) < 0.01f &&
                                    x > width * 0.3f && x < width * 0.7f;
                         },
                         [] {}});
    }
    // A click on the end point, which selects it alone.
    static void selectEndPoint(std::vector<Step>& steps) {
        steps.push_back({"click on the end point", [] { return true; },
                         [] { clickAt(onScreen(endPoint()->position())); }});
        steps.push_back({"selected",
                         [] {
                             return selection().members().size() == 1 && selection().contains(endPoint()) &&
                                    gizmoShown();
                         },
                         [] {}});
    }
};

TEST_F(EditorSelectionRoadGlTest, AMovedEndPointIsKeptAndStopsAtTheRightBorder) {
    bool clicked = false;
    float startX = 0.0f;
    float movedX = 0.0f;
    int32_t snapshotsBefore = -1;
    int32_t snapshotsAfter = -1;
    bool gizmoAfterMove = false;
    float reopenedX = 0.0f;
    float borderX = 0.0f;
    float pushedX = 0.0f;
    golden::Image picture;
    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    endPointInView(steps);
    selectEndPoint(steps);
    // The handle dragged 128 points (2 m) to the left, well away from the screen's edges (which
    // scroll the view under a held selection).
    heldDrag(
        steps, "the handle 2 m to the left", [] { return true; },
        [&] {
            startX = endPoint()->position().x;
            snapshotsBefore = programview::editor()->undoSnapshotsPushed();
            const engine::Point handle = selection().handlePosition();
            return std::make_pair(handle, engine::Point(handle.x - 128.0f, handle.y));
        });
    steps.push_back({"moved", [] { return !selection().hasUncommittedMove(); },
                     [&] {
                         snapshotsAfter = programview::editor()->undoSnapshotsPushed();
                         movedX = endPoint()->position().x;
                         gizmoAfterMove = gizmoShown();
                     }});
    steps.push_back(wait("drawn", 1.0f));
    steps.push_back({"picture", [] { return true; }, [&] { picture = screenshot("gizmo"); }});
    // Out through the editor menu: Escape opens it, the back key leaves the editor and keeps the
    // level in its slot.
    tap(steps, "escape", kEscape);
    steps.push_back({"editor menu",
                     [] {
                         const EditorMenuLayer* menu = editorMenu();
                         return menu && menu->menuAnimationDirection() == EditorMenuLayer::kIdle &&
                                menu->isTouchEnabled();
                     },
                     [] {}});
    steps.push_back(backKeyStep());
    steps.push_back({"community again", [] { return community() != nullptr; }, [] {}});
    steps.push_back(wait("faded in", 1.0f));
    tap(steps, "L", kKeyL);
    steps.push_back({"editing again", [] { return editor() && mode() == 0 && endPoint(); },
                     [&] { reopenedX = endPoint()->position().x; }});
    steps.push_back(wait("faded in", 1.0f));
    endPointInView(steps);
    selectEndPoint(steps);
    // The handle dragged to the right edge of the screen and held there while the view scrolls on
    // (2 s carry the end point well past the border).
    heldDrag(
        steps, "the handle past the right border",
        [] { return programview::world()->checkpoints().borderRight() != nullptr; },
        [&] {
            borderX = programview::world()->checkpoints().borderRight()->position().x;
            const engine::Point handle = selection().handlePosition();
            const float width = programview::glView()->getDesignSize().width;
            return std::make_pair(handle, engine::Point(width - 10.0f, handle.y));
        },
        8, 2.0f);
    steps.push_back({"stopped", [] { return !selection().hasUncommittedMove(); },
                     [&] { pushedX = endPoint()->position().x; }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_NEAR(movedX, startX - 2.0f, 1e-4f);
    EXPECT_EQ(snapshotsAfter, snapshotsBefore + 1) << "the gesture's end keeps the move";
    EXPECT_TRUE(gizmoAfterMove);
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-end-point-gizmo", picture, 8, 0.01));
    EXPECT_NEAR(reopenedX, movedX, 1e-4f) << "the slot holds the moved end point";
    EXPECT_NEAR(pushedX, borderX, 1e-4f);
}

} // namespace editor_selection_road
