/*
 * Supplies simple overlays for the game scene: a black layer at opacity 160 with a name on it, and
 * two variants that also take keys. installStandInOverlays puts their makers into
 * GameSceneServices, and the game scene's calls then create them. The pause and result variants
 * keep the World they were made with and act on it when they leave the scene.
 */
#include "app/standins/StandInLayers.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/World.h"
#include "play/screens/GameScene.h"
#include "services/localisation/Localisation.h"

#include <algorithm>

StandInOverlay* StandInOverlay::create(const std::string& name) {
    return engine::initAndAutorelease(new StandInOverlay,
                                      [&](StandInOverlay* o) { return o->initWithName(name); });
}

bool StandInOverlay::initWithName(const std::string& name) {
    if (!LayerColor::init()) {
        return false;
    }
    m_name = name;
    setColor(engine::Color3B{0, 0, 0});
    setOpacity(160);
    const engine::Size size = engine::engineWindowSize();
    if (engine::LabelBMFont* label = engine::LabelBMFont::create(name, localizedFontFile())) {
        label->setAnchorPoint(engine::Point(0.5f, 0.5f));
        label->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
        addChild(label);
    }
    engine::engineLog("%s: this screen is not built yet; a stand-in shows its name.", name.c_str());
    return true;
}

void StandInOverlay::setResultOpacity(int32_t opacity) {
    // Scales 0 to 255 onto 0 to 160, so 255 gives 160 and 128 gives 80 (20480 / 255, rounded
    // down). Clamping first keeps the cast to eight bits from wrapping: 300 counts as 255.
    setOpacity(static_cast<uint8_t>(std::clamp(opacity, 0, 255) * 160 / 255));
}

PauseMenuStandIn* PauseMenuStandIn::create(World* world) {
    return engine::initAndAutorelease(new PauseMenuStandIn, [&](PauseMenuStandIn* layer) {
        if (!layer->initWithName("PauseMenuLayer")) {
            return false;
        }
        // Set after the shared set-up has succeeded; the layer keeps a plain pointer, so the world
        // has to outlive it.
        layer->m_world = world;
        layer->setKeypadEnabled(true);
        return true;
    });
}

void PauseMenuStandIn::resume(engine::Object*) {
    if (m_world) {
        m_world->setPausedWithMenu(false);
    }
    // Last: leaving the scene may release this layer.
    if (getParent()) {
        removeFromParentWithCleanup(true);
    }
}

void PauseMenuStandIn::onSystemKey(int code) {
    if (code == 1) {
        resume(this);
    }
}

void PauseMenuStandIn::onButtonDown(int, engine::PadButton button) {
    if (button == engine::PadButton::B) {
        resume(this);
    }
}

LevelResultStandIn* LevelResultStandIn::create(World* world) {
    return engine::initAndAutorelease(new LevelResultStandIn, [&](LevelResultStandIn* layer) {
        if (!layer->initWithName("LevelResultLayer")) {
            return false;
        }
        layer->m_world = world;
        layer->setKeypadEnabled(true);
        return true;
    });
}

void LevelResultStandIn::onButtonDown(int, engine::PadButton button) {
    if (button != engine::PadButton::A || !m_world || !getParent()) {
        return;
    }
    // Copied to a local because the member may be gone with the layer after the removal.
    World* world = m_world;
    // Leaving the scene may release this layer: nothing of it is used after.
    removeFromParentWithCleanup(true);
    world->reset(ResetReplay);
}

void installStandInOverlays() {
    GameSceneServices::pauseMenu = [](World* world) -> engine::Node* {
        return PauseMenuStandIn::create(world);
    };
    // The brief and the popup below ignore their arguments: they are plain overlays that take no
    // keys and never touch the world.
    GameSceneServices::missionBrief = [](World*, bool) -> engine::Node* {
        return StandInOverlay::create("MissionBriefLayer");
    };
    GameSceneServices::skipCheckpointPopup = [](World*) -> engine::Node* {
        return StandInOverlay::create("SkipCheckpointPopup");
    };
    GameSceneServices::resultLayer = [](World* world, bool) -> engine::Node* {
        return LevelResultStandIn::create(world);
    };
}
