/*
 * Runs the page of one feed's levels: a horizontal strip of cards, two to a column, that slides in
 * when the first page of results arrives and out when the player leaves. A limited pool of cards
 * serves the whole list, and cards that scroll far off one end are given the next level at the
 * other. The update drives the slides, the picture requests, the loading of further pages and the
 * handover to the next page. Touch and pad both end in playLevel with a card's tag, which is its
 * index in the level list.
 */
#include "community/feeds/CommunityFeedContentLayer.h"
#include "community/feeds/CommunityClonesNode.h"

#include "community/feeds/CommunityFeedPages.h"
#include "community/feeds/CommunityLevelMonitor.h"
#include "community/feeds/CommunityLevelRules.h"
#include "community/feeds/CommunityServices.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/community/CommunityNames.h"
#include "menus/community/CommunityPageHost.h"
#include "menus/online/MonitorAtPoint.h"
#include "online/content/CommunityProgress.h"
#include "online/content/CommunitySearchConfig.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineSession.h"
#include "online/service/WebServiceClient.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/SceneRouter.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/start/GameSetup.h"
#include "services/start/StartState.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/LabelFitting.h"
#include "ui/screens/PopupLayer.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

engine::Size levelPageWindowSize() {
    return engine::Director::instance()->getWindowSize();
}

// Covers a share of the remaining way per frame: from 0 to 100 with dt 0.02 the first step gives
// 20, the next 36. The last point is jumped, because the approach alone would keep falling short,
// while the leaving page waits for the strip to reach its target and savePressed compares the
// banner's position with its target for equality.
float slideLevelPageValue(float value, float target, float dt) {
    if (value == target) {
        return value;
    }
    value += (target - value) * std::min(1.0f, 10.0f * dt);
    return std::fabs(target - value) < 1.0f ? target : value;
}

void replaceLevelPageScene(engine::Scene* next, float seconds) {
    if (next) {
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(seconds, next, engine::Color3B{0, 0, 0}));
    }
}

} // namespace

CommunityFeedContentLayer* CommunityFeedContentLayer::create() {
    return engine::initAndAutorelease(new CommunityFeedContentLayer(),
                                      [](CommunityFeedContentLayer* layer) { return layer->init(); });
}

// The in-flight mark belongs to the card class, not to one card. It is cleared here because both
// the picture requests and loadMore hold back while it is set, and the next page of cards would
// find it still standing.
CommunityFeedContentLayer::~CommunityFeedContentLayer() {
    for (CommunityLevelMonitor* each : m_cards) {
        each->removeFromParentWithCleanup(true);
    }
    m_cards.clear();
    CommunityLevelMonitor::clearRequestInFlight();
}

bool CommunityFeedContentLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    setKeypadEnabled(true);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = false;
    setTouchEnabled(true);
    m_highlightScale = 1.06f;
    m_normalScale = 0.0f;
    // Set before the build methods, which place the title and the strip by it.
    m_windowWidth = levelPageWindowSize().width;
    m_pages = std::make_unique<CommunityFeedPages>(communityClient(), communityContent());
    // The feed itself is not asked for here but in the first update, when the layer has a parent
    // that can show the spinner.
    m_pages->onPage = [this](size_t added, bool first) { onPage(added, first); };
    m_pages->onFailed = [this](int32_t kind, const HttpError& error) { onPageFailed(kind, error); };
    buildTitle();
    buildClones();
    buildScrollView();
    communityContent().clearChosenLevels();
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

// Null until the layer has been added to its scene, and null under a parent that is not a page
// host, so callers test the result; world() then gives null as well.
CommunityPageHost* CommunityFeedContentLayer::scene() const {
    return dynamic_cast<CommunityPageHost*>(getParent());
}

World* CommunityFeedContentLayer::world() const {
    const CommunityPageHost* host = scene();
    return host ? host->world() : nullptr;
}

