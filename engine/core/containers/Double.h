/*
 * Wraps a double as an Object and hands itself to visitors through visitDouble.
 */
#pragma once

#include "engine/core/containers/BoxedValue.h"

#include <cstdint>

namespace engine {

// A boxed double.
class Double : public BoxedValue<Double, double> {
public:
    using BoxedValue::BoxedValue;
    void acceptVisitor(DataVisitor& visitor) override;
};

} // namespace engine
