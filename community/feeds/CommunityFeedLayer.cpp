/*
 * Runs the page that lists one game mode's feeds as cards in a horizontal strip, with three mode
 * tabs, a search icon, a news icon and the clone total around it. init builds the nodes; update
 * then loads the sprite sheets, checks the connection and requests the feeds, and onFeedsReceived
 * turns the reply into cards and pad links. Switching mode, opening the leaderboards and leaving
 * share one path: a flag is set, the out animation starts, and onMenuAnimationFinished picks the
 * outcome from the flags. Touch and pad both end in openFeed, which stores the chosen feed in the
 * session. The container holds the cards, while m_cards lists them so that a card's tag is its
 * index there.
 */
#include "community/feeds/CommunityFeedLayer.h"

#include "community/feeds/CommunityClonesNode.h"
#include "community/feeds/CommunityFeedMonitor.h"
#include "community/feeds/CommunityFeedRules.h"
#include "community/feeds/CommunityLayoutTags.h"
#include "community/feeds/CommunityServices.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/community/CommunityNewsLayer.h"
#include "menus/community/CommunityPageHost.h"
#include "online/content/CommunityProgress.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"
#include "online/content/OnlineSession.h"
#include "online/service/WebServiceClient.h"
#include "play/screens/SceneRouter.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/start/GameSetup.h"
#include "services/start/StartState.h"
#include "services/util/GameFiles.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/PopupLayer.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace {

// Added in the first update that finds a parent and removed in the destructor, so a page that
// never got that far releases nothing.
constexpr const char* kFeedSheets[] = {"menus/multiplayer-1.plist", "menus/multiplayer-2.plist"};
constexpr int32_t kFeedNewsSource = 0;

engine::Size feedWindowSize() {
    return engine::Director::instance()->getWindowSize();
}

// Moves the value towards the target by a tenth of the way per tenth of a second, and onto it
// within a point.
float slideFeedValue(float value, float target, float dt) {
    // The share covered grows with dt: at 60 frames a second it is one sixth, so a gap of 600
    // shrinks to 500 in one frame, and a dt of 0.1 covers the whole gap.
    value += (target - value) * 10.0f * dt;
    // Each step covers only a share of the gap, so without this snap the value would creep towards
    // the target without settling on it.
    return std::fabs(target - value) < 1.0f ? target : value;
}

} // namespace

CommunityFeedLayer* CommunityFeedLayer::create() {
    return engine::initAndAutorelease(new CommunityFeedLayer(),
                                      [](CommunityFeedLayer* layer) { return layer->init(); });
}

CommunityFeedLayer::~CommunityFeedLayer() {
    // Detached first, so that no reply of the client reaches a layer that is being torn down.
    communityClient().detachOwner(this);
    clearItems();
    for (CommunityFeedMonitor* card : m_cards) {
        card->removeFromParentWithCleanup(true);
    }
    m_cards.clear();
    // The in-flight mark is shared by all cards, not held per page. Left set by a request of this
    // page, it would keep the next page's cards from loading pictures, as update waits for it to
    // clear.
    CommunityFeedMonitor::clearPictureInFlight();
    if (m_sheetsLoaded) {
        for (const char* sheet : kFeedSheets) {
            engine::SpriteFrameCache::instance()->removeFramesFromFile(sheet);
            const std::string texture = plistTextureFileName(sheet);
            if (!texture.empty()) {
                engine::TextureCache::instance()->removeTextureForKey(texture.c_str());
            }
        }
    }
}

CommunityPageHost* CommunityFeedLayer::scene() const {
    // Null both without a parent and under a parent that lacks the host face, so callers test the
    // result before use.
    return dynamic_cast<CommunityPageHost*>(getParent());
}

World* CommunityFeedLayer::world() const {
    const CommunityPageHost* host = scene();
    return host ? host->world() : nullptr;
}

bool CommunityFeedLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    setKeypadEnabled(true);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    // Touches are passed on, because the strip and the menu items need the same touches this layer
    // watches for card presses.
    swallowsTouches = false;
    setTouchEnabled(true);
    // The tab lives in the shared content, so the page reopens on the mode last switched to; a
    // value that is no known mode falls back to single player.
    m_feedMode = communityContent().feedTab;
    if (!isKnown(m_feedMode)) {
        m_feedMode = GameMode::SinglePlayer;
    }
    buildClones();
    buildSearch();
    buildScrollView();
    buildTabs();
    updateNews();
    // Comes after the builders: buildTabs sets the tabs' target to the hidden height, and the
    // start of the in animation then replaces it with the top of the safe area. In the other order
    // the tabs would stay hidden.
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    m_feedsRequested = false;
    return true;
}

void CommunityFeedLayer::buildClones() {
    // The call also fills in m_leaderboardsButton, which linkItems needs before it links the top
    // row.
    m_clonesNode = makeTotalClonesNode(this, m_leaderboardsButton);
    if (!m_clonesNode) {
        return;
    }
    addChildWithZAndTag(m_clonesNode, 0, kClonesTag);
    addAnimatedNode(m_clonesNode, 0.0f, 800.0f);
}

