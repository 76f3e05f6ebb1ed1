/*
 * Shows one pack's online levels as a two-row, sideways scrolling grid, with an intro page, a
 * waiting indicator and pad navigation around it. Levels come from the content store into
 * m_levels, and a limited pool of cards in m_cards is bound to them and rebound while the list
 * scrolls. The pool always holds consecutive level indices as tags, and card(), the links and the
 * focus depend on that. update slides the list and intro page to their target heights and picks up
 * levels that arrive late. Choosing a card copies its record into the store, prepares the world
 * and changes the scene.
 */
#include "menus/online/OnlineLevelListLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/NodeTreeOpacity.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/common/ListLayoutTags.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/MenuLock.h"
#include "menus/common/ThumbnailDownloads.h"
#include "menus/online/MonitorAtPoint.h"
#include "menus/online/OnlineIntroTags.h"
#include "menus/online/OnlineLevelListScene.h"
#include "menus/online/OnlineLevelMonitor.h"
#include "menus/packs/PackTitles.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"
#include "online/service/OnlineLevel.h"
#include "online/service/WebServiceClient.h"
#include "play/screens/SceneRouter.h"
#include "save/progress/SaveManager.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "services/util/LayoutLoading.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/BusySpinner.h"
#include "ui/screens/LabelFitting.h"
#include "ui/screens/PopupLayer.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

engine::Size listWindowSize() {
    return engine::Director::instance()->getWindowSize();
}

// The angle of every waiting indicator's spinner, in degrees.
float listSpinnerAngle = 0.0f;

// Opacities of the coming-soon cards. They fall in steps of two cards, which is as many as one
// column holds.
constexpr uint8_t kPlaceholderOpacities[OnlineLevelListLayer::kPlaceholderCount] = {255, 255, 150,
                                                                                    150, 70,  70};

// Scales a button's label down until it is neither taller nor wider than the button.
void fitLabelIntoButton(engine::Node* button) {
    engine::Node* label = button ? button->findChildByTag(OnlineIntroTags::kButtonLabel) : nullptr;
    if (!label) {
        return;
    }
    const engine::Size box = button->getContentSize();
    const engine::Size own = label->getContentSize();
    // A size of zero would divide by zero below, so such a label keeps its scale.
    if (own.width <= 0.0f || own.height <= 0.0f || box.width <= 0.0f || box.height <= 0.0f) {
        return;
    }
    // The label's present scale is among the candidates, so it is never enlarged. A 200 by 40
    // label at scale 1 in a 150 by 60 button gets the smallest of 1, 0.75 and 1.5, which is 0.75.
    const float scale = std::min({label->getScale(), box.width / own.width, box.height / own.height});
    label->setScale(scale);
}

} // namespace

OnlineLevelListLayer* OnlineLevelListLayer::create(World* world, int32_t packId, const GameSetup& setup) {
    return engine::initAndAutorelease(new OnlineLevelListLayer(), [&](OnlineLevelListLayer* layer) {
        // Set before initWith, so that whatever initWith calls can already reach the world.
        layer->m_world = world;
        return layer->initWith(packId, setup);
    });
}

// Detaching comes first, so the client does not answer a layer that is being destroyed.
OnlineLevelListLayer::~OnlineLevelListLayer() {
    client().detachOwner(this);
    releaseCards();
}

// A serviceClient that has been set takes the place of the shared instance; content() does the
// same with onlineContent.
WebServiceClient& OnlineLevelListLayer::client() const {
    return serviceClient ? *serviceClient : WebServiceClient::instance();
}

OnlineContent& OnlineLevelListLayer::content() const {
    return onlineContent ? *onlineContent : OnlineContent::instance();
}

World* OnlineLevelListLayer::world() const {
    return m_world;
}

// The cards go before the levels, because setLevel gave them plain pointers to records held by
// m_levels.
void OnlineLevelListLayer::releaseCards() {
    for (OnlineLevelMonitor* card : m_cards) {
        card->removeFromParentWithCleanup(true);
    }
    m_cards.clear();
    m_levels.clear();
}

// Finds a card by level index without a search, since tags in the pool rise by one from the front.
// With a front tag of 6, index 9 is position 3, while index 4 gives -2 and so null: that level has
// no card at present.
OnlineLevelMonitor* OnlineLevelListLayer::card(int32_t index) const {
    if (m_cards.empty()) {
        return nullptr;
    }
    const int32_t front = m_cards.front()->getTag();
    const int32_t position = index - front;
    if (position < 0 || position >= static_cast<int32_t>(m_cards.size())) {
        return nullptr;
    }
    return m_cards[static_cast<size_t>(position)];
}

bool OnlineLevelListLayer::initWith(int32_t packId, const GameSetup& setup) {
    if (!Layer::init()) {
        return false;
    }
    m_packId = packId;
    if (packId < kFirstPack) {
        return false;
    }
    m_setup = setup;
    m_downloads = std::make_shared<ThumbnailDownloads>(serviceClient);
    setKeypadEnabled(true);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    // Neither this layer nor the scroll view swallows touches, and both use the same priority, so
    // one touch can press a card and drag the list.
    swallowsTouches = false;
    m_highlightScale = 1.06f;
    m_normalScale = 0.0f;
    m_windowWidth = listWindowSize().width;
    // A first pack never played in this mode opens with the intro page, and the list is then built
    // only by continuePressed.
    if (packId == kFirstPack && !SaveManager::instance().hasPlayedLevelInPack(kFirstPack, setup.coop)) {
        showIntroPage();
    } else {
        buildList();
    }
    scheduleUpdate();
    return true;
}

