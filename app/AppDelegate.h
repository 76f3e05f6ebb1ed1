#pragma once

#include "engine/core/runtime/Application.h"

// The game's application object. For now its launch only prepares the window's design size and the
// frame: the frame clears the window to black.
class AppDelegate : public engine::Application {
public:
    bool onLaunchFinished() override;
    void onEnterBackground() override {}
    void onEnterForeground() override {}
    void onPause() override {}
    void onResume() override {}
};
