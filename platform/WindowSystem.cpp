/*
 * Holds one replaceable pointer; while it is null, lookups fall back to the shared SDL window
 * system.
 */
#include "platform/WindowSystem.h"

#include "platform/SdlWindowSystem.h"

namespace platform {

namespace {
WindowSystem* g_installed = nullptr;
}

WindowSystem& windowSystem() {
    if (g_installed)
        return *g_installed;
    return SdlWindowSystem::shared();
}

void setWindowSystem(WindowSystem* system) {
    g_installed = system;
}

} // namespace platform
