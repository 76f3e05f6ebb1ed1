#pragma once

#include <cstdint>

namespace engine {

// What the run loop and the window ask of the application. The game's application object supplies
// the first five.
class ApplicationProtocol {
public:
    virtual ~ApplicationProtocol() = default;
    // Called once by the run loop before the window is shown; true when start-up succeeded.
    virtual bool onLaunchFinished() = 0;
    // The window was minimised or lost the focus.
    virtual void onEnterBackground() = 0;
    // The window was restored or got the focus.
    virtual void onEnterForeground() = 0;
    virtual void onPause() = 0;
    virtual void onResume() = 0;
    virtual void setFrameInterval(double seconds) = 0;
    virtual int32_t getCurrentLanguage() = 0;
    virtual int32_t getTargetPlatform() = 0;
};

} // namespace engine
