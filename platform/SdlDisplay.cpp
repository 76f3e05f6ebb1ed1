/*
 * Answers questions about display 0 by asking SDL afresh each time. Each query first has
 * SdlWindowSystem start SDL's video part, and a failure there or in SDL gives false, an empty
 * rectangle or 0.
 */
#include "platform/SdlDisplay.h"

#include "platform/SdlWindowSystem.h"

#include <SDL.h>

namespace platform {

bool SdlDisplay::currentMode(DisplayMode& mode) const {
    SDL_DisplayMode current{};
    if (!SdlWindowSystem::startVideo() || SDL_GetCurrentDisplayMode(0, &current) != 0)
        return false;
    mode.width = current.w;
    mode.height = current.h;
    mode.refreshRate = current.refresh_rate;
    return true;
}

ScreenRect SdlDisplay::usableBounds() const {
    SDL_Rect area{};
    if (!SdlWindowSystem::startVideo() || SDL_GetDisplayUsableBounds(0, &area) != 0)
        return {};
    return {area.x, area.y, area.w, area.h};
}

bool SdlDisplay::hasMode(int32_t width, int32_t height) const {
    if (!SdlWindowSystem::startVideo())
        return false;
    int count = SDL_GetNumDisplayModes(0);
    // Refresh rates are ignored, so one mode of the right size is enough; a negative count, SDL's
    // error result, skips the loop.
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height)
            return true;
    }
    return false;
}

float SdlDisplay::horizontalDpi() const {
    float dpi = 0.0f;
    if (!SdlWindowSystem::startVideo() || SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0)
        return 0.0f;
    return dpi;
}

} // namespace platform