// Builds the list once. Later calls only register the pad items again, which is needed because
// showIntroPage clears them when the help page opens.
void OnlineLevelListLayer::buildList() {
    if (m_built) {
        linkHeaderItems();
        if (!m_cards.empty()) {
            linkCards();
        }
        return;
    }
    const engine::Size window = listWindowSize();
    const float extra = extraDesignHeight;
    m_container = engine::Layer::create();
    m_container->setTag(0);
    // The list starts a full window height below its place and stays there until there are levels
    // to show; update then slides it up.
    m_listTargetHeight = -window.height;
    m_scrollView = engine::ui::ScrollView::create(window, m_container);
    m_scrollView->setDirection(engine::ui::ScrollView::kDirectionHorizontal);
    m_scrollView->setPosition(engine::Point(0.0f, m_listTargetHeight));
    m_scrollView->setDelegate(this);
    m_scrollView->setClippingToBounds(true);
    m_scrollView->setTouchPriority(kTouchPriority);
    m_scrollView->swallowsTouches = false;
    addChildWithZAndTag(m_scrollView, 1, kScrollViewTag);

    if (m_packId == kFirstPack) {
        if ((m_helpIcon = loadLayoutFile("help-icon.ccbi", this))) {
            m_helpIcon->setAnchorPoint(engine::Point(1.0f, 0.0f));
            m_helpIcon->setPosition(engine::Point(safeAreaRight() - 7.0f, 7.0f));
            addChildWithZ(m_helpIcon, 999);
            addAnimatedNode(m_helpIcon, 300.0f, 0.0f);
        }
    }
    if (engine::Node* monitor = loadLayoutFile("total-clones-monitor.ccbi", this)) {
        m_monitorButton = monitor->findChildByTag(TotalClonesMonitorTags::kLeaderboardsButton);
        if (m_monitorButton) {
            refreshAchievementBadge(m_monitorButton);
            setControllerButtonIcon(dynamic_cast<engine::Sprite*>(m_monitorButton->findChildByTag(
                                        TotalClonesMonitorTags::kControllerIcon)),
                                    4);
        }
        monitor->setPosition(engine::Point(window.width - 115.0f, window.height - 60.0f));
        addChildWithZAndTag(monitor, 0, kMonitorTag);
        addAnimatedNode(monitor, 250.0f, 0.0f);
        if (auto* count =
                dynamic_cast<engine::LabelBMFont*>(monitor->findChildByTag(TotalClonesMonitorTags::kCount))) {
            // The width before the text changes is the room the layout gives the number. If the
            // new text is wider, it is squeezed back: a room of 60 and a text width of 80 give a
            // horizontal scale of 0.75.
            const float before = count->getBoundingBox().size.width;
            count->setText(std::to_string(SaveManager::instance().clonesSavedInPack(m_packId, m_setup.coop)));
            const float width = count->getContentSize().width;
            if (count->getBoundingBox().size.width > before && width > 0.0f) {
                count->setScaleX(before / width);
            }
        }
    }
    if ((m_title = loadLayoutFile("levellist-title.ccbi", this))) {
        m_title->setPosition(engine::Point(window.width * 0.5f, window.height * 0.5f + 332.8f));
        if (engine::Node* label = m_title->findChildByTag(LevelListTitleTags::kTitle)) {
            engine::ui::replaceLabelWithBMFont(label, localizedText(packTitleKey(m_packId)), 0.0f);
        }
        addChild(m_title);
        addAnimatedNode(m_title, 0.0f, extra * 0.5f + 150.0f);
    }
    linkHeaderItems();

    fillLevels();
    if (!m_levels.empty()) {
        setLevels();
    } else {
        // With no levels in the store the screen waits: update watches the loader's flags and
        // fills the list when they settle. A loader that ended without a connection is started
        // again, not just one that never ran.
        buildLoadingIndicator();
        m_waiting = true;
        OnlineContent& store = content();
        store.load();
        if (!(store.loader().flags() & OnlineLoader::started) ||
            (store.loader().flags() & OnlineLoader::noConnection)) {
            store.loader().start();
        }
        client().checkConnection(this);
    }
    // The slide in raises the list only if there are levels by now, so this comes after the
    // attempt to fill it.
    startMenuAnimation(0.0f, kIn);
    m_built = true;
}

// Empties m_levels first, which takes the placeholders with it, so setLevels has to follow to add
// them again. The cards get plain pointers from m_levels, so refilling must not happen while cards
// are bound.
void OnlineLevelListLayer::fillLevels() {
    m_levels.clear();
    content().onlineLevelsOfPack(m_levels, m_packId, m_setup.coop ? GameMode::Coop : GameMode::SinglePlayer);
}

