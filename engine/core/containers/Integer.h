#pragma once

#include "engine/core/containers/BoxedValue.h"

#include <cstdint>

namespace engine {

// A boxed signed 32-bit integer.
class Integer : public BoxedValue<Integer, int32_t> {
public:
    using BoxedValue::BoxedValue;
    void acceptVisitor(DataVisitor& visitor) override;
};

} // namespace engine
