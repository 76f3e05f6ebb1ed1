// Link-only stand-ins for the group operations that come with the groups' own work (every program
// that links the world needs them for the groups' table of operations). Goes when those come in.
#include "game/world/core/ObjectGroup.h"

#include <vector>

// The group operations that come with the groups' own work.
void q::ObjectGroup::addObjects(std::vector<GameObject*> objects) {
    for (GameObject* object : objects) {
        addObject(object);
    }
}

void q::ObjectGroup::clearMembers() {
    m_members.clear();
}

bool q::ObjectGroup::isRegisteredGroup() const {
    return false;
}

void q::ObjectGroup::groupMembers() {}
void q::ObjectGroup::ungroupMembers() {}
