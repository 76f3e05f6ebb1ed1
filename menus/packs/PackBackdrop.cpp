/*
 * Lets a menu scene use a World as its moving background. A scene adopts the world once, then
 * calls stepBackdropWorld every frame, which restarts a level that has scrolled to its end before
 * stepping it.
 */
#include "menus/packs/PackBackdrop.h"

#include "engine/core/input/KeypadDispatcher.h"
#include "engine/core/input/MouseInUse.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "game/objects/core/GameObject.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "online/http/HttpClient.h"
#include "play/render/WorldRenderLayer.h"
#include "services/gamedata/GameData.h"

WorldRenderLayer* adoptBackdropWorld(engine::Scene* scene, World* world) {
    auto* layer = world ? dynamic_cast<WorldRenderLayer*>(world->m_renderLayer) : nullptr;
    if (!layer) {
        return nullptr;
    }
    if (layer->getParent()) {
        // A node can have only one parent, so the old one must let go first; passing false keeps
        // the layer's actions and schedules alive through the move.
        layer->removeFromParentWithCleanup(false);
    }
    scene->addChildWithZAndTag(layer, 0, 8);
    world->m_scene = scene;
    world->m_screens = nullptr;
    world->m_hud = nullptr;
    world->m_editor = false;
    return layer;
}

void keepBackdropInsideLevel(World* world) {
    if (!world || !world->m_menuLevel || !world->checkpoints().borderRight() || !world->m_level) {
        return;
    }
    const float viewWidth = engine::Director::instance()->getWindowSize().width;
    // The border is stored in metres and the camera in points, hence the conversion. With a border
    // at 1000 and a view 480 wide, the restart is due from camera x = 520 on.
    const float border = world->checkpoints().borderRight()->position().x * q::pointsPerMetre;
    if (world->m_cameraPointX + viewWidth < border) {
        return;
    }
    // A level too short for the view to scroll through would start again on every frame: it stays.
    if (world->checkpoints().list().empty() ||
        world->cameraStartX(world->checkpoints().list().front()) * q::pointsPerMetre + viewWidth >= border) {
        return;
    }
    world->loadLevel(world->m_level->levelNumber);
}

void stepBackdropWorld(World* world, WorldRenderLayer* layer, WorldCamera& camera, float dt, bool pumpHttp) {
    // The window's cursor, when there is a window: a frame step never makes one.
    if (engine::EGLView* view = engine::EGLView::existing()) {
        view->setCursorVisible(*engine::mouseInUseFlag());
    }
    if (engine::KeypadDispatcher* keys = engine::Director::instance()->getKeypadDispatcher()) {
        keys->stickButtonsEnabled = true;
    }
    if (world) {
        // Done before the update, so a restarted level gets its first step in this same frame.
        keepBackdropInsideLevel(world);
        world->update(dt);
        if (layer) {
            // Copied after the world's step, so the layer is drawn at this frame's camera position
            // and not the last one's.
            camera.x = world->m_cameraPointX;
            camera.y = world->m_cameraPointY;
            camera.rotation = 0.0f;
            layer->syncWithCamera(camera);
        }
    }
    if (GameData* data = GameData::instance()) {
        data->updateSound();
    }
    if (pumpHttp && theHttpClient) {
        theHttpClient->pump();
        theHttpClient->dispatchResponses();
    }
}
