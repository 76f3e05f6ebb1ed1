/*
 * Shows a backdrop level darkened behind the pack menu and keeps that world running while the menu
 * is open. initWith adopts the caller's world for rendering, adds the menu layer above it and then
 * loads the backdrop chosen from the world's time of day. From then on update() steps the same
 * world through the shared backdrop helper.
 */
#include "menus/packs/LevelPackScene.h"

#include "engine/core/base/Create.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/packs/LevelPackLayer.h"
#include "menus/packs/PackBackdrop.h"
#include "play/render/WorldRenderLayer.h"
#include "save/progress/SaveManager.h"

LevelPackScene* LevelPackScene::create(World* world, int32_t packId, const GameSetup& setup) {
    return engine::initAndAutorelease(
        new LevelPackScene(), [&](LevelPackScene* scene) { return scene->initWith(world, packId, setup); });
}

int32_t LevelPackScene::backdropLevel(TimeOfDay timeOfDay) {
    switch (timeOfDay) {
    case TimeOfDay::Dawn:
        return 143;
    case TimeOfDay::Day:
        return 169;
    case TimeOfDay::Dusk:
        return 173;
    default:
        return 177;
    }
}

bool LevelPackScene::initWith(World* world, int32_t packId, const GameSetup& setup) {
    if (!Scene::init() || !world) {
        return false;
    }
    m_world = world;
    m_renderLayer = adoptBackdropWorld(this, world);
    SaveManager::instance().clearLastLevel();
    LevelPackLayer* layer = LevelPackLayer::create(world, packId, setup);
    if (!m_renderLayer || !layer) {
        return false;
    }
    addChildWithZAndTag(layer, 1, kLayerTag);
    // Read before loadLevel, because the level info belongs to the world that is about to load
    // another level. A world without level info counts as dawn and gets level 143.
    const TimeOfDay timeOfDay = world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    // A backdrop that cannot be read leaves the world empty behind the menu.
    world->loadLevel(backdropLevel(timeOfDay));
    m_renderLayer->setFadeAlpha(kBackdropFade);
    m_setup = setup;
    scheduleUpdate();
    return true;
}

LevelPackLayer* LevelPackScene::layer() const {
    // The cast gives null when no child with the tag is a LevelPackLayer, so callers check the
    // result.
    return dynamic_cast<LevelPackLayer*>(findChildByTag(kLayerTag));
}

void LevelPackScene::update(float dt) {
    stepBackdropWorld(m_world, m_renderLayer, m_camera, dt, true);
}
