/*
 * Wraps a float as an Object and hands itself to visitors through visitFloat.
 */
#pragma once

#include "engine/core/containers/BoxedValue.h"

#include <cstdint>

namespace engine {

// A boxed float.
class Float : public BoxedValue<Float, float> {
public:
    using BoxedValue::BoxedValue;
    void acceptVisitor(DataVisitor& visitor) override;
};

} // namespace engine
