#include "community/scene/CommunityScene.h"

#include "community/feeds/CommunityFeedContentLayer.h"
#include "community/feeds/CommunityFeedLayer.h"
#include "community/feeds/CommunitySearchLayer.h"
#include "community/feeds/CommunityServices.h"
#include "community/hub/CommunityEditorLayer.h"
#include "community/hub/CommunityEditorLoadLayer.h"
#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/NodeTreeOpacity.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/packs/PackBackdrop.h"
#include "online/service/WebServiceClient.h"
#include "play/render/WorldRenderLayer.h"
#include "services/localisation/Localisation.h"
#include "ui/screens/LabelFitting.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>
#include <cmath>

namespace {

// The shredder's angle in degrees; never reset, so each community scene turns on from the last.
float communitySpinnerAngle = 0.0f;

constexpr int32_t kPageTags[] = {CommunityScene::kFeedListTag, CommunityScene::kFeedContentTag,
                                 CommunityScene::kHubTag, CommunityScene::kLoaderTag,
                                 CommunityScene::kSearchTag};

} // namespace

bool stepCommunitySpinnerFade(bool visible, float& delay, int32_t& opacity, float dt) {
    const int32_t step = static_cast<int32_t>(std::trunc(dt * 1000.0f));
    const int32_t before = opacity;
    if (visible) {
        if (delay > 0.0f) {
            delay -= dt;
            return false;
        }
        delay = 0.0f;
        if (opacity < 255) {
            opacity = std::min(255, opacity + step);
        }
    } else if (opacity > 0) {
        opacity = std::max(0, opacity - step);
    }
    return opacity != before;
}

float CommunityScene::spinnerAngle() {
    return communitySpinnerAngle;
}

int32_t CommunityScene::pageTag(int32_t page) {
    return page >= 1 && page <= 5 ? kPageTags[page - 1] : -1;
}

int32_t CommunityScene::backdropLevel(int32_t timeOfDay) {
    switch (timeOfDay) {
    case 0:
        return 143;
    case 1:
        return 169;
    case 2:
        return 173;
    default:
        return 177;
    }
}

CommunityScene* CommunityScene::create(int32_t page, int32_t errorKind) {
    return engine::initAndAutorelease(
        new CommunityScene(), [&](CommunityScene* scene) { return scene->initWith(page, errorKind); });
}

bool CommunityScene::initWith(int32_t page, int32_t errorKind) {
    if (!Scene::init()) {
        return false;
    }
    m_world = worldSource ? worldSource() : World::instance();
    buildSpinner();
    if (m_world && !findChildByTag(kRenderLayerTag)) {
        m_renderLayer = adoptBackdropWorld(this, m_world);
    } else if (m_world) {
        m_world->m_scene = this;
        m_world->m_editor = false;
    }
    if (errorKind != 0) {
        m_pageAfterError = page;
        m_pendingPage = 0;
        showDownloadError(errorKind);
    } else {
        m_pendingPage = page;
        int32_t shown = 1;
        if (page == 2 && !communityClient().identity().userId.empty()) {
            shown = 2;
        } else if (page == 3) {
            shown = 3;
        }
        addPageLayer(shown);
        m_pendingPage = 0;
    }
    if (m_world) {
        m_world->loadLevel(backdropLevel(m_world->m_levelInfo ? m_world->m_levelInfo->timeOfDay : 0));
    }
    scheduleUpdate();
    return true;
}

void CommunityScene::buildSpinner() {
    const engine::Size window = engine::Director::instance()->getWindowSize();
    m_spinner = engine::Node::create();
    if (!m_spinner) {
        return;
    }
    m_spinner->setContentSize(window);
    m_spinner->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_spinner->setPosition(engine::Point(window.width * 0.5f, window.height * 0.5f));
    const engine::Point centre(window.width * 0.5f, window.height * 0.5f);
    if ((m_shredder = engine::Sprite::createWithFrameName("UI Assets/loading-shredder.png"))) {
        m_shredder->setPosition(centre);
        m_shredder->setScale(2.0f);
        m_shredder->setColor(engine::Color3B{0, 0, 0});
        m_spinner->addChild(m_shredder);
    }
    if ((m_spinnerBackground = engine::Sprite::createWithFrameName("UI Assets/button-bg.png"))) {
        m_spinnerBackground->setPosition(centre);
        m_spinner->addChild(m_spinnerBackground);
    }
    if ((m_spinnerLabel = engine::LabelBMFont::create("", localizedFontFile()))) {
        m_spinnerLabel->setScale(0.65f);
        m_spinnerLabel->setPosition(centre);
        m_spinner->addChild(m_spinnerLabel);
    }
    engine::ui::fitButtonToLabel(m_spinnerBackground, m_spinnerLabel, 1000.0f);
    engine::setNodeTreeOpacity(m_spinner, static_cast<uint8_t>(m_spinnerOpacity));
    addChildWithZ(m_spinner, 2);
}

