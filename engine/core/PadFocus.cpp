/*
 * Tracks whether the pad is in use, starting with true, and lets an installed hook react when the
 * focus is reset.
 */
#include "engine/core/PadFocus.h"

namespace engine {

namespace {
bool g_padInUse = true;
PadFocusReleaseHook g_releaseHook = nullptr;
} // namespace

bool isPadInUse() {
    return g_padInUse;
}

void setPadInUse() {
    g_padInUse = true;
}

void resetPadFocus() {
    // The hook runs before the flag changes, so anything it sets there is overwritten with false.
    if (g_releaseHook)
        g_releaseHook();
    g_padInUse = false;
}

void setPadFocusReleaseHook(PadFocusReleaseHook hook) {
    g_releaseHook = hook;
}

} // namespace engine
