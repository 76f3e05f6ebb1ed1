/*
 * Links properties of logic objects to the property system by registering functions that build
 * widgets, apply values and edit area target lists. The functions that take a member list pick out
 * their own class with dynamic_cast and pass over the rest, so a list may mix kinds. Plain values
 * run through readWidget, which reduces them to one value and an agree flag, and then widgetFor,
 * which picks the widget class. Value sources come in by a separate hook on ObjectGroup and are
 * linked to one member at a time.
 */
#include "game/logic/LogicPropertyHandlers.h"

#include "game/logic/EventEnabler.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/ValueSource.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/properties/ObjectPropertyButton.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/objects/properties/ObjectPropertySlider.h"
#include "game/objects/properties/ObjectPropertyTab.h"
#include "game/objects/properties/ObjectPropertyToggle.h"
#include "game/objects/properties/ObjectPropertyValueSetter.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"

#include <cstring>
#include <memory>
#include <vector>

namespace q::SignalSystem {

namespace {

using Members = std::vector<GameObject*>;

constexpr int32_t kSwitchProperty = 7;
constexpr int32_t kAreaTargetsProperty = 40;
constexpr int32_t kRandomMinimumProperty = 22;
constexpr int32_t kEnablerModeProperty = 50;

// The widget of the kind the definition's "type" names, showing the value.
std::unique_ptr<ObjectProperty> widgetFor(int32_t id, float value, bool agree) {
    const char* type = xmlTextAttribute(propertyDefinition(id), "type");
    if (!type) {
        return nullptr;
    }
    if (std::strcmp(type, "toggle") == 0) {
        return std::make_unique<ObjectPropertyToggle>(id, value != 0.0f, agree);
    }
    if (std::strcmp(type, "slider") == 0) {
        return std::make_unique<ObjectPropertySlider>(value, id, agree);
    }
    if (std::strcmp(type, "valuesetter") == 0) {
        return std::make_unique<ObjectPropertyValueSetter>(value, id, agree);
    }
    if (std::strcmp(type, "tab") == 0) {
        return std::make_unique<ObjectPropertyTab>(id, static_cast<int32_t>(value), agree);
    }
    if (std::strcmp(type, "button") == 0) {
        return std::make_unique<ObjectPropertyButton>(id);
    }
    // An unknown type ends like a definition without a type: no widget is made.
    return nullptr;
}

// The first member of the class gives the value; the members of the class agree when each has it.
template <typename Kind, typename Read>
std::unique_ptr<ObjectProperty> readWidget(const Members& members, int32_t id, Read read) {
    bool found = false;
    bool agree = true;
    float first = 0.0f;
    for (const GameObject* member : members) {
        const auto* object = dynamic_cast<const Kind*>(member);
        if (!object) {
            continue;
        }
        // Values 2, 2 and 5 show 2 with agree false. Members of other classes affect neither the
        // value nor the agreement, and a list without the class gives no widget.
        const float value = read(*object);
        if (!found) {
            first = value;
            found = true;
        } else if (value != first) {
            agree = false;
        }
    }
    return found ? widgetFor(id, first, agree) : nullptr;
}

std::unique_ptr<ObjectProperty> switchWidget(const Members& members, int32_t id) {
    // Reads through the common base class, so triggers, events, filters and value sources can
    // share one switch. The flag becomes 1 or 0 because readWidget compares floats.
    return readWidget<LogicObject>(members, id, [](const LogicObject& o) { return o.enabled ? 1.0f : 0.0f; });
}

void applySwitch(const Members& members, int32_t id, float value) {
    // Converted once, so every member gets the same state.
    const bool on = convertPropertyValue(id, value) != 0.0f;
    for (GameObject* member : members) {
        if (auto* logic = dynamic_cast<LogicObject*>(member)) {
            logic->setEnabled(on);
        }
    }
}

std::unique_ptr<ObjectProperty> randomMinimumWidget(const Members& members, int32_t id) {
    return readWidget<ValueSourceRandom>(members, id, [](const ValueSourceRandom& o) { return o.minimum; });
}

std::unique_ptr<ObjectProperty> enablerModeWidget(const Members& members, int32_t id) {
    return readWidget<EventEnabler>(members, id,
                                    [](const EventEnabler& o) { return static_cast<float>(o.mode); });
}

// The first area trigger's list; the members agree when every area trigger lists the same objects.
std::unique_ptr<ObjectProperty> areaTargetsWidget(const Members& members, int32_t id) {
    const TriggerArea* first = nullptr;
    bool agree = true;
    for (const GameObject* member : members) {
        if (const auto* area = dynamic_cast<const TriggerArea*>(member)) {
            if (!first) {
                first = area;
            } else if (area->targets != first->targets) {
                agree = false;
            }
        }
    }
    return first ? std::make_unique<ObjectPropertyObjectPicker>(id, first->targets, agree) : nullptr;
}

void addAreaTarget(const Members& members, int32_t, GameObject* target) {
    for (GameObject* member : members) {
        // An area trigger is never added to its own targets, even when it is both a member and the
        // picked object.
        if (auto* area = dynamic_cast<TriggerArea*>(member); area && target != member) {
            area->addTarget(target);
        }
    }
}

void clearAreaTarget(const Members& members, int32_t, GameObject* other) {
    for (GameObject* member : members) {
        if (auto* area = dynamic_cast<TriggerArea*>(member)) {
            area->removeTarget(other);
        }
    }
}

// The value source that fed the member's property lets go, and the new one feeds it.
void linkValueSource(GameObject* source, GameObject* member, int32_t id) {
    // Null arguments end at the check below: dynamic_cast of a null source gives null, and a null
    // member yields no world and so no network. A source cannot feed itself either.
    auto* feeder = dynamic_cast<ValueSource*>(source);
    World* world = member ? member->world() : nullptr;
    auto* network = world ? dynamic_cast<SignalNetwork*>(world->m_logic.get()) : nullptr;
    if (!feeder || !network || source == member) {
        return;
    }
    if (auto* previous = dynamic_cast<ValueSource*>(network->valueSourceFor(member, id))) {
        // Picking the present source again leaves its link untouched.
        if (previous == feeder) {
            return;
        }
        // Let go before the new link is made, so that the old source and the new one do not both
        // feed the same property.
        previous->removeTarget(member, id, true);
    }
    feeder->addTarget(member, id, true, true);
}

} // namespace

// Random minimum and enabler mode get only a widget creator here, while the switch also gets an
// applier and the area targets get functions to add and clear picks. A new handler has to be
// registered here under its property id to take effect.
void installLogicPropertyHandlers() {
    setPropertyWidgetCreator(kSwitchProperty, switchWidget);
    setPropertyValueApplier(kSwitchProperty, applySwitch);
    setPropertyWidgetCreator(kAreaTargetsProperty, areaTargetsWidget);
    setPropertyPickAdder(kAreaTargetsProperty, addAreaTarget);
    setPropertyPickClearer(kAreaTargetsProperty, clearAreaTarget);
    setPropertyWidgetCreator(kRandomMinimumProperty, randomMinimumWidget);
    setPropertyWidgetCreator(kEnablerModeProperty, enablerModeWidget);
    ObjectGroup::setValueSourceLinker(linkValueSource);
}

} // namespace q::SignalSystem