void CommunityScene::setSpinnerText(const std::string& text) {
    if (!m_spinnerLabel) {
        return;
    }
    m_spinnerLabel->setText(text);
    engine::ui::fitButtonToLabel(m_spinnerBackground, m_spinnerLabel, 1000.0f);
    if (m_spinnerBackground) {
        m_spinnerBackground->setScaleX(m_spinnerBackground->getScaleX() + 0.1f);
    }
    // The label and the background were made again at full opacity: keep the fade's.
    engine::setNodeTreeOpacity(m_spinner, static_cast<uint8_t>(m_spinnerOpacity));
}

void CommunityScene::showSpinner(bool visible, bool now) {
    m_spinnerVisible = visible;
    if (visible && now) {
        m_spinnerDelay = 0.0f;
    }
}

engine::Node* CommunityScene::pageLayer() const {
    for (int32_t tag : kPageTags) {
        if (engine::Node* layer = findChildByTag(tag)) {
            return layer;
        }
    }
    return nullptr;
}

int32_t CommunityScene::shownPage() const {
    for (int32_t page = 1; page <= 5; ++page) {
        if (findChildByTag(pageTag(page))) {
            return page;
        }
    }
    return 0;
}

void CommunityScene::addPageLayer(int32_t page) {
    engine::Layer* layer = nullptr;
    if (makePageLayer) {
        layer = makePageLayer(page);
    } else if (page == 1) {
        layer = CommunityFeedLayer::create();
    } else if (page == 2) {
        layer = CommunityFeedContentLayer::create();
    } else if (page == 3) {
        layer = CommunityEditorLayer::create();
    } else if (page == 4) {
        layer = CommunityEditorLoadLayer::create(1, -1);
    } else {
        layer = CommunitySearchLayer::create();
    }
    if (layer) {
        addChildWithZAndTag(layer, 1, pageTag(page));
    }
}

void CommunityScene::addPage(engine::Layer* layer, int32_t page) {
    addChildWithZAndTag(layer, 1, pageTag(page));
}

void CommunityScene::removePageLayers() {
    for (int32_t tag : kPageTags) {
        while (engine::Node* layer = findChildByTag(tag)) {
            layer->removeFromParentWithCleanup(true);
        }
    }
}

void CommunityScene::showPendingPage() {
    const int32_t page = m_pendingPage;
    if (page >= 1 && page <= 5) {
        removePageLayers();
        addPageLayer(page);
    }
    m_pendingPage = 0;
}

void CommunityScene::refresh() {
    if (auto* feeds = dynamic_cast<CommunityFeedLayer*>(findChildByTag(kFeedListTag))) {
        if (!feeds->leaderboardsPending()) {
            feeds->requestReload();
        }
    }
}

void CommunityScene::showDownloadError(int32_t errorKind) {
    const std::string message = localizedText(errorKind == 1 ? "SERVER_ERROR_MESSAGE_LEVEL_DOWNLOAD"
                                                             : "SERVER_ERROR_MESSAGE_GENERIC");
    auto* popup = engine::ui::PopupLayer::create(
        WebServiceClient::errorHeader(), message, this,
        static_cast<engine::ui::LayoutControlSelector>(&CommunityScene::onDownloadErrorClosed), false);
    if (!popup) {
        // Without the popup's layout the page remembered opens at once.
        onDownloadErrorClosed(nullptr, engine::ui::PopupLayer::kCallbackEvent);
        return;
    }
    popup->addButton("OK", 1);
    popup->setPosition(engine::Point(0.0f, 0.0f));
    popup->backCallsBack = true;
    popup->backCloses = true;
    addChildWithZAndTag(popup, 100, kPopupTag);
    popup->linkButtons(1);
}

void CommunityScene::onDownloadErrorClosed(engine::Object*, uint32_t) {
    m_pendingPage = m_pageAfterError;
    addPageLayer(m_pendingPage == 3 ? 3 : 1);
    m_pendingPage = 0;
}

void CommunityScene::update(float dt) {
    if (m_world) {
        stepBackdropWorld(m_world, m_renderLayer, m_camera, dt, true);
    } else {
        stepBackdropWorld(nullptr, nullptr, m_camera, dt, true);
    }
    if (m_spinner) {
        communitySpinnerAngle += dt * 100.0f;
        if (m_shredder) {
            m_shredder->setRotation(communitySpinnerAngle);
        }
    }
    if (stepCommunitySpinnerFade(m_spinnerVisible, m_spinnerDelay, m_spinnerOpacity, dt) && m_spinner) {
        engine::setNodeTreeOpacity(m_spinner, static_cast<uint8_t>(m_spinnerOpacity));
    }
}
