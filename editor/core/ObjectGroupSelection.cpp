/*
 * Keeps the editor's selected objects as an ordered list without duplicates: new members are
 * appended after an isSelected check. Selecting a grouped object can bring in its whole group,
 * which is looked up in the current world's registry on every call. When removeObject takes the
 * last member it ends in deselectAll, so an emptied selection does not keep a pending
 * modification.
 */
#include "editor/core/ObjectGroupSelection.h"

#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"

#include <algorithm>

void ObjectGroupSelection::selectObject(q::GameObject* object, bool wholeGroup) {
    if (!object) {
        return;
    }
    World* world = World::instance();
    q::ObjectGroup* group = world && world->m_groups ? world->m_groups->findGroupOf(object) : nullptr;
    // A group that hides some of its members is taken whole whatever was asked.
    if (group && (wholeGroup || !group->hidden().empty())) {
        // The picked object is skipped here and appended last: picking B from the group A, B, C
        // gives A, C, B, unless B was already selected and keeps its place.
        for (q::GameObject* member : group->members()) {
            if (member != object && !isSelected(member)) {
                m_members.push_back(member);
            }
        }
    }
    if (!isSelected(object)) {
        m_members.push_back(object);
    }
}

void ObjectGroupSelection::removeObject(q::GameObject* object) {
    auto found = std::find(m_members.begin(), m_members.end(), object);
    if (found == m_members.end()) {
        return;
    }
    m_members.erase(found);
    if (m_members.empty()) {
        deselectAll();
    }
}

void ObjectGroupSelection::deselectAll() {
    m_members.clear();
    m_modified = false;
}

bool ObjectGroupSelection::isSelected(const q::GameObject* object) const {
    return std::find(m_members.begin(), m_members.end(), object) != m_members.end();
}

int32_t ObjectGroupSelection::dropMembers(const std::function<bool(const q::GameObject*)>& allowed) {
    const size_t before = m_members.size();
    std::erase_if(m_members, [&allowed](const q::GameObject* member) { return !allowed(member); });
    return static_cast<int32_t>(before - m_members.size());
}
