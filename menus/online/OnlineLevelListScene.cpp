/*
 * Shows one pack's level list in front of a running backdrop. The scene takes a world made
 * elsewhere, puts its render layer and the list layer under itself and loads a backdrop level into
 * that same world, which update then steps each frame. The list layer is found again by its tag,
 * so no pointer to it is kept.
 */
#include "menus/online/OnlineLevelListScene.h"

#include "engine/core/base/Create.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/online/OnlineLevelListLayer.h"
#include "menus/packs/LevelPackScene.h"
#include "menus/packs/PackBackdrop.h"
#include "play/render/WorldRenderLayer.h"
#include "save/progress/SaveManager.h"

OnlineLevelListScene* OnlineLevelListScene::create(World* world, int32_t packId, const GameSetup& setup) {
    return engine::initAndAutorelease(new OnlineLevelListScene(), [&](OnlineLevelListScene* scene) {
        return scene->initWith(world, packId, setup);
    });
}

int32_t OnlineLevelListScene::backdropLevel(TimeOfDay timeOfDay) {
    // The level packs' backdrop, at the same time of day.
    return LevelPackScene::backdropLevel(timeOfDay);
}

bool OnlineLevelListScene::initWith(World* world, int32_t packId, const GameSetup& setup) {
    // A null world fails here, before the save is touched or the world is dereferenced below.
    if (!Scene::init() || !world) {
        return false;
    }
    m_packId = packId;
    m_setup = setup;
    m_world = world;
    SaveManager::instance().clearPackNew(packId, setup.coop);
    if (world->levelInfo()) {
        world->levelInfo()->setUserLevel(false);
    }
    m_renderLayer = adoptBackdropWorld(this, world);
    SaveManager::instance().clearLastLevel();
    OnlineLevelListLayer* layer = OnlineLevelListLayer::create(world, packId, setup);
    if (!m_renderLayer || !layer) {
        return false;
    }
    addChildWithZAndTag(layer, 1, kLayerTag);
    // A world without level info gets the Dawn backdrop.
    world->loadLevel(backdropLevel(world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn));
    scheduleUpdate();
    return true;
}

OnlineLevelListLayer* OnlineLevelListScene::layer() const {
    return dynamic_cast<OnlineLevelListLayer*>(findChildByTag(kLayerTag));
}

void OnlineLevelListScene::update(float dt) {
    stepBackdropWorld(m_world, m_renderLayer, m_camera, dt, true);
}
