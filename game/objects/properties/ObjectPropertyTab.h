#pragma once

#include "game/objects/properties/ObjectProperty.h"

#include <vector>

namespace q {

// One of a list of choices: the child elements of the definition, in order, each with "name" (the
// localisation key of its label), "value" (stored when it is chosen; 0 when absent) and "dev" (1:
// not offered).
class ObjectPropertyTab : public ObjectProperty {
public:
    ObjectPropertyTab(int32_t propertyId, int32_t value, bool valuesAgree);
    int32_t widgetKind() const override { return Tab; }

    // The "value" of the choice at that position (dev choices counted), as a float; an index past
    // the last choice gives the last, a negative one the first; 0 without choices.
    static float valueAt(const XmlNode* definition, int32_t index);

    // The position (dev choices counted) of the last offered choice whose value is the current
    // value; -1 when none is.
    int32_t selectedIndex = -1;
    // "default" truncated toward zero.
    int32_t defaultValue = 0;
    bool gettable = false;
    // The labels of the offered choices (dev choices left out); null for a choice without "name".
    std::vector<const char*> choiceNames;
};

} // namespace q
