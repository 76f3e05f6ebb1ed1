/*
 * Stores the current state and reads the default and the other flags, where any non-zero integer
 * is on.
 */
#include "game/objects/properties/ObjectPropertyToggle.h"

namespace q {

ObjectPropertyToggle::ObjectPropertyToggle(int32_t propertyId, bool value, bool valuesAgree)
    : ObjectProperty(propertyId, valuesAgree), value(value) {
    defaultValue = readFlag("default");
    gettable = readFlag("gettable");
    category = xmlIntAttribute(definition(), "category", 0);
}

} // namespace q
