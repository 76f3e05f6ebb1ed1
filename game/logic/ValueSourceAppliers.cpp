// The apply-value handlers of the value sources' own input properties, and the factory of the
// kinds. A handler converts the value as the property's definition says and writes it into every
// member of the kind the property belongs to (other members are left alone: a damaged level can
// connect a value source to any id of any object). Most store only a changed value and then make
// the value source publish at once, so that what it feeds follows within the same call.
#include "game/logic/ValueSource.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/logic/ValueSourceInputs.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/applicable/PropertyValueAppliers.h"

#include <algorithm>
#include <cstdint>

namespace q::SignalSystem {

namespace {

using Members = std::vector<GameObject*>;

// A field of one kind written by a handler, and what a store is followed by.
enum class After { Publish, Nothing };

template <typename Kind, typename Field>
void storeEach(const Members& members, Field newValue, Field Kind::*field, After after) {
    for (GameObject* member : members) {
        auto* source = dynamic_cast<Kind*>(member);
        if (!source) {
            continue;
        }
        // Exact comparison; a stored NaN always counts as changed.
        if (source->*field == newValue) {
            continue;
        }
        source->*field = newValue;
        if (after == After::Publish) {
            source->publishValue();
        }
    }
}

template <typename Kind, float Kind::*Field, After after = After::Publish>
void applyNumber(const Members& members, int32_t id, float value) {
    storeEach<Kind, float>(members, convertPropertyValue(id, value), Field, after);
}

// Whole numbers are truncated toward zero once, after the conversion.
template <typename Kind, int32_t Kind::*Field, After after = After::Publish, int32_t lowest = INT32_MIN>
void applyWhole(const Members& members, int32_t id, float value) {
    storeEach<Kind, int32_t>(members, std::max(lowest, truncatedInt(convertPropertyValue(id, value))), Field,
                             after);
}

// Flags are set by a converted value other than 0 (a NaN sets them).
template <typename Kind, bool Kind::*Field, After after = After::Publish>
void applyFlag(const Members& members, int32_t id, float value) {
    storeEach<Kind, bool>(members, convertPropertyValue(id, value) != 0.0f, Field, after);
}

// The random kind's mode switch takes the raw value.
void applyRandomMode(const Members& members, int32_t, float value) {
    storeEach<ValueSourceRandom, bool>(members, value != 0.0f, &ValueSourceRandom::onSignal, After::Publish);
}

// The variable's smoothing mode is 0 or 1.
void applySmoothingMode(const Members& members, int32_t id, float value) {
    const int32_t mode = std::clamp(truncatedInt(convertPropertyValue(id, value)), 0, 1);
    storeEach<ValueSourceVariable, int32_t>(members, mode, &ValueSourceVariable::smoothingMode,
                                            After::Publish);
}

// The angle's offset publishes after every store, changed or not.
void applyAngleOffset(const Members& members, int32_t id, float value) {
    const float offset = convertPropertyValue(id, value);
    for (GameObject* member : members) {
        if (auto* angle = dynamic_cast<ValueSourceAngle*>(member)) {
            angle->offset = offset;
            angle->publishValue();
        }
    }
}

// The toggle's start value sets its state too, when it changed.
void applyToggleStart(const Members& members, int32_t id, float value) {
    const float start = convertPropertyValue(id, value);
    for (GameObject* member : members) {
        auto* toggle = dynamic_cast<ValueSourceToggle*>(member);
        if (toggle && toggle->initialValue != start) {
            toggle->initialValue = toggle->state = start;
            toggle->publishValue();
        }
    }
}

} // namespace

void installValueSourceAppliers() {
    using Curve = ValueSourceCurve;
    using Random = ValueSourceRandom;
    using Variable = ValueSourceVariable;
    using Distance = ValueSourceDistance;
    using Operation = ValueSourceOperation;
    using Angle = ValueSourceAngle;
    using Function = ValueSourceFunction;
    setPropertyValueApplier(13, applyWhole<Curve, &Curve::easing>);
    setPropertyValueApplier(14, applyNumber<Curve, &Curve::from>);
    setPropertyValueApplier(15, applyNumber<Curve, &Curve::to>);
    // No pass is shorter than one tick, and no draw interval (a division by zero otherwise).
    setPropertyValueApplier(16, applyWhole<Curve, &Curve::duration, After::Publish, 1>);
    setPropertyValueApplier(17, applyFlag<Curve, &Curve::loop>);
    setPropertyValueApplier(18, applyFlag<Curve, &Curve::pingPong>);
    setPropertyValueApplier(29, applyWhole<Curve, &Curve::delay>);
    setPropertyValueApplier(209, applyFlag<Curve, &Curve::phaseShift>);
    setPropertyValueApplier(21, applyWhole<Random, &Random::seed>);
    setPropertyValueApplier(22, applyNumber<Random, &Random::minimum>);
    setPropertyValueApplier(23, applyNumber<Random, &Random::maximum>);
    setPropertyValueApplier(24, applyRandomMode);
    setPropertyValueApplier(25, applyWhole<Random, &Random::interval, After::Publish, 1>);
    setPropertyValueApplier(31, applyNumber<Variable, &Variable::target>);
    setPropertyValueApplier(32, applyFlag<Variable, &Variable::smoothing>);
    setPropertyValueApplier(33, applySmoothingMode);
    setPropertyValueApplier(34, applyNumber<Variable, &Variable::factor>);
    setPropertyValueApplier(35, applyNumber<Variable, &Variable::step>);
    setPropertyValueApplier(36, applyNumber<Variable, &Variable::maxStep>);
    setPropertyValueApplier(251, applyFlag<Variable, &Variable::resetAtCheckpoint>);
    setPropertyValueApplier(139, applyFlag<Distance, &Distance::isSigned, After::Nothing>);
    setPropertyValueApplier(142, applyWhole<Distance, &Distance::axis, After::Nothing>);
    setPropertyValueApplier(143, applyWhole<Distance, &Distance::distanceMode, After::Nothing>);
    setPropertyValueApplier(144, applyWhole<Operation, &Operation::operation>);
    setPropertyValueApplier(145, applyNumber<Operation, &Operation::operandA>);
    setPropertyValueApplier(146, applyNumber<Operation, &Operation::operandB>);
    setPropertyValueApplier(
        336, applyWhole<ValueSourceObjectInfo, &ValueSourceObjectInfo::infoKind, After::Nothing>);
    setPropertyValueApplier(338, applyWhole<Angle, &Angle::angleMode>);
    setPropertyValueApplier(350, applyFlag<Angle, &Angle::absolute>);
    setPropertyValueApplier(351, applyAngleOffset);
    setPropertyValueApplier(341, applyWhole<Function, &Function::function>);
    setPropertyValueApplier(342, applyNumber<Function, &Function::input>);
    setPropertyValueApplier(343, applyToggleStart);
    setPropertyValueApplier(345, applyWhole<ValueSourceDelay, &ValueSourceDelay::delayTicks>);
}

ValueSource* makeValueSource(int32_t kind) {
    switch (kind) {
    case 0:
        return new ValueSourceCurve();
    case 1:
        return new ValueSourceRandom();
    case 2:
        return new ValueSourceVariable();
    case 3:
        return new ValueSourceDistance();
    case 4:
        return new ValueSourceOperation();
    case 5:
        return new ValueSourceObjectInfo();
    case 6:
        return new ValueSourceAngle();
    case 7:
        return new ValueSourceDelay();
    case 8:
        return new ValueSourceFunction();
    case 9:
        return new ValueSourceToggle();
    default:
        return nullptr;
    }
}

} // namespace q::SignalSystem
