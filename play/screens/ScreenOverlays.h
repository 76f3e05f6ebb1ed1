#pragma once

#include <cstdint>

namespace engine {
class Object;
}

// What the game scene and its HUD ask of the overlays that the screens above this floor make (the
// pause menu, the result screen), without knowing their classes.

// An overlay that can end the pause it was opened for: the HUD's pause button calls it.
class PauseResume {
public:
    virtual ~PauseResume() = default;
    // Unpauses the world and closes the overlay.
    virtual void resume(engine::Object* sender) = 0;
};

// The result overlay while the level end fades it in: 0 hidden to 255 fully shown.
class ResultReveal {
public:
    virtual ~ResultReveal() = default;
    virtual void setResultOpacity(int32_t opacity) = 0;
};