void OnlineLevelListLayer::buildLoadingIndicator() {
    m_loading = engine::ui::BusySpinner::createOverlay(
        listWindowSize(), localizedText("EDITOR_LOADING_LEVELS"), localizedFontFile(), listSpinnerAngle);
    if (m_loading) {
        addChildWithZ(m_loading, 2);
    }
}

engine::Node* OnlineLevelListLayer::loadingIndicator() const {
    return m_loading;
}

int32_t OnlineLevelListLayer::loadingOpacity() const {
    return m_loading ? m_loading->fadeOpacity() : 0;
}

// Expects m_levels fresh from fillLevels, since a second call would append the placeholders again.
// In the first pack the list is never empty after this, even without a single online level. In
// another pack an empty list simply makes no cards.
void OnlineLevelListLayer::setLevels() {
    if (m_packId == kFirstPack) {
        for (int32_t i = 0; i < kPlaceholderCount; ++i) {
            auto placeholder = std::make_unique<OnlineLevel>();
            placeholder->comingSoon = true;
            // No real level stands behind a placeholder; startLevel refuses it by its comingSoon
            // mark.
            placeholder->levelId = -1;
            placeholder->packId = m_packId;
            placeholder->timeOfDay = timeOfDayFrom(i);
            placeholder->displayOpacity = kPlaceholderOpacities[i];
            m_levels.push_back(std::move(placeholder));
        }
    }
    layoutContainer();
    createCards();
    m_listTargetHeight = 0.0f;
    linkCards();
}

void OnlineLevelListLayer::layoutContainer() {
    for (OnlineLevelMonitor* each : m_cards) {
        // The pad item goes before the node, so navigation keeps no pointer to a removed card.
        removeItem(each);
        each->removeFromParentWithCleanup(true);
    }
    m_cards.clear();
    if (m_levels.empty() || !m_container) {
        return;
    }
    const auto last = static_cast<int32_t>(m_levels.size()) - 1;
    // The content ends 25 points after the last card's slot but is at least as wide as the window.
    const float end = cardPosition(last).x + kSlotWidth * 0.5f + 25.0f;
    m_container->setContentSize(engine::Size(std::max(m_windowWidth, end), listWindowSize().height));
    m_scrollView->setContentSize(m_container->getContentSize());
}

// Makes cards only while a slot's left edge lies within three window widths. Longer lists are
// covered by scrollViewScrolled, which moves these cards along; its limits, one width to the left
// and two to the right, span the same three widths.
void OnlineLevelListLayer::createCards() {
    if (!m_container) {
        return;
    }
    const auto count = static_cast<int32_t>(m_levels.size());
    for (int32_t i = 0; i < count && cardPosition(i).x - kSlotWidth * 0.5f <= 3.0f * m_windowWidth; ++i) {
        OnlineLevelMonitor* each = OnlineLevelMonitor::create(m_downloads);
        if (!each) {
            break;
        }
        ++m_cardsCreated;
        each->setPosition(cardPosition(i));
        each->setTag(i);
        each->setLevel(m_levels[static_cast<size_t>(i)].get());
        m_container->addChild(each);
        m_cards.push_back(each);
    }
    // Also protects cardPosition below from an index of -1 when there are no levels.
    if (m_cards.empty()) {
        return;
    }
    const float end = cardPosition(count - 1).x + kSlotWidth * 0.5f;
    // For a window of 1000 and a last slot ending at 700, the shift is (1000 - 725) / 2 = 137.5.
    // The shift is not part of cardPosition, which does no harm to rebinding: a list this short
    // has a card for each level, so no card ever moves.
    if (m_windowWidth > end + 25.0f) {
        // A short list stands in the middle and does not scroll.
        const float shift = (m_windowWidth - (end + 25.0f)) * 0.5f;
        for (OnlineLevelMonitor* each : m_cards) {
            each->setPositionX(each->getPositionX() + shift);
        }
        m_scrollView->setTouchEnabled(false);
        m_container->setContentSize(
            engine::Size(std::max(m_windowWidth, end + shift + 25.0f), listWindowSize().height * 0.75f));
        m_scrollView->setContentSize(m_container->getContentSize());
    } else {
        m_scrollView->setTouchEnabled(true);
    }
}

// Two cards share a column, the even index above the odd one, and small height differences make
// the rows uneven. With a height of 640 and extra design height, index 5 gets x = 200 * 2 + 115 =
// 515 and y = 288 - 147.2 = 140.8. Without extra height the upper row sits 32 points lower.
engine::Point OnlineLevelListLayer::cardPosition(int32_t index) const {
    const engine::Size window = listWindowSize();
    const float x = 200.0f * static_cast<float>(index / 2) + 115.0f;
    const float t = extraDesignHeight > 0.0f ? 0.0f : 0.1f;
    float e = 0.0f;
    if (index % 2 == 0) {
        e = (index % 4 == 0 ? 0.4f : 0.44f) - t;
    } else {
        e = index % 3 == 0 ? -0.5f : -0.46f;
    }
    return engine::Point(x, window.height * 0.45f + 320.0f * e);
}

