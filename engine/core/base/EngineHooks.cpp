/*
 * Holds the single table of installable services and wraps some of them in plain functions that
 * have an answer even when nothing is installed. Each wrapper looks its hook up at the moment of
 * the call, so a service installed or replaced later takes effect at once.
 */
#include "engine/core/base/EngineHooks.h"

#include <cstdio>

namespace engine {

namespace {

EngineHooks defaults() {
    EngineHooks hooks;
    hooks.glLog = [](const char* text) { std::fprintf(stderr, "%s\n", text); };
    hooks.glMessageBox = [](const char* title, const char* message) {
        std::fprintf(stderr, "%s: %s\n", title, message);
    };
    return hooks;
}

} // namespace

EngineHooks& engineHooks() {
    static EngineHooks hooks = defaults();
    return hooks;
}

Scheduler* engineScheduler() {
    // The test comes first because calling an empty std::function throws std::bad_function_call;
    // the wrappers below follow the same pattern.
    return engineHooks().scheduler ? engineHooks().scheduler() : nullptr;
}

ActionManager* engineActionManager() {
    return engineHooks().actionManager ? engineHooks().actionManager() : nullptr;
}

TouchDispatcher* engineTouchDispatcher() {
    return engineHooks().touchDispatcher ? engineHooks().touchDispatcher() : nullptr;
}

KeypadDispatcher* engineKeypadDispatcher() {
    return engineHooks().keypadDispatcher ? engineHooks().keypadDispatcher() : nullptr;
}

Accelerometer* engineAccelerometer() {
    return engineHooks().accelerometer ? engineHooks().accelerometer() : nullptr;
}

Size engineWindowSize() {
    return engineHooks().windowSize ? engineHooks().windowSize() : Size();
}

float engineContentScaleFactor() {
    return engineHooks().contentScaleFactor ? engineHooks().contentScaleFactor() : 1.0f;
}

EGLViewProtocol* engineView() {
    return engineHooks().view ? engineHooks().view() : nullptr;
}

int32_t engineProjection() {
    return engineHooks().projection ? engineHooks().projection() : -1;
}

void engineSetProjection(int32_t kind) {
    if (engineHooks().setProjection)
        engineHooks().setProjection(kind);
}

void engineSetViewport() {
    if (engineHooks().setViewport)
        engineHooks().setViewport();
}

void resetEngineHooks() {
    // Assigning a whole fresh table also empties the hooks that have no default and nulls
    // displaySettings, while references obtained from engineHooks() stay valid.
    engineHooks() = defaults();
}

} // namespace engine
