/*
 * Runs one community page at a time in front of a live world, with a shared loading spinner and an
 * error popup that can take the page's place at the start. Creation sets up the spinner, then the
 * backdrop world, then either the popup or a page layer, and schedules the frame updates last.
 * Later page changes take two steps: the pending number is stored, then the scene swaps the old
 * layer for the new one. The current page is found by its child tag, so no pointer to it is kept.
 */
#include "community/scene/CommunityScene.h"

#include "community/feeds/CommunityFeedContentLayer.h"
#include "community/feeds/CommunityFeedLayer.h"
#include "community/feeds/CommunitySearchLayer.h"
#include "community/feeds/CommunityServices.h"
#include "community/hub/CommunityEditorLayer.h"
#include "community/hub/CommunityEditorLoadLayer.h"
#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/packs/PackBackdrop.h"
#include "online/service/WebServiceClient.h"
#include "play/render/WorldRenderLayer.h"
#include "services/localisation/Localisation.h"
#include "ui/screens/BusySpinner.h"
#include "ui/screens/PopupLayer.h"

namespace {

// The shredder's angle in degrees; never reset, so each community scene turns on from the last.
float communitySpinnerAngle = 0.0f;

// The index is the page number minus one, so the order here must follow pages 1 to 5: page 4 reads
// entry 3, the loader's tag 12.
constexpr int32_t kPageTags[] = {CommunityScene::kFeedListTag, CommunityScene::kFeedContentTag,
                                 CommunityScene::kHubTag, CommunityScene::kLoaderTag,
                                 CommunityScene::kSearchTag};

} // namespace

float CommunityScene::spinnerAngle() {
    return communitySpinnerAngle;
}

int32_t CommunityScene::pageTag(int32_t page) {
    return page >= 1 && page <= 5 ? kPageTags[page - 1] : -1;
}

int32_t CommunityScene::backdropLevel(TimeOfDay timeOfDay) {
    switch (timeOfDay) {
    case TimeOfDay::Dawn:
        return 143;
    case TimeOfDay::Day:
        return 169;
    case TimeOfDay::Dusk:
        return 173;
    default:
        return 177;
    }
}

CommunityScene* CommunityScene::create(World* world, int32_t page, int32_t errorKind) {
    return engine::initAndAutorelease(
        new CommunityScene(), [&](CommunityScene* scene) { return scene->initWith(world, page, errorKind); });
}

bool CommunityScene::initWith(World* world, int32_t page, int32_t errorKind) {
    if (!Scene::init()) {
        return false;
    }
    m_world = world;
    buildSpinner();
    // The world is adopted only while no child carries the render layer tag. Otherwise just its
    // scene pointer and editor flag are set, and m_renderLayer keeps its value.
    if (m_world && !findChildByTag(kRenderLayerTag)) {
        m_renderLayer = adoptBackdropWorld(this, m_world);
    } else if (m_world) {
        m_world->m_scene = this;
        m_world->m_editor = false;
    }
    if (errorKind != 0) {
        // The requested page is stored before the popup is made, because showDownloadError can run
        // the closing callback at once, and that callback reads it.
        m_pageAfterError = page;
        m_pendingPage = 0;
        showDownloadError(errorKind);
    } else {
        // The request stays readable through pendingPage() while the layer is being created, even
        // when another page is shown. Page 2 without a user id builds the feed list, with 2 still
        // pending until the layer is added.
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
        // A world without level info counts as dawn and loads level 143.
        m_world->loadLevel(
            backdropLevel(m_world->levelInfo() ? m_world->levelInfo()->timeOfDay() : TimeOfDay::Dawn));
    }
    scheduleUpdate();
    return true;
}

void CommunityScene::buildSpinner() {
    // The overlay may come back null; the scene then works without a spinner, which is why its
    // users test the pointer.
    m_spinner = engine::ui::BusySpinner::createOverlay(engine::Director::instance()->getWindowSize(), "",
                                                       localizedFontFile(), communitySpinnerAngle,
                                                       kFirstSpinnerDelay);
    if (m_spinner) {
        addChildWithZ(m_spinner, 2);
    }
}

void CommunityScene::setSpinnerText(const std::string& text) {
    if (m_spinner) {
        m_spinner->setText(text);
    }
}

void CommunityScene::showSpinner(bool visible, bool now) {
    if (m_spinner) {
        m_spinner->show(visible, now);
    }
}

bool CommunityScene::spinnerVisible() const {
    return m_spinner && m_spinner->shown();
}

int32_t CommunityScene::spinnerOpacity() const {
    return m_spinner ? m_spinner->fadeOpacity() : 0;
}

float CommunityScene::spinnerDelay() const {
    return m_spinner ? m_spinner->delay() : kFirstSpinnerDelay;
}

engine::Node* CommunityScene::spinner() const {
    return m_spinner;
}

engine::Sprite* CommunityScene::shredder() const {
    return m_spinner ? m_spinner->shredder() : nullptr;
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

// A set makePageLayer replaces the whole choice, so a null from it adds no layer at all. Without
// it, any number other than 1 to 4 builds the search layer; the callers here pass only 1 to 5, so
// the tag is never -1.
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
        // Repeats until the tag is no longer found, so several layers under one tag all go.
        while (engine::Node* layer = findChildByTag(tag)) {
            layer->removeFromParentWithCleanup(true);
        }
    }
}

void CommunityScene::showPendingPage() {
    const int32_t page = m_pendingPage;
    // A number outside 1 to 5 leaves the shown layer in place. For a valid one the old layer goes
    // first, since pageLayer and shownPage expect a single page. The pending number is cleared
    // only after creation, so the new layer can still read it.
    if (page >= 1 && page <= 5) {
        removePageLayers();
        addPageLayer(page);
    }
    m_pendingPage = 0;
}

void CommunityScene::refresh() {
    // The cast gives null when the feed list is not shown or when the tagged layer is of another
    // type; the refresh then does nothing.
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
    // Both arguments are ignored, so each way of closing the popup opens the same page. Only page
    // 3 is honoured; a remembered page 2, for example, opens the feed list with 2 readable as
    // pending during its creation. No layer is removed first, as a start with an error has added
    // none.
    m_pendingPage = m_pageAfterError;
    addPageLayer(m_pendingPage == 3 ? 3 : 1);
    m_pendingPage = 0;
}

void CommunityScene::update(float dt) {
    if (m_world) {
        stepBackdropWorld(m_world, m_renderLayer, m_camera, dt, true);
    } else {
        // The step runs without a world too, with the same camera and frame time.
        stepBackdropWorld(nullptr, nullptr, m_camera, dt, true);
    }
    if (m_spinner) {
        m_spinner->step(dt);
    }
}
