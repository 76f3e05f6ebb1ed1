#pragma once

#include "engine/core/input/AccelerometerDelegate.h"
#include "engine/core/input/KeypadDelegate.h"
#include "engine/core/input/TouchDelegate.h"
#include "engine/scene/node/Node.h"

#include <cstdint>

namespace engine {

// A node that receives input: touches through the director's touch dispatcher, input events
// through its keypad dispatcher and samples from its accelerometer. It is registered only while it
// is running, and only for the kinds of input that are enabled; its keypad delegate is never
// registered twice. Its position places its origin; it covers the window.
class Layer : public Node, public TouchDelegate, public AccelerometerDelegate, public KeypadDelegate {
public:
    // Touch modes.
    static constexpr int32_t kTouchAllAtOnce = 0; // a standard handler that receives touch sets
    static constexpr int32_t kTouchOneByOne = 1;  // a targeted handler offered each touch alone

    Layer();

    static Layer* create();

    // Content size = the window size; touch and accelerometer off.
    bool init() override;
    void onEnter() override;
    void onEnterTransitionFinished() override;
    void onExit() override;

    // All at once: a standard handler at priority 0; one by one: a targeted handler with the touch
    // priority and swallowsTouches.
    virtual void registerTouchHandling();
    virtual bool isTouchEnabled() const;
    virtual void setTouchEnabled(bool enabled);
    // A change re-registers a touch-enabled layer.
    virtual void setTouchMode(int32_t mode);
    virtual int32_t getTouchMode() const;
    virtual void setTouchPriority(int32_t priority);
    virtual int32_t getTouchPriority() const;
    virtual bool isAccelerometerEnabled() const;
    virtual void setAccelerometerEnabled(bool enabled);
    // The desktop accelerometer has no interval to set: nothing happens.
    virtual void setAccelerometerInterval(double seconds);
    virtual bool isKeypadEnabled() const;
    virtual void setKeypadEnabled(bool enabled);

    // Claims every touch; subclasses override the touch operations to handle them.
    bool onTouchBegan(Touch* touch, void* event) override;
    void onAcceleration(Acceleration* sample) override;

    bool isKeypadRegistered() const { return m_keypadRegistered; }

    // Whether a targeted registration keeps the touches it claims from handlers below it. Screens that
    // let touches pass set it to false.
    bool swallowsTouches = true;

protected:
    void registerKeypad();
    void unregisterKeypad();

    bool m_touchEnabled = false;
    bool m_accelerometerEnabled = false;
    bool m_keypadEnabled = false;
    // The keypad delegate is currently added to the keypad dispatcher.
    bool m_keypadRegistered = false;
    int32_t m_touchPriority = 0;
    int32_t m_touchMode = kTouchAllAtOnce;
};

} // namespace engine
