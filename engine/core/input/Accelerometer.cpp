/*
 * Emulates a tilt sensor from key presses. The view's key hook calls accelerometerKeyHook, which
 * moves or levels one of three axes shared by the process, and a change makes the hooked
 * Accelerometer copy the axes into its sample and pass it to its delegate. g_hooked names the
 * accelerometer that last received a delegate; without one, key messages are ignored.
 */
#include "engine/core/input/Accelerometer.h"

#include "engine/core/base/EngineHooks.h"

#include "engine/core/input/AccelerometerDelegate.h"

#include <algorithm>
#include <ctime>

namespace engine {

namespace {

constexpr uint32_t kVirtualKeyLeft = 0x25;
constexpr uint32_t kVirtualKeyUp = 0x26;
constexpr uint32_t kVirtualKeyRight = 0x27;
constexpr uint32_t kVirtualKeyDown = 0x28;
constexpr uint32_t kVirtualKeyComma = 0xBC;
constexpr uint32_t kVirtualKeyPeriod = 0xBE;

// The single-precision step, widened.
constexpr double kStep = static_cast<double>(0.2f);

double g_x = 0.0;
double g_y = 0.0;
double g_z = 0.0;

// The accelerometer whose delegate installed the key hook.
Accelerometer* g_hooked = nullptr;

// Installs (and removes, with null) the key hook in the view, through the engine hooks.
void setViewKeyHook(ViewKeyHook hook) {
    if (engineHooks().setViewKeyHook)
        engineHooks().setViewKeyHook(hook);
}

// Returns null for a key without an axis and then leaves sign untouched, so callers test the
// pointer first.
double* axisOf(uint32_t virtualKey, double& sign) {
    switch (virtualKey) {
    case kVirtualKeyLeft:
        sign = -1.0;
        return &g_x;
    case kVirtualKeyRight:
        sign = 1.0;
        return &g_x;
    case kVirtualKeyUp:
        sign = 1.0;
        return &g_y;
    case kVirtualKeyDown:
        sign = -1.0;
        return &g_y;
    case kVirtualKeyComma:
        sign = 1.0;
        return &g_z;
    case kVirtualKeyPeriod:
        sign = -1.0;
        return &g_z;
    default:
        return nullptr;
    }
}

} // namespace

double accelerometerX() {
    return g_x;
}

double accelerometerY() {
    return g_y;
}

double accelerometerZ() {
    return g_z;
}

Accelerometer::~Accelerometer() {
    // Only the current holder of the hook may remove it; leaving it installed would let a key
    // message reach a destroyed object through g_hooked.
    if (g_hooked == this) {
        setViewKeyHook(nullptr);
        g_hooked = nullptr;
    }
}

void Accelerometer::setDelegate(AccelerometerDelegate* delegate) {
    m_delegate = delegate;
    if (delegate) {
        g_hooked = this;
        setViewKeyHook(&accelerometerKeyHook);
        return;
    }
    if (g_hooked == this) {
        setViewKeyHook(nullptr);
        g_hooked = nullptr;
    }
    g_x = g_y = g_z = 0.0;
}

void Accelerometer::sendSample() {
    if (!m_delegate)
        return;
    m_sample.x = g_x;
    m_sample.y = g_y;
    m_sample.z = g_z;
    m_sample.timestamp = static_cast<double>(std::time(nullptr)) / 100.0;
    m_delegate->onAcceleration(&m_sample);
}

bool accelerometerKeyDown(uint32_t virtualKey) {
    double sign = 0.0;
    double* axis = axisOf(virtualKey, sign);
    if (!axis)
        return false;
    const double before = *axis;
    *axis = std::clamp(before + sign * kStep, -1.0, 1.0);
    // False at the limit, so key repeats there send no samples: from 0, the fifth press of Right
    // reaches 1.0 and the sixth is clamped back to 1.0.
    return *axis != before;
}

bool accelerometerKeyUp(uint32_t virtualKey) {
    double sign = 0.0;
    double* axis = axisOf(virtualKey, sign);
    if (!axis)
        return false;
    *axis = 0.0;
    // True even if the axis was already 0, so releasing a mapped key sends a sample while a
    // delegate is set.
    return true;
}

void accelerometerKeyHook(uint32_t message, uint32_t virtualKey, intptr_t) {
    if (!g_hooked)
        return;
    bool changed = false;
    if (message == KeyHookKeyDown)
        changed = accelerometerKeyDown(virtualKey);
    else if (message == KeyHookKeyUp)
        changed = accelerometerKeyUp(virtualKey);
    if (changed)
        g_hooked->sendSample();
}

} // namespace engine
