/*
 * Keeps three enabled flags and turns them into registrations with the touch dispatcher, keypad
 * dispatcher and accelerometer. A setter called on a layer that is not running only stores the
 * flag; onEnter then registers whatever is enabled and onExit takes it back. The engine hooks may
 * return null, so each use checks first.
 */
#include "engine/scene/node/Layer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Accelerometer.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/core/input/TouchDispatcher.h"

namespace engine {

Layer::Layer() {
    // Position places the lower-left corner, while scale and rotation still turn about the centre
    // given by the anchor (0.5, 0.5).
    setIgnoreAnchorForPosition(true);
    setAnchorPoint(Point(0.5f, 0.5f));
}

Layer* Layer::create() {
    return initAndAutorelease(new Layer(), [](Layer* layer) { return layer->init(); });
}

// The flags are written directly, without the setters, so nothing is unregistered here; call it
// before the layer enters.
bool Layer::init() {
    setContentSize(engineWindowSize());
    m_touchEnabled = false;
    m_accelerometerEnabled = false;
    return true;
}

void Layer::registerTouchHandling() {
    TouchDispatcher* dispatcher = engineTouchDispatcher();
    if (!dispatcher)
        return;
    // The standard registration passes a fixed priority of 0, so the touch priority and
    // swallowsTouches count only in one-by-one mode.
    if (m_touchMode == kTouchAllAtOnce)
        dispatcher->addStandardDelegate(this, 0);
    else
        dispatcher->addTargetedDelegate(this, m_touchPriority, swallowsTouches);
}

bool Layer::isTouchEnabled() const {
    return m_touchEnabled;
}

void Layer::setTouchEnabled(bool enabled) {
    if (enabled == m_touchEnabled)
        return;
    m_touchEnabled = enabled;
    // While the layer is not running the flag alone is enough, since onEnter registers from it.
    if (!m_running)
        return;
    if (enabled)
        registerTouchHandling();
    else if (TouchDispatcher* dispatcher = engineTouchDispatcher())
        dispatcher->removeDelegate(this);
}

void Layer::setTouchMode(int32_t mode) {
    if (mode == m_touchMode)
        return;
    m_touchMode = mode;
    if (m_touchEnabled) {
        // The dispatcher learns the mode only at registration, so the layer is taken out and added
        // again. Off and on is needed because setTouchEnabled ignores an unchanged value.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int32_t Layer::getTouchMode() const {
    return m_touchMode;
}

void Layer::setTouchPriority(int32_t priority) {
    if (priority == m_touchPriority)
        return;
    m_touchPriority = priority;
    if (m_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int32_t Layer::getTouchPriority() const {
    return m_touchPriority;
}

bool Layer::isAccelerometerEnabled() const {
    return m_accelerometerEnabled;
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (enabled == m_accelerometerEnabled)
        return;
    m_accelerometerEnabled = enabled;
    if (!m_running)
        return;
    if (Accelerometer* accelerometer = engineAccelerometer())
        accelerometer->setDelegate(enabled ? this : nullptr);
}

void Layer::setAccelerometerInterval(double) {}

bool Layer::isKeypadEnabled() const {
    return m_keypadEnabled;
}

void Layer::setKeypadEnabled(bool enabled) {
    if (enabled == m_keypadEnabled)
        return;
    m_keypadEnabled = enabled;
    if (!m_running)
        return;
    if (enabled)
        registerKeypad();
    else
        unregisterKeypad();
}

void Layer::registerKeypad() {
    // The flag makes repeated calls harmless: onEnter and setKeypadEnabled can both ask for
    // registration, but the delegate is added once.
    if (m_keypadRegistered)
        return;
    if (KeypadDispatcher* dispatcher = engineKeypadDispatcher())
        dispatcher->addDelegate(this);
    m_keypadRegistered = true;
}

void Layer::unregisterKeypad() {
    if (!m_keypadRegistered)
        return;
    if (KeypadDispatcher* dispatcher = engineKeypadDispatcher())
        dispatcher->removeDelegate(this);
    m_keypadRegistered = false;
}

void Layer::onEnter() {
    // Touches first, so that the layer's handler is registered before its children's.
    if (m_touchEnabled)
        registerTouchHandling();
    // Node::onEnter sets m_running and enters the children, so their accelerometer claims come
    // before this layer's, and the later setDelegate call replaces them.
    Node::onEnter();
    if (m_accelerometerEnabled)
        if (Accelerometer* accelerometer = engineAccelerometer())
            accelerometer->setDelegate(this);
    if (m_keypadEnabled)
        registerKeypad();
}

void Layer::onEnterTransitionFinished() {
    // Claimed a second time because another layer's onExit may have set the delegate to null since
    // this layer entered.
    if (m_accelerometerEnabled)
        if (Accelerometer* accelerometer = engineAccelerometer())
            accelerometer->setDelegate(this);
    Node::onEnterTransitionFinished();
}

void Layer::onExit() {
    if (m_touchEnabled)
        if (TouchDispatcher* dispatcher = engineTouchDispatcher())
            dispatcher->removeDelegate(this);
    if (m_accelerometerEnabled)
        if (Accelerometer* accelerometer = engineAccelerometer())
            accelerometer->setDelegate(nullptr);
    if (m_keypadEnabled)
        unregisterKeypad();
    // Node::onExit comes last, so this layer's input is already off when its children exit.
    Node::onExit();
}

bool Layer::onTouchBegan(Touch*, void*) {
    return true;
}

void Layer::onAcceleration(Acceleration*) {}

} // namespace engine
