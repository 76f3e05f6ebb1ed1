#include "game/objects/applicable/PropertyValueAppliers.h"

#include "game/objects/properties/ObjectPropertyTab.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "services/gamedata/DefinitionsGeneration.h"

#include <cmath>
#include <cstring>

namespace q {

std::array<PropertyValueApplier, 415> sPropertyValueAppliers{};

namespace {

std::array<bool, 415> sAlwaysRefreshes{};

// What the conversion reads of a definition, parsed once per definition: value sources push every
// tick, and the attributes are text.
struct ParsedDefinition {
    enum Kind : uint8_t { Other, Tab, Toggle };
    const XmlNode* node = nullptr;
    uint64_t generation = 0;
    bool parsed = false;
    Kind kind = Other;
    bool hasMin = false;
    bool hasMax = false;
    float factor = 1.0f;
    float min = 0.0f;
    float max = 0.0f;
};

std::array<ParsedDefinition, 415> sParsedDefinitions{};

void parseDefinition(ParsedDefinition& parsed, const XmlNode* definition) {
    parsed.node = definition;
    parsed.generation = definitionsGeneration();
    parsed.parsed = true;
    const char* type = xmlTextAttribute(definition, "type");
    parsed.kind = !type                              ? ParsedDefinition::Other
                  : std::strcmp(type, "tab") == 0    ? ParsedDefinition::Tab
                  : std::strcmp(type, "toggle") == 0 ? ParsedDefinition::Toggle
                                                     : ParsedDefinition::Other;
    parsed.factor = xmlFloatAttribute(definition, "UIFactor", 1.0f);
    parsed.hasMin = xmlTextAttribute(definition, "min") != nullptr;
    parsed.hasMax = xmlTextAttribute(definition, "max") != nullptr;
    parsed.min = xmlFloatAttribute(definition, "min", 0.0f);
    parsed.max = xmlFloatAttribute(definition, "max", 0.0f);
}

// The id's parsed definition, parsed again when the definitions were loaded anew or changed. Kept
// by the definitions' generation alone: a push converts every tick, and the look-up of the element
// by id costs more than the rest of the conversion.
const ParsedDefinition& parsedDefinition(int32_t propertyId, ParsedDefinition& scratch) {
    if (propertyId < 0 || propertyId >= static_cast<int32_t>(sParsedDefinitions.size())) {
        parseDefinition(scratch, propertyDefinition(propertyId));
        return scratch;
    }
    ParsedDefinition& parsed = sParsedDefinitions[static_cast<size_t>(propertyId)];
    if (!parsed.parsed || parsed.generation != definitionsGeneration()) {
        parseDefinition(parsed, propertyDefinition(propertyId));
    }
    return parsed;
}

} // namespace

namespace {

bool inTable(int32_t propertyId) {
    return propertyId >= 0 && propertyId < static_cast<int32_t>(sPropertyValueAppliers.size());
}

} // namespace

void setPropertyValueApplier(int32_t propertyId, PropertyValueApplier applier) {
    if (inTable(propertyId)) {
        sPropertyValueAppliers[static_cast<size_t>(propertyId)] = applier;
    }
}

void applyPropertyValue(const std::vector<GameObject*>& members, int32_t propertyId, float value) {
    if (!inTable(propertyId)) {
        return;
    }
    if (PropertyValueApplier applier = sPropertyValueAppliers[static_cast<size_t>(propertyId)]) {
        applier(members, propertyId, value);
    }
}

void setPropertyAlwaysRefreshes(int32_t propertyId, bool always) {
    if (inTable(propertyId)) {
        sAlwaysRefreshes[static_cast<size_t>(propertyId)] = always;
    }
}

bool propertyApplyRefreshes(int32_t propertyId) {
    if (!inTable(propertyId)) {
        return false;
    }
    if (sAlwaysRefreshes[static_cast<size_t>(propertyId)]) {
        return true;
    }
    ParsedDefinition scratch;
    return parsedDefinition(propertyId, scratch).kind != ParsedDefinition::Other;
}

float convertPropertyValue(int32_t propertyId, float value) {
    ParsedDefinition scratch;
    const ParsedDefinition& definition = parsedDefinition(propertyId, scratch);
    if (definition.kind == ParsedDefinition::Tab) {
        // Truncated toward zero; NaN picks the first item, numbers past the int range the first or
        // the last.
        int32_t index = 0;
        if (value >= 2.0e9f) {
            index = 2000000000;
        } else if (value > -2.0e9f) {
            index = static_cast<int32_t>(value);
        }
        return ObjectPropertyTab::valueAt(definition.node, index);
    }
    if (definition.kind == ParsedDefinition::Toggle) {
        return value;
    }
    float result = value / definition.factor;
    if (definition.hasMin && !(result > definition.min)) {
        result = definition.min;
    }
    if (definition.hasMax && !(definition.max > result)) {
        result = definition.max;
    }
    return result;
}

} // namespace q