void CommunityFeedContentLayer::buildTitle() {
    const OnlineFeed& feed = communityContent().session().currentFeed;
    // A search shows the player's own text in quotes and untranslated; another feed's name goes
    // through the localisation.
    const bool search = (feed.flags & OnlineFeed::searchFlag) != 0;
    const std::string text = search ? "'" + communitynames::boundedTitle(feed.text) + "'"
                                    : localizedText(communitynames::boundedTitle(feed.name));
    engine::Sprite* plate = engine::Sprite::createWithFrameName("UI Assets/button-bg.png");
    engine::LabelBMFont* label = engine::LabelBMFont::create(text, localizedFontFile());
    const float centre = m_windowWidth * 0.5f;
    if (plate) {
        plate->setPosition(engine::Point(centre, safeAreaTop() - 40.0f));
        plate->setScaleY(2.0f);
        addChildWithZ(plate, 1);
    }
    if (label) {
        label->setScale(0.65f);
        label->setAnchorPoint(engine::Point(0.5f, 0.5f));
        label->setPosition(engine::Point(centre, safeAreaTop() - 40.0f));
        addChildWithZ(label, 10);
    }
    engine::ui::fitButtonToLabel(plate, label, 1000.0f);
    if (plate) {
        // Comes after the fit, so that the extra tenth is added to the fitted scale.
        plate->setScaleX(plate->getScaleX() + 0.1f);
    }
}

// The button pointer is filled in by the loader. Without the layout the page goes on without the
// node, and the later uses of the button test it for null.
void CommunityFeedContentLayer::buildClones() {
    m_clonesNode = makeTotalClonesNode(this, m_leaderboardsButton);
    if (!m_clonesNode) {
        return;
    }
    addChildWithZAndTag(m_clonesNode, 0, kClonesTag);
    addAnimatedNode(m_clonesNode, 0.0f, 800.0f);
}

