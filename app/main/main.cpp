// Program entry: reads the configuration, opens the window in the configured display mode and runs
// the application until the window closes.

#include "app/AppDelegate.h"
#include "app/config/DesktopConfig.h"
#include "app/controllers/ControllerManager.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/base/MessageBox.h"
#include "engine/core/gl/GL.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"

#include <cstdio>

int main() {
    // Every hook of the engine is in place before the first window or node: the director's, the GL
    // set-up's reports through the engine's log and message boxes, the configuration's display
    // settings, the game controllers.
    engine::installEngineHooks();
    engine::EngineHooks& hooks = engine::engineHooks();
    hooks.glLog = [](const char* text) { engine::engineLog("%s", text); };
    hooks.glMessageBox = [](const char* title, const char* message) {
        engine::showMessageBox(title, message);
    };
    DesktopConfig* config = DesktopConfig::instance();
    config->load();
    hooks.displaySettings = config;
    // The director polls the controllers once a frame; the window's event loop hands over their
    // events.
    hooks.controllerPoll = [] { ControllerManager::instance()->update(); };
    hooks.controllerEvent = [](const platform::Event& event) {
        ControllerManager::instance()->handleEvent(event);
    };
    AppDelegate application;
    engine::EGLView* view = engine::EGLView::instance();
    if (!view) {
        std::fprintf(stderr, "Quillow: the window could not be opened.\n");
        return 1;
    }
    view->setWindowTitle("Quillow");
    int32_t desktopWidth = view->getDesktopWidth();
    int32_t desktopHeight = view->getDesktopHeight();

    switch (config->mode) {
    case DesktopConfig::Fullscreen:
        view->setFrameSizeAndCenter(desktopWidth, desktopHeight);
        view->enterFullscreen();
        config->width = desktopWidth;
        config->height = desktopHeight;
        break;
    case DesktopConfig::Windowed: {
        int32_t width = config->width > 0 ? config->width : 1280;
        int32_t height = config->height > 0 ? config->height : 720;
        if (static_cast<double>(width) / height > engine::EGLView::kWidestAspectRatio)
            height = static_cast<int32_t>(width * 0.5625);
        view->setAspectRatio(static_cast<float>(width) / static_cast<float>(height));
        view->setFrameSizeAndCenter(width, height);
        config->width = width;
        config->height = height;
        break;
    }
    case DesktopConfig::CustomResolution:
        view->setFrameSizeAndCenter(config->width, config->height);
        if (!view->setCustomResolution(config->width, config->height)) {
            engine::showMessageBox("Initialization error", "Could not initialize custom resolution.");
            view->end();
            return 1;
        }
        view->enterFullscreen();
        break;
    default:
        break;
    }
    config->save();

    // The director owns the view from the launch on and ends it as it shuts down.
    return application.run();
}
