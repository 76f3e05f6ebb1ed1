// The properties of the logic objects: the enabled and keep-active switches, the signal outputs,
// the event inputs, the triggers' lists and the settings of triggers, filters, events and value
// sources. Each row names the classes it edits, so that ids several classes share (a value source
// may feed any id of any object) touch only their own members.
//
// Value sources publish after a changed setting, so that what they feed follows the edit at once;
// the outputs and links go through the objects' own operations, which keep the editor's lines.
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/Event.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/EventTargets.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/EventWorld.h"
#include "game/logic/Filter.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/TriggerButton.h"
#include "game/logic/ValueSource.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/logic/ValueSourceInputs.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "game/world/sim/PropertyBindings.h"

#include <algorithm>
#include <array>

namespace q {

namespace {

using namespace SignalSystem;

// The signal network of the object's world; none for an object on its own.
SignalNetwork* logicNetwork(const GameObject& object) {
    const World* world = object.world();
    return world ? dynamic_cast<SignalNetwork*>(world->m_logic.get()) : nullptr;
}

template <typename T> bool logicOwned(const GameObject& object) {
    return dynamic_cast<const T*>(&object) != nullptr;
}

template <typename T, typename U> bool logicOwnedEither(const GameObject& object) {
    return logicOwned<T>(object) || logicOwned<U>(object);
}

template <typename T> T& logicAs(GameObject& object) {
    return dynamic_cast<T&>(object);
}

template <typename T> const T& logicAs(const GameObject& object) {
    return dynamic_cast<const T&>(object);
}

// ---- Members read and written as they are ----

template <typename T, float T::*Member> float logicNumber(const GameObject& object) {
    return logicAs<T>(object).*Member;
}

template <typename T, float T::*Member> void setLogicNumber(GameObject& object, float value) {
    logicAs<T>(object).*Member = value;
}

template <typename T, int32_t T::*Member> float logicWhole(const GameObject& object) {
    return static_cast<float>(logicAs<T>(object).*Member);
}

// The value arrives truncated and within the row's range, which lies inside the int range.
template <typename T, int32_t T::*Member> void setLogicWhole(GameObject& object, float value) {
    logicAs<T>(object).*Member = static_cast<int32_t>(value);
}

template <typename T, bool T::*Member> float logicFlag(const GameObject& object) {
    return logicAs<T>(object).*Member ? 1.0f : 0.0f;
}

template <typename T, bool T::*Member> void setLogicFlag(GameObject& object, float on) {
    logicAs<T>(object).*Member = on != 0.0f;
}

// A value source's setting: stored, then the value source computes and pushes its value at once.
template <typename T, float T::*Member> void publishNumber(GameObject& object, float value) {
    T& source = logicAs<T>(object);
    source.*Member = value;
    source.publishValue();
}

template <typename T, int32_t T::*Member> void publishWhole(GameObject& object, float value) {
    T& source = logicAs<T>(object);
    source.*Member = static_cast<int32_t>(value);
    source.publishValue();
}

template <typename T, bool T::*Member> void publishFlag(GameObject& object, float on) {
    T& source = logicAs<T>(object);
    source.*Member = on != 0.0f;
    source.publishValue();
}

// One bit of a mask byte.
template <typename T, uint8_t T::*Mask, uint8_t Bit> float logicMaskBit(const GameObject& object) {
    return (logicAs<T>(object).*Mask & Bit) != 0 ? 1.0f : 0.0f;
}

template <typename T, uint8_t T::*Mask, uint8_t Bit> void setLogicMaskBit(GameObject& object, float on) {
    uint8_t& mask = logicAs<T>(object).*Mask;
    mask = on != 0.0f ? static_cast<uint8_t>(mask | Bit) : static_cast<uint8_t>(mask & ~Bit);
}

template <size_t Side, uint8_t Bit> float hitSideBit(const GameObject& object) {
    return (logicAs<TriggerHit>(object).sideMasks[Side] & Bit) != 0 ? 1.0f : 0.0f;
}

template <size_t Side, uint8_t Bit> void setHitSideBit(GameObject& object, float on) {
    uint8_t& mask = logicAs<TriggerHit>(object).sideMasks[Side];
    mask = on != 0.0f ? static_cast<uint8_t>(mask | Bit) : static_cast<uint8_t>(mask & ~Bit);
}

// ---- The switches ----

// Logic objects switch their dispatcher (the kinds add their own part: a curve pauses, a sound
// stops); a toner shows or hides its colour layer.
bool hasEnabledSwitch(const GameObject& object) {
    return logicOwned<LogicObject>(object) || object.typeId() == ObjectType::Toner;
}

float enabledSwitch(const GameObject& object) {
    if (const auto* logic = dynamic_cast<const LogicObject*>(&object)) {
        return logic->enabled ? 1.0f : 0.0f;
    }
    return object.logicSwitch().value_or(false) ? 1.0f : 0.0f;
}

void setEnabledSwitch(GameObject& object, float on) {
    if (auto* logic = dynamic_cast<LogicObject*>(&object)) {
        logic->setEnabled(on != 0.0f);
    } else {
        object.setLogicSwitch(on != 0.0f, false);
    }
}

// The dispatcher the network lists for the object; none for an object it does not list.
SignalDispatcher* indexedDispatcher(const GameObject& object) {
    SignalNetwork* network = logicNetwork(object);
    if (!network) {
        return nullptr;
    }
    auto found = network->dispatcherOf.find(&object);
    return found != network->dispatcherOf.end() ? found->second : nullptr;
}

SignalDispatcher* embeddedDispatcher(const GameObject& object) {
    return dynamic_cast<SignalDispatcher*>(const_cast<GameObject*>(&object));
}

bool isListedLogicObject(const GameObject& object) {
    return logicOwned<LogicObject>(object);
}

float keepsActive(const GameObject& object) {
    const SignalDispatcher* dispatcher = indexedDispatcher(object);
    return dispatcher && dispatcher->alwaysActive ? 1.0f : 0.0f;
}

// Switching it on puts the object into the network's active list of its type, once; switching it
// off drops nothing at once (the network lets the object go at its next update away from the
// camera).
void setKeepsActive(GameObject& object, float on) {
    SignalDispatcher* dispatcher = indexedDispatcher(object);
    if (!dispatcher || dispatcher->alwaysActive == (on != 0.0f)) {
        return;
    }
    dispatcher->alwaysActive = on != 0.0f;
    if (dispatcher->alwaysActive && dispatcher->owner) {
        if (SignalNetwork* network = logicNetwork(object)) {
            network->ensureActive(dispatcher->owner);
        }
    }
}

// ---- Owners of the shared ids ----

// The event kinds whose restart undoes their work: dynamic, scaler, enabler, mover, rotator and
// visibility.
bool hasRestartFlag(const GameObject& object) {
    const auto* event = dynamic_cast<const Event*>(&object);
    if (!event) {
        return false;
    }
    switch (event->eventKind) {
    case 0:
    case 1:
    case 2:
    case 6:
    case 7:
    case 10:
        return true;
    default:
        return false;
    }
}

bool hasEventInputs(const GameObject& object) {
    const auto* event = dynamic_cast<const Event*>(&object);
    return event && event->targetPropertyId() != NoProperty;
}

bool hasPlainOutput(const GameObject& object) {
    return logicOwned<Event>(object) || logicOwned<FilterDelay>(object) ||
           logicOwned<ValueSourceRandom>(object);
}

bool isCompareOrItemFilter(const GameObject& object) {
    return logicOwnedEither<FilterCompare, FilterItem>(object);
}

// The angle source's direction flag is a whole number: 0 relative to the first object, anything else
// the direction itself.
void setAngleAbsolute(GameObject& object, float value) {
    auto& angle = logicAs<ValueSourceAngle>(object);
    angle.absolute = value != 0.0f;
    angle.publishValue();
}

// The toggle's start value is also its present value, taken only when the start value changes (the
// row compares the start value).
void setToggleStart(GameObject& object, float value) {
    auto& toggle = logicAs<ValueSourceToggle>(object);
    toggle.initialValue = value;
    toggle.state = value;
    toggle.publishValue();
}

// ---- Outputs ----

// The receiver the network lists for the object: none for an object without a signal input.
SignalReceiver* listedReceiver(const GameObject* object) {
    SignalNetwork* network = object ? logicNetwork(*object) : nullptr;
    if (!network) {
        return nullptr;
    }
    auto found = network->receiverOf.find(object);
    return found != network->receiverOf.end() ? found->second : nullptr;
}

// One output slot of the object's dispatcher: the one the object embeds, or the one the network
// lists for it (an object it does not list shows nothing and is left alone). The connection moves
// the line, which carries the slot's name, whatever id the panel called.
template <size_t Slot, bool Indexed> SignalDispatcher* outputDispatcher(const GameObject& owner) {
    return Indexed ? indexedDispatcher(owner) : embeddedDispatcher(owner);
}

template <size_t Slot, bool Indexed>
void outputLinks(const GameObject& owner, std::vector<GameObject*>& out) {
    const SignalDispatcher* dispatcher = outputDispatcher<Slot, Indexed>(owner);
    if (dispatcher && dispatcher->outputs[Slot] && dispatcher->outputs[Slot]->owner) {
        out.push_back(dispatcher->outputs[Slot]->owner);
    }
}

template <size_t Slot, bool Indexed> void connectOutput(GameObject& owner, GameObject* picked, int32_t) {
    if (SignalDispatcher* dispatcher = outputDispatcher<Slot, Indexed>(owner)) {
        dispatcher->connect(static_cast<int32_t>(Slot), listedReceiver(picked));
    }
}

// Whatever object is named, the slot is emptied.
template <size_t Slot, bool Indexed> void emptyOutput(GameObject& owner, GameObject*, int32_t) {
    SignalDispatcher* dispatcher = outputDispatcher<Slot, Indexed>(owner);
    if (dispatcher && dispatcher->outputs[Slot]) {
        dispatcher->connect(static_cast<int32_t>(Slot), nullptr);
    }
}

bool isExplosiveCarrier(const GameObject& object) {
    return object.typeId() == ObjectType::Obstacle && logicOwned<Obstacle>(object);
}

template <size_t Slot, bool Indexed>
constexpr LinkPropertyRow outputRow(int32_t id, bool (*owns)(const GameObject&)) {
    return {.id = id,
            .owns = owns,
            .shape = LinkShape::Setter,
            .links = outputLinks<Slot, Indexed>,
            .add = connectOutput<Slot, Indexed>,
            .remove = emptyOutput<Slot, Indexed>};
}

// ---- Lists and references, through the objects' own operations ----

void eventInputs(const GameObject& owner, std::vector<GameObject*>& out) {
    out = logicAs<Event>(owner).targets;
}

void addEventInput(GameObject& owner, GameObject* picked, int32_t) {
    logicAs<Event>(owner).addTarget(picked);
}

void removeEventInput(GameObject& owner, GameObject* other, int32_t) {
    logicAs<Event>(owner).removeTarget(other);
}

void areaObjects(const GameObject& owner, std::vector<GameObject*>& out) {
    out = logicAs<TriggerArea>(owner).targets;
}

void addAreaObject(GameObject& owner, GameObject* picked, int32_t) {
    logicAs<TriggerArea>(owner).addTarget(picked);
}

void removeAreaObject(GameObject& owner, GameObject* other, int32_t) {
    logicAs<TriggerArea>(owner).removeTarget(other);
}

template <int32_t Side> void hitSideObjects(const GameObject& owner, std::vector<GameObject*>& out) {
    out = logicAs<TriggerHit>(owner).sideTargets[Side];
}

template <int32_t Side> void addHitSideObject(GameObject& owner, GameObject* picked, int32_t) {
    logicAs<TriggerHit>(owner).addSideTarget(Side, picked);
}

template <int32_t Side> void removeHitSideObject(GameObject& owner, GameObject* other, int32_t) {
    logicAs<TriggerHit>(owner).removeSideTarget(Side, other);
}

template <int32_t End> void distanceEnd(const GameObject& owner, std::vector<GameObject*>& out) {
    const auto& distance = logicAs<ValueSourceDistance>(owner);
    if (GameObject* object = End == 0 ? distance.objectA : distance.objectB) {
        out.push_back(object);
    }
}

template <int32_t End> void setDistanceEnd(GameObject& owner, GameObject* picked, int32_t) {
    logicAs<ValueSourceDistance>(owner).setLink(End, picked);
}

// Whatever object is named, the reference goes.
template <int32_t End> void clearDistanceEnd(GameObject& owner, GameObject*, int32_t) {
    logicAs<ValueSourceDistance>(owner).setLink(End, nullptr);
}

void infoObject(const GameObject& owner, std::vector<GameObject*>& out) {
    if (GameObject* object = logicAs<ValueSourceObjectInfo>(owner).infoObject) {
        out.push_back(object);
    }
}

void setInfoObject(GameObject& owner, GameObject* picked, int32_t) {
    logicAs<ValueSourceObjectInfo>(owner).setInfoObject(picked);
}

void clearInfoObject(GameObject& owner, GameObject*, int32_t) {
    logicAs<ValueSourceObjectInfo>(owner).setInfoObject(nullptr);
}

void delayInput(const GameObject& owner, std::vector<GameObject*>& out) {
    if (ValueSource* input = logicAs<ValueSourceDelay>(owner).delayInput) {
        out.push_back(input);
    }
}

// The delay replays a value source: another picked object leaves it as it was.
void setDelayInput(GameObject& owner, GameObject* picked, int32_t) {
    if (auto* input = dynamic_cast<ValueSource*>(picked)) {
        logicAs<ValueSourceDelay>(owner).setDelayInput(input);
    }
}

void clearDelayInput(GameObject& owner, GameObject*, int32_t) {
    logicAs<ValueSourceDelay>(owner).setDelayInput(nullptr);
}

constexpr LinkPropertyRow setterRow(int32_t id, bool (*owns)(const GameObject&),
                                    void (*links)(const GameObject&, std::vector<GameObject*>&),
                                    void (*add)(GameObject&, GameObject*, int32_t),
                                    void (*remove)(GameObject&, GameObject*, int32_t)) {
    return {.id = id, .owns = owns, .shape = LinkShape::Setter, .links = links, .add = add, .remove = remove};
}

// ---- The rows ----

using Curve = ValueSourceCurve;
using Random = ValueSourceRandom;
using Variable = ValueSourceVariable;
using Distance = ValueSourceDistance;
using Operation = ValueSourceOperation;
using Angle = ValueSourceAngle;
using Function = ValueSourceFunction;

constexpr uint8_t kPublishOnChange = PropertyVariant::ChangeOnly;
constexpr PropertyValueKind kFlag = PropertyValueKind::Flag;
constexpr PropertyValueKind kWhole = PropertyValueKind::WholeNumber;

const std::array<ValuePropertyRow, 66> kLogicValueRows = {{
    // The switches.
    {.id = 7, .owns = hasEnabledSwitch, .read = enabledSwitch, .write = setEnabledSwitch, .kind = kFlag},
    {.id = 349,
     .owns = isListedLogicObject,
     .read = keepsActive,
     .write = setKeepsActive,
     .kind = kFlag,
     .variant = PropertyVariant::ChangeOnly},
    // Area triggers: what sets them off, and whether only once.
    {.id = 37,
     .owns = logicOwned<TriggerArea>,
     .read = logicMaskBit<TriggerArea, &TriggerArea::triggerMask, 1>,
     .write = setLogicMaskBit<TriggerArea, &TriggerArea::triggerMask, 1>,
     .kind = kFlag},
    {.id = 38,
     .owns = logicOwned<TriggerArea>,
     .read = logicMaskBit<TriggerArea, &TriggerArea::triggerMask, 2>,
     .write = setLogicMaskBit<TriggerArea, &TriggerArea::triggerMask, 2>,
     .kind = kFlag},
    {.id = 39,
     .owns = logicOwned<TriggerArea>,
     .read = logicMaskBit<TriggerArea, &TriggerArea::triggerMask, 4>,
     .write = setLogicMaskBit<TriggerArea, &TriggerArea::triggerMask, 4>,
     .kind = kFlag},
    {.id = 121,
     .owns = logicOwned<TriggerArea>,
     .read = logicFlag<TriggerArea, &TriggerArea::fireOnce>,
     .write = setLogicFlag<TriggerArea, &TriggerArea::fireOnce>,
     .kind = kFlag},
    // Interval triggers. The interval divides the clock: never below one tick.
    {.id = 93,
     .owns = logicOwned<TriggerInterval>,
     .read = logicWhole<TriggerInterval, &TriggerInterval::interval>,
     .write = setLogicWhole<TriggerInterval, &TriggerInterval::interval>,
     .kind = kWhole,
     .lowest = 1.0f},
    {.id = 94,
     .owns = logicOwned<TriggerInterval>,
     .read = logicWhole<TriggerInterval, &TriggerInterval::initialDelay>,
     .write = setLogicWhole<TriggerInterval, &TriggerInterval::initialDelay>,
     .kind = kWhole},
    {.id = 95,
     .owns = logicOwned<TriggerInterval>,
     .read = logicFlag<TriggerInterval, &TriggerInterval::limitFiring>,
     .write = setLogicFlag<TriggerInterval, &TriggerInterval::limitFiring>,
     .kind = kFlag},
    {.id = 96,
     .owns = logicOwned<TriggerInterval>,
     .read = logicWhole<TriggerInterval, &TriggerInterval::maxCount>,
     .write = setLogicWhole<TriggerInterval, &TriggerInterval::maxCount>,
     .kind = kWhole},
    // Hit triggers: the two sides' classes and firing once.
    {.id = 73,
     .owns = logicOwned<TriggerHit>,
     .read = hitSideBit<0, 1>,
     .write = setHitSideBit<0, 1>,
     .kind = kFlag},
    {.id = 74,
     .owns = logicOwned<TriggerHit>,
     .read = hitSideBit<0, 2>,
     .write = setHitSideBit<0, 2>,
     .kind = kFlag},
    {.id = 75,
     .owns = logicOwned<TriggerHit>,
     .read = hitSideBit<0, 4>,
     .write = setHitSideBit<0, 4>,
     .kind = kFlag},
    {.id = 77,
     .owns = logicOwned<TriggerHit>,
     .read = hitSideBit<1, 1>,
     .write = setHitSideBit<1, 1>,
     .kind = kFlag},
    {.id = 78,
     .owns = logicOwned<TriggerHit>,
     .read = hitSideBit<1, 2>,
     .write = setHitSideBit<1, 2>,
     .kind = kFlag},
    {.id = 79,
     .owns = logicOwned<TriggerHit>,
     .read = hitSideBit<1, 4>,
     .write = setHitSideBit<1, 4>,
     .kind = kFlag},
    {.id = 122,
     .owns = logicOwned<TriggerHit>,
     .read = logicFlag<TriggerHit, &TriggerHit::fireOnce>,
     .write = setLogicFlag<TriggerHit, &TriggerHit::fireOnce>,
     .kind = kFlag},
    // The input trigger's player: the level record holds players 0 to 3 only.
    {.id = 355,
     .owns = logicOwned<TriggerInput>,
     .read = logicWhole<TriggerInput, &TriggerInput::player>,
     .write = setLogicWhole<TriggerInput, &TriggerInput::player>,
     .kind = kWhole,
     .lowest = 0.0f,
     .highest = 3.0f},
    // Filters.
    {.id = 88,
     .owns = logicOwned<FilterCompare>,
     .read = logicWhole<FilterCompare, &FilterCompare::op>,
     .write = setLogicWhole<FilterCompare, &FilterCompare::op>,
     .kind = kWhole},
    {.id = 89,
     .owns = logicOwned<FilterCompare>,
     .read = logicNumber<FilterCompare, &FilterCompare::left>,
     .write = setLogicNumber<FilterCompare, &FilterCompare::left>},
    {.id = 90,
     .owns = logicOwned<FilterCompare>,
     .read = logicNumber<FilterCompare, &FilterCompare::right>,
     .write = setLogicNumber<FilterCompare, &FilterCompare::right>},
    {.id = 123,
     .owns = logicOwned<FilterDelay>,
     .read = logicWhole<FilterDelay, &FilterDelay::delay>,
     .write = setLogicWhole<FilterDelay, &FilterDelay::delay>,
     .kind = kWhole},
    {.id = 124,
     .owns = logicOwned<FilterItem>,
     .read = logicWhole<FilterItem, &FilterItem::itemKind>,
     .write = setLogicWhole<FilterItem, &FilterItem::itemKind>,
     .kind = kWhole},
    {.id = 306,
     .owns = logicOwned<FilterItem>,
     .read = logicWhole<FilterItem, &FilterItem::player>,
     .write = setLogicWhole<FilterItem, &FilterItem::player>,
     .kind = kWhole},
    // Events: modes, actions and amounts, used the next time the event acts.
    {.id = 9,
     .owns = logicOwned<EventDynamic>,
     .read = logicWhole<EventDynamic, &EventDynamic::mode>,
     .write = setLogicWhole<EventDynamic, &EventDynamic::mode>,
     .kind = kWhole},
    {.id = 84,
     .owns = logicOwned<EventCamera>,
     .read = logicWhole<EventCamera, &EventCamera::mode>,
     .write = setLogicWhole<EventCamera, &EventCamera::mode>,
     .kind = kWhole},
    {.id = 85,
     .owns = logicOwned<EventSetValue>,
     .read = logicWhole<EventSetValue, &EventSetValue::operation>,
     .write = setLogicWhole<EventSetValue, &EventSetValue::operation>,
     .kind = kWhole},
    {.id = 87,
     .owns = logicOwned<EventSetValue>,
     .read = logicNumber<EventSetValue, &EventSetValue::operand>,
     .write = setLogicNumber<EventSetValue, &EventSetValue::operand>},
    {.id = 151,
     .owns = logicOwned<EventGameLogic>,
     .read = logicWhole<EventGameLogic, &EventGameLogic::mode>,
     .write = setLogicWhole<EventGameLogic, &EventGameLogic::mode>,
     .kind = kWhole},
    {.id = 176,
     .owns = logicOwned<EventGameLogic>,
     .read = logicNumber<EventGameLogic, &EventGameLogic::value>,
     .write = setLogicNumber<EventGameLogic, &EventGameLogic::value>},
    {.id = 101,
     .owns = hasRestartFlag,
     .read = logicFlag<Event, &Event::resetAtCheckpoint>,
     .write = setLogicFlag<Event, &Event::resetAtCheckpoint>,
     .kind = kFlag},
    // Curves. A pass lasts at least one tick (the phase divides by it).
    {.id = 12,
     .owns = logicOwned<Curve>,
     .read = logicFlag<Curve, &Curve::rewindOnStop>,
     .write = publishFlag<Curve, &Curve::rewindOnStop>,
     .kind = kFlag,
     .variant = kPublishOnChange},
    {.id = 13,
     .owns = logicOwned<Curve>,
     .read = logicWhole<Curve, &Curve::easing>,
     .write = publishWhole<Curve, &Curve::easing>,
     .kind = kWhole,
     .variant = kPublishOnChange},
    {.id = 14,
     .owns = logicOwned<Curve>,
     .read = logicNumber<Curve, &Curve::from>,
     .write = publishNumber<Curve, &Curve::from>,
     .variant = kPublishOnChange},
    {.id = 15,
     .owns = logicOwned<Curve>,
     .read = logicNumber<Curve, &Curve::to>,
     .write = publishNumber<Curve, &Curve::to>,
     .variant = kPublishOnChange},
    {.id = 16,
     .owns = logicOwned<Curve>,
     .read = logicWhole<Curve, &Curve::duration>,
     .write = publishWhole<Curve, &Curve::duration>,
     .kind = kWhole,
     .variant = kPublishOnChange,
     .lowest = 1.0f},
    {.id = 17,
     .owns = logicOwned<Curve>,
     .read = logicFlag<Curve, &Curve::loop>,
     .write = publishFlag<Curve, &Curve::loop>,
     .kind = kFlag,
     .variant = kPublishOnChange},
    {.id = 18,
     .owns = logicOwned<Curve>,
     .read = logicFlag<Curve, &Curve::pingPong>,
     .write = publishFlag<Curve, &Curve::pingPong>,
     .kind = kFlag,
     .variant = kPublishOnChange},
    {.id = 29,
     .owns = logicOwned<Curve>,
     .read = logicWhole<Curve, &Curve::delay>,
     .write = publishWhole<Curve, &Curve::delay>,
     .kind = kWhole,
     .variant = kPublishOnChange},
    {.id = 209,
     .owns = logicOwned<Curve>,
     .read = logicFlag<Curve, &Curve::phaseShift>,
     .write = publishFlag<Curve, &Curve::phaseShift>,
     .kind = kFlag,
     .variant = kPublishOnChange},
    // Random sources. The mode takes the widget's value as it is and rebuilds the panel, which
    // then shows the interval or the output; the interval divides the clock.
    {.id = 21,
     .owns = logicOwned<Random>,
     .read = logicWhole<Random, &Random::seed>,
     .write = publishWhole<Random, &Random::seed>,
     .kind = kWhole,
     .variant = kPublishOnChange},
    {.id = 22,
     .owns = logicOwned<Random>,
     .read = logicNumber<Random, &Random::minimum>,
     .write = publishNumber<Random, &Random::minimum>,
     .variant = kPublishOnChange},
    {.id = 23,
     .owns = logicOwned<Random>,
     .read = logicNumber<Random, &Random::maximum>,
     .write = publishNumber<Random, &Random::maximum>,
     .variant = kPublishOnChange},
    {.id = 24,
     .owns = logicOwned<Random>,
     .read = logicFlag<Random, &Random::onSignal>,
     .write = publishFlag<Random, &Random::onSignal>,
     .kind = kFlag,
     .variant = PropertyVariant::ChangeOnly | PropertyVariant::AlwaysRefresh | PropertyVariant::RawValue},
    {.id = 25,
     .owns = logicOwned<Random>,
     .read = logicWhole<Random, &Random::interval>,
     .write = publishWhole<Random, &Random::interval>,
     .kind = kWhole,
     .variant = kPublishOnChange,
     .lowest = 1.0f},
    // Variables. The smoothing mode is 0 or 1.
    {.id = 31,
     .owns = logicOwned<Variable>,
     .read = logicNumber<Variable, &Variable::target>,
     .write = publishNumber<Variable, &Variable::target>,
     .variant = kPublishOnChange},
    {.id = 32,
     .owns = logicOwned<Variable>,
     .read = logicFlag<Variable, &Variable::smoothing>,
     .write = publishFlag<Variable, &Variable::smoothing>,
     .kind = kFlag,
     .variant = kPublishOnChange},
    {.id = 33,
     .owns = logicOwned<Variable>,
     .read = logicWhole<Variable, &Variable::smoothingMode>,
     .write = publishWhole<Variable, &Variable::smoothingMode>,
     .kind = kWhole,
     .variant = kPublishOnChange,
     .lowest = 0.0f,
     .highest = 1.0f},
    {.id = 34,
     .owns = logicOwned<Variable>,
     .read = logicNumber<Variable, &Variable::factor>,
     .write = publishNumber<Variable, &Variable::factor>,
     .variant = kPublishOnChange},
    {.id = 35,
     .owns = logicOwned<Variable>,
     .read = logicNumber<Variable, &Variable::step>,
     .write = publishNumber<Variable, &Variable::step>,
     .variant = kPublishOnChange},
    {.id = 36,
     .owns = logicOwned<Variable>,
     .read = logicNumber<Variable, &Variable::maxStep>,
     .write = publishNumber<Variable, &Variable::maxStep>,
     .variant = kPublishOnChange},
    {.id = 251,
     .owns = logicOwned<Variable>,
     .read = logicFlag<Variable, &Variable::resetAtCheckpoint>,
     .write = publishFlag<Variable, &Variable::resetAtCheckpoint>,
     .kind = kFlag,
     .variant = kPublishOnChange},
    // Distances: used at the next computation, nothing published.
    {.id = 139,
     .owns = logicOwned<Distance>,
     .read = logicFlag<Distance, &Distance::isSigned>,
     .write = setLogicFlag<Distance, &Distance::isSigned>,
     .kind = kFlag},
    {.id = 142,
     .owns = logicOwned<Distance>,
     .read = logicWhole<Distance, &Distance::axis>,
     .write = setLogicWhole<Distance, &Distance::axis>,
     .kind = kWhole},
    {.id = 143,
     .owns = logicOwned<Distance>,
     .read = logicWhole<Distance, &Distance::distanceMode>,
     .write = setLogicWhole<Distance, &Distance::distanceMode>,
     .kind = kWhole},
    // Operations.
    {.id = 144,
     .owns = logicOwned<Operation>,
     .read = logicWhole<Operation, &Operation::operation>,
     .write = publishWhole<Operation, &Operation::operation>,
     .kind = kWhole,
     .variant = kPublishOnChange},
    {.id = 145,
     .owns = logicOwned<Operation>,
     .read = logicNumber<Operation, &Operation::operandA>,
     .write = publishNumber<Operation, &Operation::operandA>,
     .variant = kPublishOnChange},
    {.id = 146,
     .owns = logicOwned<Operation>,
     .read = logicNumber<Operation, &Operation::operandB>,
     .write = publishNumber<Operation, &Operation::operandB>,
     .variant = kPublishOnChange},
    // Object info.
    {.id = 336,
     .owns = logicOwned<ValueSourceObjectInfo>,
     .read = logicWhole<ValueSourceObjectInfo, &ValueSourceObjectInfo::infoKind>,
     .write = setLogicWhole<ValueSourceObjectInfo, &ValueSourceObjectInfo::infoKind>,
     .kind = kWhole},
    // Angles. The offset publishes after every store.
    {.id = 338,
     .owns = logicOwned<Angle>,
     .read = logicWhole<Angle, &Angle::angleMode>,
     .write = publishWhole<Angle, &Angle::angleMode>,
     .kind = kWhole,
     .variant = kPublishOnChange},
    {.id = 350,
     .owns = logicOwned<Angle>,
     .read = logicFlag<Angle, &Angle::absolute>,
     .write = setAngleAbsolute,
     .kind = kWhole,
     .variant = kPublishOnChange},
    {.id = 351,
     .owns = logicOwned<Angle>,
     .read = logicNumber<Angle, &Angle::offset>,
     .write = publishNumber<Angle, &Angle::offset>},
    // Functions, toggles and delays.
    {.id = 341,
     .owns = logicOwned<Function>,
     .read = logicWhole<Function, &Function::function>,
     .write = publishWhole<Function, &Function::function>,
     .kind = kWhole,
     .variant = kPublishOnChange},
    {.id = 342,
     .owns = logicOwned<Function>,
     .read = logicNumber<Function, &Function::input>,
     .write = publishNumber<Function, &Function::input>,
     .variant = kPublishOnChange},
    {.id = 343,
     .owns = logicOwned<ValueSourceToggle>,
     .read = logicNumber<ValueSourceToggle, &ValueSourceToggle::initialValue>,
     .write = setToggleStart,
     .variant = kPublishOnChange},
    {.id = 345,
     .owns = logicOwned<ValueSourceDelay>,
     .read = logicWhole<ValueSourceDelay, &ValueSourceDelay::delayTicks>,
     .write = publishWhole<ValueSourceDelay, &ValueSourceDelay::delayTicks>,
     .kind = kWhole,
     .variant = kPublishOnChange},
}};

const std::array<LinkPropertyRow, 29> kLogicLinkRows = {{
    // The outputs, named by their slot.
    outputRow<0, false>(8, logicOwned<TriggerArea>),
    outputRow<0, false>(41, logicOwned<TriggerButton>),
    outputRow<0, false>(81, logicOwned<TriggerHit>),
    outputRow<1, false>(221, logicOwned<TriggerHit>),
    outputRow<0, false>(20, logicOwned<ValueSource>),
    outputRow<1, false>(19, logicOwned<Curve>),
    outputRow<0, false>(186, isExplosiveCarrier),
    outputRow<0, false>(205, logicOwned<ObjectEmitter>),
    outputRow<0, true>(11, hasPlainOutput),
    outputRow<0, true>(97, logicOwned<TriggerInterval>),
    outputRow<0, true>(356, logicOwned<TriggerInput>),
    outputRow<1, true>(358, logicOwned<TriggerInput>),
    outputRow<2, true>(357, logicOwned<TriggerInput>),
    outputRow<0, true>(91, isCompareOrItemFilter),
    outputRow<1, true>(92, isCompareOrItemFilter),
    // The objects an event acts on; every event names their lines by its own kind.
    setterRow(10, hasEventInputs, eventInputs, addEventInput, removeEventInput),
    setterRow(27, hasEventInputs, eventInputs, addEventInput, removeEventInput),
    setterRow(51, hasEventInputs, eventInputs, addEventInput, removeEventInput),
    setterRow(86, hasEventInputs, eventInputs, addEventInput, removeEventInput),
    setterRow(133, hasEventInputs, eventInputs, addEventInput, removeEventInput),
    setterRow(136, hasEventInputs, eventInputs, addEventInput, removeEventInput),
    setterRow(291, hasEventInputs, eventInputs, addEventInput, removeEventInput),
    // Trigger lists: the area's objects, the hit trigger's two sides.
    setterRow(40, logicOwned<TriggerArea>, areaObjects, addAreaObject, removeAreaObject),
    setterRow(76, logicOwned<TriggerHit>, hitSideObjects<0>, addHitSideObject<0>, removeHitSideObject<0>),
    setterRow(80, logicOwned<TriggerHit>, hitSideObjects<1>, addHitSideObject<1>, removeHitSideObject<1>),
    // Value sources' single references.
    setterRow(140, logicOwned<Distance>, distanceEnd<0>, setDistanceEnd<0>, clearDistanceEnd<0>),
    setterRow(141, logicOwned<Distance>, distanceEnd<1>, setDistanceEnd<1>, clearDistanceEnd<1>),
    setterRow(337, logicOwned<ValueSourceObjectInfo>, infoObject, setInfoObject, clearInfoObject),
    setterRow(344, logicOwned<ValueSourceDelay>, delayInput, setDelayInput, clearDelayInput),
}};

} // namespace

PropertyRowFamily logicPropertyRows() {
    return {kLogicValueRows, kLogicLinkRows};
}

} // namespace q
