#include "menus/options/OptionScreen.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "play/render/WorldRenderLayer.h"
#include "save/progress/SaveManager.h"
#include "services/audio/SoundEvents.h"
#include "services/social/AchievementCache.h"

#include <algorithm>

OptionScreen::OptionScreen() = default;

void OptionScreen::enableInput() {
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = true;
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

bool OptionScreen::isOnPanel(const engine::Point& worldPoint) const {
    engine::Node* panel = findChildByTag(kPanelTag);
    if (!panel) {
        return false;
    }
    const engine::Point local = panel->convertToNodeSpace(worldPoint);
    const engine::Size& size = panel->getContentSize();
    return local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height;
}

bool OptionScreen::onTouchBegan(engine::Touch* touch, void*) {
    return !isOnPanel(touch->getLocation());
}

void OptionScreen::onEnter() {
    Layer::onEnter();
    World* world = World::instance();
    if (WorldRenderLayer* layer = backdropRenderLayer(); layer && world && world->m_levelInfo) {
        layer->setLightTintPreset(world->m_levelInfo->timeOfDay);
    }
}

void OptionScreen::onExit() {
    if (m_writesSaveOnExit) {
        SaveManager::instance().save();
        if (theAchievementCache) {
            theAchievementCache->save();
        }
    }
    Layer::onExit();
}

void OptionScreen::setUpSlideIn() {
    const float h = engine::engineWindowSize().height;
    m_from.clear();
    m_to.clear();
    if (engine::Array* children = getChildren()) {
        for (engine::Object* object : *children) {
            auto* child = static_cast<engine::Node*>(object);
            const engine::Point shown = child->getPosition();
            const engine::Point hidden(shown.x, shown.y + h * 0.5f + 640.0f);
            m_to.emplace_back(child, shown);
            m_from.emplace_back(child, hidden);
            child->setPosition(hidden);
        }
    }
    m_clock = 0.0f;
    m_leaving = false;
}

void OptionScreen::startSlideOut() {
    const float h = engine::engineWindowSize().height;
    for (size_t i = 0; i < m_to.size(); ++i) {
        engine::Node* node = m_to[i].first;
        const engine::Point start = node->getPosition();
        m_from[i] = {node, start};
        m_to[i] = {node, engine::Point(start.x, start.y + h * 0.5f + 640.0f)};
    }
    m_clock = 0.0f;
    locked = true;
    playMenuCloseSound();
}

void OptionScreen::applySlide() {
    const float u = std::clamp(m_clock * 4.0f, 0.0f, 1.0f);
    const float blend = m_leaving ? u * u : (2.0f - u) * u;
    for (size_t i = 0; i < m_to.size(); ++i) {
        const engine::Point& to = m_to[i].second;
        const engine::Point& from = m_from[i].second;
        m_to[i].first->setPosition(
            engine::Point(to.x * blend + from.x * (1.0f - blend), to.y * blend + from.y * (1.0f - blend)));
    }
    if (WorldRenderLayer* layer = backdropRenderLayer()) {
        layer->setLightTintStrength(m_leaving ? 1.0f - blend : blend);
    }
}

void OptionScreen::returnToOptions(int32_t returnTag) {
    engine::Node* parent = getParent();
    if (!parent) {
        return;
    }
    if (engine::Layer* options = MenuLayers::optionsMenu ? MenuLayers::optionsMenu(returnTag) : nullptr) {
        parent->addChildWithZAndTag(options, 1, 20);
    }
    removeFromParentWithCleanup(true);
}

WorldRenderLayer* OptionScreen::backdropRenderLayer() {
    World* world = World::instance();
    return world ? dynamic_cast<WorldRenderLayer*>(world->renderLayer()) : nullptr;
}

bool OptionScreen::unlockWithoutPopup() {
    if (findChildByTag(kPopupTag)) {
        return false;
    }
    if (!m_leaving) {
        locked = false;
    }
    return true;
}
