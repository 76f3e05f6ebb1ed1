#pragma once

#include "game/objects/properties/ObjectProperty.h"

namespace q {

// An on/off property. Its "default" is read as an integer: "0.9" is off.
class ObjectPropertyToggle : public ObjectProperty {
public:
    ObjectPropertyToggle(int32_t propertyId, bool value, bool valuesAgree);
    int32_t widgetKind() const override { return Toggle; }

    bool value = false;
    bool defaultValue = false;
    bool gettable = false;
};

} // namespace q
