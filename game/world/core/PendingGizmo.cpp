// Link-only stand-ins for the group operations that the selection's work adds, which the gizmo
// and every program holding a group's table of operations need before that work joins. Goes when
// it does.
#include "game/objects/core/GameObject.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"

#include <algorithm>

namespace q {
void ObjectGroup::addObjects(std::vector<GameObject*> objects) {
    for (GameObject* object : objects) {
        addObject(object);
    }
}
void ObjectGroup::clearMembers() {
    m_members.clear();
}
bool ObjectGroup::isRegisteredGroup() const {
    World* world = World::instance();
    if (!world || !world->m_groups || m_members.empty()) {
        return false;
    }
    return std::any_of(world->m_groups->groups().begin(), world->m_groups->groups().end(),
                       [this](const ObjectGroup* group) {
                           return group->members().size() == m_members.size() &&
                                  std::all_of(m_members.begin(), m_members.end(),
                                              [group](const GameObject* m) { return group->contains(m); });
                       });
}
void ObjectGroup::groupMembers() {}
void ObjectGroup::ungroupMembers() {}
Position ObjectGroup::centre(bool) const {
    Position sum{0.0f, 0.0f, 0.0f};
    for (const GameObject* member : m_members) {
        sum.x += member->position().x;
        sum.y += member->position().y;
    }
    if (!m_members.empty()) {
        sum.x /= static_cast<float>(m_members.size());
        sum.y /= static_cast<float>(m_members.size());
    }
    return sum;
}
} // namespace q
