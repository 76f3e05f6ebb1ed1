/*
 * Registers a creator that gives property 374 a button when the selection contains a
 * ValueSourceAngle.
 */
#include "game/logic/AngleSourcePropertyHandlers.h"

#include "game/logic/ValueSourceMeasure.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/properties/ObjectPropertyButton.h"

#include <memory>
#include <vector>

namespace q::SignalSystem {

namespace {

constexpr int32_t kZeroAngleProperty = 374;

// One match is enough, and several still give one button. An empty selection or one without a
// match returns null.
std::unique_ptr<ObjectProperty> zeroAngleButton(const std::vector<GameObject*>& members, int32_t id) {
    for (const GameObject* member : members) {
        if (dynamic_cast<const ValueSourceAngle*>(member)) {
            return std::make_unique<ObjectPropertyButton>(id);
        }
    }
    return nullptr;
}

} // namespace

void installAngleSourcePropertyHandlers() {
    setPropertyWidgetCreator(kZeroAngleProperty, zeroAngleButton);
}

} // namespace q::SignalSystem
