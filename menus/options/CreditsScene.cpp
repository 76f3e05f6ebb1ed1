/*
 * Builds the credits screen and drives its scroll and its end. init nests the credits layer in a
 * plain holder, and creditsLayer finds it again by the two tags and gives null when either is
 * absent. The clock starts only when the enter transition has finished; from then on update moves
 * the layer, asks it to leave once the scroll has rested long enough, and runs the layer's own
 * hand scroll.
 */
#include "menus/options/CreditsScene.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "game/world/core/World.h"
#include "menus/options/CreditsLayer.h"
#include "services/audio/Ambience.h"
#include "services/gamedata/GameData.h"

#include <algorithm>

CreditsScene* CreditsScene::create(World* world, bool finale) {
    return engine::initAndAutorelease(new CreditsScene,
                                      [&](CreditsScene* scene) { return scene->init(world, finale); });
}

bool CreditsScene::init(World* world, bool finale) {
    if (!Scene::init()) {
        return false;
    }
    m_world = world;
    if (world) {
        world->m_editor = false;
    }
    playAmbience(finale ? TimeOfDay::Night : TimeOfDay::Dawn, true);
    engine::Layer* holder = engine::Layer::create();
    addChildWithZAndTag(holder, 0, kHolderTag);
    CreditsLayer* layer = CreditsLayer::create(world, finale);
    if (!layer) {
        return false;
    }
    const engine::Size size = engine::engineWindowSize();
    layer->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
    layer->setAnchorPoint(engine::Point(0.5f, 0.5f));
    holder->addChildWithZAndTag(layer, 0, kCreditsLayerTag);
    return true;
}

CreditsLayer* CreditsScene::creditsLayer() const {
    engine::Node* holder = findChildByTag(kHolderTag);
    return holder ? dynamic_cast<CreditsLayer*>(holder->findChildByTag(kCreditsLayerTag)) : nullptr;
}

void CreditsScene::onEnterTransitionFinished() {
    m_elapsed = 0.0f;
    m_lastScroll = -1.0f;
    m_startDelay = kStartDelay;
    scheduleUpdate();
    Scene::onEnterTransitionFinished();
}

void CreditsScene::update(float dt) {
    CreditsLayer* layer = creditsLayer();
    if (!layer) {
        return;
    }
    const float h = engine::engineWindowSize().height;
    if (m_elapsed > m_startDelay) {
        float factor = 0.0f;
        // Scrolling back by hand can make this false again; the rise then resumes at full speed
        // and the wait for leaving starts anew.
        if (layer->getPosition().y + layer->endPosition() > h) {
            // m_lastScroll stands still here, so the factor falls with time: 0.5 s later it is (2
            // - 0.5) * 0.5 = 0.75, or 30 points a second, and from 2 s on it is 0.
            factor = std::clamp((2.0f - (m_elapsed - m_lastScroll)) * 0.5f, 0.0f, 1.0f);
        } else {
            factor = std::min(m_elapsed - m_startDelay, 1.0f);
            m_lastScroll = m_elapsed;
        }
        const engine::Point& at = layer->getPosition();
        layer->setPosition(engine::Point(at.x, at.y + dt * kSpeed * factor));
    }
    // A negative m_lastScroll means the rise has not begun, so the countdown cannot end the screen
    // early.
    if (m_lastScroll >= 0.0f && m_elapsed > m_lastScroll + 2.5f) {
        layer->leave();
    }
    GameData::instance()->updateSound();
    layer->update(dt);
    m_elapsed += dt;
}

void CreditsScene::backPressed(engine::Object*) {
    if (CreditsLayer* layer = creditsLayer()) {
        layer->leave();
    }
}

engine::MenuSelector CreditsScene::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    if (name == "backPressed:") {
        return static_cast<engine::MenuSelector>(&CreditsScene::backPressed);
    }
    return nullptr;
}
