#pragma once

#include "game/objects/properties/ObjectProperty.h"

namespace q {

// A value chosen on a slider, between "min" and "max" by "step" (stored units). The panel shows the stored
// value times uiFactor ("UIFactor", 1 when absent).
class ObjectPropertySlider : public ObjectProperty {
public:
    ObjectPropertySlider(float value, int32_t propertyId, bool valuesAgree);
    int32_t widgetKind() const override { return Slider; }

    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    float defaultValue = 0.0f;
    float step = 0.0f;
    float uiFactor = 1.0f;
    bool gettable = false;
};

} // namespace q
