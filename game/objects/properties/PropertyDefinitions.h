#pragma once

#include "services/util/XmlAttributes.h"

#include <cstdint>

namespace q {

// Every value of a level object that the editor can show or change is an editable property with
// an id from 0 to 414, defined by one element of "object_properties.xml".
constexpr int32_t kPropertyCount = 415;
// Stands for no property.
constexpr int32_t kNoProperty = 415;

// The definition element of the id (GameData::propertyDefinitions; GameData is created when it does
// not exist yet); null for an id the file does not define, whose attributes then all read as their
// defaults.
const XmlNode* propertyDefinition(int32_t propertyId);

// "default" as a float, 0 when absent. Object constructors take their field defaults from it.
float propertyDefaultValue(int32_t propertyId);
// "max" as a float, 0 when absent.
float propertyMaxValue(int32_t propertyId);
// "isInputOverride" as an integer, -1 when absent.
int32_t propertyInputOverride(int32_t propertyId);
// "lineType" as an integer, 0 when absent; 0 for kNoProperty without a lookup.
int32_t propertyLineType(int32_t propertyId);

} // namespace q
