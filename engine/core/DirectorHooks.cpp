/*
 * Keeps one shared set of hooks, built on the first call and handed out by reference.
 */
#include "engine/core/DirectorHooks.h"

namespace engine {

DirectorHooks& directorHooks() {
    static DirectorHooks hooks;
    return hooks;
}

} // namespace engine
