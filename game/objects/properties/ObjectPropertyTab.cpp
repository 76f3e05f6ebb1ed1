/*
 * Walks the child elements of a tab's definition to collect the offered labels, find the current
 * choice and turn a position back into a value.
 */
#include "game/objects/properties/ObjectPropertyTab.h"

#include "services/gamedata/XmlElements.h"

#include <cmath>
#include <cstdint>

namespace q {

namespace {

// A float from a data file truncated toward zero, held inside the range of int32.
int32_t truncated(float value) {
    if (std::isnan(value))
        return 0;
    // As a float, 2147483647 rounds up to 2147483648, so this catches each value too large to
    // cast, which would be undefined.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

ObjectPropertyTab::ObjectPropertyTab(int32_t propertyId, int32_t value, bool valuesAgree)
    : ObjectProperty(propertyId, valuesAgree) {
    defaultValue = truncated(xmlFloatAttribute(definition(), "default", 0.0f));
    int32_t position = 0;
    for (const XmlNode* choice = firstChildElement(definition()); choice;
         choice = nextSiblingElement(choice), ++position) {
        if (xmlIntAttribute(choice, "dev", 0) == 1)
            continue;
        // Positions count skipped choices: with values 0, 1 (dev) and 2, the value 2 gives
        // position 2 while choiceNames holds two labels. The result therefore suits valueAt, not
        // choiceNames.
        if (xmlIntAttribute(choice, "value", 0) == value)
            selectedIndex = position;
        choiceNames.push_back(xmlTextAttribute(choice, "name"));
    }
    gettable = readFlag("gettable");
    category = xmlIntAttribute(definition(), "category", 0);
}

float ObjectPropertyTab::valueAt(const XmlNode* definition, int32_t index) {
    const XmlNode* choice = firstChildElement(definition);
    for (int32_t step = 0; choice && step < index; ++step) {
        const XmlNode* next = nextSiblingElement(choice);
        if (!next)
            break;
        choice = next;
    }
    return xmlFloatAttribute(choice, "value", 0.0f);
}

} // namespace q
