#include "community/screens/CommunityPageStandInLayer.h"

#include "community/screens/CommunityScene.h"
#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "play/screens/LoadingScene.h"
#include "services/localisation/Localisation.h"
#include "services/start/GameSetup.h"

namespace {

constexpr int32_t kStandInKeyL = 15;
constexpr int32_t kStandInKeyN = 17;
constexpr int32_t kEditorTarget = 2;

void addStandInText(engine::Layer* layer, const std::string& text, float below, float scale) {
    const engine::Size size = engine::Director::instance()->getWindowSize();
    if (engine::LabelBMFont* label = engine::LabelBMFont::create(text, localizedFontFile())) {
        label->setAnchorPoint(engine::Point(0.5f, 0.5f));
        label->setScale(scale);
        label->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f - below));
        layer->addChild(label);
    }
}

} // namespace

const char* CommunityPageStandInLayer::pageName(int32_t page) {
    switch (page) {
    case 2:
        return "CommunityFeedContentLayer";
    case 3:
        return "CommunityEditorLayer";
    case 4:
        return "CommunityEditorLoadLayer";
    case 5:
        return "CommunitySearchLayer";
    default:
        return "CommunityPage";
    }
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
    addStandInText(this, pageName(page), 0.0f, 1.0f);
    if (page == 3) {
        addStandInText(this, "N: new level", 60.0f, 0.5f);
        addStandInText(this, "L: last level", 90.0f, 0.5f);
    }
    return true;
}

void CommunityPageStandInLayer::goBack() {
    auto* scene = dynamic_cast<CommunityScene*>(getParent());
    if (!scene || m_taken) {
        return;
    }
    m_taken = true;
    // The scene removes this layer: keep it alive until the handler has returned.
    retain();
    autorelease();
    scene->setPendingPage(backPage());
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

void CommunityPageStandInLayer::onKeyDown(int, int keyCode) {
    if (m_page != 3 || m_taken || (keyCode != kStandInKeyN && keyCode != kStandInKeyL)) {
        return;
    }
    if (keyCode == kStandInKeyL) {
        if (openLastLevel) {
            m_taken = true;
            openLastLevel();
        }
        return;
    }
    m_taken = true;
    if (openNewLevel) {
        openNewLevel();
        return;
    }
    World* world = World::instance();
    if (world && world->m_levelInfo) {
        world->m_levelInfo->testPlay = false;
    }
    if (LoadingScene* loading = LoadingScene::createForLevel(world, kEditorTarget, GameSetup(), true)) {
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(1.0f, loading, engine::Color3B{0, 0, 0}));
    }
}
