#pragma once

#include "game/objects/properties/ObjectProperty.h"

namespace q {

// A value between "min" and "max" by "step" (stored units), as the slider and the value setter show
// it. The panel shows the stored value times uiFactor ("UIFactor", 1 when absent).
class SteppedValueProperty : public ObjectProperty {
public:
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    float defaultValue = 0.0f;
    float step = 0.0f;
    float uiFactor = 1.0f;
    bool gettable = false;

protected:
    SteppedValueProperty(float value, int32_t propertyId, bool valuesAgree);
};

// A value chosen on a slider.
class ObjectPropertySlider : public SteppedValueProperty {
public:
    ObjectPropertySlider(float value, int32_t propertyId, bool valuesAgree)
        : SteppedValueProperty(value, propertyId, valuesAgree) {}
    int32_t widgetKind() const override { return Slider; }
};

} // namespace q
