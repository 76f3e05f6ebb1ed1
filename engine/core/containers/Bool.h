/*
 * Defines a boxed boolean that reuses BoxedValue's constructors and adds its own visitor dispatch.
 */
#pragma once

#include "engine/core/containers/BoxedValue.h"

#include <cstdint>

namespace engine {

// A boxed boolean.
class Bool : public BoxedValue<Bool, bool> {
public:
    using BoxedValue::BoxedValue;
    void acceptVisitor(DataVisitor& visitor) override;
};

} // namespace engine
