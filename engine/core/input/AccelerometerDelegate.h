#pragma once

#include "engine/core/input/Acceleration.h"

namespace engine {

// Receives the accelerometer's samples.
class AccelerometerDelegate {
public:
    virtual ~AccelerometerDelegate() = default;
    virtual void onAcceleration(Acceleration* sample) = 0;
};

} // namespace engine