// Ties the handler names in the layout to this class's methods; the layer is the owner passed with
// the layout in buildClones. A new button in that layout needs its name in this table.
engine::MenuSelector CommunityFeedContentLayer::resolveMenuItemSelector(engine::Object*,
                                                                        const std::string& name) {
    static const engine::ui::MenuHandlerName<CommunityFeedContentLayer> handlers[] = {
        {"leaderboardsPressed:", &CommunityFeedContentLayer::leaderboardsPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

// Opens the social menu in steps: the mark is set first because the animation callbacks read it,
// then the page slides out, and onMenuAnimationFinished adds the menu once the way out is done.
// Nothing happens while the page is still animating, leaving or covered by a popup.
void CommunityFeedContentLayer::leaderboardsPressed(engine::Object*) {
    if (menuAnimationDirection() != kIdle || m_leaderboardsPending || m_leaving || padLocked()) {
        return;
    }
    m_leaderboardsPending = true;
    m_pressedCard = -1;
    startMenuAnimation(0.0f, kOut);
}

void CommunityFeedContentLayer::onMenuAnimationStarted(int direction) {
    if (direction == kOut) {
        m_scrollTargetX = m_windowWidth;
        m_bannerTargetY = kHiddenBannerY;
        return;
    }
    // The way back from the social menu; the opening animation started in init comes without the
    // mark and changes nothing here.
    if (direction == kIn && m_leaderboardsPending) {
        if (m_scrollView) {
            // A strip that was centred fits the window, so it does not take drags.
            m_scrollView->setTouchEnabled(m_centring <= 0.0f);
        }
        setTouchEnabled(true);
        // If the list has not arrived yet the strip stays outside the window, and onPage brings it
        // in later. If it arrived while the menu was open, onPage left the target alone and this
        // line makes up for it.
        if (m_pages->listReceived()) {
            m_scrollTargetX = 0.0f;
        }
        m_leaderboardsPending = false;
    }
}

void CommunityFeedContentLayer::onMenuAnimationFinished(int direction) {
    // Leaving the page also plays the way out, but without the mark, so it ends here and no menu
    // opens.
    if (direction != kOut || !m_leaderboardsPending) {
        return;
    }
    if (m_scrollView) {
        m_scrollView->setTouchEnabled(false);
    }
    setTouchEnabled(false);
    engine::Layer* social = MenuLayers::socialMenu ? MenuLayers::socialMenu(world(), this, false) : nullptr;
    if (social) {
        addChildWithZAndTag(social, 100, kPopupTag);
    } else {
        // With no social menu to show, the page comes straight back in; the start of that
        // animation restores the touches and clears the mark.
        startMenuAnimation(0.0f, kIn);
    }
}

// The view starts one window's width to the right with its target at the same place, so it stays
// out of sight until the first page moves the target to 0.
void CommunityFeedContentLayer::buildScrollView() {
    const engine::Size window = levelPageWindowSize();
    m_container = engine::Layer::create();
    m_container->setTag(0);
    m_scrollView = engine::ui::ScrollView::create(window, m_container);
    if (!m_scrollView) {
        // Cleared together with the missing view, so that the null tests on the container
        // elsewhere hold.
        m_container = nullptr;
        return;
    }
    m_scrollView->setDirection(engine::ui::ScrollView::kDirectionHorizontal);
    m_scrollView->setPosition(engine::Point(window.width, 0.0f));
    m_scrollTargetX = window.width;
    m_scrollView->setDelegate(this);
    m_scrollView->setClippingToBounds(true);
    m_scrollView->setTouchPriority(kTouchPriority);
    m_scrollView->swallowsTouches = false;
    addChildWithZAndTag(m_scrollView, 1, kScrollViewTag);
}

// The shift that centres a short list is added here and nowhere else for a card's place, so
// m_centring must be known before cards are positioned.
engine::Point CommunityFeedContentLayer::cardPosition(int32_t index) const {
    engine::Point at = communitylevels::cardPosition(index, safeAreaLeft(), levelPageWindowSize().height,
                                                     extraDesignHeight <= 0.0f);
    at.x += m_centring;
    return at;
}

// Relies on m_cards holding consecutive tags in rising order. With the first card at tag 6, index
// 9 is found at place 3; index 5 gives -1 and so null, as does an index past the pool's end.
CommunityLevelMonitor* CommunityFeedContentLayer::card(int32_t index) const {
    if (m_cards.empty()) {
        return nullptr;
    }
    const int32_t position = index - m_cards.front()->getTag();
    if (position < 0 || position >= static_cast<int32_t>(m_cards.size())) {
        return nullptr;
    }
    return m_cards[static_cast<size_t>(position)];
}

bool CommunityFeedContentLayer::padLocked() const {
    return locked || findChildByTag(kPopupTag) != nullptr;
}

void CommunityFeedContentLayer::update(float dt) {
    if (!getParent()) {
        return;
    }
    // A long frame counts as 0.05 seconds at most, so a slide covers no more than half of its
    // remaining way in one update.
    dt = std::clamp(dt, 0.0f, 0.05f);
    stepMenuAnimation(dt);
    if (!m_started) {
        m_started = true;
        const OnlineFeed& feed = communityContent().session().currentFeed;
        // A search feed starts without the spinner.
        if (CommunityPageHost* owner = scene(); owner && !(feed.flags & OnlineFeed::searchFlag)) {
            owner->setSpinnerText(localizedText("EDITOR_LOADING_LEVELS"));
            owner->showSpinner(true, true);
        }
        m_pages->start(feed);
        return; // the page may have been built by now: its first frame comes next
    }
    m_placeholderAngle = std::fmod(m_placeholderAngle + dt * 100.0f, 360.0f);
    stepCards(dt);
    stepSlides(dt);
    // The slide has just run in stepSlides, which sets the position to exactly the target at its
    // end, so this test does come true. The mark is dropped first, so the handover happens once.
    if (m_leaving && m_scrollView && m_scrollView->getPositionX() >= m_scrollTargetX) {
        m_leaving = false;
        if (CommunityPageHost* owner = scene()) {
            owner->showSpinner(false);
            // The scene removes this layer: keep it alive until the frame is over.
            retain();
            autorelease();
            owner->showPendingPage();
        }
        return;
    }
    // Asks for more once the strip's right end lies within two windows of the left edge: with a
    // window of 1000 and a strip of 4000, from a container position of -2000 on.
    if (m_container && !m_leaving &&
        2.0f * m_windowWidth >= m_container->getPositionX() + m_container->getContentSize().width) {
        loadMore();
    }
    // Counts down the quiet time since the last scroll. The cards were stepped earlier in this
    // update, so they see the end of the wait in the next frame.
    if (!m_delayPassed) {
        m_delay -= dt;
        if (m_delay <= 0.0f) {
            m_delay = 0.0f;
            m_delayPassed = true;
        }
    }
    // The lock outlasts the popup: it is lifted only when no popup is there and the menu animation
    // has come to rest.
    if (findChildByTag(kPopupTag)) {
        locked = true;
    } else if (menuAnimationDirection() == kIdle) {
        locked = false;
    }
    updateHighlights(dt);
}

// Scales the cards, enlarging the pressed one by a tenth, then looks for pictures to request. The
// cards are walked from the lowest tag, so the leftmost waiting card asks first.
void CommunityFeedContentLayer::stepCards(float dt) {
    const bool base = extraDesignHeight > 0.0f;
    for (CommunityLevelMonitor* each : m_cards) {
        const float normal = base ? 1.0f : 0.9f;
        each->setTargetScale(each->getTag() == m_pressedCard ? normal + 0.1f : normal);
        each->update(dt);
    }
    // Pictures wait until scrolling has been quiet for the delay, the list is there, no further
    // page is loading and the pad's glide has ended.
    const bool mayAsk = m_delayPassed && m_pages->listReceived() && !m_pages->loading() && !m_glide.moving();
    for (CommunityLevelMonitor* each : m_cards) {
        if (each->pictureSettled()) {
            continue;
        }
        each->turnPlaceholder(m_placeholderAngle);
        // The mark is read anew for each waiting card, since a card earlier in this same loop may
        // have started a request.
        if (mayAsk && !CommunityLevelMonitor::requestInFlight() && each->level()) {
            each->requestPicture();
        }
    }
}

void CommunityFeedContentLayer::stepSlides(float dt) {
    m_glide.step(m_scrollView, m_container, dt);
    if (m_scrollView) {
        m_scrollView->setPositionX(slideLevelPageValue(m_scrollView->getPositionX(), m_scrollTargetX, dt));
    }
    if (m_banner) {
        m_banner->setPositionY(slideLevelPageValue(m_banner->getPositionY(), m_bannerTargetY, dt));
    }
}

void CommunityFeedContentLayer::loadMore() {
    // Pictures and pages take turns: stepCards in turn asks for no picture while a page loads.
    // This costs no page, as update comes back here while the strip's end is near.
    if (CommunityLevelMonitor::requestInFlight()) {
        return; // the page waits for the card's request
    }
    m_pages->loadMore();
}

void CommunityFeedContentLayer::onPage(size_t added, bool first) {
    if (first) {
        if (CommunityPageHost* owner = scene()) {
            owner->showSpinner(false);
        }
        layoutContainer();
        buildPool();
        // A page that arrives while the player is leaving or on the way to the social menu must
        // not pull the strip back into the window.
        if (!m_leaving && !m_leaderboardsPending) {
            m_scrollTargetX = 0.0f;
        }
        const OnlineFeed& feed = m_pages->feed();
        // The banner is for the feeds that may rightly be empty: a search, the last played levels
        // and the favourites.
        if (m_pages->levels().empty() && !m_leaderboardsPending &&
            (feed.flags & (OnlineFeed::searchFlag | communitylevels::kLastPlayedFlag |
                           communitylevels::kFavouritesFlag))) {
            showBanner();
        }
        return;
    }
    // A later page keeps the pool as it is. Only the records the cards point to and the strip's
    // width change; scrolling then hands the new levels to the cards.
    if (added > 0) {
        rebindCards();
        layoutContainer();
    }
}

void CommunityFeedContentLayer::layoutContainer() {
    if (!m_container || !m_scrollView) {
        return;
    }
    const auto count = static_cast<int32_t>(m_pages->levels().size());
    // The strip is never narrower than the window, even with no levels.
    const float width = communitylevels::stripWidth(count, safeAreaLeft(), m_windowWidth) + m_centring;
    m_container->setContentSize(engine::Size(std::max(width, m_windowWidth), safeAreaTop()));
    m_scrollView->setContentSize(m_container->getContentSize());
}

// Runs once, for the first page. The order matters: the centring is worked out before the cards
// are placed, and the cards are in m_cards before they are linked.
void CommunityFeedContentLayer::buildPool() {
    if (!m_container) {
        return;
    }
    const std::vector<OnlineLevel>& levels = m_pages->levels();
    const auto count = static_cast<int32_t>(levels.size());
    const int32_t pool = communitylevels::poolCardCount(count, safeAreaLeft(), m_windowWidth);
    m_centring = 0.0f;
    if (count > 0) {
        const float right = communitylevels::cardPosition(count - 1, safeAreaLeft(), 0.0f, false).x +
                            communitylevels::kCardWidth * 0.5f;
        // A list that ends inside the window is moved to the middle: in a window of 1136, a last
        // card ending at 536 gives (1136 - 561) / 2 = 287.5 points of shift.
        if (right + 25.0f < m_windowWidth) {
            m_centring = (m_windowWidth - (right + 25.0f)) * 0.5f;
        }
    }
    for (int32_t i = 0; i < pool; ++i) {
        CommunityLevelMonitor* each = CommunityLevelMonitor::create();
        if (!each) {
            // Stopping rather than skipping keeps the tags in m_cards without a gap, which card()
            // needs.
            break;
        }
        ++m_cardsCreated;
        each->setTag(i);
        each->setPosition(cardPosition(i));
        // The card is given the address of the record inside the page list, so the list must not
        // move without rebindCards.
        each->setLevel(&levels[static_cast<size_t>(i)]);
        m_container->addChild(each);
        m_cards.push_back(each);
    }
    // Laid out again because the width includes the centring found above.
    layoutContainer();
    if (m_scrollView) {
        // Off for a centred list, and off while the social menu is open or on its way;
        // onMenuAnimationStarted sets it again on the return.
        m_scrollView->setTouchEnabled(m_centring <= 0.0f && !m_leaderboardsPending);
    }
    if (m_leaderboardsButton) {
        addItem(m_leaderboardsButton, kLeaderboardsItem, 0.0f, m_leaderboardsButton->getScale());
        addLink(m_leaderboardsButton, kLinkActivate, kKeyActivate, m_leaderboardsButton);
    }
    for (CommunityLevelMonitor* each : m_cards) {
        addItem(each, each->getTag(), communitylevels::kCardWidth, each->getScale());
        addLink(each, kLinkActivate, kKeyActivate, nullptr);
    }
    // A second pass, because linkCard ties a card to its neighbours in both directions and so
    // needs them to be pad items already.
    for (CommunityLevelMonitor* each : m_cards) {
        linkCard(each);
    }
    if (!m_cards.empty()) {
        focusItem(m_cards.front());
    }
}

void CommunityFeedContentLayer::rebindCards() {
    // The list grew: the records moved, so every card takes its record again (same level, nothing
    // asked anew).
    const std::vector<OnlineLevel>& levels = m_pages->levels();
    for (CommunityLevelMonitor* each : m_cards) {
        const auto tag = static_cast<size_t>(each->getTag());
        if (tag < levels.size()) {
            each->rebind(&levels[tag]);
        }
    }
}

// Even tags form the upper row and odd tags the lower. Card 5 gets 3 on its left, 7 on its right
// and 4 above it. Both directions are added at once, and neighbours outside the pool come back
// null from card(), which leaves that side without a link.
void CommunityFeedContentLayer::linkCard(CommunityLevelMonitor* each) {
    const int32_t tag = each->getTag();
    if (CommunityLevelMonitor* left = card(tag - 2)) {
        addLink(each, kLinkMove, kKeyLeft, left);
        addLink(left, kLinkMove, kKeyRight, each);
    }
    if (CommunityLevelMonitor* right = card(tag + 2)) {
        addLink(each, kLinkMove, kKeyRight, right);
        addLink(right, kLinkMove, kKeyLeft, each);
    }
    if (tag % 2 == 1) {
        if (CommunityLevelMonitor* above = card(tag - 1)) {
            addLink(each, kLinkMove, kKeyUp, above);
            addLink(above, kLinkMove, kKeyDown, each);
        }
    } else if (CommunityLevelMonitor* below = card(tag + 1)) {
        addLink(each, kLinkMove, kKeyDown, below);
        addLink(below, kLinkMove, kKeyUp, each);
    }
}

// Puts a recycled card into the pad's net at its new place. The card must already have its new tag
// and its new place in m_cards, as linkCard finds the neighbours by both.
void CommunityFeedContentLayer::relinkCard(CommunityLevelMonitor* moved) {
    const bool wasFocused = focusedItem() == moved;
    for (CommunityLevelMonitor* each : m_cards) {
        if (each != moved) {
            // The old neighbours still point at the card; without this the pad would jump from
            // them to the other end of the pool.
            removeLinks(each, moved);
        }
    }
    if (isItem(moved)) {
        clearLinks(moved);
        // The item's tag is what onPadItemActivated receives, so an old one would play the level
        // the card showed before.
        setItemTag(moved, moved->getTag());
    } else {
        addItem(moved, moved->getTag(), communitylevels::kCardWidth, moved->getScale());
    }
    addLink(moved, kLinkActivate, kKeyActivate, nullptr);
    linkCard(moved);
    // The focused card has just left for the far end, so the focus goes to the card at the
    // opposite end, the side it came from.
    if (wasFocused && !m_cards.empty()) {
        focusItem(moved == m_cards.front() ? m_cards.back() : m_cards.front());
    }
}

void CommunityFeedContentLayer::scrollViewScrolled(engine::ui::ScrollView* view) {
    // A drag takes the strip over from the pad and turns the press into a scroll: with the pressed
    // card gone, lifting the finger plays nothing.
    if (view && view->isDragging()) {
        m_glide.stop();
        m_pressedCard = -1;
    }
    // Each scroll starts the wait again, so levels that only rush past do not ask for their
    // pictures.
    m_delay = kRequestDelay;
    m_delayPassed = false;
    if (!m_container || m_cards.empty()) {
        return;
    }
    const std::vector<OnlineLevel>& levels = m_pages->levels();
    const auto count = static_cast<int32_t>(levels.size());
    const float offset = m_container->getPositionX();
    const float half = communitylevels::kCardWidth * 0.5f;
    // Repeats until no card moves, because one jump of the strip can leave several cards behind.
    for (bool moved = true; moved;) {
        moved = false;
        CommunityLevelMonitor* front = m_cards.front();
        CommunityLevelMonitor* back = m_cards.back();
        const int32_t next = back->getTag() + 1;
        const int32_t previous = front->getTag() - 1;
        // The front card moves once its right edge is over a window's width past the left side. In
        // a window of 1000, with half a card at 150, a card at 200 moves at offset -1400, since
        // 200 + 150 - 1400 = -1050. The last level in the list stops it.
        if (front->getPositionX() + half + offset < -m_windowWidth && next < count) {
            // At most a pool of cards: moving them along the vector allocates nothing.
            m_cards.erase(m_cards.begin());
            front->setTag(next);
            front->setLevel(&levels[static_cast<size_t>(next)]);
            front->setPosition(cardPosition(next));
            m_cards.push_back(front);
            relinkCard(front);
            moved = true;
        } else if (back->getPositionX() - half + offset > 2.0f * m_windowWidth && previous >= 0) {
            m_cards.pop_back();
            back->setTag(previous);
            back->setLevel(&levels[static_cast<size_t>(previous)]);
            back->setPosition(cardPosition(previous));
            m_cards.insert(m_cards.begin(), back);
            relinkCard(back);
            moved = true;
        }
    }
}

void CommunityFeedContentLayer::scrollViewAnimationEnded(engine::ui::ScrollView*) {
    m_glide.stop();
}

void CommunityFeedContentLayer::scrollToCard(CommunityLevelMonitor* target) {
    if (!target || !m_scrollView || !m_container) {
        return;
    }
    m_glide.bringIntoView(m_scrollView, m_container, target->getPositionX(), communitylevels::kCardWidth,
                          m_windowWidth);
}

void CommunityFeedContentLayer::showBanner() {
    // The banner node is kept after it slides away, so showing it again only needs a new target.
    if (m_banner) {
        m_bannerTargetY = safeAreaTop() - 160.0f;
        return;
    }
    m_banner = engine::Node::create();
    if (!m_banner) {
        return;
    }
    // Starts at the hidden height; stepSlides brings it down to the target set at the end.
    m_banner->setPosition(engine::Point(m_windowWidth * 0.5f, kHiddenBannerY));
    engine::Sprite* plate = engine::Sprite::createWithFrameName("UI Assets/button-bg.png");
    engine::LabelBMFont* label =
        engine::LabelBMFont::create("0 " + localizedText("EDITOR_SEARCH_HITS"), localizedFontFile());
    if (plate) {
        m_banner->addChildWithZ(plate, 1);
    }
    if (label) {
        label->setScale(0.65f);
        label->setColor(engine::Color3B{181, 142, 87});
        m_banner->addChildWithZ(label, 10);
    }
    engine::ui::fitButtonToLabel(plate, label, 1000.0f);
    if (plate) {
        plate->setScaleX(plate->getScaleX() + 0.1f);
    }
    addChildWithZ(m_banner, 2);
    m_bannerTargetY = safeAreaTop() - 160.0f;
}

// Works only while the banner is out and standing still. Sending it away afterwards also keeps a
// second press from saving again.
void CommunityFeedContentLayer::savePressed() {
    if (!m_banner || m_banner->getPositionY() != m_bannerTargetY || m_bannerTargetY == kHiddenBannerY) {
        return;
    }
    communityContent().searchConfig().saveSearchSettings(m_pages->feed());
    m_bannerTargetY = kHiddenBannerY;
}

void CommunityFeedContentLayer::leaveToMainMenu() {
    engine::Director* director = engine::Director::instance();
    // A scene change is already under way; a second one must not be started on top of it.
    if (director->getNextScene()) {
        return;
    }
    replaceLevelPageScene(
        SceneRouter::installed().goWithSetup(world(), SceneKind::MainMenu, GameSetup(), true), 0.2f);
}

// Starts the way out and leaves the rest to update, which shows the pending page when the strip
// has slid out. The page is set first for that reason. Without a host there is no page to go to,
// so the main menu is next.
void CommunityFeedContentLayer::leaveTo(int32_t page) {
    if (m_leaving || m_leaderboardsPending) {
        return;
    }
    CommunityPageHost* owner = scene();
    if (!owner) {
        leaveToMainMenu();
        return;
    }
    owner->setPendingPage(page);
    m_leaving = true;
    startMenuAnimation(0.0f, kOut);
    m_scrollTargetX = m_windowWidth;
    m_bannerTargetY = kHiddenBannerY;
    m_glide.stop();
}

void CommunityFeedContentLayer::backPressed() {
    leaveTo(1);
}

void CommunityFeedContentLayer::searchPressed() {
    leaveTo(5);
}

// The index comes from a card's tag. The feed's filter bits choose the way on, tested in order: 4
// wins over 8 and 16, and 8 over 16, so a feed with 24 starts a cooperative lobby. With 4 the
// level goes to the pending downloads instead of a lobby.
void CommunityFeedContentLayer::playLevel(int32_t index) {
    const std::vector<OnlineLevel>& levels = m_pages->levels();
    if (index < 0 || index >= static_cast<int32_t>(levels.size()) || m_leaving || m_leaderboardsPending ||
        engine::Director::instance()->getNextScene()) {
        return;
    }
    OnlineContent& content = communityContent();
    const OnlineLevel& chosen = levels[static_cast<size_t>(index)];
    // Cleared before the game mode is set further down, which would otherwise be lost.
    content.currentLevel().clear();
    content.addPendingShortId(chosen.shortId);
    const int32_t bits = m_pages->feed().filterBits;
    if (bits & 4) {
        replaceLevelPageScene(SceneRouter::installed().goToPendingDownloads(SceneKind::Community), 1.0f);
        return;
    }
    if (!(bits & (8 | 16))) {
        return;
    }
    World* const world = this->world();
    if (world && world->levelInfo()) {
        world->levelInfo()->setKeepLoadedLevel(true);
    }
    GameSetup setup;
    if (bits & 8) {
        content.currentLevel().gameMode = GameMode::Coop;
        setup.coop = true;
    } else {
        content.currentLevel().gameMode = GameMode::Multiplayer;
        setup.values = {kOnlineLevelMarker};
        if (world) {
            // The match is told how many levels are pending, including the one just added.
            world->setMatch(setup.values, static_cast<int32_t>(content.pendingShortIds.size()));
            // The menus' avatar differs from the first: the sheets of the players' avatars load.
            if (world->m_menuAvatar != 0) {
                loadAvatarSpritesheets(2);
            }
        }
    }
    replaceLevelPageScene(SceneRouter::installed().goWithSetup(world, SceneKind::Lobby, setup, true), 0.2f);
}

// Tells the player of a failed request; closing the popup leads to the main menu.
void CommunityFeedContentLayer::onPageFailed(int32_t kind, const HttpError& error) {
    if (CommunityPageHost* owner = scene()) {
        owner->showSpinner(false);
    }
    // The social menu carries the same tag, so an error that comes while it is open puts no popup
    // over it.
    if (findChildByTag(kPopupTag)) {
        return;
    }
    auto* popup = engine::ui::PopupLayer::create(
        WebServiceClient::errorHeader(error), WebServiceClient::errorMessage(kind, error), this,
        static_cast<engine::ui::LayoutControlSelector>(&CommunityFeedContentLayer::onErrorPopupClosed),
        false);
    if (!popup) {
        // Without a popup nobody could confirm the error, so the page acts as if it had been
        // closed.
        onErrorPopupClosed(nullptr, engine::ui::PopupLayer::kCallbackEvent);
        return;
    }
    popup->addButton(localizedText("OK"), 1);
    popup->setPosition(engine::Point(0.0f, 0.0f));
    popup->backCallsBack = true;
    popup->backCloses = true;
    // Set at once rather than in the next update, so input in between finds the page locked.
    locked = true;
    addChildWithZAndTag(popup, 100, kPopupTag);
    popup->linkButtons(1);
}

void CommunityFeedContentLayer::onErrorPopupClosed(engine::Object*, uint32_t) {
    leaveToMainMenu();
}

bool CommunityFeedContentLayer::onTouchBegan(engine::Touch* touch, void*) {
    // One touch at a time: a second finger is refused until the first is lifted or cancelled.
    if (m_touch || m_leaving || m_leaderboardsPending || padLocked()) {
        return false;
    }
    m_touch = touch;
    m_pressedCard = monitorAtPoint(m_cards, touch->getLocation());
    return true;
}

void CommunityFeedContentLayer::onTouchEnded(engine::Touch* touch, void*) {
    // The press is ended before the lock is looked at. Otherwise a popup opened during the press
    // would leave m_touch set, and onTouchBegan would refuse every later touch. The level plays
    // only if the finger lifts over the card it went down on.
    const int32_t pressed = endCommunityCardPress(m_touch, m_pressedCard, touch);
    if (pressed >= 0 && !padLocked() && monitorAtPoint(m_cards, touch->getLocation()) == pressed) {
        playLevel(pressed);
    }
}

void CommunityFeedContentLayer::onTouchCancelled(engine::Touch* touch, void*) {
    cancelCommunityCardPress(m_touch, m_pressedCard, touch);
}

void CommunityFeedContentLayer::onSystemKey(int code) {
    if (code == 1 && !padLocked()) {
        backPressed();
    }
}

// Handles B and Y directly and gives the rest to the pad links. No link joins the cards and the
// leaderboards button, so the moves between them are made by hand when the links have left the
// focus where it was.
void CommunityFeedContentLayer::onButtonDown(int player, engine::PadButton button) {
    if (padLocked() || m_leaving) {
        return;
    }
    if (button == engine::PadButton::B) {
        backPressed();
        return;
    }
    if (button == engine::PadButton::Y) {
        leaderboardsPressed();
        return;
    }
    engine::Node* before = focusedItem();
    if (!before) {
        return;
    }
    const bool fromCard = dynamic_cast<CommunityLevelMonitor*>(before) != nullptr;
    // Relies on the order of the button values: those up to kKeyRight are dropped while the strip
    // glides, so the focus does not run ahead of it.
    if (button <= kKeyRight && m_glide.moving() && fromCard) {
        return;
    }
    handlePadKey(player, button);
    engine::Node* after = focusedItem();
    if (after != before) {
        if (auto* focused = dynamic_cast<CommunityLevelMonitor*>(after)) {
            if (!fromCard && m_glide.moving()) {
                focusItem(before); // the strip still moves: the focus stays on the button
                return;
            }
            scrollToCard(focused);
        }
        return;
    }
    if (before == m_leaderboardsButton && button == kKeyDown) {
        const float offset = m_container ? m_container->getPositionX() : 0.0f;
        // Aims at three quarters of the window's width, turned into the container's coordinates:
        // with a window of 1000 and an offset of -600 that is 750 + 600 = 1350. The height is the
        // window's top.
        focusNearestCard(m_windowWidth * 0.75f - offset, levelPageWindowSize().height);
    } else if (fromCard && button == kKeyUp && m_leaderboardsButton) {
        focusItem(m_leaderboardsButton);
        if (engine::engineHooks().playMenuFocusSound) {
            engine::engineHooks().playMenuFocusSound();
        }
    }
}

void CommunityFeedContentLayer::focusNearestCard(float x, float y) {
    if (m_cards.empty()) {
        return;
    }
    focusItem(nearestCommunityCard(m_cards, x, y));
    if (engine::engineHooks().playMenuFocusSound) {
        engine::engineHooks().playMenuFocusSound();
    }
    // Reads the focus back rather than the card asked for, so the strip follows the item that
    // really has it.
    scrollToCard(dynamic_cast<CommunityLevelMonitor*>(focusedItem()));
}

void CommunityFeedContentLayer::onPadItemActivated(int tag, engine::PadButton key) {
    if (key != kKeyActivate || padLocked() || m_leaving) {
        return;
    }
    // The button's tag is tested first; the remaining tags from 0 up are level indexes, which
    // relinkCard keeps in step with the cards.
    if (tag == kLeaderboardsItem) {
        leaderboardsPressed();
    } else if (tag >= 0) {
        playLevel(tag);
    }
}
