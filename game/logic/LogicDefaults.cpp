/*
 * Turns property defaults, which are floats, into integers and flags for the logic kinds.
 */
#include "game/logic/LogicDefaults.h"

#include "game/objects/properties/PropertyDefinitions.h"

#include <cmath>
#include <limits>

namespace q::SignalSystem {

int32_t truncatedInt(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // As a float this constant rounds up to 2147483648, the first value the cast could not hold,
    // so everything that reaches the cast fits.
    if (value >= 2147483647.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

int32_t defaultInt(int32_t propertyId) {
    return truncatedInt(propertyDefaultValue(propertyId));
}

bool defaultFlag(int32_t propertyId) {
    return propertyDefaultValue(propertyId) != 0.0f;
}

} // namespace q::SignalSystem
