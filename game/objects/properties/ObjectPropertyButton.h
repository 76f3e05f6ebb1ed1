#pragma once

#include "game/objects/properties/ObjectProperty.h"

namespace q {

// An action on the selection; it has no value, so the selection always agrees.
class ObjectPropertyButton : public ObjectProperty {
public:
    explicit ObjectPropertyButton(int32_t propertyId);
    int32_t widgetKind() const override { return Button; }
};

} // namespace q