void CommunityFeedLayer::buildSearch() {
    m_searchNode = loadLayoutFile("search-icon.ccbi", this);
    if (!m_searchNode) {
        return;
    }
    // Extra design height means room for full-size icons: scale 1 with a margin of 7, otherwise
    // 0.8 with a margin of 3. The news icon and linkItems test the same value.
    const bool tall = extraDesignHeight > 0.0f;
    m_searchNode->setScale(tall ? 1.0f : 0.8f);
    // With the anchor in the bottom right corner, the position below is that corner, so the scale
    // doesn't change the gap to the screen edges.
    m_searchNode->setAnchorPoint(engine::Point(1.0f, 0.0f));
    engine::Node* menu = m_searchNode->findChildByTag(SearchIconTags::kMenu);
    if (auto* item =
            dynamic_cast<engine::MenuItem*>(menu ? menu->findChildByTag(SearchIconTags::kItem) : nullptr)) {
        item->enlargeHitRect(0.25f);
    }
    const float margin = tall ? 7.0f : 3.0f;
    m_searchNode->setPosition(engine::Point(safeAreaRight() - margin, safeAreaBottom() + margin));
    addChildWithZ(m_searchNode, 10);
    addAnimatedNode(m_searchNode, 0.0f, -800.0f);
}

void CommunityFeedLayer::buildScrollView() {
    const engine::Size window = feedWindowSize();
    m_container = engine::Layer::create();
    m_container->setTag(0);
    m_scrollView = engine::ui::ScrollView::create(window, m_container);
    if (!m_scrollView) {
        // Both pointers are null together from here on, and the later code that needs the strip
        // tests them and does nothing.
        m_container = nullptr;
        return;
    }
    m_scrollView->setDirection(engine::ui::ScrollView::kDirectionHorizontal);
    // The strip starts one window width to the right, out of sight, and 7.5% of the height down:
    // 48 points for a window 640 high. Its target is the same x, so it stays there until feeds
    // arrive.
    m_scrollView->setPosition(engine::Point(window.width, window.height * -0.075f));
    m_scrollTargetX = window.width;
    m_scrollView->setDelegate(this);
    m_scrollView->setClippingToBounds(true);
    m_scrollView->setTouchPriority(kTouchPriority);
    m_scrollView->swallowsTouches = false;
    addChildWithZAndTag(m_scrollView, 1, kScrollViewTag);
}

void CommunityFeedLayer::buildTabs() {
    m_tabMenu = loadLayoutFile("editor-show-menu.ccbi", this);
    // Set before the early return so that the target holds a defined value even without the tab
    // layout.
    m_tabTargetY = kHiddenTabsY;
    if (!m_tabMenu) {
        return;
    }
    m_tabMenu->setPosition(engine::Point(feedWindowSize().width * 0.5f, kHiddenTabsY));
    addChildWithZ(m_tabMenu, 10);
    for (int32_t i = 0; i < 3; ++i) {
        m_tabs[i] = m_tabMenu->findChildByTag(ShowMenuTabTags::kFirstTab + i);
        // A tab missing from the layout leaves a null entry; the loops over m_tabs and
        // m_highlights skip it, and linkItems then leaves out the whole top row.
        if (!m_tabs[i]) {
            continue;
        }
        m_highlights[i] = m_tabs[i]->findChildByTag(ShowMenuTabTags::kHighlightHolder);
        if (engine::Node* label = m_tabs[i]->findChildByTag(ShowMenuTabTags::kCaption)) {
            // The caption may take 95% of the tab's width: 190 points on a tab 200 wide.
            const float limit = m_tabs[i]->getContentSize().width * 0.95f;
            shrinkToWidth(label, false, limit);
        }
    }
    showHighlights(m_feedMode);
}

// Marks the tab of the given mode, which may still be the requested one: switchMode calls this
// before m_feedMode changes, so the player sees the choice while the old cards slide out.
void CommunityFeedLayer::showHighlights(GameMode mode) {
    const int32_t shown = communityfeed::tabOfMode(mode);
    for (int32_t i = 0; i < 3; ++i) {
        if (m_highlights[i]) {
            m_highlights[i]->setVisible(i == shown);
        }
        if (m_tabs[i]) {
            m_tabs[i]->setZOrder(i == shown ? 101 : 100);
        }
    }
}

// Changes the drawing order only. The highlight stays on the current mode's tab while the pad
// focus moves along the row.
void CommunityFeedLayer::raiseTab(engine::Node* tab) {
    for (engine::Node* each : m_tabs) {
        if (each) {
            each->setZOrder(each == tab ? 101 : 100);
        }
    }
}

