#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "engine/core/math/Point.h"
#include "engine/core/math/Size.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {
struct Event;
}

namespace engine {

class Accelerometer;
class ActionManager;
class DisplaySettings;
class EGLViewProtocol;
class KeypadDispatcher;
class Node;
class Object;
class Scheduler;
class TouchDispatcher;

// The view's key hook: what the window calls for every key message while it is installed, with
// one of these messages.
enum ViewKeyMessage : uint32_t { KeyHookKeyDown = 0x0100, KeyHookKeyUp = 0x0101, KeyHookCharacter = 0x0102 };
using ViewKeyHook = void (*)(uint32_t message, uint32_t key, intptr_t parameter);

// The services that a lower library calls and a higher one provides: the director's operations,
// the window's settings, the menus' pad focus, the reports of the GL set-up. This is the one place
// they are installed (installEngineHooks in the director's library installs the engine's own; the
// game adds its services at start-up). An empty hook does nothing and a query without its hook
// answers as noted.
struct EngineHooks {
    // The director: one frame; shut down at the next frame; wheel movement (x, y) of a kind.
    std::function<void()> mainLoop;
    std::function<void()> end;
    // Called after each frame the director draws has been handed to the window (timing the start
    // notes the first).
    std::function<void()> framePresented;
    std::function<void(float x, float y, int kind)> addScrollDelta;
    // Design points with y downward to GL coordinates (unchanged without the hook).
    std::function<Point(const Point& point)> convertViewToGL;
    // Whether a scene transition is running (false without the hook).
    std::function<bool()> transitionRunning;
    // The seconds that shaders see as their time uniforms (0 without the hook).
    std::function<float()> shaderTime;

    // The director's services for nodes and layers (null without the hooks).
    std::function<Scheduler*()> scheduler;
    std::function<ActionManager*()> actionManager;
    std::function<TouchDispatcher*()> touchDispatcher;
    std::function<KeypadDispatcher*()> keypadDispatcher;
    std::function<Accelerometer*()> accelerometer;
    // The design size of the window in points (zero without the hook).
    std::function<Size()> windowSize;
    // Pixels per point (1 without the hook).
    std::function<float()> contentScaleFactor;
    // The director's view, for scissor boxes in points (null without the hook).
    std::function<EGLViewProtocol*()> view;
    // The director's projection kind (-1 without the hook), a kind applied anew (projection and
    // model-view matrices and the viewport), and the window's viewport on its own. Render textures
    // and grid effects draw elsewhere and put the window's back.
    std::function<int32_t()> projection;
    std::function<void(int32_t kind)> setProjection;
    std::function<void()> setViewport;

    // The game's controllers, polled once per frame before the scene is drawn.
    std::function<void()> controllerPoll;
    // The game controllers' events (added, removed, buttons), handed over by the window's event loop
    // as they arrive; without the hook they are dropped.
    std::function<void(const platform::Event& event)> controllerEvent;
    // Installs (and removes, with null) the view's key hook; the accelerometer's keys use it.
    std::function<void(ViewKeyHook hook)> setViewKeyHook;
    // The menu toolkit restores and forgets the node that has the pad focus.
    std::function<void()> padFocusRelease;
    // The game's sound of a menu focus move (silence without the hook).
    std::function<void()> playMenuFocusSound;
    // The time of day of the running level; None without a level (and without the hook).
    std::function<TimeOfDay()> timeOfDay;
    // The game's loading of a layout document for an owner (its loaders and resolution scale): the
    // root node, or null. Without the hook the toolkit reads the document with its own loaders.
    std::function<Node*(const std::string& name, Object* owner)> loadLayoutFile;
    // The window's display settings (the configuration file's), read and written by the window.
    // Without an installed one the window keeps defaults of its own.
    DisplaySettings* displaySettings = nullptr;
    // The game's localisation for layout labels: the text of a key in the current language (the key
    // itself without the hook) and the bitmap-font file of the current language (without the hook,
    // the font the layout names).
    std::function<std::string(const std::string& key)> localizedText;
    std::function<std::string()> localizedFontFile;

    // The GL set-up's reports: a log line, and a message box (title, message) for what stops it.
    // By default both go to standard error.
    std::function<void(const char* text)> glLog;
    std::function<void(const char* title, const char* message)> glMessageBox;
};

EngineHooks& engineHooks();

// The director's services through their hooks, with the answers above where a hook is missing.
Scheduler* engineScheduler();
ActionManager* engineActionManager();
TouchDispatcher* engineTouchDispatcher();
KeypadDispatcher* engineKeypadDispatcher();
Accelerometer* engineAccelerometer();
Size engineWindowSize();
float engineContentScaleFactor();
EGLViewProtocol* engineView();
int32_t engineProjection();
void engineSetProjection(int32_t kind);
void engineSetViewport();
// Every hook back to its default; tests call it between cases.
void resetEngineHooks();

} // namespace engine
