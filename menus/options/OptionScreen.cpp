#include "menus/options/OptionScreen.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/PanelTouch.h"
#include "save/progress/SaveManager.h"
#include "services/audio/SoundEvents.h"
#include "services/social/AchievementCache.h"

OptionScreen::OptionScreen() = default;

void OptionScreen::enableInput() {
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = true;
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

bool OptionScreen::isOnPanel(const engine::Point& worldPoint) const {
    return isPointOnPanel(const_cast<OptionScreen*>(this), worldPoint);
}

bool OptionScreen::onTouchBegan(engine::Touch* touch, void*) {
    return !isOnPanel(touch->getLocation());
}

void OptionScreen::onEnter() {
    Layer::onEnter();
    World* world = World::instance();
    if (world && world->m_levelInfo) {
        MenuSlide::applyTintPreset(MenuSlide::backdropLayer(this), world->m_levelInfo->timeOfDay);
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
    m_slide.prepareIn(this, engine::engineWindowSize().height);
    m_leaving = false;
}

void OptionScreen::startSlideOut() {
    m_slide.startOut(engine::engineWindowSize().height);
    locked = true;
    playMenuCloseSound();
}

void OptionScreen::applySlide() {
    m_slide.place(MenuSlide::backdropLayer(this));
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

bool OptionScreen::unlockWithoutPopup() {
    if (findChildByTag(kPopupTag)) {
        return false;
    }
    if (!m_leaving) {
        locked = false;
    }
    return true;
}
