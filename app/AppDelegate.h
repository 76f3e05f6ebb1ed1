#pragma once

#include "engine/core/runtime/Application.h"

// The game's application object. For now its launch only prepares the window's design size and the
// frame: the frame clears the window to black.
class AppDelegate : public engine::Application {
public:
    // The run loop, and then the rest of the director's shut-down: however the loop ended, the
    // director has been purged and has ended the view, once, when this returns.
    int run() override;
    bool onLaunchFinished() override;
    void onEnterBackground() override {}
    void onEnterForeground() override {}
    void onPause() override {}
    void onResume() override {}
};
