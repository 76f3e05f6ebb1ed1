// Link-only stand-ins for the group operations that this branch calls but does not build; they go
// when the group additions are merged.
#include "game/world/core/ObjectGroup.h"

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
    return false;
}
void ObjectGroup::groupMembers() {}
void ObjectGroup::ungroupMembers() {}
void ObjectGroup::rebuildPropertyIds() {
    m_propertyIds.clear();
}
void ObjectGroup::rebuildPropertyIds2() {
    m_propertyIds2.clear();
}

} // namespace q
