#include "game/objects/applicable/PropertyValueAppliers.h"

#include "game/objects/properties/ObjectPropertyTab.h"
#include "game/objects/properties/PropertyDefinitions.h"

#include <cmath>
#include <cstring>

namespace q {

std::array<PropertyValueApplier, 415> sPropertyValueAppliers{};

namespace {
std::array<bool, 415> sAlwaysRefreshes{};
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
    const char* type = xmlTextAttribute(propertyDefinition(propertyId), "type");
    return type && (std::strcmp(type, "tab") == 0 || std::strcmp(type, "toggle") == 0);
}

float convertPropertyValue(int32_t propertyId, float value) {
    const XmlNode* definition = propertyDefinition(propertyId);
    const char* type = xmlTextAttribute(definition, "type");
    if (type && std::strcmp(type, "tab") == 0) {
        // Truncated toward zero; NaN picks the first item, numbers past the int range the first or
        // the last.
        int32_t index = 0;
        if (value >= 2.0e9f) {
            index = 2000000000;
        } else if (value > -2.0e9f) {
            index = static_cast<int32_t>(value);
        }
        return ObjectPropertyTab::valueAt(definition, index);
    }
    if (type && std::strcmp(type, "toggle") == 0) {
        return value;
    }
    float result = value / xmlFloatAttribute(definition, "UIFactor", 1.0f);
    if (xmlTextAttribute(definition, "min") && !(result > xmlFloatAttribute(definition, "min", 0.0f))) {
        result = xmlFloatAttribute(definition, "min", 0.0f);
    }
    if (xmlTextAttribute(definition, "max") && !(xmlFloatAttribute(definition, "max", 0.0f) > result)) {
        result = xmlFloatAttribute(definition, "max", 0.0f);
    }
    return result;
}

} // namespace q
