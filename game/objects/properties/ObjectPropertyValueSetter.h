#pragma once

#include "game/objects/properties/ObjectPropertySlider.h"

namespace q {

// A value changed in steps with two buttons.
class ObjectPropertyValueSetter : public SteppedValueProperty {
public:
    ObjectPropertyValueSetter(float value, int32_t propertyId, bool valuesAgree)
        : SteppedValueProperty(value, propertyId, valuesAgree) {}
    int32_t widgetKind() const override { return ValueSetter; }
};

} // namespace q
