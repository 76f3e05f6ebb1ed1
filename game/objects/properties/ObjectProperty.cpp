/*
 * Fills the part shared by all property kinds: the constructor looks up the definition by id and
 * takes order, name and description from it. Derived constructors run afterwards and read their
 * own attributes through definition() and readFlag.
 */
#include "game/objects/properties/ObjectProperty.h"

#include "game/objects/properties/PropertyDefinitions.h"
#include "services/gamedata/GameData.h"
#include "services/util/TextFormat.h"

namespace q {

ObjectProperty::ObjectProperty(int32_t propertyId, bool valuesAgree)
    : propertyId(propertyId), valuesAgree(valuesAgree) {
    const auto& order = GameData::instance()->propertyOrder;
    auto position = order.find(propertyId);
    this->order = position == order.end() ? 0 : position->second;
    m_definition = propertyDefinition(propertyId);
    const char* nameKey = xmlTextAttribute(m_definition, "name");
    // Without a "name", id 12 gives the key "OBJPROPERTIES_12".
    name = nameKey ? nameKey : formatString("OBJPROPERTIES_%d", propertyId);
    const char* descriptionKey = xmlTextAttribute(m_definition, "desc");
    description = descriptionKey ? descriptionKey : formatString("HELP_OBJECTPROPERTIES_%d", propertyId);
}

bool ObjectProperty::readFlag(const char* attribute) const {
    return xmlIntAttribute(m_definition, attribute, 0) != 0;
}

} // namespace q