// Shows the news icon when there is news for this platform with its image at hand, and opens the
// news by itself if the item hasn't been seen. Runs from init, so the popup can be up before the
// first update, which then leaves the spinner out.
void CommunityFeedLayer::updateNews() {
    if (findChildByTag(kPopupTag)) {
        return;
    }
    OnlineContent& content = communityContent();
    // The news files are never downloaded: the feed list's copy in the data folder is read once.
    content.loader().readLocalNews(kFeedNewsSource);
    const std::string platform = platformNewsName();
    if (!content.isNewsImageReady(kFeedNewsSource) ||
        !content.hasNewsForPlatform(kFeedNewsSource, platform)) {
        return;
    }
    // Built once: a later call keeps the existing icon, and a failed load leaves the pointer null,
    // so linkItems omits it and the next call tries again.
    if (!m_newsNode && (m_newsNode = loadLayoutFile("news-icon.ccbi", this))) {
        const bool tall = extraDesignHeight > 0.0f;
        const float margin = tall ? 7.0f : 3.0f;
        m_newsNode->setAnchorPoint(engine::Point(0.0f, 0.0f));
        m_newsNode->setScale(tall ? 1.0f : 0.8f);
        m_newsNode->setPosition(engine::Point(safeAreaLeft() + margin, safeAreaBottom() + margin));
        addChildWithZAndTag(m_newsNode, 10, -1);
        addAnimatedNode(m_newsNode, 0.0f, -800.0f);
    }
    const int32_t id = content.newsItemId(kFeedNewsSource, platform);
    if (!content.isNewsSeen(id, kFeedNewsSource)) {
        newsPressed();
    }
}

