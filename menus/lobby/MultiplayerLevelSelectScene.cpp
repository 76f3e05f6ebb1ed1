/*
 * Puts the selection layer over a running world that serves as the backdrop. initWith takes over
 * the world, adds the layer, loads a backdrop level that suits the world's time of day, and
 * schedules update, which steps that world from then on.
 */
#include "menus/lobby/MultiplayerLevelSelectScene.h"

#include "engine/core/base/Create.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/lobby/MultiplayerLevelSelectLayer.h"
#include "menus/packs/PackBackdrop.h"
#include "play/render/WorldRenderLayer.h"
#include "save/progress/SaveManager.h"

MultiplayerLevelSelectScene* MultiplayerLevelSelectScene::create(World* world, const GameSetup& setup) {
    return engine::initAndAutorelease(
        new MultiplayerLevelSelectScene(),
        [&](MultiplayerLevelSelectScene* scene) { return scene->initWith(world, setup); });
}

int32_t MultiplayerLevelSelectScene::backdropLevel(TimeOfDay timeOfDay) {
    switch (timeOfDay) {
    case TimeOfDay::Dawn:
        return 168;
    case TimeOfDay::Day:
        return 171;
    case TimeOfDay::Dusk:
        return 176;
    // Any time of day without a case of its own gets this level, so there is a backdrop for every
    // value.
    default:
        return 179;
    }
}

bool MultiplayerLevelSelectScene::initWith(World* world, const GameSetup& setup) {
    if (!Scene::init() || !world) {
        return false;
    }
    // The layer first: without a level to choose the scene is not made, and the world stays where
    // it is.
    MultiplayerLevelSelectLayer* layer = MultiplayerLevelSelectLayer::create(world, setup);
    if (!layer) {
        return false;
    }
    m_world = world;
    m_setup = setup;
    m_renderLayer = adoptBackdropWorld(this, world);
    if (!m_renderLayer) {
        return false;
    }
    addChildWithZAndTag(layer, 1, kLayerTag);
    // Read before loadLevel puts another level into the world, so the backdrop matches the time of
    // day the world arrived with; without a level info it is dawn, hence level 168.
    const TimeOfDay timeOfDay = world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    world->loadLevel(backdropLevel(timeOfDay));
    m_renderLayer->setFadeAlpha(kBackdropFade);
    // Reached only once the layer and the backdrop exist, so a scene that failed to build leaves
    // the new levels marked.
    SaveManager::instance().clearNewMultiplayerLevels();
    scheduleUpdate();
    return true;
}

MultiplayerLevelSelectLayer* MultiplayerLevelSelectScene::layer() const {
    return dynamic_cast<MultiplayerLevelSelectLayer*>(findChildByTag(kLayerTag));
}

void MultiplayerLevelSelectScene::update(float dt) {
    stepBackdropWorld(m_world, m_renderLayer, m_camera, dt, true);
}
