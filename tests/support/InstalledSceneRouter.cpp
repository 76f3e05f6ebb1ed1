#include "play/router/LoadingSceneRouter.h"

// The test programs of the screens change screens as the program does: through the loading scenes'
// router, installed before any test runs.
namespace {

const bool g_routerInstalled = [] {
    installLoadingSceneRouter();
    return true;
}();

} // namespace
