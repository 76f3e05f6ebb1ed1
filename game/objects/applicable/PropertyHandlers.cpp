#include "game/objects/applicable/PropertyHandlers.h"

namespace q {

std::array<PropertyWidgetCreator, 415> sPropertyWidgetCreators{};
std::array<PropertyPickAdder, 415> sPropertyPickAdders{};
std::array<PropertyPickClearer, 415> sPropertyPickClearers{};
std::string sPropertyTextValue;

namespace {

template <typename Handler> Handler slotOf(const std::array<Handler, 415>& table, int32_t propertyId) {
    if (propertyId < 0 || propertyId >= static_cast<int32_t>(table.size())) {
        return nullptr;
    }
    return table[static_cast<size_t>(propertyId)];
}

template <typename Handler>
void install(std::array<Handler, 415>& table, int32_t propertyId, Handler handler) {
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
    return adder != nullptr;
}

bool clearPropertyPick(const std::vector<GameObject*>& members, int32_t propertyId, GameObject* other) {
    PropertyPickClearer clearer = slotOf(sPropertyPickClearers, propertyId);
    if (clearer) {
        clearer(members, propertyId, other);
    }
    return clearer != nullptr;
}

void setPropertyTextValue(std::string_view text) {
    size_t characters = 0;
    size_t end = 0;
    while (end < text.size()) {
        // A character starts at every byte that is not a continuation byte (10xxxxxx).
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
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