// The page is loaded and arranged once, but each call clears the pad items and leaves the continue
// button as the only one. The header and card items come back through buildList.
bool OnlineLevelListLayer::showIntroPage() {
    clearItems();
    const engine::Size window = listWindowSize();
    if (!m_introBuilt) {
        m_introPage = loadLayoutFile("eternalday-intro.ccbi", this);
        if (!m_introPage) {
            return false;
        }
        if (engine::Node* panel = m_introPage->findChildByTag(OnlineIntroTags::kPanel)) {
            if (engine::Node* text = panel->findChildByTag(OnlineIntroTags::kText)) {
                text->setPositionY(0.0f);
            }
            if (engine::Node* picture = panel->findChildByTag(OnlineIntroTags::kPicture)) {
                picture->setVisible(false);
            }
        }
        if (engine::Node* row = m_introPage->findChildByTag(OnlineIntroTags::kButtons)) {
            engine::Node* create = row->findChildByTag(OnlineIntroTags::kCreateLevels);
            engine::Node* next = row->findChildByTag(OnlineIntroTags::kContinue);
            // The button for creating levels is hidden, and the continue button moves to the row's
            // origin in its stead.
            if (create) {
                create->setVisible(false);
            }
            if (next) {
                next->setPositionX(0.0f);
            }
            fitLabelIntoButton(create);
            fitLabelIntoButton(next);
        }
        if (engine::Node* extraRow = m_introPage->findChildByTag(OnlineIntroTags::kExtraRow)) {
            if (engine::Node* extraButton = extraRow->findChildByTag(OnlineIntroTags::kExtraButton)) {
                extraButton->setVisible(false);
            }
            if (engine::Node* other = extraRow->findChildByTag(OnlineIntroTags::kExtraOther)) {
                other->setPositionX(5.0f);
            }
        }
        m_introPage->setPosition(engine::Point(window.width * 0.5f, window.height));
        addChildWithZAndTag(m_introPage, 10000, kIntroTag);
        m_introBuilt = true;
        // Set only on the first build. Later openings go through helpPressed, which sets the
        // target itself because continuePressed has sent the page up to one and a half window
        // heights.
        m_introTargetHeight = window.height * 0.5f;
    }
    focusIntroContinue();
    return true;
}

void OnlineLevelListLayer::focusIntroContinue() {
    engine::Node* row = m_introPage ? m_introPage->findChildByTag(OnlineIntroTags::kButtons) : nullptr;
    engine::Node* next = row ? row->findChildByTag(OnlineIntroTags::kContinue) : nullptr;
    if (!next) {
        return;
    }
    addItem(next, kContinueItemTag, next->getContentSize().width, 1.0f);
    addLink(next, kLinkActivate, kKeyActivate, nullptr);
    focusItem(next);
}

// The page and the list trade places: the page slides down to the middle and the list drops out
// below the window.
void OnlineLevelListLayer::helpPressed(engine::Object*) {
    showIntroPage();
    m_introTargetHeight = listWindowSize().height * 0.5f;
    m_listTargetHeight = -listWindowSize().height;
}

void OnlineLevelListLayer::continuePressed(engine::Object*) {
    // Ignored during a menu slide, so buildList does not start a second animation over the running
    // one.
    if (menuAnimationDirection() != kIdle) {
        return;
    }
    m_introTargetHeight = listWindowSize().height * 1.5f;
    buildList();
    // While levels are still awaited the list stays below the window; setLevels raises it later.
    if (!m_levels.empty()) {
        m_listTargetHeight = 0.0f;
    }
}

void OnlineLevelListLayer::createLevelsPressed(engine::Object*) {}

void OnlineLevelListLayer::linkHeaderItems() {
    m_highlightScale = 1.06f;
    m_normalScale = 0.0f;
    if (m_helpIcon) {
        addItem(m_helpIcon, kHelpItemTag, m_helpIcon->getContentSize().width, 1.0f);
        addLink(m_helpIcon, kLinkActivate, kKeyActivate, nullptr);
        focusItem(m_helpIcon);
    }
    if (m_monitorButton) {
        addItem(m_monitorButton, kMonitorItemTag, m_monitorButton->getContentSize().width, 1.0f);
        addLink(m_monitorButton, kLinkActivate, kKeyActivate, nullptr);
    }
    // These links join the two header buttons only while there are no cards. linkCards clears them
    // again.
    if (m_helpIcon && m_monitorButton) {
        addLink(m_helpIcon, kLinkMove, kKeyUp, m_monitorButton);
        addLink(m_monitorButton, kLinkMove, kKeyDown, m_helpIcon);
    }
}

// Registers the cards and their moves. The header buttons keep only their activation, as the way
// from them back into the grid depends on the last focused card and is handled in onButtonDown.
void OnlineLevelListLayer::linkCards() {
    if (m_cards.empty()) {
        return;
    }
    for (engine::Node* header : {m_helpIcon, m_monitorButton}) {
        if (header) {
            clearLinks(header);
            addLink(header, kLinkActivate, kKeyActivate, nullptr);
        }
    }
    // All cards become items before any links are made, because linkCardPair also links to cards
    // further along the pool.
    for (OnlineLevelMonitor* each : m_cards) {
        addItem(each, each->getTag(), each->getContentSize().width, each->getScale());
        addLink(each, kLinkActivate, kKeyActivate, nullptr);
    }
    focusItem(m_cards.front());
    m_lastFocusedCard = m_cards.front()->getTag();
    for (OnlineLevelMonitor* each : m_cards) {
        linkCardPair(each);
    }
}

