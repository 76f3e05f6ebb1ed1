#include "platform/SdlWindowSystem.h"

#include "platform/SdlDisplay.h"
#include "platform/SdlEventSource.h"
#include "platform/SdlWindow.h"

#include <SDL.h>

namespace platform {

SdlWindowSystem& SdlWindowSystem::shared() {
    // Never destroyed: SDL itself is shut down by the exit handler that startVideo installs.
    static SdlWindowSystem* system = new SdlWindowSystem();
    return *system;
}

SdlWindowSystem::SdlWindowSystem()
    : m_display(std::make_unique<SdlDisplay>()), m_events(std::make_unique<SdlEventSource>()) {}

SdlWindowSystem::~SdlWindowSystem() = default;

Display& SdlWindowSystem::display() {
    return *m_display;
}

EventSource& SdlWindowSystem::events() {
    return *m_events;
}

bool SdlWindowSystem::startVideo(std::string* error) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // Closing the window is handled like any close request; SDL must not add a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Mouse input stays mouse input; touch input arrives as finger events.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    return true;
}

void SdlWindowSystem::requestGlContextAttributes() {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

std::unique_ptr<Window> SdlWindowSystem::createWindow(const char* title, int32_t width, int32_t height,
                                                      std::string& error) {
    if (!startVideo(&error))
        return nullptr;
    requestGlContextAttributes();
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        error = SDL_GetError();
        return nullptr;
    }
    // Typed characters arrive as text events for the whole life of the window.
    SDL_StartTextInput();
    return std::make_unique<SdlWindow>(window);
}

} // namespace platform
