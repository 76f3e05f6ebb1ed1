/*
 * Reads the range, step, default and display factor that the slider and the value setter share.
 * The current value is stored as given, without being held between minValue and maxValue.
 */
#include "game/objects/properties/ObjectPropertySlider.h"

namespace q {

SteppedValueProperty::SteppedValueProperty(float value, int32_t propertyId, bool valuesAgree)
    : ObjectProperty(propertyId, valuesAgree), value(value) {
    minValue = xmlFloatAttribute(definition(), "min", 0.0f);
    maxValue = xmlFloatAttribute(definition(), "max", 0.0f);
    defaultValue = xmlFloatAttribute(definition(), "default", 0.0f);
    step = xmlFloatAttribute(definition(), "step", 0.0f);
    uiFactor = xmlFloatAttribute(definition(), "UIFactor", 1.0f);
    gettable = readFlag("gettable");
    category = xmlIntAttribute(definition(), "category", 0);
}

} // namespace q