engine::MenuSelector CommunityFeedLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    // The keys are the handler names the layout files carry, so renaming one here breaks the
    // button that asks for it.
    static const engine::ui::MenuHandlerName<CommunityFeedLayer> handlers[] = {
        {"backPressed:", &CommunityFeedLayer::backPressed},
        {"searchPressed:", &CommunityFeedLayer::searchPressed},
        {"showSPPressed:", &CommunityFeedLayer::showSPPressed},
        {"showCOOPPressed:", &CommunityFeedLayer::showCOOPPressed},
        {"showMPPressed:", &CommunityFeedLayer::showMPPressed},
        {"leaderboardsPressed:", &CommunityFeedLayer::leaderboardsPressed},
        {"newsPressed:", &CommunityFeedLayer::newsPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

void CommunityFeedLayer::leaveToMainMenu() {
    engine::Director* director = engine::Director::instance();
    // A scene already waiting to replace this one means the way out has been taken; a second press
    // must not route again.
    if (director->getNextScene()) {
        return;
    }
    if (engine::Scene* next =
            SceneRouter::installed().goWithSetup(world(), SceneKind::MainMenu, GameSetup(), true)) {
        director->replaceScene(engine::TransitionFade::createWithColor(0.2f, next, engine::Color3B{0, 0, 0}));
    }
}

// The page isn't changed here. The host only notes the number, and onMenuAnimationFinished shows
// that page once everything has slid out. m_leaving meanwhile blocks card touches, new picture
// loads and feed requests. Without a host there is no page to go to, so the main menu takes its
// place.
void CommunityFeedLayer::leaveTo(int32_t page) {
    m_leaving = true;
    if (CommunityPageHost* owner = scene()) {
        owner->setPendingPage(page);
    } else {
        leaveToMainMenu();
    }
    startMenuAnimation(0.0f, kOut);
}

void CommunityFeedLayer::backPressed(engine::Object*) {
    m_leaving = true;
    leaveToMainMenu();
    startMenuAnimation(0.0f, kOut);
}

void CommunityFeedLayer::searchPressed(engine::Object*) {
    leaveTo(5);
}

void CommunityFeedLayer::showSPPressed(engine::Object*) {
    switchMode(GameMode::SinglePlayer);
}

void CommunityFeedLayer::showCOOPPressed(engine::Object*) {
    switchMode(GameMode::Coop);
}

void CommunityFeedLayer::showMPPressed(engine::Object*) {
    switchMode(GameMode::Multiplayer);
}

void CommunityFeedLayer::leaderboardsPressed(engine::Object*) {
    // Accepted only at rest, since starting an out animation over a running one would mix this
    // request with a mode switch or a departure.
    if (menuAnimationDirection() != kIdle) {
        return;
    }
    startMenuAnimation(0.0f, kOut);
    m_leaderboardsPending = true;
}

void CommunityFeedLayer::newsPressed(engine::Object*) {
    if (findChildByTag(kPopupTag)) {
        return;
    }
    if (CommunityNewsLayer* news = CommunityNewsLayer::create(kFeedNewsSource)) {
        addChildWithZAndTag(news, 100000, kPopupTag);
    }
}

// Only records the wish and starts the out animation; stepModeSwitch changes the mode once the old
// cards are gone. Refused while a switch is pending, before the current feeds have arrived, for
// the mode already shown and during an animation. The shoulder buttons come through here too and
// meet the same rules.
void CommunityFeedLayer::switchMode(GameMode mode) {
    if (m_switchPending || !m_listShown || m_feedMode == mode || menuAnimationDirection() != kIdle) {
        return;
    }
    m_switchPending = true;
    m_requestedMode = mode;
    showHighlights(mode);
    startMenuAnimation(0.0f, kOut);
}

void CommunityFeedLayer::openFeed(const OnlineFeed& feed) {
    OnlineFeed chosen = feed;
    chosen.filterBits = communityfeed::openingFilterBits(feed, m_feedMode);
    // The session's copy outlasts this page, so it carries no pointer to picture bytes.
    chosen.thumbnail = nullptr;
    chosen.thumbnailLength = 0;
    communityContent().session().currentFeed = chosen;
    leaveTo(2);
}

// The order is a chain of gates: parent, sheets, connection check, connection, feed request, and
// then the per-frame steps. Until onConnectionAvailable has come, nothing below its gate runs, so
// the menu animation started in init doesn't advance either.
void CommunityFeedLayer::update(float dt) {
    if (!getParent()) {
        return;
    }
    if (!m_sheetsLoaded) {
        for (const char* sheet : kFeedSheets) {
            engine::SpriteFrameCache::instance()->addFramesFromFile(sheet);
        }
        m_sheetsLoaded = true;
    }
    if (!m_started) {
        // The news may already be open from init; the spinner isn't raised over it.
        if (!findChildByTag(kPopupTag)) {
            if (CommunityPageHost* owner = scene()) {
                owner->setSpinnerText(localizedText("EDITOR_LOADING_LEVELS"));
                owner->showSpinner(true, true);
            }
        }
        communityClient().checkConnection(this);
        m_started = true;
    }
    if (!m_connectionAvailable) {
        return;
    }
    // Cleared by init and by a finished mode switch, so this one place sends the request for both
    // the first list and a new mode's list.
    if (!m_feedsRequested) {
        m_feedsRequested = true;
        if (!m_leaving) {
            communityClient().requestFeeds(this, m_feedMode);
        }
        // Until the reply sets this again, switchMode refuses, so two feed requests can't overlap
        // through the tabs.
        m_listShown = false;
    }
    // A slow frame counts as at most 0.05 s, so that the menu animation doesn't jump after a stall
    // such as loading the sheets.
    stepMenuAnimation(std::min(dt, 0.05f));

    m_shredderAngle += dt * 100.0f;
    // One card a frame takes its picture (a cached one is decoded at once, a request decodes when
    // its reply comes), so that no frame decodes more than one.
    bool loaded = false;
    for (CommunityFeedMonitor* card : m_cards) {
        if (card->pictureSettled()) {
            continue;
        }
        // The placeholders share one angle, so they turn in step whenever their cards were made.
        card->turnShredder(m_shredderAngle);
        // Nothing new is loaded while the page is leaving or switching, as the cards are about to
        // be removed.
        if (!loaded && !m_leaving && !CommunityFeedMonitor::pictureInFlight() && !m_switchPending) {
            card->loadPicture();
            loaded = true;
        }
    }
    stepSlides(dt);
    // The switch may step only at rest: by then onMenuAnimationFinished has removed the old mode's
    // cards.
    if (menuAnimationDirection() == kIdle) {
        stepModeSwitch();
    }
    // A popup locks the pad at once, but the lock opens only when no animation runs. After the
    // social menu closes, keys therefore stay dead until the page has slid back in.
    if (findChildByTag(kPopupTag)) {
        locked = true;
    } else if (menuAnimationDirection() == kIdle) {
        locked = false;
    }
    updateHighlights(dt);
}

void CommunityFeedLayer::stepSlides(float dt) {
    // Moves the container inside the scroll view, while the lines below move the scroll view
    // itself: the first follows the pad focus, the second brings the whole strip in and out.
    m_glide.step(m_scrollView, m_container, dt);
    if (m_scrollView) {
        const float x = slideFeedValue(m_scrollView->getPositionX(), m_scrollTargetX, dt);
        m_scrollView->setPositionX(x);
    }
    if (m_tabMenu) {
        m_tabMenu->setPositionY(slideFeedValue(m_tabMenu->getPositionY(), m_tabTargetY, dt));
    }
}

void CommunityFeedLayer::stepModeSwitch() {
    // A reload takes the same road as a mode switch, with the current mode as the requested one:
    // slide out, drop the cards, request again, slide in.
    if (m_reloadRequested && !m_switchPending) {
        m_switchPending = true;
        m_requestedMode = m_feedMode;
        startMenuAnimation(0.0f, kOut);
        return;
    }
    if (!m_switchPending || menuAnimationDirection() != kIdle) {
        return;
    }
    // Asking for the current mode normally means there is nothing to do. The reload flag makes the
    // exception, which is why it is cleared only at the end.
    if (!m_requestedMode || (*m_requestedMode == m_feedMode && !m_reloadRequested)) {
        m_switchPending = false;
    } else {
        m_feedMode = *m_requestedMode;
        communityContent().feedTab = m_feedMode;
        // Makes the next update request the new mode's feeds.
        m_feedsRequested = false;
        m_switchPending = false;
        startMenuAnimation(0.0f, kIn);
    }
    m_requestedMode.reset();
    m_reloadRequested = false;
}

void CommunityFeedLayer::onMenuAnimationStarted(int direction) {
    const engine::Size window = feedWindowSize();
    if (direction == kIn) {
        m_tabTargetY = safeAreaTop();
        // Coming back from the leaderboards: gives back the touches that onMenuAnimationFinished
        // took away. The strip gets them only if its content is wider than the window, as a
        // centred short list must not scroll.
        if (m_leaderboardsPending) {
            setTouchEnabled(true);
            if (m_scrollView && m_container) {
                m_scrollView->setTouchEnabled(m_container->getContentSize().width > window.width);
            }
            m_leaderboardsPending = false;
        }
        // Without a list the strip stays off screen, and onFeedsReceived moves it in when the
        // reply comes.
        if (m_listShown) {
            m_scrollTargetX = 0.0f;
        }
    } else if (direction == kOut) {
        m_scrollTargetX = window.width;
        // During a mode switch the tabs stay in place and only the cards go; in the other cases
        // the tabs leave as well.
        if (!m_switchPending) {
            m_tabTargetY = kHiddenTabsY;
        }
    }
}

// Decides what an out animation was for. The pending switch is tested first, then the
// leaderboards, and what remains is a departure. The end of an in animation needs nothing.
void CommunityFeedLayer::onMenuAnimationFinished(int direction) {
    if (direction != kOut) {
        return;
    }
    if (m_switchPending) {
        for (CommunityFeedMonitor* card : m_cards) {
            // The pad items go before the nodes: removing the children may destroy the cards, and
            // neither the navigator nor m_cards may keep pointers to them.
            removeItem(card);
        }
        m_cards.clear();
        if (m_container) {
            m_container->removeAllChildrenWithCleanup(true);
            m_container->setPositionX(0.0f);
        }
        // The card that was waiting for a picture is gone, so the mark must not hold up the new
        // mode's cards.
        CommunityFeedMonitor::clearPictureInFlight();
        return;
    }
    if (m_leaderboardsPending) {
        if (m_scrollView) {
            m_scrollView->setTouchEnabled(false);
        }
        setTouchEnabled(false);
        // The social menu comes through a function pointer that may be unset. If no menu results,
        // the page slides back in, and the start of that animation clears the pending flag and
        // restores touches.
        engine::Layer* social =
            MenuLayers::socialMenu ? MenuLayers::socialMenu(world(), this, false) : nullptr;
        if (social) {
            addChildWithZAndTag(social, 100, kPopupTag);
        } else {
            startMenuAnimation(0.0f, kIn);
        }
        return;
    }
    if (CommunityPageHost* owner = scene()) {
        owner->showSpinner(false);
        // The scene replaces this layer: keep it alive until the frame's step has returned.
        retain();
        autorelease();
        owner->showPendingPage();
    }
}

void CommunityFeedLayer::onConnectionAvailable() {
    m_connectionAvailable = true;
}

void CommunityFeedLayer::onFeedsReceived(const std::vector<OnlineFeed>& received) {
    std::vector<OnlineFeed> feeds(received.begin(), received.end());
    const CommunityProgress& progress = communityContent().communityProgress();
    std::vector<std::string> recent;
    progress.recentLevelShortIds(m_feedMode, recent);
    // The filter gets two yes-or-no facts for the current mode: whether there are recent levels
    // and whether there are liked ones. The ids themselves aren't used.
    communityfeed::filterFeeds(feeds, !recent.empty(), progress.hasLikedLevels(m_feedMode));
    layoutCards(feeds);
    // If the leaderboards were asked for while the feeds were loading, the strip stays out of
    // sight. m_listShown lets the next in animation bring it in.
    if (!m_leaderboardsPending) {
        m_scrollTargetX = 0.0f;
    }
    if (CommunityPageHost* owner = scene()) {
        owner->showSpinner(false);
    }
    m_listShown = true;
}

// Only a failed feed list or connection probe ends the page; failures of other kinds are ignored
// here and raise no popup.
void CommunityFeedLayer::onRequestFailed(int32_t kind, const HttpError& error) {
    if (kind != WebServiceClient::kindFeeds && kind != WebServiceClient::kindProbe) {
        return;
    }
    if (CommunityPageHost* owner = scene()) {
        owner->showSpinner(false);
    }
    auto* popup = engine::ui::PopupLayer::create(
        WebServiceClient::errorHeader(error), WebServiceClient::errorMessage(kind, error), this,
        static_cast<engine::ui::LayoutControlSelector>(&CommunityFeedLayer::onErrorPopupClosed), false);
    if (!popup) {
        // With no popup to confirm, the page acts as if it had been closed and leaves for the main
        // menu.
        onErrorPopupClosed(nullptr, engine::ui::PopupLayer::kCallbackEvent);
        return;
    }
    popup->addButton(localizedText("OK"), 1);
    popup->setPosition(engine::Point(0.0f, 0.0f));
    // Back counts as an answer too: it closes the popup and runs the same callback as the button.
    popup->backCallsBack = true;
    popup->backCloses = true;
    locked = true;
    addChildWithZAndTag(popup, 100, kPopupTag);
    popup->linkButtons(1);
}

void CommunityFeedLayer::onErrorPopupClosed(engine::Object*, uint32_t) {
    backPressed();
    m_listShown = true;
}

// Replaces all the cards. The old ones leave the pad navigator before their nodes are removed, and
// linkItems rebuilds the links at the end, once the positions are final.
void CommunityFeedLayer::layoutCards(const std::vector<OnlineFeed>& feeds) {
    if (!m_scrollView || !m_container) {
        return;
    }
    for (CommunityFeedMonitor* card : m_cards) {
        removeItem(card);
    }
    m_cards.clear();
    m_container->removeAllChildrenWithCleanup(true);
    const engine::Size window = feedWindowSize();
    // Lies left of any card, so the first card sets it; with no cards the content width below
    // falls back to the window's.
    float right = -10000.0f;
    for (size_t i = 0; i < feeds.size(); ++i) {
        CommunityFeedMonitor* card = CommunityFeedMonitor::create(feeds[i], feeds[i].name);
        if (!card) {
            continue;
        }
        // Counted from the cards made, not from the feeds: if the second of three feeds yields no
        // card, the third gets index 1. Touch and pad use the tag as an index into m_cards, so it
        // must have no gaps.
        const auto index = static_cast<int32_t>(m_cards.size());
        card->setTag(index);
        m_cardWidth = card->getBoundingBox().size.width;
        const engine::Point at =
            communityfeed::cardPosition(index, m_cardWidth, safeAreaLeft(), window.height);
        card->setPosition(at);
        m_container->addChild(card);
        m_cards.push_back(card);
        right = std::max(right, at.x + m_cardWidth * 0.5f);
    }
    const float shift = m_cards.empty() ? 0.0f : communityfeed::centringShift(right, window.width);
    // A positive shift means the cards are to be centred in the window, so they move right
    // together and scrolling is turned off.
    if (shift > 0.0f) {
        for (CommunityFeedMonitor* card : m_cards) {
            card->setPositionX(card->getPositionX() + shift);
        }
        m_scrollView->setTouchEnabled(false);
    } else {
        m_scrollView->setTouchEnabled(true);
    }
    // Leaves 25 points after the last card plus twice the left safe margin. With a right edge of
    // 1500 and a margin of 40 the content is 1605 wide, but never narrower than the window.
    m_container->setContentSize(
        engine::Size(std::max(window.width, right + 25.0f + 2.0f * safeAreaLeft()), safeAreaTop()));
    m_scrollView->setContentSize(m_container->getContentSize());
    linkItems();
}

// Rebuilds the whole navigation graph from nothing, since the cards it points to change with each
// list. It covers the moves that have a fixed neighbour; the steps between the cards and the
// controls above and below depend on the scroll position and are handled in onButtonDown.
void CommunityFeedLayer::linkItems() {
    clearItems();
    const float cardScale = extraDesignHeight > 0.0f ? 1.0f : 0.9f;
    if (m_tabs[0] && m_tabs[1] && m_tabs[2] && m_leaderboardsButton) {
        const int32_t tags[3] = {kSingleTabItem, kCoopTabItem, kMultiTabItem};
        for (int32_t i = 0; i < 3; ++i) {
            // A tab still scaled above 1 is brought back first, as it is registered below with a
            // resting scale of 1.
            if (m_tabs[i]->getScale() > 1.0f) {
                m_tabs[i]->stopAllActions();
                m_tabs[i]->runAction(engine::ScaleTo::create(0.1f, 1.0f));
            }
            addItem(m_tabs[i], tags[i], 0.0f, 1.0f);
        }
        addItem(m_leaderboardsButton, kLeaderboardsItem, 0.0f, m_leaderboardsButton->getScale());
        engine::Node* row[4] = {m_tabs[0], m_tabs[1], m_tabs[2], m_leaderboardsButton};
        // Tabs and leaderboards button form one row without wrap-around: the first has no left
        // link and the last no right one.
        for (int32_t i = 0; i < 4; ++i) {
            if (i > 0) {
                addLink(row[i], kLinkMove, kKeyLeft, row[i - 1]);
            }
            if (i < 3) {
                addLink(row[i], kLinkMove, kKeyRight, row[i + 1]);
            }
            addLink(row[i], kLinkActivate, kKeyActivate, row[i]);
        }
    }
    if (m_searchNode) {
        addItem(m_searchNode, kSearchItem, 0.0f, m_searchNode->getScale());
        addLink(m_searchNode, kLinkActivate, kKeyActivate, m_searchNode);
    }
    if (m_newsNode) {
        addItem(m_newsNode, kNewsItem, 0.0f, m_newsNode->getScale());
        addLink(m_newsNode, kLinkActivate, kKeyActivate, m_newsNode);
        if (m_searchNode) {
            addLink(m_newsNode, kLinkMove, kKeyRight, m_searchNode);
            addLink(m_searchNode, kLinkMove, kKeyLeft, m_newsNode);
        }
    }
    const auto count = static_cast<int32_t>(m_cards.size());
    // Every card is registered before the links are made, because a card also links to ones
    // further along.
    for (int32_t i = 0; i < count; ++i) {
        addItem(m_cards[i], i, 0.0f, cardScale);
    }
    for (int32_t i = 0; i < count; ++i) {
        CommunityFeedMonitor* card = m_cards[i];
        // Even indices form the upper row and odd ones the lower, so sideways neighbours are two
        // apart and vertical ones next to each other. Card 3 links left to 1, right to 5 and up to
        // 2; card 4 links left to 2, right to 6 and down to 5.
        if (i - 2 >= 0) {
            addLink(card, kLinkMove, kKeyLeft, m_cards[i - 2]);
        }
        if (i + 2 < count) {
            addLink(card, kLinkMove, kKeyRight, m_cards[i + 2]);
        }
        if (i % 2 == 1) {
            addLink(card, kLinkMove, kKeyUp, m_cards[i - 1]);
        } else if (i + 1 < count) {
            addLink(card, kLinkMove, kKeyDown, m_cards[i + 1]);
        }
        addLink(card, kLinkActivate, kKeyActivate, card);
    }
    if (count > 0) {
        focusItem(m_cards[0]);
    }
}

bool CommunityFeedLayer::padLocked() const {
    // The popup is looked up as well, because locked is refreshed only by update and would lag
    // behind a popup opened in the same frame.
    return locked || findChildByTag(kPopupTag) != nullptr;
}

// Takes a point in the container's coordinates, so callers subtract the container's offset from a
// screen x. A y of the window height favours the upper row and 0 the lower.
void CommunityFeedLayer::focusNearestCard(float x, float y) {
    if (m_cards.empty()) {
        return;
    }
    focusItem(nearestCommunityCard(m_cards, x, y));
    if (engine::engineHooks().playMenuFocusSound) {
        engine::engineHooks().playMenuFocusSound();
    }
    scrollToCard(dynamic_cast<CommunityFeedMonitor*>(focusedItem()));
}

void CommunityFeedLayer::scrollToCard(CommunityFeedMonitor* card) {
    if (!card || !m_scrollView || !m_container) {
        return;
    }
    m_glide.bringIntoView(m_scrollView, m_container, card->getPositionX(), m_cardWidth,
                          feedWindowSize().width);
}

void CommunityFeedLayer::onSystemKey(int code) {
    if (code == 1 && !padLocked()) {
        backPressed();
    }
}

// Lets the links move the focus first, then handles the edges they leave open by comparing the
// focus before and after. B, Y and the shoulder buttons act directly and don't reach the
// navigator.
void CommunityFeedLayer::onButtonDown(int player, engine::PadButton button) {
    if (padLocked()) {
        return;
    }
    switch (button) {
    case engine::PadButton::B:
        backPressed();
        return;
    case engine::PadButton::Y:
        leaderboardsPressed();
        return;
    case engine::PadButton::LeftShoulder:
        switchMode(communityfeed::previousTabMode(m_feedMode));
        return;
    case engine::PadButton::RightShoulder:
        switchMode(communityfeed::nextTabMode(m_feedMode));
        return;
    default:
        break;
    }
    engine::Node* before = focusedItem();
    auto* beforeCard = dynamic_cast<CommunityFeedMonitor*>(before);
    // While the strip still glides to the focused card, further moves are dropped so that the
    // focus doesn't run ahead of the view. The comparison relies on the order of the button
    // values.
    if (button <= kKeyRight && beforeCard && m_glide.moving()) {
        return;
    }
    handlePadKey(player, button);
    engine::Node* after = focusedItem();
    const engine::Size window = feedWindowSize();
    const float offset = m_container ? m_container->getPositionX() : 0.0f;
    // A changed focus means a link took the key; the edge cases below must not move it a second
    // time.
    if (after != before) {
        for (engine::Node* tab : m_tabs) {
            if (tab && after == tab) {
                raiseTab(tab);
            }
        }
        if (auto* card = dynamic_cast<CommunityFeedMonitor*>(after)) {
            scrollToCard(card);
        }
        return;
    }
    if (button == kKeyDown && before) {
        // A negative value means the focus was on none of the top row's items. Otherwise it is the
        // share of the window width under which to look for a card.
        float r = -1.0f;
        if (before == m_tabs[0]) {
            r = 0.3f;
        } else if (before == m_tabs[1]) {
            r = 0.5f;
        } else if (before == m_tabs[2] || before == m_leaderboardsButton) {
            r = 0.75f;
        }
        if (r >= 0.0f) {
            // With a window 1000 wide and the container at -400, the first tab gives 300 + 400 =
            // 700 in container coordinates, the spot now seen under it.
            focusNearestCard(window.width * r - offset, window.height);
            return;
        }
    }
    if (button == kKeyUp && before && (before == m_searchNode || before == m_newsNode)) {
        // The news icon leads to the card nearest the left edge, the search icon to the one
        // nearest three quarters of the width, both in the lower row's direction.
        focusNearestCard((before == m_newsNode ? 0.0f : window.width * 0.75f) - offset, 0.0f);
        return;
    }
    if (!beforeCard) {
        return;
    }
    // Back from container to screen coordinates: a card at 900 with the container at -400 stands
    // at 500. In a window 1000 wide that lies between 400 and 750, so Up goes to the middle tab.
    const float screenX = beforeCard->getPositionX() + offset;
    const int32_t index = beforeCard->getTag();
    if (button == kKeyUp && index % 2 == 0) {
        engine::Node* tab = m_tabs[0];
        if (screenX > window.width * 0.75f) {
            tab = m_tabs[2];
        } else if (screenX > window.width * 0.4f) {
            tab = m_tabs[1];
        }
        if (tab) {
            focusItem(tab);
            raiseTab(tab);
        }
    } else if (button == kKeyDown && index % 2 == 1) {
        // The right half of the screen prefers the search icon and the left half the news icon;
        // each stands in when the other doesn't exist.
        engine::Node* target = screenX > window.width * 0.5f ? (m_searchNode ? m_searchNode : m_newsNode)
                                                             : (m_newsNode ? m_newsNode : m_searchNode);
        if (target) {
            focusItem(target);
        }
    }
}

void CommunityFeedLayer::onPadItemActivated(int tag, engine::PadButton key) {
    if (key != kKeyActivate || padLocked() || menuAnimationDirection() != kIdle) {
        return;
    }
    switch (tag) {
    case kNewsItem:
        newsPressed();
        return;
    case kSearchItem:
        searchPressed();
        return;
    case kMultiTabItem:
        showMPPressed();
        return;
    case kCoopTabItem:
        showCOOPPressed();
        return;
    case kSingleTabItem:
        showSPPressed();
        return;
    case kLeaderboardsItem:
        leaderboardsPressed();
        return;
    default:
        // Any other tag is taken as a card index, so the fixed items' tags must lie outside the
        // range of card indices.
        if (tag >= 0 && tag < static_cast<int>(m_cards.size())) {
            openFeed(m_cards[static_cast<size_t>(tag)]->feed());
        }
    }
}

// Tests the point in each card's own space, so scrolling and scale are already accounted for. The
// distance is measured from the anchor and may reach half the size, edges included: on a card 200
// wide, 100 either side hits and 130 misses. Gives -1 when no card is hit.
int32_t CommunityFeedLayer::cardIndexAt(const engine::Point& point) const {
    for (CommunityFeedMonitor* card : m_cards) {
        const engine::Size size = card->getContentSize();
        const engine::Point local = card->convertToNodeSpace(point);
        const engine::Point anchor = card->getAnchorPointInPoints();
        const float dx = local.x - anchor.x;
        const float dy = local.y - anchor.y;
        if (std::fabs(dx) <= size.width * 0.5f && std::fabs(dy) <= size.height * 0.5f) {
            return card->getTag();
        }
    }
    return -1;
}

bool CommunityFeedLayer::onTouchBegan(engine::Touch* touch, void*) {
    // One finger at a time: while m_touch is set, a second touch is refused and can't replace the
    // pressed card.
    if (m_leaderboardsPending || menuAnimationDirection() != kIdle || m_touch || m_leaving) {
        return false;
    }
    m_touch = touch;
    m_pressedCard = cardIndexAt(touch->getLocation());
    // The touch is followed even when it hit no card, with -1 as the pressed index, which
    // onTouchEnded then ignores.
    return true;
}

void CommunityFeedLayer::onTouchEnded(engine::Touch* touch, void*) {
    const int32_t pressed = endCommunityCardPress(m_touch, m_pressedCard, touch);
    // The finger must lift over the card it went down on. The size is checked too, as the list can
    // be replaced while the finger is down.
    if (pressed >= 0 && !m_leaving && !padLocked() && cardIndexAt(touch->getLocation()) == pressed &&
        pressed < static_cast<int32_t>(m_cards.size())) {
        openFeed(m_cards[static_cast<size_t>(pressed)]->feed());
    }
}

void CommunityFeedLayer::onTouchCancelled(engine::Touch* touch, void*) {
    cancelCommunityCardPress(m_touch, m_pressedCard, touch);
}

void CommunityFeedLayer::scrollViewScrolled(engine::ui::ScrollView* view) {
    // A drag is no press, so the pressed card is forgotten, and the pad's glide stops so that it
    // doesn't pull against the finger.
    if (view && view->isDragging()) {
        m_pressedCard = -1;
        m_glide.stop();
    }
}

void CommunityFeedLayer::scrollViewAnimationEnded(engine::ui::ScrollView*) {
    m_glide.stop();
}
