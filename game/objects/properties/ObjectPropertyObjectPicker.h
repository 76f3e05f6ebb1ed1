#pragma once

#include "game/objects/properties/ObjectProperty.h"

#include <vector>

namespace q {

class GameObject;

// A link to other level objects, picked in the level.
class ObjectPropertyObjectPicker : public ObjectProperty {
public:
    ObjectPropertyObjectPicker(int32_t propertyId, const std::vector<GameObject*>& targets, bool valuesAgree);
    int32_t widgetKind() const override { return ObjectPicker; }

    // The objects linked now; not owned.
    std::vector<GameObject*> targets;
    // More than one target may be linked ("multiple").
    bool multiple = false;
};

} // namespace q
