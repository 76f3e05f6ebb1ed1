/*
 * Passes true for valuesAgree, as a button carries no value.
 */
#include "game/objects/properties/ObjectPropertyButton.h"

namespace q {

ObjectPropertyButton::ObjectPropertyButton(int32_t propertyId) : ObjectProperty(propertyId, true) {}

} // namespace q
