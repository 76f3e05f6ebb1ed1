#pragma once

#include "game/objects/properties/ObjectProperty.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace q {

class GameObject;

// The editor's other handlers of the editable properties, one slot per property id (0 to 414) like
// the apply-value handlers: the widget makers that describe a property of a selection for the
// property panel, and the link makers and breakers of the properties that link to other objects.
// The object classes install the handlers of their own properties; an id without one has no widget
// and no link of that shape.

// A new widget showing the members' value of the property (the first member's when they differ).
using PropertyWidgetCreator = std::unique_ptr<ObjectProperty> (*)(const std::vector<GameObject*>& members,
                                                                  int32_t propertyId);
// Links the target to every member through the property.
using PropertyPickAdder = void (*)(const std::vector<GameObject*>& members, int32_t propertyId,
                                   GameObject* target);
// Drops the property's link between the members and the other object.
using PropertyPickClearer = void (*)(const std::vector<GameObject*>& members, int32_t propertyId,
                                     GameObject* other);

extern std::array<PropertyWidgetCreator, 415> sPropertyWidgetCreators;
extern std::array<PropertyPickAdder, 415> sPropertyPickAdders;
extern std::array<PropertyPickClearer, 415> sPropertyPickClearers;

// Ids outside 0 to 414 are ignored.
void setPropertyWidgetCreator(int32_t propertyId, PropertyWidgetCreator creator);
void setPropertyPickAdder(int32_t propertyId, PropertyPickAdder adder);
void setPropertyPickClearer(int32_t propertyId, PropertyPickClearer clearer);

// Each calls the id's handler; ids outside 0 to 414 and ids without a handler do nothing (null, or
// false for "nothing was called").
std::unique_ptr<ObjectProperty> createPropertyWidget(const std::vector<GameObject*>& members,
                                                     int32_t propertyId);
bool hasPropertyPickAdder(int32_t propertyId);
bool hasPropertyPickClearer(int32_t propertyId);
bool addPropertyPick(const std::vector<GameObject*>& members, int32_t propertyId, GameObject* target);
bool clearPropertyPick(const std::vector<GameObject*>& members, int32_t propertyId, GameObject* other);

// The shared handlers of the ids that edit nothing: a creator that gives no widget, and an applier
// and a link maker or breaker that ignore their arguments.
std::unique_ptr<ObjectProperty> noPropertyWidget(const std::vector<GameObject*>& members, int32_t propertyId);
void ignorePropertyValue(const std::vector<GameObject*>& members, int32_t propertyId, float value);
void ignorePropertyPick(const std::vector<GameObject*>& members, int32_t propertyId, GameObject* other);

// Empties every slot of the four tables (creators, appliers, adders, clearers).
void clearPropertyHandlers();

// The widget of the kind the definition's "type" names ("toggle", "slider", "valuesetter", "tab"),
// showing the value (member units; a tab selects the item whose value is the shown value truncated
// toward zero); null for any other type or no definition.
std::unique_ptr<ObjectProperty> makeValueWidget(int32_t propertyId, float shown, bool allSame);

// The text of a label object as the panel's text field last gave it: the text handler reads it when
// it is called with kPropertyTextMarker; any other value is written as the text, printed "%.0f".
extern std::string sPropertyTextValue;
constexpr float kPropertyTextMarker = -100000000.0f;
// The field's limit: a label's text holds at most this many characters.
constexpr size_t kPropertyTextLimit = 1000;
// Stores the text cut after kPropertyTextLimit UTF-8 characters (a character is never split).
void setPropertyTextValue(std::string_view text);

} // namespace q
