// Link-only stand-ins for the selection and group operations this branch calls but does not make;
// the branch that makes them replaces this file.
#include "editor/core/ObjectGroupSelection.h"

ObjectGroupSelection::~ObjectGroupSelection() = default;
void ObjectGroupSelection::selectObject(q::GameObject*, bool) {}
void ObjectGroupSelection::addObject(q::GameObject*) {}
void ObjectGroupSelection::addObjects(std::vector<q::GameObject*>) {}
void ObjectGroupSelection::removeObject(q::GameObject*) {}
void ObjectGroupSelection::refreshPropertyPanel() {}
void ObjectGroupSelection::groupMembers() {}
void ObjectGroupSelection::ungroupMembers() {}
void ObjectGroupSelection::deselectAll() {}
bool ObjectGroupSelection::dropHidden(uint32_t) {
    return false;
}
void ObjectGroupSelection::update(float) {}
engine::Point ObjectGroupSelection::handlePosition() const {
    return engine::Point(0.0f, 0.0f);
}
