/*
 * Sets up a scene: the constructor fixes how it is anchored, and init, run by create, sizes it to
 * the window as it is then.
 */
#include "engine/scene/node/Scene.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"

namespace engine {

Scene::Scene() {
    setIgnoreAnchorForPosition(true);
    setAnchorPoint(Point(0.5f, 0.5f));
}

Scene* Scene::create() {
    return initAndAutorelease(new Scene(), [](Scene* scene) { return scene->init(); });
}

bool Scene::init() {
    setContentSize(engineWindowSize());
    return true;
}

void Scene::refresh() {}

bool Scene::isTransition() const {
    return false;
}

} // namespace engine
