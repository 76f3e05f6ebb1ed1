/*
 * Holds the pad-in-use flag and clears it together with the menu focus.
 */
#include "engine/core/input/PadFocus.h"

#include "engine/core/base/EngineHooks.h"

namespace engine {

namespace {
bool g_padInUse = true;
} // namespace

bool isPadInUse() {
    return g_padInUse;
}

void setPadInUse() {
    g_padInUse = true;
}

void resetPadFocus() {
    // The hook is optional; without it only the flag changes.
    if (engineHooks().padFocusRelease)
        engineHooks().padFocusRelease();
    g_padInUse = false;
}

} // namespace engine