// The card's own moves: left and right to the cards beside it in its row, up and down to the other
// card of its column, and out of the grid to the clones monitor (upper row) or the help icon.
void OnlineLevelListLayer::linkCardPair(OnlineLevelMonitor* each) {
    // Neighbours in a row differ by 2 and in a column by 1: card 4 has 2 and 6 beside it and 5
    // below. Links are made in both directions, so a single rebound card is reachable from its
    // neighbours without relinking them.
    const int32_t tag = each->getTag();
    if (OnlineLevelMonitor* left = card(tag - 2)) {
        addLink(each, kLinkMove, kKeyLeft, left);
        addLink(left, kLinkMove, kKeyRight, each);
    }
    if (OnlineLevelMonitor* right = card(tag + 2)) {
        addLink(each, kLinkMove, kKeyRight, right);
        addLink(right, kLinkMove, kKeyLeft, each);
    }
    if (tag % 2 == 1) {
        if (OnlineLevelMonitor* above = card(tag - 1)) {
            addLink(each, kLinkMove, kKeyUp, above);
            addLink(above, kLinkMove, kKeyDown, each);
        }
        if (m_helpIcon) {
            addLink(each, kLinkMove, kKeyDown, m_helpIcon);
        }
    } else {
        if (OnlineLevelMonitor* below = card(tag + 1)) {
            addLink(each, kLinkMove, kKeyDown, below);
            addLink(below, kLinkMove, kKeyUp, each);
        } else if (m_helpIcon) {
            // The last card of an odd count has nothing below it, so down leads straight to the
            // help icon.
            addLink(each, kLinkMove, kKeyDown, m_helpIcon);
        }
        if (m_monitorButton) {
            addLink(each, kLinkMove, kKeyUp, m_monitorButton);
        }
    }
}

// Call this after the pool has been turned and the card has its new tag and position, since
// linkCardPair finds the neighbours through card().
void OnlineLevelListLayer::relinkCard(OnlineLevelMonitor* moved, bool) {
    const bool wasFocused = focusedItem() == moved;
    // The cards and buttons it left keep no way to it, and its own links are made for its new place.
    // Its item stays, with the new tag, so that rebinding cards while the list flies allocates nothing.
    for (OnlineLevelMonitor* each : m_cards) {
        if (each != moved) {
            removeLinks(each, moved);
        }
    }
    for (engine::Node* header : {m_helpIcon, m_monitorButton}) {
        if (header) {
            removeLinks(header, moved);
        }
    }
    if (isItem(moved)) {
        clearLinks(moved);
        setItemTag(moved, moved->getTag());
    } else {
        addItem(moved, moved->getTag(), moved->getContentSize().width, moved->getScale());
    }
    addLink(moved, kLinkActivate, kKeyActivate, nullptr);
    linkCardPair(moved);
    if (wasFocused && !m_cards.empty()) {
        // The focused card left the view's range: the focus stays inside the list.
        focusItem(moved == m_cards.front() ? m_cards.back() : m_cards.front());
    }
}

void OnlineLevelListLayer::scrollViewScrolled(engine::ui::ScrollView* view) {
    // A drag by hand ends the scroll that a pad move began, so directions are accepted again.
    if (view && view->isDragging() && m_scrollAnimation) {
        m_scrollAnimation = false;
    }
    if (!m_container || m_cards.empty()) {
        return;
    }
    const auto count = static_cast<int32_t>(m_levels.size());
    const float offset = m_container->getPositionX();
    // Moves one card per turn and repeats until neither end is out of range, because a fast scroll
    // can pass several cards in one step.
    for (bool moved = true; moved;) {
        moved = false;
        OnlineLevelMonitor* front = m_cards.front();
        OnlineLevelMonitor* back = m_cards.back();
        const int32_t next = back->getTag() + 1;
        const int32_t previous = front->getTag() - 1;
        // The front card is reused once its right edge is more than a window width off to the
        // left. In a window of 1000, an edge at 215 with an offset of -1300 lies at -1085, so the
        // card moves to the far end if there is a further level.
        if (front->getPositionX() + kSlotWidth * 0.5f + offset < -m_windowWidth && next < count) {
            // The pool turns in place: no room is taken while the list flies.
            std::rotate(m_cards.begin(), m_cards.begin() + 1, m_cards.end());
            front->setTag(next);
            front->setLevel(m_levels[static_cast<size_t>(next)].get());
            front->setPosition(cardPosition(next));
            relinkCard(front, true);
            moved = true;
        } else if (back->getPositionX() - kSlotWidth * 0.5f + offset > 2.0f * m_windowWidth &&
                   previous >= 0) {
            // Turning the pool and changing the tag belong together: either one alone would break
            // the run of consecutive tags that card() counts on.
            std::rotate(m_cards.begin(), m_cards.end() - 1, m_cards.end());
            back->setTag(previous);
            back->setLevel(m_levels[static_cast<size_t>(previous)].get());
            back->setPosition(cardPosition(previous));
            relinkCard(back, false);
            moved = true;
        }
    }
}

void OnlineLevelListLayer::scrollViewAnimationEnded(engine::ui::ScrollView*) {
    m_scrollAnimation = false;
}

