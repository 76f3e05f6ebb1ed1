#pragma once

#include "editor/lines/EditorPropertyLineRegistry.h"
#include "engine/core/math/Point.h"
#include "game/world/core/ObjectGroup.h"

#include <cstdint>
#include <functional>
#include <vector>

class EditorPicking;
class EditorToolHost;
class FreeScalerTool;
class HelpMenuItem;
class World;

namespace engine {
class Menu;
class Node;
class Sprite;
namespace ui {
class ControlSlider;
}
} // namespace engine

// The editor's selection: the objects the player is editing, in the order he picked them. It is a
// group like any other for the property panel; on top it keeps the transform gizmo over its members
// (children of the editing screen, tag 7), makes the members blink, keeps the editor's snap state
// and the current checkpoint in step, and moves, turns, mirrors and scales its members.
class ObjectGroupSelection : public q::ObjectGroup {
public:
    // The host is the editing model that owns the selection; null for a selection on its own.
    // The selection of objects of the host's world, or of the world given while the host has none
    // (tests and tools without an editor).
    ObjectGroupSelection(EditorToolHost* host, World* world) : m_host(host), m_world(world) {}
    ~ObjectGroupSelection() override;
    ObjectGroupSelection(const ObjectGroupSelection&) = delete;
    ObjectGroupSelection& operator=(const ObjectGroupSelection&) = delete;

    // ---- Membership (ObjectGroupSelection.cpp) ----
    // Adds the object; with wholeGroup, or when its group hides some of its members, the rest of
    // that group first. Nothing for an object whose category may not be selected.
    void selectObject(q::GameObject* object, bool wholeGroup);
    void addObject(q::GameObject* object) override;
    void addObjects(std::vector<q::GameObject*> objects) override;
    void removeObject(q::GameObject* object) override;
    void refreshPropertyPanel() override;
    // A change through the panel that may change which properties apply: the panel is built again
    // at its next update, after the control that made the change has returned.
    void propertiesChanged() override { m_propertiesChanged = true; }
    bool takePropertiesChanged() {
        const bool changed = m_propertiesChanged;
        m_propertiesChanged = false;
        return changed;
    }
    void groupMembers() override;
    void ungroupMembers() override;
    // Every member gets its editing opacity back and leaves; the gizmo goes. Pushes no snapshot.
    void deselectAll();
    // Removes the members that are in no group and whose category is missing from the mask or from
    // the selectable mask; true when it removed any.
    bool dropHidden(uint32_t categoryMask);
    // Every frame while editing: the gizmo follows, the members blink.
    void update(float dt);

    bool isSelected(const q::GameObject* object) const { return contains(object); }
    // The picking of the same editor tells the selection about itself: the selectable mask, the
    // snap state, the see-through view, the layers' fading and the undo push come from there.
    void attachPicking(EditorPicking* picking) { m_picking = picking; }
    bool empty() const { return m_members.empty(); }

    // ---- Queries ----
    bool anyCanMirror() const;
    // 100000 when no member can scale.
    float smallestMinScale() const;
    // 0 when no member can scale.
    float largestMaxScale() const;
    bool hasCommonScaleRange() const;
    // The slider position at which a relative scaling keeps the current sizes.
    float neutralScaleSliderValue() const;
    // The gizmo's scale slider, or null.
    engine::ui::ControlSlider* scaleSlider() const { return m_scaleSlider; }
    // Mean of the members' positions, no layer conversion; (0, 0, 0) when empty.
    q::Position averagePosition() const;
    bool mayMoveAvatarsToCheckpoint() const;

    // ---- Gizmo (ObjectGroupSelectionGizmo.cpp) ----
    void rebuildGizmo(bool rebuild);
    void placeGizmo(bool sliderUpdate);
    // The handle's position in the editing screen's space, (0, 0) without a handle.
    engine::Point handlePosition() const;
    // Editing-screen space: 90 <= distance < 125 from a ring handle.
    bool isOnRotateRing(const engine::Point& point) const;
    // Connection-button menu space.
    bool hitsInputButton(const engine::Point& point) const;
    bool hitsOutputButton(const engine::Point& point) const;
    void setHandleOpacity(bool highlighted);
    void showMoveTutorialPopup();
    void showRotateTutorialPopup();
    // Beside the ring, clear of the gizmo; centre and rowY in the editing screen's space.
    void placeTutorialHint(HelpMenuItem* popup, const engine::Point& centre, float rowY);
    // Removes every gizmo node from its parent and forgets it.
    void removeGizmoNodes();

