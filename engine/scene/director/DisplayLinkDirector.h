#pragma once

#include "engine/scene/director/Director.h"

namespace engine {

// The director of this program: the application's run loop calls its main loop once per frame
// interval.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() = default;

    // Stored; a running loop is restarted so that the application takes the new interval.
    void setFrameInterval(double seconds) override;
    void stopFrameLoop() override;
    // The first delta time counts from now.
    void startFrameLoop() override;
    void mainLoop(const float* fixedDeltaTime) override;

    bool isFrameLoopStopped() const { return m_frameLoopStopped; }

private:
    bool m_frameLoopStopped = false;
};

} // namespace engine
