/*
 * Looks up property definitions by id and reads single attributes from them. Each reader goes
 * through propertyDefinition on every call and keeps nothing, so an undefined id yields the
 * reader's own default.
 */
#include "game/objects/properties/PropertyDefinitions.h"

#include "services/gamedata/GameData.h"

namespace q {

const XmlNode* propertyDefinition(int32_t propertyId) {
    const auto& definitions = GameData::instance()->propertyDefinitions;
    auto found = definitions.find(propertyId);
    return found == definitions.end() ? nullptr : found->second;
}

float propertyDefaultValue(int32_t propertyId) {
    return xmlFloatAttribute(propertyDefinition(propertyId), "default", 0.0f);
}

float propertyMaxValue(int32_t propertyId) {
    return xmlFloatAttribute(propertyDefinition(propertyId), "max", 0.0f);
}

int32_t propertyInputOverride(int32_t propertyId) {
    return xmlIntAttribute(propertyDefinition(propertyId), "isInputOverride", -1);
}

int32_t propertyLineType(int32_t propertyId) {
    // kNoProperty is 415, one past the last id, so it is answered before the map is searched.
    if (propertyId == kNoProperty)
        return 0;
    return xmlIntAttribute(propertyDefinition(propertyId), "lineType", 0);
}

} // namespace q
