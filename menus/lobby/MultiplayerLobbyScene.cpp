/*
 * Puts the lobby layer over a darkened, running backdrop world and switches the key bindings while
 * the scene is up. initWith takes over the world's render layer, adds the lobby and then loads the
 * backdrop level. After that, update only steps the world, while onEnter and onExit swap the
 * players' keys and the menu keys.
 */
#include "menus/lobby/MultiplayerLobbyScene.h"

#include "engine/core/base/Create.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/lobby/MultiplayerLobbyLayer.h"
#include "menus/packs/PackBackdrop.h"
#include "play/render/WorldRenderLayer.h"
#include "save/progress/SaveManager.h"
#include "services/config/DesktopConfig.h"

MultiplayerLobbyScene* MultiplayerLobbyScene::create(World* world, const GameSetup& setup) {
    return engine::initAndAutorelease(new MultiplayerLobbyScene(), [&](MultiplayerLobbyScene* scene) {
        return scene->initWith(world, setup);
    });
}

int32_t MultiplayerLobbyScene::backdropLevel(TimeOfDay timeOfDay) {
    switch (timeOfDay) {
    case TimeOfDay::Dawn:
        return 167;
    case TimeOfDay::Day:
        return 172;
    case TimeOfDay::Dusk:
        return 175;
    // Night lands here, and so does any value without a case of its own.
    default:
        return 180;
    }
}

bool MultiplayerLobbyScene::initWith(World* world, const GameSetup& setup) {
    if (!Scene::init() || !world) {
        return false;
    }
    m_world = world;
    SaveManager::instance().clearLastLevel();
    m_renderLayer = adoptBackdropWorld(this, world);
    if (!m_renderLayer) {
        return false;
    }
    MultiplayerLobbyLayer* layer = MultiplayerLobbyLayer::create(setup, world);
    if (!layer) {
        return false;
    }
    addChildWithZAndTag(layer, 1, kLayerTag);
    // Read before loadLevel brings in the backdrop, so the choice follows the level the world held
    // until now. A world without level info counts as dawn.
    const TimeOfDay timeOfDay = world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    // A backdrop that cannot be read leaves the world empty behind the lobby.
    world->loadLevel(backdropLevel(timeOfDay));
    m_renderLayer->setFadeAlpha(kBackdropFade);
    scheduleUpdate();
    return true;
}

MultiplayerLobbyLayer* MultiplayerLobbyScene::layer() const {
    return dynamic_cast<MultiplayerLobbyLayer*>(findChildByTag(kLayerTag));
}

void MultiplayerLobbyScene::onEnter() {
    if (const DesktopConfig* config = DesktopConfig::instance()) {
        config->bindPlayerKeys();
    }
    Scene::onEnter();
}

// The players' keys are dropped before the menu keys are bound; the other order could take the new
// menu bindings away again. The menu keys are bound even when there is no configuration.
void MultiplayerLobbyScene::onExit() {
    if (const DesktopConfig* config = DesktopConfig::instance()) {
        config->unbindAllActions();
    }
    DesktopConfig::bindMenuKeys();
    Scene::onExit();
}

void MultiplayerLobbyScene::update(float dt) {
    stepBackdropWorld(m_world, m_renderLayer, m_camera, dt, false);
}
