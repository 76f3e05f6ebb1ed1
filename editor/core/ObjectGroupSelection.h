#pragma once

#include "game/world/core/ObjectGroup.h"

#include <cstdint>
#include <functional>
#include <vector>

class EditorController;

namespace q {
class GameObject;
}

// The editor's selection: the objects the player picked, in the order he picked them. For now it
// keeps the members only; the gizmo, the move state and the transforms come with the selection's
// own screen.
class ObjectGroupSelection : public q::ObjectGroup {
public:
    explicit ObjectGroupSelection(EditorController* controller) : m_controller(controller) {}

    // Adds the object, or with wholeGroup every member of the object group it belongs to.
    void selectObject(q::GameObject* object, bool wholeGroup);
    void removeObject(q::GameObject* object);
    void deselectAll();
    bool isSelected(const q::GameObject* object) const;
    bool empty() const { return m_members.empty(); }
    const std::vector<q::GameObject*>& members() const { return m_members; }
    // Drops the members that `allowed` refuses; the number dropped.
    int32_t dropMembers(const std::function<bool(const q::GameObject*)>& allowed);
    // A move of the members that no undo snapshot holds yet.
    bool hasUncommittedMove() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // The gizmo's node position in screen points, (0, 0) without a gizmo.
    float gizmoX() const { return 0.0f; }
    float gizmoY() const { return 0.0f; }
    // Every frame while editing.
    void update(float /*dt*/) {}

private:
    EditorController* m_controller = nullptr;
    std::vector<q::GameObject*> m_members;
    bool m_modified = false;
};
