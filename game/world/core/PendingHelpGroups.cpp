// Link-only stand-ins for the group operations that the group's own source does not make yet; the
// programs below the editor (the level maker among them) link the group too. Replaced with it.
#include "game/world/core/ObjectGroup.h"

namespace q {

void ObjectGroup::addObjects(std::vector<GameObject*>) {}
void ObjectGroup::clearMembers() {}
bool ObjectGroup::isRegisteredGroup() const {
    return false;
}
void ObjectGroup::groupMembers() {}
void ObjectGroup::ungroupMembers() {}

} // namespace q
