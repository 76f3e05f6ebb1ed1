// Link-only stand-ins for the gizmo's operations that the selection calls; the gizmo's own file
// replaces them.
#include "editor/core/ObjectGroupSelection.h"

void ObjectGroupSelection::rebuildGizmo(bool) {}

void ObjectGroupSelection::placeGizmo(bool) {}

engine::Point ObjectGroupSelection::handlePosition() const {
    return engine::Point(0.0f, 0.0f);
}

void ObjectGroupSelection::removeGizmoNodes() {}
