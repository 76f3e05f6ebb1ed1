/*
 * Puts a centred label where a page would be and offers only the way back. The system key and the
 * pad button both end in goBack, which reaches the scene through the layer's parent.
 */
#include "community/screens/CommunityPageStandInLayer.h"

#include "community/screens/CommunityScene.h"
#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/localisation/Localisation.h"

namespace {

void addStandInText(engine::Layer* layer, const std::string& text) {
    const engine::Size size = engine::Director::instance()->getWindowSize();
    // Without a label the layer is still created and still handles going back.
    if (engine::LabelBMFont* label = engine::LabelBMFont::create(text, localizedFontFile())) {
        label->setAnchorPoint(engine::Point(0.5f, 0.5f));
        label->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
        layer->addChild(label);
    }
}

} // namespace

const char* CommunityPageStandInLayer::pageName(int32_t page) {
    return page == 5 ? "CommunitySearchLayer" : "CommunityPage";
}

CommunityPageStandInLayer* CommunityPageStandInLayer::create(int32_t page) {
    return engine::initAndAutorelease(new CommunityPageStandInLayer(), [&](CommunityPageStandInLayer* layer) {
        return layer->initWithPage(page);
    });
}

bool CommunityPageStandInLayer::initWithPage(int32_t page) {
    if (!Layer::init()) {
        return false;
    }
    m_page = page;
    setKeypadEnabled(true);
    addStandInText(this, pageName(page));
    return true;
}

void CommunityPageStandInLayer::goBack() {
    auto* scene = dynamic_cast<CommunityScene*>(getParent());
    // Without a CommunityScene as direct parent nothing happens and m_taken stays false, so a
    // later press can still work.
    if (!scene || m_taken) {
        return;
    }
    // Set before the scene is called, so a second press arriving during the change is ignored.
    m_taken = true;
    // The scene removes this layer: keep it alive until the handler has returned.
    retain();
    autorelease();
    // The page number goes in first because showPendingPage takes no argument.
    scene->setPendingPage(1);
    scene->showPendingPage();
}

void CommunityPageStandInLayer::onSystemKey(int code) {
    if (code == 1) {
        goBack();
    }
}

void CommunityPageStandInLayer::onButtonDown(int, int button) {
    if (button == 5) {
        goBack();
    }
}
