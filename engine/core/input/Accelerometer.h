#pragma once

#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Acceleration.h"

#include <cstdint>

namespace engine {

class AccelerometerDelegate;

// The accelerometer of a desktop that has none: while a delegate is set, the
// arrow keys tilt x and y and the comma and period keys tilt z, by 0.2 per key
// press (and per key repeat) up to +-1; releasing a key levels its axis. The
// director owns the one accelerometer.
class Accelerometer {
public:
    Accelerometer() = default;
    ~Accelerometer();
    Accelerometer(const Accelerometer&) = delete;
    Accelerometer& operator=(const Accelerometer&) = delete;

    // With a delegate the view's key hook drives this accelerometer; with null the
    // hook goes and the axes are levelled, without a sample.
    void setDelegate(AccelerometerDelegate* delegate);
    AccelerometerDelegate* getDelegate() const { return m_delegate; }
    const Acceleration& getSample() const { return m_sample; }

    // Hands the current axes to the delegate as a new sample.
    void sendSample();

private:
    AccelerometerDelegate* m_delegate = nullptr;
    Acceleration m_sample;
};

// The emulated axes, shared by the process; 0 at start.
double accelerometerX();
double accelerometerY();
double accelerometerZ();

// The view's key hook while an accelerometer delegate is set.
void accelerometerKeyHook(uint32_t message, uint32_t virtualKey, intptr_t parameter);
// A key press (Windows virtual-key numbers): true when it moved its axis. A key
// release: true when the key has an axis, which is levelled.
bool accelerometerKeyDown(uint32_t virtualKey);
bool accelerometerKeyUp(uint32_t virtualKey);

} // namespace engine
