// The floor under the game's start: a bare SDL2 window with the game's GL context, one cleared frame
// shown, then the end. Once that frame is on the screen it prints the monotonic clock and the main
// thread's processor time (user and system), as the game prints them for its first frame with
// QUILLOW_STARTUP_STEPS set; timed as whole processes side by side with the game (first-frame-vs-bare
// beside this file), the two show what the game's start adds to the window's.
// Usage: bare_window_start [--fullscreen] [WIDTH HEIGHT] (1920 by 1080 by default, the game's full
// screen on the tests' X server). --fullscreen makes the window cover the display as the game's full
// screen does: made hidden, switched to the desktop's full screen, then shown.
#include "platform/Clock.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool fullscreen = argc > 1 && std::strcmp(argv[1], "--fullscreen") == 0;
    const int first = fullscreen ? 2 : 1;
    const int width = argc > first + 1 ? std::atoi(argv[first]) : 1920;
    const int height = argc > first + 1 ? std::atoi(argv[first + 1]) : 1080;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare window: %s\n", SDL_GetError());
        return 1;
    }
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
    const Uint32 shown = fullscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    SDL_Window* window = SDL_CreateWindow("bare window", 0, 0, width, height, SDL_WINDOW_OPENGL | shown);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bare window: %s\n", SDL_GetError());
        return 1;
    }
    if (fullscreen) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowWindow(window);
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
    std::fprintf(stderr, "first frame shown: monotonic clock: %.3f ms\n",
                 static_cast<double>(platform::systemNanoseconds()) / 1.0e6);
    std::fprintf(stderr, "first frame shown: main thread's processor time: %.1f ms\n",
                 platform::threadCpuMilliseconds());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
}
