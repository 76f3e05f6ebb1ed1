// Link-only stand-ins for the selection's operations that this branch calls but does not build;
// they go when the selection is merged.
#include "editor/core/EditorController.h"
#include "editor/core/EditorPicking.h"
#include "editor/core/ObjectGroupSelection.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"

#include <algorithm>

ObjectGroupSelection::~ObjectGroupSelection() = default;

// Adds the object and, when asked or when its group hides members, the rest of that group. Members
// already selected keep their position.
void ObjectGroupSelection::selectObject(q::GameObject* object, bool wholeGroup) {
    if (!object) {
        return;
    }
    World* world = World::instance();
    q::ObjectGroup* group = world && world->m_groups ? world->m_groups->findGroupOf(object) : nullptr;
    if (group && (wholeGroup || !group->hidden().empty())) {
        for (q::GameObject* member : group->members()) {
            // Leaving out the picked object here puts it at the end: picking A from A, B, C
            // appends B, C, then A.
            if (member != object && !isSelected(member)) {
                m_members.push_back(member);
            }
        }
    }
    if (!isSelected(object)) {
        m_members.push_back(object);
    }
}

void ObjectGroupSelection::addObject(q::GameObject* object) {
    if (object && !contains(object)) {
        m_members.push_back(object);
    }
}

// Works on its own copy of the list, so the selection's own members may be passed in.
void ObjectGroupSelection::addObjects(std::vector<q::GameObject*> objects) {
    for (q::GameObject* object : objects) {
        addObject(object);
    }
}

void ObjectGroupSelection::removeObject(q::GameObject* object) {
    auto found = std::find(m_members.begin(), m_members.end(), object);
    if (found == m_members.end()) {
        return;
    }
    m_members.erase(found);
    // Going through deselectAll clears the modified flag too: with no members left there is no
    // move to commit.
    if (m_members.empty()) {
        deselectAll();
    }
}

void ObjectGroupSelection::refreshPropertyPanel() {}
void ObjectGroupSelection::groupMembers() {}
void ObjectGroupSelection::ungroupMembers() {}

void ObjectGroupSelection::deselectAll() {
    m_members.clear();
    m_modified = false;
}

// An ungrouped member stays only if its category bit is in both the given mask and the
// controller's selectable mask. Group members are exempt, which keeps groups whole. The result is
// true when the list became shorter.
bool ObjectGroupSelection::dropHidden(uint32_t categoryMask) {
    World* world = World::instance();
    ObjectGroupRegistry* groups = world ? world->m_groups : nullptr;
    // Without a controller all bits are set, so the selectable test rules out no category.
    const uint32_t selectable = m_controller ? m_controller->selectableMask() : 0xffffffffu;
    const size_t before = m_members.size();
    std::erase_if(m_members, [&](const q::GameObject* object) {
        if (groups && groups->findGroupOf(object)) {
            return false;
        }
        const int32_t bit = objectCategoryBit(object->typeId());
        // With category mask 6 and selectable mask 3, bit 2 passes both tests and stays, while bit
        // 4 passes the first, fails the second (4 & 3 is 0) and is dropped.
        return !(bit >= 0 && (static_cast<uint32_t>(bit) & categoryMask) != 0 &&
                 (static_cast<uint32_t>(bit) & selectable) != 0);
    });
    return m_members.size() != before;
}

void ObjectGroupSelection::update(float) {}
engine::Point ObjectGroupSelection::handlePosition() const {
    return engine::Point();
}
void ObjectGroupSelection::showMoveTutorialPopup() {}
void ObjectGroupSelection::showRotateTutorialPopup() {}
