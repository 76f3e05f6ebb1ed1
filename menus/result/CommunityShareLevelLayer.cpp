/*
 * Puts a dimmed layer with a function's name over the result screen and closes it again. A tap,
 * key code 1 and pad buttons 4 and 5 lead to the same close(), which hands control back through
 * showRoot() before the layer removes itself.
 */
#include "menus/result/CommunityShareLevelLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/result/LevelResultLayer.h"
#include "services/localisation/Localisation.h"

CommunityShareLevelLayer* CommunityShareLevelLayer::create(LevelResultLayer* result, int32_t mode) {
    return engine::initAndAutorelease(new CommunityShareLevelLayer,
                                      [&](CommunityShareLevelLayer* layer) { return layer->initFor(result, mode); });
}

bool CommunityShareLevelLayer::initFor(LevelResultLayer* result, int32_t mode) {
    if (!LayerColor::init()) {
        return false;
    }
    m_result = result;
    setColor(engine::Color3B{0, 0, 0});
    setOpacity(160);
    const engine::Size size = engine::engineWindowSize();
    // A mode other than 1 falls back to the share name.
    const char* name = mode == 1 ? "CommunityReportLevelLayer" : "CommunityShareLevelLayer";
    if (engine::LabelBMFont* label = engine::LabelBMFont::create(name, localizedFontFile())) {
        label->setAnchorPoint(engine::Point(0.5f, 0.5f));
        label->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
        addChild(label);
    }
    setKeypadEnabled(true);
    setTouchMode(kTouchOneByOne);
    // Lower than the result screen's own -127, so that a tap reaches this layer first and does not
    // also act on the screen below.
    setTouchPriority(-200);
    setTouchEnabled(true);
    return true;
}

void CommunityShareLevelLayer::close() {
    // Cleared before the call, so a second close() does not show the root again.
    LevelResultLayer* result = m_result;
    m_result = nullptr;
    if (result) {
        result->showRoot();
    }
    // Last: the parent may release this layer.
    if (getParent()) {
        removeFromParentWithCleanup(true);
    }
}

void CommunityShareLevelLayer::onSystemKey(int code) {
    if (code == 1) {
        close();
    }
}

void CommunityShareLevelLayer::onButtonDown(int, int button) {
    if (button == 5 || button == 4) {
        close();
    }
}

bool CommunityShareLevelLayer::onTouchBegan(engine::Touch*, void*) {
    close();
    return true;
}
