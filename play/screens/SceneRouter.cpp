/*
 * Keeps one global, non-owned router pointer and falls back to a do-nothing router.
 */
#include "play/screens/SceneRouter.h"

namespace {

SceneRouter* g_router = nullptr;

} // namespace

SceneRouter& SceneRouter::installed() {
    static StillSceneRouter still;
    return g_router ? *g_router : still;
}

void SceneRouter::install(SceneRouter* router) {
    g_router = router;
}
