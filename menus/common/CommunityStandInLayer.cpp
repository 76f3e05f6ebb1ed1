/*
 * Puts a dimmed layer with a centred name over the game and leads each way of dismissing it, a key
 * code, a pad button or the end of a tap, into close(). It is registered for touches from onEnter
 * to onExit and claims each touch it is offered, so a tap meant for it does not also work the menu
 * underneath.
 */
#include "menus/common/CommunityStandInLayer.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/localisation/Localisation.h"

bool CommunityStandInLayer::initWithName(const std::string& name) {
    if (!LayerColor::init()) {
        return false;
    }
    m_name = name;
    setColor(engine::Color3B{0, 0, 0});
    setOpacity(180);
    setKeypadEnabled(true);
    const engine::Size size = engine::engineWindowSize();
    if (engine::LabelBMFont* label = engine::LabelBMFont::create(name, localizedFontFile())) {
        label->setAnchorPoint(engine::Point(0.5f, 0.5f));
        label->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
        addChild(label);
    }
    engine::engineLog("%s: this screen is not built yet; a stand-in shows its name.", name.c_str());
    return true;
}

void CommunityStandInLayer::close() {
    if (m_closed) {
        return;
    }
    // Set before the callback, so a close() made from within onClose returns at once and onClose
    // cannot run twice.
    m_closed = true;
    // The callback or the removal may drop the last outside reference; this one keeps the layer
    // alive until both are done.
    retain();
    if (onClose) {
        onClose();
    }
    // onClose may already have taken the layer off its parent.
    if (getParent()) {
        removeFromParentWithCleanup(true);
    }
    release();
}

void CommunityStandInLayer::onSystemKey(int code) {
    if (code == 1) {
        close();
    }
}

void CommunityStandInLayer::onButtonDown(int, int button) {
    if (button == 5 || button == 12) {
        close();
    }
}

bool CommunityStandInLayer::onTouchBegan(engine::Touch*, void*) {
    return true;
}

void CommunityStandInLayer::onTouchEnded(engine::Touch*, void*) {
    close();
}

void CommunityStandInLayer::onEnter() {
    LayerColor::onEnter();
    engine::Director::instance()->getTouchDispatcher()->addTargetedDelegate(this, -130, true);
}

void CommunityStandInLayer::onExit() {
    engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
    LayerColor::onExit();
}