// Covers a share of the remaining way each frame and snaps to the target within one point, as it
// would otherwise only creep closer. At the longest step of 0.05 the share is one half, so -640
// goes to -320 on the way to 0.
void OnlineLevelListLayer::slideTowards(engine::Node* node, float target, float dt) const {
    if (!node || node->getPositionY() == target) {
        return;
    }
    float y = node->getPositionY();
    y += (target - y) * 10.0f * dt;
    if (std::fabs(target - y) < 1.0f) {
        y = target;
    }
    node->setPositionY(y);
}

// Binds at most one picture per call, which spreads the work over several frames when many are
// ready together.
void OnlineLevelListLayer::bindOneThumbnail() {
    // The card nearest the middle of the window that waits for its picture.
    OnlineLevelMonitor* best = nullptr;
    float bestDistance = 0.0f;
    const float offset = m_container ? m_container->getPositionX() : 0.0f;
    for (OnlineLevelMonitor* each : m_cards) {
        if (!each->wantsThumbnail()) {
            continue;
        }
        const float distance = std::fabs(each->getPositionX() + offset - m_windowWidth * 0.5f);
        if (!best || distance < bestDistance) {
            best = each;
            bestDistance = distance;
        }
    }
    if (best) {
        best->bindThumbnail();
    }
}

void OnlineLevelListLayer::update(float rawDt) {
    // A long frame is cut to 0.05 seconds, which keeps the factor 10 * dt at 0.5 or less, so
    // slides and card scales cannot overshoot.
    const float dt = std::min(rawDt, 0.05f);
    stepMenuAnimation(dt);
    slideTowards(m_scrollView, m_listTargetHeight, dt);
    slideTowards(m_introPage, m_introTargetHeight, dt);
    const float base = extraDesignHeight > 0.0f ? 1.0f : 0.9f;
    for (OnlineLevelMonitor* each : m_cards) {
        // The pressed card grows by 0.1. m_pressedIndex is -1 without a press, which matches no
        // card's tag.
        const float target = base + (each->getTag() == m_pressedIndex ? 0.1f : 0.0f);
        const float scale = each->getScale();
        if (scale != target) {
            each->setScale(scale + (target - scale) * 10.0f * dt);
        }
    }
    bindOneThumbnail();
    if (m_loading) {
        // The indicator is still stepped after the wait is over, so that it can fade out.
        m_loading->show(m_waiting);
        m_loading->step(dt);
        if (m_waiting) {
            const uint32_t flags = content().loader().flags();
            // A missing connection also ends the wait. The list is then filled with whatever the
            // store holds, which in the first pack means at least the placeholders.
            if (m_levels.empty() && (flags & (OnlineLoader::levelListSettled | OnlineLoader::noConnection))) {
                fillLevels();
                setLevels();
                m_waiting = false;
            }
        }
    }
    // The lock is worked out anew each frame from its old value and from whether a popup is up.
    locked = menuLockAfterFrame(*this, findChildByTag(kPopupTag) != nullptr, locked);
    updateHighlights(dt);
}

int32_t OnlineLevelListLayer::cardIndexAt(const engine::Point& point) const {
    return monitorAtPoint(m_cards, point);
}

// Follows one finger at a time; a second one is refused until the first ends or is cancelled. The
// touch is accepted even beside the cards, with an index of -1.
bool OnlineLevelListLayer::onTouchBegan(engine::Touch* touch, void*) {
    if (m_touch) {
        return false;
    }
    m_touch = touch;
    m_touchStart = touch->getLocation();
    m_pressCandidate = cardIndexAt(m_touchStart);
    m_pressedIndex = m_pressCandidate;
    return true;
}

void OnlineLevelListLayer::onTouchMoved(engine::Touch* touch, void*) {
    if (touch != m_touch) {
        return;
    }
    const engine::Point location = touch->getLocation();
    const bool scrolls = m_scrollView && m_scrollView->isTouchEnabled();
    const float dx = location.x - m_touchStart.x;
    const float dy = location.y - m_touchStart.y;
    // The distance limit holds only while the list can scroll, where a longer move means a drag.
    // In a short, fixed list the finger may wander as long as it stays on the card.
    const bool near = !scrolls || std::sqrt(dx * dx + dy * dy) <= kPressDistance;
    if (m_pressedIndex < 0 || cardIndexAt(location) != m_pressedIndex || !near) {
        // The press is given up for good: returning to the card does not bring it back.
        m_pressCandidate = -1;
        m_pressedIndex = -1;
    }
}

void OnlineLevelListLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (touch != m_touch) {
        return;
    }
    m_touch = nullptr;
    const int32_t candidate = m_pressCandidate;
    m_pressCandidate = -1;
    m_pressedIndex = -1;
    // The finger must come up on the card it went down on. The test uses the card's index, so a
    // card rebound in the meantime does not count.
    if (candidate >= 0 && !locked && cardIndexAt(touch->getLocation()) == candidate) {
        startLevel(candidate);
    }
}

void OnlineLevelListLayer::onTouchCancelled(engine::Touch* touch, void*) {
    if (touch != m_touch) {
        return;
    }
    m_touch = nullptr;
    m_pressCandidate = -1;
    m_pressedIndex = -1;
}

