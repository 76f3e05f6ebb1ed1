/*
 * Shows the level selection's layer over a running backdrop world. Creation adopts the shared
 * world, builds the layer on top of it and then loads a backdrop level into that world; after that
 * each frame only steps the world through stepBackdropWorld, with the camera kept here between
 * frames.
 */
#include "menus/packs/LevelSelectScene.h"

#include "engine/core/base/Create.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/packs/LevelSelectLayer.h"
#include "menus/packs/PackBackdrop.h"
#include "play/render/WorldRenderLayer.h"
#include "save/progress/SaveManager.h"

LevelSelectScene* LevelSelectScene::create(World* world, int32_t packId, TimeOfDay group,
                                           const GameSetup& setup) {
    return engine::initAndAutorelease(new LevelSelectScene(), [&](LevelSelectScene* scene) {
        return scene->initWith(world, packId, group, setup);
    });
}

int32_t LevelSelectScene::backdropLevel(int32_t packId, TimeOfDay timeOfDay) {
    static constexpr int32_t extra[4] = {483, 485, 484, 486};
    static constexpr int32_t story[4] = {142, 170, 174, 178};
    // An unknown time of day counts as night, index 3, which keeps the index inside both tables:
    // pack 2 then gets 486, another pack 178.
    const int32_t index = isKnown(timeOfDay) ? numberOf(timeOfDay) : 3;
    return packId == 2 || packId == 3 ? extra[index] : story[index];
}

bool LevelSelectScene::initWith(World* world, int32_t packId, TimeOfDay group, const GameSetup& setup) {
    if (!Scene::init() || !world) {
        return false;
    }
    m_world = world;
    if (world->levelInfo()) {
        world->levelInfo()->setUserLevel(false);
    }
    m_renderLayer = adoptBackdropWorld(this, world);
    SaveManager::instance().clearLastLevel();
    LevelSelectLayer* layer = LevelSelectLayer::create(world, packId, group, setup);
    if (!m_renderLayer || !layer) {
        return false;
    }
    addChildWithZAndTag(layer, 1, kLayerTag);
    // Read before loadLevel, so the backdrop follows the time of day the world arrives with and
    // not the group requested for the layer. Without level info it is dawn.
    const TimeOfDay timeOfDay = world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    world->loadLevel(backdropLevel(packId, timeOfDay));
    m_renderLayer->setFadeAlpha(kBackdropFade);
    m_setup = setup;
    scheduleUpdate();
    return true;
}

LevelSelectLayer* LevelSelectScene::layer() const {
    return dynamic_cast<LevelSelectLayer*>(findChildByTag(kLayerTag));
}

void LevelSelectScene::update(float dt) {
    // The last argument leaves the HTTP client alone: this scene does not pump its replies.
    stepBackdropWorld(m_world, m_renderLayer, m_camera, dt, false);
}
