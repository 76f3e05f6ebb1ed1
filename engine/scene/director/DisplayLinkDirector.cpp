#include "engine/scene/director/DisplayLinkDirector.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/core/runtime/Application.h"

namespace engine {

void DisplayLinkDirector::setFrameInterval(double seconds) {
    m_frameInterval = seconds;
    if (!m_frameLoopStopped) {
        stopFrameLoop();
        startFrameLoop();
    }
}

void DisplayLinkDirector::stopFrameLoop() {
    m_frameLoopStopped = true;
}

void DisplayLinkDirector::startFrameLoop() {
    readTimeOfDay(&m_lastFrameTime);
    m_frameLoopStopped = false;
    if (Application* application = Application::instance())
        application->setFrameInterval(m_frameInterval);
}

void DisplayLinkDirector::mainLoop(const float* fixedDeltaTime) {
    if (m_purgeAtNextFrame) {
        m_purgeAtNextFrame = false;
        purgeDirector();
        release(); // the last reference: the director is gone after this
        return;
    }
    if (m_frameLoopStopped)
        return;
    drawScene(fixedDeltaTime ? *fixedDeltaTime : calculateDeltaTime());
    PoolManager::instance()->pop();
    queueScrollEvent();
    // Input handled here is seen by the next frame's scheduler tick.
    flushInputEvents(m_keypadDispatcher);
    // Controller events polled now are delivered in the next frame.
    pollControllers();
}

} // namespace engine