void OnlineLevelListLayer::onSystemKey(int code) {
    if (code == 1 && !locked) {
        backPressed();
    }
}

// Lets the links move the focus first, then handles what they cannot express: waiting for a
// running scroll, returning from the header to the grid, and scrolling the new card into view.
void OnlineLevelListLayer::onButtonDown(int player, engine::PadButton button) {
    if (locked) {
        return;
    }
    if (button == engine::PadButton::B) {
        onSystemKey(1);
        return;
    }
    if (button == engine::PadButton::Y) {
        startSocialSlide();
        return;
    }
    engine::Node* before = focusedItem();
    const Item* beforeItem = item(before);
    if (!beforeItem) {
        return;
    }
    const int32_t oldTag = beforeItem->tag;
    // While the list is still scrolling to a card, further directions from a card are dropped, so
    // the focus cannot run ahead of the view.
    if (m_scrollAnimation && button >= kKeyUp && button <= kKeyRight && oldTag >= 0) {
        return;
    }
    handlePadKey(player, button);
    // Activation may have started a level and cleared the items, so nothing may be done with the
    // focus afterwards.
    if (button == kKeyActivate) {
        return;
    }
    const Item* now = item(focusedItem());
    if (now && now->tag >= 0) {
        // Only a move from a header button can reach a card during a scroll, as moves from cards
        // were dropped above. It is undone.
        if (m_scrollAnimation) {
            focusItem(before);
        } else {
            m_lastFocusedCard = now->tag;
        }
    }
    // The focus did not move, so the header button had no link that way. Up, left or right from
    // the help icon, and down, left or right from the monitor, return to the card focused last,
    // provided the pool still holds it.
    if (focusedItem() == before && m_lastFocusedCard >= 0 &&
        m_lastFocusedCard < static_cast<int32_t>(m_levels.size())) {
        const bool fromHelp =
            oldTag == kHelpItemTag && (button == kKeyUp || button == kKeyLeft || button == kKeyRight);
        const bool fromMonitor =
            oldTag == kMonitorItemTag && (button == kKeyDown || button == kKeyLeft || button == kKeyRight);
        OnlineLevelMonitor* last = card(m_lastFocusedCard);
        if ((fromHelp || fromMonitor) && last && isItem(last)) {
            focusItem(last);
        }
    }
    now = item(focusedItem());
    if (now && now->tag >= 0 && now->tag != oldTag) {
        scrollToCard(now->tag);
    }
}

// Scrolls just far enough to keep the card's centre kFocusMargin away from the window's edges.
// With a margin of 200, a window of 1000 and no offset, a card at 1115 asks for 1000 - 200 - 1115
// = -315.
void OnlineLevelListLayer::scrollToCard(int32_t index) {
    if (!m_scrollView || !m_container) {
        return;
    }
    const float x0 = m_container->getPositionX();
    const engine::Point p = cardPosition(index);
    const OnlineLevelMonitor* shown = card(index);
    // The card's real position is preferred, because centred short lists are shifted away from
    // cardPosition.
    const float px = shown ? shown->getPositionX() : p.x;
    float wanted = x0;
    if (x0 + px < kFocusMargin) {
        wanted = kFocusMargin - px;
    } else if (x0 + px > m_windowWidth - kFocusMargin) {
        wanted = m_windowWidth - kFocusMargin - px;
    }
    wanted = std::clamp(wanted, m_scrollView->minContainerOffset().x, m_scrollView->maxContainerOffset().x);
    if (wanted != x0 && !m_scrollView->isDragging()) {
        // Set before the call, so that an end of the scroll reported from inside it is not
        // overwritten.
        m_scrollAnimation = true;
        m_scrollView->scrollToOffset(engine::Point(wanted, m_container->getPositionY()), true);
    }
}

// Tags from 0 up are level indices, so the tags of the header and continue items have to stay
// below zero.
void OnlineLevelListLayer::onPadItemActivated(int tag, engine::PadButton) {
    if (locked) {
        return;
    }
    switch (tag) {
    case -1003:
        return;
    case kContinueItemTag:
        continuePressed();
        return;
    case kHelpItemTag:
        helpPressed();
        return;
    case kMonitorItemTag:
        startSocialSlide();
        return;
    default:
        if (tag >= 0) {
            startLevel(tag);
        }
    }
}

void OnlineLevelListLayer::startLevel(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_levels.size())) {
        return;
    }
    const OnlineLevel& record = *m_levels[static_cast<size_t>(index)];
    World* target = world();
    // Placeholders cannot be played, and nothing may change while another scene is already on its
    // way.
    if (record.comingSoon || !target || !target->levelInfo() ||
        engine::Director::instance()->getNextScene()) {
        return;
    }
    OnlineContent& store = content();
    store.pendingShortIds.clear();
    store.currentLevel().clear();
    // The record is copied, so the store's current level does not depend on this screen's list.
    store.currentLevel() = record;
    client();
    // The single-player setup comes first and the level info is filled in after it. A co-op game
    // then changes the mode and sets up its players on top.
    target->setupSinglePlayer(m_packId);
    LevelInfo& info = *target->levelInfo();
    info.setTimeOfDay(record.timeOfDay);
    info.setPackId(m_packId);
    info.setLevelIndex(0);
    info.setRerun(SaveManager::instance().isLevelCompleted(record.levelId));
    info.setRerunOff(false);
    info.setUserLevel(false);
    if (m_setup.coop) {
        info.setMode(GameMode::Coop);
        target->setupPlayers(m_setup.avatarIds, m_setup.inputDevices, m_setup.secondDeviceValues);
    }
    // Locking and clearing the items keeps further touches and pad presses from choosing a second
    // level during the fade.
    locked = true;
    clearItems();
    if (engine::Scene* next = SceneRouter::installed().goToPendingDownloads(SceneKind::MainMenu)) {
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(1.0f, next, engine::Color3B{0, 0, 0}));
    }
}