    // ---- Transforms (ObjectGroupSelectionTransforms.cpp); level metres, radians ----
    void moveSelectionTo(const q::Position& point);
    void moveSelectionBy(const q::Position& offset);
    // Two touch points in the editing screen's space.
    void rotateByDrag(const engine::Point& previous, const engine::Point& current);
    void rotateSelection(float angle);
    void mirrorSelection();
    void snapJoints();
    void snapToSurface();
    void raiseDrawOrder();
    void lowerDrawOrder();
    void setSelectionScale(float scale);
    void scaleSelection(float sliderValue);
    // Corrects the offset so that the object, moved by it, stays inside the editable area and
    // keeps the checkpoint order.
    void constrainMove(const q::GameObject* object, q::Position& offset) const;

    // The gizmo's node position in screen points, (0, 0) without a gizmo (the picking's near-gizmo
    // test).
    float gizmoX() const { return handlePosition().x; }
    float gizmoY() const { return handlePosition().y; }
    // A transform changed the members since the last undo snapshot.
    bool hasUncommittedMove() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // The editor tutorial's hooks: whether a tutorial runs, its current step, a step's progress
    // value and hint nodes. Installed by the tutorial; without them there is no tutorial.
    struct TutorialHooks {
        std::function<bool()> exists;
        std::function<int32_t()> currentStep;
        std::function<void(int32_t step, float amount)> addProgress;
        std::function<void(int32_t step)> clearStepHints;
        std::function<void(engine::Node* node)> addHintNode;
    };
    static inline TutorialHooks tutorialHooks;
    // The link rules' hooks (connection buttons and line routing): installed with the connection
    // lines, which keep them (EditorPropertyLineRegistry.h). Without them no connection buttons show.
    using ConnectionHooks = SelectionConnectionHooks;
    static inline ConnectionHooks& connectionHooks = selectionConnectionHooks;
    // Whether cloning the members stays within the object limit (no warning); installed with the
    // object limits. Without it cloning is always within the limit.
    static inline std::function<bool(const std::vector<q::GameObject*>& members)> cloneWithinLimit;

    EditorToolHost* m_host = nullptr;
    World* m_world = nullptr;
    bool m_propertiesChanged = false;
    EditorPicking* m_picking = nullptr;
    engine::Sprite* m_handle = nullptr;
    engine::Menu* m_buttonRow = nullptr;
    engine::Menu* m_drawOrderWidget = nullptr;
    engine::ui::ControlSlider* m_scaleSlider = nullptr;
    FreeScalerTool* m_freeScaler = nullptr;
    engine::Menu* m_connectionButtons = nullptr;
    float m_blinkTime = 0.0f;
    bool m_modified = false;
    float m_buttonSpacing = 10.0f;
    bool m_moveTutorialWanted = false;
    bool m_rotateTutorialWanted = false;

    // Tags of the gizmo's nodes and buttons.
    static constexpr int32_t kHelpBubbleTag = -1000;
    static constexpr int32_t kRaiseTag = 0;
    static constexpr int32_t kLowerTag = 1;
    static constexpr int32_t kNumberTag = 2;
    static constexpr int32_t kInputButtonTag = 10;
    static constexpr int32_t kOutputButtonTag = 20;
    // The move icon on the handle; the link icon and the unlink icon on a connection button.
    static constexpr int32_t kMoveIconTag = 0;
    static constexpr int32_t kLinkIconTag = 10;
    static constexpr int32_t kUnlinkIconTag = 20;

private:
    World* world() const;
    // Whether the object's category may be selected (an object without a category may).
    bool mayBeSelected(const q::GameObject* object) const;
    void setSnapState(int32_t state);
    void pushUndoSnapshot();
    // The snap state by the general rule (every member an item: 1 single, -1 several; else 0/-1).
    void applySnapRule();
    // The editing opacity a member that leaves the selection gets back.
    float restingOpacity(const q::GameObject* object) const;
    // Every laser re-traces its beam without applying hits and rebuilds its graphics.
    void refreshLasers();
    // Sets the position (and with it angle / scale), stores the placement, runs the world's add hook.
    void commit(q::GameObject* object, const q::Position& position);
    // After the members were moved: lets the editor's physics world forget which bodies moved.
    void settleMoves();
};
