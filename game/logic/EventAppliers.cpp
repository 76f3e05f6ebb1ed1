// The apply-value handlers of the events' own properties: the editor's panel writes through them,
// and so does a value source connected to one of them while a level runs. A handler converts the
// value as the property's definition says and stores it in every member of the kind the property
// belongs to (other members are left alone: a damaged level can connect a value source to any id of
// any object). Nothing else of the event runs: a changed mode or amount takes effect the next time
// the event acts, except for the sound event's volume, pitch and parameters, which reach its playing
// instances at once.
#include "game/logic/Event.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/EventSound.h"
#include "game/logic/EventTargets.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/EventWorld.h"
#include "game/logic/LogicDefaults.h"
#include "game/objects/applicable/PropertyValueAppliers.h"

#include <cstdint>
#include <vector>

namespace q::SignalSystem {

namespace {

using Members = std::vector<GameObject*>;

template <typename Kind, typename Field>
void storeEach(const Members& members, Field value, Field Kind::*field) {
    for (GameObject* member : members) {
        if (auto* event = dynamic_cast<Kind*>(member)) {
            event->*field = value;
        }
    }
}

template <typename Kind, float Kind::*Field>
void applyNumber(const Members& members, int32_t id, float value) {
    storeEach<Kind, float>(members, convertPropertyValue(id, value), Field);
}

// Whole numbers are truncated toward zero after the conversion.
template <typename Kind, int32_t Kind::*Field>
void applyWhole(const Members& members, int32_t id, float value) {
    storeEach<Kind, int32_t>(members, truncatedInt(convertPropertyValue(id, value)), Field);
}

// Flags are set by a converted value other than 0 (a NaN sets them).
template <typename Kind, bool Kind::*Field> void applyFlag(const Members& members, int32_t id, float value) {
    storeEach<Kind, bool>(members, convertPropertyValue(id, value) != 0.0f, Field);
}

// The rotator's angle arrives in degrees and is kept in radians; the definition's bounds apply to
// the radians.
void applyRotatorAngle(const Members& members, int32_t id, float value) {
    storeEach<EventRotator, float>(members, convertPropertyValue(id, value * 0.017453292f),
                                   &EventRotator::angle);
}

// The sound event's own setters pass the value on to its playing instances.
template <void (EventSound::*Set)(float)>
void applySoundSetting(const Members& members, int32_t id, float value) {
    const float converted = convertPropertyValue(id, value);
    for (GameObject* member : members) {
        if (auto* sound = dynamic_cast<EventSound*>(member)) {
            (sound->*Set)(converted);
        }
    }
}

// A parameter's value, seek speed or velocity, by property (the setter takes the id).
template <void (EventSound::*Set)(int32_t, float)>
void applySoundParameter(const Members& members, int32_t id, float value) {
    const float converted = convertPropertyValue(id, value);
    for (GameObject* member : members) {
        if (auto* sound = dynamic_cast<EventSound*>(member)) {
            (sound->*Set)(id, converted);
        }
    }
}

} // namespace

void installEventAppliers() {
    setPropertyValueApplier(30, applyFlag<Event, &Event::runsOnSignal>);
    setPropertyValueApplier(9, applyWhole<EventDynamic, &EventDynamic::mode>);
    setPropertyValueApplier(26, applyNumber<EventScaler, &EventScaler::scale>);
    setPropertyValueApplier(28, applyWhole<EventScaler, &EventScaler::scaleMode>);
    setPropertyValueApplier(50, applyWhole<EventEnabler, &EventEnabler::mode>);
    setPropertyValueApplier(84, applyWhole<EventCamera, &EventCamera::mode>);
    setPropertyValueApplier(98, applyFlag<EventCamera, &EventCamera::smooth>);
    setPropertyValueApplier(111, applyNumber<EventCamera, &EventCamera::shakeAmount>);
    setPropertyValueApplier(178, applyNumber<EventCamera, &EventCamera::followOffset>);
    setPropertyValueApplier(179, applyNumber<EventCamera, &EventCamera::followStiffness>);
    setPropertyValueApplier(180, applyFlag<EventCamera, &EventCamera::followBackwards>);
    setPropertyValueApplier(250, applyNumber<EventCamera, &EventCamera::storedValue1>);
    setPropertyValueApplier(267, applyNumber<EventCamera, &EventCamera::storedValue2>);
    setPropertyValueApplier(85, applyWhole<EventSetValue, &EventSetValue::operation>);
    setPropertyValueApplier(87, applyNumber<EventSetValue, &EventSetValue::operand>);
    setPropertyValueApplier(127, applySoundSetting<&EventSound::setVolume>);
    setPropertyValueApplier(128, applySoundSetting<&EventSound::setPitch>);
    setPropertyValueApplier(161, applyWhole<EventSound, &EventSound::duration>);
    setPropertyValueApplier(162, applyFlag<EventSound, &EventSound::limitDuration>);
    for (int32_t id = 163; id <= 165; ++id) {
        setPropertyValueApplier(id, applySoundParameter<&EventSound::setParameterValue>);
        setPropertyValueApplier(id + 3, applySoundParameter<&EventSound::setParameterSeekSpeed>);
        setPropertyValueApplier(id + 6, applySoundParameter<&EventSound::setParameterVelocity>);
    }
    setPropertyValueApplier(332, applyFlag<EventSound, &EventSound::extraFlag>);
    setPropertyValueApplier(333, applyWhole<EventSound, &EventSound::extraValue>);
    setPropertyValueApplier(130, applyNumber<EventMover, &EventMover::offsetX>);
    setPropertyValueApplier(131, applyNumber<EventMover, &EventMover::offsetY>);
    setPropertyValueApplier(132, applyWhole<EventMover, &EventMover::axes>);
    setPropertyValueApplier(213, applyFlag<EventMover, &EventMover::absolute>);
    setPropertyValueApplier(134, applyRotatorAngle);
    setPropertyValueApplier(135, applyWhole<EventRotator, &EventRotator::rotateMode>);
    setPropertyValueApplier(137, applyFlag<EventRotator, &EventRotator::orbit>);
    setPropertyValueApplier(151, applyWhole<EventGameLogic, &EventGameLogic::mode>);
    setPropertyValueApplier(176, applyNumber<EventGameLogic, &EventGameLogic::value>);
    setPropertyValueApplier(290, applyWhole<EventVisibility, &EventVisibility::mode>);
}

} // namespace q::SignalSystem