void OnlineLevelListLayer::backPressed(engine::Object*) {
    if (engine::Director::instance()->getNextScene()) {
        return;
    }
    clearItems();
    if (engine::Scene* next =
            SceneRouter::installed().goWithIndex(world(), SceneKind::LevelPacks, m_packId, m_setup, false)) {
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(0.2f, next, engine::Color3B{0, 0, 0}));
    }
}

void OnlineLevelListLayer::leaderboardsPressed(engine::Object*) {
    startSocialSlide();
}

// Only starts the slide out. The social menu itself is opened by onMenuAnimationFinished, once the
// screen is empty.
void OnlineLevelListLayer::startSocialSlide() {
    locked = true;
    startMenuAnimation(0.0f, kOut);
}

void OnlineLevelListLayer::onErrorPopupClosed(engine::Object*, uint32_t) {
    backPressed();
}

// Sets the targets that update slides towards. On the way in, the list rises only if it has
// levels; on the way out, it drops below the window while the intro page leaves at the top.
void OnlineLevelListLayer::onMenuAnimationStarted(int direction) {
    if (direction == kIn) {
        if (m_scrollView) {
            m_scrollView->setVisible(true);
        }
        if (!m_levels.empty()) {
            m_listTargetHeight = 0.0f;
        }
    } else if (direction == kOut) {
        m_listTargetHeight = -listWindowSize().height;
        m_introTargetHeight = listWindowSize().height * 1.5f;
    }
}

void OnlineLevelListLayer::onMenuAnimationFinished(int direction) {
    engine::TouchDispatcher* touches = engine::Director::instance()->getTouchDispatcher();
    if (direction != kOut) {
        // The layer registers for touches only after it has slid in, and only while it is in the
        // running scene.
        if (touches && isRunning()) {
            touches->addTargetedDelegate(this, kTouchPriority, false);
        }
        return;
    }
    if (m_scrollView) {
        m_scrollView->setVisible(false);
    }
    if (touches) {
        touches->removeDelegate(this);
    }
    // The social menu over this screen, which slides it back in when it closes.
    engine::Layer* social =
        MenuLayers::socialMenu ? MenuLayers::socialMenu(world(), this, m_setup.coop) : nullptr;
    if (social) {
        // The popup tag makes update see the social menu as a popup, which feeds into the lock.
        addChildWithZAndTag(social, 0, kPopupTag);
    } else {
        // Without a social menu nothing would slide the screen back in, so it does so itself.
        startMenuAnimation(0.0f, kIn);
    }
}

// The loader may have been started by buildList already, so it is started here only if it was not.
void OnlineLevelListLayer::onConnectionAvailable() {
    OnlineContent& store = content();
    if (!(store.loader().flags() & OnlineLoader::started)) {
        store.loader().start();
    }
}

void OnlineLevelListLayer::onRequestFailed(int32_t kind, const HttpError& error) {
    auto* popup = engine::ui::PopupLayer::create(
        WebServiceClient::errorHeader(error), WebServiceClient::errorMessage(kind, error), this,
        static_cast<engine::ui::LayoutControlSelector>(&OnlineLevelListLayer::onErrorPopupClosed), false);
    // Ends the wait, so the indicator fades and update no longer fills the list behind the
    // message.
    m_waiting = false;
    // If the message cannot be shown, the screen is left at once, just as it would be after
    // closing the popup.
    if (!popup) {
        backPressed();
        return;
    }
    popup->addButton(localizedText("OK"), 1);
    popup->setPosition(engine::Point(0.0f, 0.0f));
    popup->backCallsBack = true;
    popup->backCloses = true;
    popup->linkButtons(1);
    locked = true;
    addChildWithZAndTag(popup, 100, kPopupTag);
}

// Connects the names in the loaded layouts to this layer's handlers. A button whose name is not in
// the table has no handler here, so a renamed layout entry must be changed here too.
engine::MenuSelector OnlineLevelListLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    static const engine::ui::MenuHandlerName<OnlineLevelListLayer> handlers[] = {
        {"backPressed:", &OnlineLevelListLayer::backPressed},
        {"leaderboardsPressed:", &OnlineLevelListLayer::leaderboardsPressed},
        {"createLevelsPressed:", &OnlineLevelListLayer::createLevelsPressed},
        {"continuePressed:", &OnlineLevelListLayer::continuePressed},
        {"helpPressed:", &OnlineLevelListLayer::helpPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}
