/*
 * Copies the list of linked pointers, not the objects, and reads from the definition whether
 * several may be linked and its category.
 */
#include "game/objects/properties/ObjectPropertyObjectPicker.h"

namespace q {

ObjectPropertyObjectPicker::ObjectPropertyObjectPicker(int32_t propertyId,
                                                       const std::vector<GameObject*>& targets,
                                                       bool valuesAgree)
    : ObjectProperty(propertyId, valuesAgree), targets(targets) {
    multiple = readFlag("multiple");
    category = xmlIntAttribute(definition(), "category", 0);
}

} // namespace q
