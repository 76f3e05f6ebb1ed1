// The main menu's news and promotion: the news icon in the bottom-left corner, the news that opens by
// itself once per item, and the promo icon whose link opens in the browser.
#include "menus/front/MainMenuLayer.h"

#include "engine/scene/director/Director.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "menus/community/CommunityNewsLayer.h"
#include "online/content/OnlineContent.h"
#include "platform/UrlOpener.h"
#include "services/layout/ScreenLayout.h"
#include "services/util/LayoutLoading.h"

#include <string>

namespace {

constexpr float kIconGrowTime = 0.15f;
constexpr int32_t kNewsIconTag = -1;
constexpr int32_t kIconZ = 10;
constexpr int32_t kNewsZ = 100000;

// The icon grows from nothing to its full size.
void growIn(engine::Node* icon) {
    icon->setAnchorPoint(engine::Point(0.5f, 0.5f));
    icon->setScale(0.0f);
    icon->runAction(engine::ScaleTo::create(kIconGrowTime, 1.0f));
}

} // namespace

void MainMenuLayer::showNewsIcon() {
    OnlineContent* online = onlineContent();
    const std::string platform = platformNewsName();
    if (!online || !online->isNewsImageReady(kNewsFeed) || !online->hasNewsForPlatform(kNewsFeed, platform)) {
        return;
    }
    if (!m_newsIcon) {
        engine::Node* icon = loadLayoutFile("news-icon.ccbi", this);
        if (!icon) {
            return;
        }
        const engine::Size size = icon->getContentSize();
        growIn(icon);
        icon->setPosition(engine::Point(safeAreaLeft() + size.width * 0.5f + 7.0f,
                                        safeAreaBottom() + size.height * 0.5f + 7.0f));
        addChildWithZAndTag(icon, kIconZ, kNewsIconTag);
        m_newsIcon = icon;
        linkNewsIcon();
    }
    engine::Node* scene = getParent();
    const bool popupShown =
        (scene && (scene->findChildByTag(kContinuePopupTag) || scene->findChildByTag(kPopupTag))) ||
        findChildByTag(kPopupTag) || engine::Director::instance()->getOverlayNode();
    if (popupShown) {
        return;
    }
    const int32_t item = online->newsItemId(kNewsFeed, platform);
    if (!online->isNewsSeen(item, kNewsFeed) && online->isNewsUnlocked(kNewsFeed, platform)) {
        openNews();
    }
}

void MainMenuLayer::linkNewsIcon() {
    if (!m_newsIcon) {
        return;
    }
    addItem(m_newsIcon, kPadNews, 0.0f, 1.0f);
    addLink(m_newsIcon, kLinkActivate, kKeyActivate, nullptr);
    if (engine::Node* multi = m_modeButtons[kMulti]) {
        setLink(multi, 0, kKeyDown, m_newsIcon);
        setLink(m_newsIcon, 0, kKeyUp, multi);
    }
}

void MainMenuLayer::openNews() {
    OnlineContent* online = onlineContent();
    if (!online || !online->isNewsImageReady(kNewsFeed)) {
        return;
    }
    locked = true;
    if (CommunityNewsLayer* news = CommunityNewsLayer::create(kNewsFeed)) {
        addChildWithZAndTag(news, kNewsZ, kPopupTag);
    }
    // The item counts as seen once it has been opened, even when the popup could not read its
    // picture, so that it opens by itself only once.
    const int32_t item = online->newsItemId(kNewsFeed, platformNewsName());
    if (item >= 0) {
        online->markNewsSeen(kNewsFeed, item);
    }
}

void MainMenuLayer::newsPressed(engine::Object*) {
    openNews();
}

void MainMenuLayer::showPromoIcon() {
    OnlineContent* online = onlineContent();
    if (!online || !online->isNewsImageReady(kNewsFeed) || !online->hasPromo() || m_promoIcon) {
        return;
    }
    engine::Node* icon = loadLayoutFile("promo-icon.ccbi", this);
    if (!icon) {
        return;
    }
    growIn(icon);
    icon->setPosition(engine::Point(safeAreaLeft() + 190.0f, safeAreaTop() - 47.0f));
    addChildWithZAndTag(icon, kIconZ, kPromoIconTag);
    // It takes part in the slide-out only.
    m_slideStarts[icon] = icon->getPosition();
    m_slideTargets[icon] = icon->getPosition();
    m_promoIcon = icon;
    linkPromoIcon();
}

void MainMenuLayer::linkPromoIcon() {
    if (!m_promoIcon) {
        return;
    }
    addItem(m_promoIcon, kPadPromo, 0.0f, 1.0f);
    addLink(m_promoIcon, kLinkActivate, kKeyActivate, nullptr);
    if (m_modeButtons[kSingle]) {
        setLink(m_promoIcon, 0, kKeyDown, m_modeButtons[kSingle]);
    }
    if (m_optionsIcon) {
        setLink(m_promoIcon, 0, kKeyLeft, m_optionsIcon);
        setLink(m_optionsIcon, 0, kKeyRight, m_promoIcon);
    }
    if (m_socialIcon) {
        setLink(m_promoIcon, 0, kKeyRight, m_socialIcon);
        setLink(m_socialIcon, 0, kKeyLeft, m_promoIcon);
    }
}

void MainMenuLayer::promoPressed(engine::Object*) {
    OnlineContent* online = onlineContent();
    if (!online) {
        return;
    }
    // The link comes from a downloaded document: the opener takes only an https address and drops
    // anything else.
    const std::string link = online->promoLink();
    if (!link.empty()) {
        platform::UrlOpener::open(link);
    }
}
