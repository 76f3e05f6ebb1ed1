/*
 * Routes the editor's requests for property widgets and object links to function pointers kept in
 * tables indexed by property id. The setters fill the slots; the create, add and clear calls look
 * a slot up and run its handler, or report that there was none, so handlers must be installed
 * before the requests arrive. makeValueWidget builds the standard widget a definition asks for,
 * and setPropertyTextValue keeps the one text that does not fit a float value. Tables and text are
 * plain globals without locking.
 */
#include "game/objects/applicable/PropertyHandlers.h"

#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/properties/ObjectPropertySlider.h"
#include "game/objects/properties/ObjectPropertyTab.h"
#include "game/objects/properties/ObjectPropertyToggle.h"
#include "game/objects/properties/ObjectPropertyValueSetter.h"
#include "game/objects/properties/PropertyDefinitions.h"

#include <cmath>
#include <cstring>

namespace q {

// The empty braces make every slot null, which the look-ups read as "no handler".
std::array<PropertyWidgetCreator, 415> sPropertyWidgetCreators{};
std::array<PropertyPickAdder, 415> sPropertyPickAdders{};
std::array<PropertyPickClearer, 415> sPropertyPickClearers{};
std::string sPropertyTextValue;

namespace {

// An id outside the table looks the same as an empty slot, so callers need one null test. The
// range is checked before the cast, which would turn a negative id into a huge index.
template <typename Handler> Handler slotOf(const std::array<Handler, 415>& table, int32_t propertyId) {
    if (propertyId < 0 || propertyId >= static_cast<int32_t>(table.size())) {
        return nullptr;
    }
    return table[static_cast<size_t>(propertyId)];
}

template <typename Handler>
void install(std::array<Handler, 415>& table, int32_t propertyId, Handler handler) {
    // A later handler replaces the earlier one, and installing null empties the slot.
    if (propertyId >= 0 && propertyId < static_cast<int32_t>(table.size())) {
        table[static_cast<size_t>(propertyId)] = handler;
    }
}

} // namespace

void setPropertyWidgetCreator(int32_t propertyId, PropertyWidgetCreator creator) {
    install(sPropertyWidgetCreators, propertyId, creator);
}

void setPropertyPickAdder(int32_t propertyId, PropertyPickAdder adder) {
    install(sPropertyPickAdders, propertyId, adder);
}

void setPropertyPickClearer(int32_t propertyId, PropertyPickClearer clearer) {
    install(sPropertyPickClearers, propertyId, clearer);
}

std::unique_ptr<ObjectProperty> createPropertyWidget(const std::vector<GameObject*>& members,
                                                     int32_t propertyId) {
    PropertyWidgetCreator creator = slotOf(sPropertyWidgetCreators, propertyId);
    // Null can mean a bad id, an empty slot or a creator that gave no widget; the caller cannot
    // tell them apart.
    return creator ? creator(members, propertyId) : nullptr;
}

bool hasPropertyPickAdder(int32_t propertyId) {
    return slotOf(sPropertyPickAdders, propertyId) != nullptr;
}

bool hasPropertyPickClearer(int32_t propertyId) {
    return slotOf(sPropertyPickClearers, propertyId) != nullptr;
}

bool addPropertyPick(const std::vector<GameObject*>& members, int32_t propertyId, GameObject* target) {
    PropertyPickAdder adder = slotOf(sPropertyPickAdders, propertyId);
    if (adder) {
        adder(members, propertyId, target);
    }
    // Tells that a handler ran, not that a link was made: with ignorePropertyPick installed the
    // result is still true.
    return adder != nullptr;
}

bool clearPropertyPick(const std::vector<GameObject*>& members, int32_t propertyId, GameObject* other) {
    PropertyPickClearer clearer = slotOf(sPropertyPickClearers, propertyId);
    if (clearer) {
        clearer(members, propertyId, other);
    }
    return clearer != nullptr;
}

std::unique_ptr<ObjectProperty> noPropertyWidget(const std::vector<GameObject*>&, int32_t) {
    return nullptr;
}

void ignorePropertyValue(const std::vector<GameObject*>&, int32_t, float) {}

void ignorePropertyPick(const std::vector<GameObject*>&, int32_t, GameObject*) {}

// Also empties the appliers' table, which PropertyValueAppliers.cpp defines. The refresh marks and
// the stored text are left as they are.
void clearPropertyHandlers() {
    sPropertyWidgetCreators.fill(nullptr);
    sPropertyValueAppliers.fill(nullptr);
    sPropertyPickAdders.fill(nullptr);
    sPropertyPickClearers.fill(nullptr);
}

std::unique_ptr<ObjectProperty> makeValueWidget(int32_t propertyId, float shown, bool allSame) {
    const char* type = xmlTextAttribute(propertyDefinition(propertyId), "type");
    if (!type) {
        return nullptr;
    }
    if (std::strcmp(type, "toggle") == 0) {
        // The constructors differ in argument order: toggle and tab take the id first, slider and
        // value setter the shown value. Numbers convert silently, so a swap would still compile.
        return std::make_unique<ObjectPropertyToggle>(propertyId, shown != 0.0f, allSame);
    }
    if (std::strcmp(type, "slider") == 0) {
        return std::make_unique<ObjectPropertySlider>(shown, propertyId, allSame);
    }
    if (std::strcmp(type, "valuesetter") == 0) {
        return std::make_unique<ObjectPropertyValueSetter>(shown, propertyId, allSame);
    }
    if (std::strcmp(type, "tab") == 0) {
        // NaN selects nothing in particular (0); values past the int range saturate.
        int32_t item = 0;
        // 2147483520 is the largest float below 2^31, and casting a float outside the int range is
        // undefined, so both ends are caught before the cast. Within the range 2.9 gives item 2
        // and -0.5 gives item 0.
        if (shown >= 2147483520.0f) {
            item = 2147483647;
        } else if (shown <= -2147483648.0f) {
            item = -2147483647 - 1;
        } else if (shown == shown) {
            // Only NaN differs from itself, so it skips this cast and keeps 0.
            item = static_cast<int32_t>(shown);
        }
        return std::make_unique<ObjectPropertyTab>(propertyId, item, allSame);
    }
    return nullptr;
}

void setPropertyTextValue(std::string_view text) {
    size_t characters = 0;
    size_t end = 0;
    while (end < text.size()) {
        // A character starts at every byte that is not a continuation byte (10xxxxxx).
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
            // Tested only where a new character starts, so the trailing bytes of the last allowed
            // character are still taken. For example, 1001 two-byte characters are cut to 2000
            // bytes, which is 1000 whole characters.
            if (characters == kPropertyTextLimit) {
                break;
            }
            ++characters;
        }
        ++end;
    }
    sPropertyTextValue.assign(text.substr(0, end));
}

} // namespace q
