#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace q {

class GameObject;

// The apply-value handlers of the editable properties, one slot per property id (0 to 414). The
// editor's property panel writes a value through them, and value sources push their values through
// them while a level runs. A handler receives the members of a selection (or of a value source's
// one-object group), the property id and the value in the panel's units, converts it
// (convertPropertyValue) and writes it into that property of every member. The object classes
// install the handlers of their own properties; an id without a handler does nothing.
using PropertyValueApplier = void (*)(const std::vector<GameObject*>& members, int32_t propertyId,
                                      float value);

extern std::array<PropertyValueApplier, 415> sPropertyValueAppliers;

// Installs the handler of the id; ids outside 0 to 414 are ignored.
void setPropertyValueApplier(int32_t propertyId, PropertyValueApplier applier);
// Calls the id's handler. Ids outside 0 to 414 (a damaged level can name any 16-bit number) and ids
// without a handler do nothing.
void applyPropertyValue(const std::vector<GameObject*>& members, int32_t propertyId, float value);

// Whether writing a value into the property can change which properties the objects offer, so
// that a panel showing them is rebuilt afterwards: a "tab" or "toggle" property, or an id marked to
// refresh whatever its type. Ids outside 0 to 414: false.
bool propertyApplyRefreshes(int32_t propertyId);
void setPropertyAlwaysRefreshes(int32_t propertyId, bool always);

// The value a handler stores for a panel value, as the property's definition says: a "tab" takes
// the value of its item at the truncated index (the first or last item when out of range), a
// "toggle" the value unchanged; anything else divides by "UIFactor" (1 when absent) and clamps to
// "min", then to "max" (the upper bound wins when they cross; a bound the definition lacks is not
// applied).
float convertPropertyValue(int32_t propertyId, float value);

} // namespace q
