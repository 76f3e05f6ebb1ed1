/*
 * Runs the level search: the player types a keyword, the search panel moves out, the service is
 * asked, and the panel returns together with three result cards, one for each game mode. The
 * search travels as the session's currentFeed and its hits through the shared searchHits(), from
 * which the chosen card's list can be shown. Much of the work waits for a menu animation to end.
 * m_searching, m_returning and m_leaving tell the animation handlers what that end means, so they
 * must be set to match before it comes.
 */
#include "community/feeds/CommunitySearchLayer.h"

#include "community/feeds/CommunityCardStrip.h"
#include "community/feeds/CommunityFeedRules.h"
#include "community/feeds/CommunityLevelRules.h"
#include "community/feeds/CommunityServices.h"
#include "engine/core/base/Create.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/World.h"
#include "menus/community/CommunityPageHost.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineSession.h"
#include "online/service/WebServiceClient.h"
#include "platform/Clock.h"
#include "play/screens/SceneRouter.h"
#include "services/bytes/RandomGenerator.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/start/GameSetup.h"
#include "services/util/GameFiles.h"
#include "services/util/LayoutLoading.h"
#include "ui/fields/TTFInputLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kSearchSheets[] = {"menus/multiplayer-1.plist", "menus/multiplayer-2.plist"};
constexpr int32_t kSearchFieldHolderTag = 100;
// The back arrow, with the pad button's image that shows while a pad is attached.
constexpr int32_t kSearchBackTag = 10;
constexpr int32_t kSearchBackPadImageTag = 1;
constexpr int32_t kSearchFieldHeight = 60;
// These tags overlap others in this file: 100 is also the field's holder, and 10 and 20 are also
// the pictures inside a slot. That works because each lookup starts from a different parent.
constexpr int32_t kSearchCardTags[3] = {100, 200, 300};
constexpr int32_t kSearchSlotTags[3] = {10, 20, 30};
constexpr int32_t kSearchEmptyPictureTag = 10;
constexpr int32_t kSearchPictureTag = 20;
constexpr int32_t kSearchAmount = 20;

engine::Size searchWindowSize() {
    return engine::Director::instance()->getWindowSize();
}

// The result cards' pictures come from one generator, seeded once from the program's clock.
RandomGenerator& searchDecorationRandom() {
    // Nanoseconds become milliseconds, and the remainder stays below 4294967295, so it fits the
    // 32-bit seed.
    static RandomGenerator random(
        static_cast<uint32_t>((platform::nowNanoseconds() / 1000000u) % 4294967295u));
    return random;
}

// Follows one tag per level down the tree. A null start or a missing step gives null, so callers
// can pass a card that was not found and test only the result.
engine::Node* searchChildAt(engine::Node* node, std::initializer_list<int32_t> tags) {
    for (int32_t tag : tags) {
        if (!node) {
            return nullptr;
        }
        node = node->findChildByTag(tag);
    }
    return node;
}

} // namespace

CommunitySearchLayer* CommunitySearchLayer::create() {
    return engine::initAndAutorelease(new CommunitySearchLayer(),
                                      [](CommunitySearchLayer* layer) { return layer->init(); });
}

CommunitySearchLayer::~CommunitySearchLayer() {
    // A late reply must not reach a freed layer.
    communityClient().detachOwner(this);
    clearItems();
    // The sheets are added by the first full update, not by init, so a layer that never got that
    // far has nothing to remove from the shared caches.
    if (m_sheetsLoaded) {
        for (const char* sheet : kSearchSheets) {
            engine::SpriteFrameCache::instance()->removeFramesFromFile(sheet);
            const std::string texture = plistTextureFileName(sheet);
            if (!texture.empty()) {
                engine::TextureCache::instance()->removeTextureForKey(texture.c_str());
            }
        }
    }
}

bool CommunitySearchLayer::init() {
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
    // The panels come before the animation starts, because buildSearchPanel registers its panel as
    // the animated node. The result panel is not registered: update slides it by itself.
    buildSearchPanel();
    buildResultPanel();
    scheduleUpdate();
    startMenuAnimation(0.0f, kIn);
    return true;
}

CommunityPageHost* CommunitySearchLayer::scene() const {
    // Null while the layer has no parent, as during init, or when the parent is of another type.
    // Callers must test it.
    return dynamic_cast<CommunityPageHost*>(getParent());
}

World* CommunitySearchLayer::world() const {
    const CommunityPageHost* host = scene();
    return host ? host->world() : nullptr;
}

void CommunitySearchLayer::buildSearchPanel() {
    const engine::Size window = searchWindowSize();
    m_searchPanel = loadLayoutFile("community-search.ccbi", this);
    // Without the layout, the field and its label are never set; the handlers test both before
    // using them.
    if (!m_searchPanel) {
        return;
    }
    m_searchPanel->setPosition(engine::Point(window.width * 0.5f, safeAreaTop()));
    addChildWithZAndTag(m_searchPanel, 20, -1);
    addAnimatedNode(m_searchPanel, 0.0f, 800.0f);
    if (engine::Node* back = m_searchPanel->findChildByTag(kSearchBackTag)) {
        setControllerButtonIcon(dynamic_cast<engine::Sprite*>(back->findChildByTag(kSearchBackPadImageTag)),
                                2);
    }
    if (engine::Node* holder = m_searchPanel->findChildByTag(kSearchFieldHolderTag)) {
        const engine::Size box(holder->getContentSize().width, static_cast<float>(kSearchFieldHeight));
        if ((m_field = engine::ui::TTFInputLabel::createWithText("", box))) {
            m_field->setAnchorPoint(engine::Point(0.5f, 0.0f));
            // The label stands at the field's origin: the middle of the holder.
            m_field->setPosition(
                engine::Point(holder->getContentSize().width * 0.5f, holder->getContentSize().height * 0.5f));
            // The same constant is the upper limit in isSearchableKeyword, so the field and the
            // check change together.
            m_field->setMaximumLength(communitylevels::kLongestKeyword);
            using engine::ui::ControlHandler;
            // The events' names do not match their use here: value-changed is taken as the end of
            // editing, and touch-down, bound next, as a change while typing. Swapping them would
            // start a search during typing.
            m_field->addTargetWithActionForControlEvents(
                this, static_cast<ControlHandler>(&CommunitySearchLayer::onTextCommitted),
                engine::ui::ControlEventValueChanged);
            m_field->addTargetWithActionForControlEvents(
                this, static_cast<ControlHandler>(&CommunitySearchLayer::onTextChanged),
                engine::ui::ControlEventTouchDown);
            holder->addChildWithZ(m_field, 10);
        }
    }
    m_searchLabel = dynamic_cast<engine::LabelBMFont*>(searchChildAt(m_searchPanel, {400, 402, 0}));
    if (m_searchLabel) {
        m_searchLabel->setColor(kWaitingColor);
    }
}

void CommunitySearchLayer::buildResultPanel() {
    const engine::Size window = searchWindowSize();
    m_resultPanel = loadLayoutFile("community-search-monitors.ccbi", this);
    if (!m_resultPanel) {
        return;
    }
    for (size_t i = 0; i < m_cards.size(); ++i) {
        m_cards[i] = m_resultPanel->findChildByTag(kSearchCardTags[i]);
        m_titles[i] = dynamic_cast<engine::LabelBMFont*>(searchChildAt(m_cards[i], {0, 0, 0}));
        m_hitLabels[i] = dynamic_cast<engine::LabelBMFont*>(searchChildAt(m_cards[i], {1}));
        if (m_titles[i] && m_titles[i]->getParent()) {
            shrinkToWidth(m_titles[i], false, m_titles[i]->getParent()->getContentSize().width);
        }
    }
    // The panel starts off the right edge: in a window 1000 wide its x is 1500, and update brings
    // it to 500 once results are shown.
    m_resultTargetX = window.width * 1.5f;
    m_resultPanel->setPosition(engine::Point(m_resultTargetX, window.height * 0.5f));
    addChild(m_resultPanel);
    for (size_t i = 0; i < m_cards.size(); ++i) {
        if (m_cards[i]) {
            // The item number is kFirstCardItem plus the card's index; onPadItemActivated
            // subtracts it again to find the card.
            addItem(m_cards[i], kFirstCardItem + static_cast<int32_t>(i), 0.0f, m_cards[i]->getScale());
            addLink(m_cards[i], kLinkActivate, kKeyActivate, m_cards[i]);
        }
    }
    // Links neighbours in both directions without wrapping round from the last card to the first.
    // If the middle card is missing, the outer two are not linked.
    for (size_t i = 0; i + 1 < m_cards.size(); ++i) {
        if (m_cards[i] && m_cards[i + 1]) {
            addLink(m_cards[i], kLinkMove, kKeyRight, m_cards[i + 1]);
            addLink(m_cards[i + 1], kLinkMove, kKeyLeft, m_cards[i]);
        }
    }
}

engine::MenuSelector CommunitySearchLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    // Maps the handler names used in the layouts to methods. A layout button that calls a new
    // method needs its row here.
    static const engine::ui::MenuHandlerName<CommunitySearchLayer> handlers[] = {
        {"backPressed:", &CommunitySearchLayer::backPressed},
        {"searchPressed:", &CommunitySearchLayer::searchPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

bool CommunitySearchLayer::editing() const {
    return m_field && m_field->isAttached();
}

bool CommunitySearchLayer::padLocked() const {
    // The flag is refreshed only once per frame by update, so the popup is also looked for
    // directly; one opened since then locks input at once.
    return locked || findChildByTag(kPopupTag) != nullptr;
}

void CommunitySearchLayer::update(float dt) {
    if (!getParent()) {
        return;
    }
    // The upper limit keeps the slide below stable: at 0.05 it covers half of the remaining way
    // (10 × 0.05), so a long frame cannot throw the panel past its target.
    dt = std::clamp(dt, 0.0f, 0.05f);
    stepMenuAnimation(dt);
    if (!getParent()) {
        return; // the page was swapped by the animation's end
    }
    if (!m_sheetsLoaded) {
        for (const char* sheet : kSearchSheets) {
            engine::SpriteFrameCache::instance()->addFramesFromFile(sheet);
        }
        m_sheetsLoaded = true;
    }
    const engine::Size window = searchWindowSize();
    m_resultTargetX = window.width * (m_resultsShown ? 0.5f : 1.5f);
    if (m_resultPanel) {
        float x = m_resultPanel->getPositionX();
        // Each frame covers a share of what is left. From 1500 towards 500 with dt 0.05, x goes to
        // 1000, then 750. The last unit is snapped, since the steps would otherwise only keep
        // shrinking.
        x += (m_resultTargetX - x) * 10.0f * dt;
        if (std::fabs(m_resultTargetX - x) < 1.0f) {
            x = m_resultTargetX;
        }
        m_resultPanel->setPositionX(x);
    }
    // A popup locks at once, but the lock is lifted only when no menu animation runs. During an
    // animation without a popup, the flag keeps its last value.
    if (findChildByTag(kPopupTag)) {
        locked = true;
    } else if (menuAnimationDirection() == kIdle) {
        locked = false;
    }
    updateHighlights(dt);
}

void CommunitySearchLayer::colourSearchLabel(bool valid) {
    if (m_searchLabel) {
        m_searchLabel->setColor(valid ? kValidColor : kInvalidColor);
    }
}

void CommunitySearchLayer::onTextChanged(engine::Object*, uint32_t) {
    if (!editing()) {
        return; // the field tells of its layout as it enters too: the button keeps its waiting colour
    }
    const std::string text = m_field ? m_field->getText() : std::string();
    // Only the lower limit is tested while typing; the full range is checked when the text is
    // committed.
    colourSearchLabel(communitylevels::keywordCharacters(text) >= communitylevels::kShortestKeyword);
    // Editing the keyword makes the shown hits outdated, so update slides the result panel out
    // again.
    m_resultsShown = false;
}

void CommunitySearchLayer::onTextCommitted(engine::Object*, uint32_t) {
    const std::string text = m_field ? m_field->getText() : std::string();
    if (communitylevels::isSearchableKeyword(text)) {
        colourSearchLabel(true);
        searchPressed();
    } else {
        colourSearchLabel(false);
    }
}

void CommunitySearchLayer::searchPressed(engine::Object*) {
    // One search at a time, and none while a panel is moving or the page is being left.
    if (menuAnimationDirection() != kIdle || m_searching || m_leaving || !m_field) {
        return;
    }
    if (editing() && m_field->detachWithIME()) {
        return; // the end of editing commits the text, which searches
    }
    const std::string text = m_field->getText();
    // Checked here too, because a press of the button can arrive with any text, for instance one
    // of two characters.
    if (!communitylevels::isSearchableKeyword(text)) {
        return;
    }
    m_returning = false;
    OnlineFeed& current = communityContent().session().currentFeed;
    OnlineFeed feed = current;
    feed.flags = OnlineFeed::searchFlag;
    feed.text = text;
    // Clears the bit an earlier openHits added. If 4 were left from a single-player card, choosing
    // co-op would give 12, which modeOfFilterBits reads as single player.
    feed.filterBits = 0;
    feed.thumbnail = nullptr;
    feed.thumbnailLength = 0;
    current = feed;
    // Nothing is sent yet: the request goes out in onMenuAnimationFinished, when the panel has
    // left.
    startMenuAnimation(0.0f, kOut);
    if (CommunityPageHost* owner = scene()) {
        owner->setSpinnerText(localizedText("SEARCHING"));
        owner->showSpinner(true, true);
    }
    // Must be set by the time the out animation ends; otherwise that end is taken as leaving, and
    // the host is told to show its pending page.
    m_searching = true;
    m_resultsShown = false;
}

void CommunitySearchLayer::onMenuAnimationStarted(int direction) {
    // Only a return from a search hides the spinner; the layer's first entrance leaves it as it
    // is.
    if (direction == kIn && m_returning) {
        if (CommunityPageHost* owner = scene()) {
            owner->showSpinner(false);
        }
    }
}

void CommunitySearchLayer::onMenuAnimationFinished(int direction) {
    if (direction == kIn) {
        // The keyboard opens by itself on the first entrance, but not after a search, where the
        // player is looking at the results.
        if (!m_returning && m_field && !m_leaving) {
            m_field->attachWithIME();
        }
        return;
    }
    if (direction != kOut) {
        return;
    }
    // The out animation ends in one of two ways: without a search under way the host swaps the
    // page, otherwise the request is sent now.
    if (!m_searching) {
        if (CommunityPageHost* owner = scene()) {
            // The scene removes this layer: keep it alive until the frame's step has returned.
            retain();
            autorelease();
            owner->showPendingPage();
        }
        return;
    }
    // The layer keeps its own copy, so what was asked stays unchanged when the session's
    // currentFeed is altered later.
    m_searchFeed = communityContent().session().currentFeed;
    m_searchFeed.thumbnail = nullptr;
    m_searchFeed.thumbnailLength = 0;
    communityClient().requestFeedContent(this, m_searchFeed, kSearchAmount, nullptr, nullptr, nullptr, "",
                                         "");
}

void CommunitySearchLayer::onLevelListReceived(const std::vector<OnlineLevel>& levels) {
    // A reply counts only while a search is waiting, so one that comes after a failure or after
    // going back changes nothing.
    if (!m_searching) {
        return;
    }
    m_searching = false;
    communitylevels::SearchHits& hits = communitylevels::searchHits();
    hits.fill(levels);
    for (size_t i = 0; i < m_counts.size(); ++i) {
        // Counted from the lists and not from the reply, since fill drops hits of other modes; the
        // three counts may add up to less than the reply held.
        m_counts[i] = static_cast<int32_t>(hits.lists[i].size());
    }
    // Puts the focus on the first card that can be opened: with counts 0, 3 and 1 that is card 1.
    // Without any hits the focus stays where it was.
    const int32_t first = hits.firstCardWithHits();
    if (first >= 0 && m_cards[static_cast<size_t>(first)]) {
        focusItem(m_cards[static_cast<size_t>(first)]);
    }
    for (int32_t card = 0; card < 3; ++card) {
        showCard(card);
    }
    // Set before the animation starts, so that onMenuAnimationStarted hides the spinner and the
    // end of the animation does not open the keyboard.
    m_returning = true;
    // Shown even when all counts are 0: the cards then slide in with the invalid colour and their
    // empty pictures.
    m_resultsShown = true;
    startMenuAnimation(0.0f, kIn);
}

void CommunitySearchLayer::showCard(int32_t card) {
    const auto index = static_cast<size_t>(card);
    const int32_t count = m_counts[index];
    const engine::Color3B colour = count >= 1 ? kValidColor : kInvalidColor;
    if (engine::LabelBMFont* label = m_hitLabels[index]) {
        char text[32];
        std::snprintf(text, sizeof text, "%i ", count);
        // Only exactly 1 takes the singular text; 0 uses the plural one.
        label->setText(text + localizedText(count == 1 ? "EDITOR_SEARCH_HIT" : "EDITOR_SEARCH_HITS"));
        // Cards are reused for each search, so the scale is reset before fitting. Without this, a
        // label shrunk for a long text would stay small for a short one.
        label->setScale(0.48f);
        if (engine::Node* parent = label->getParent()) {
            shrinkToWidth(label, false, parent->getContentSize().width * 0.9f);
        }
        label->setColor(colour);
    }
    if (m_titles[index]) {
        m_titles[index]->setColor(colour);
    }
    engine::Node* holder = m_cards[index];
    if (!holder) {
        return;
    }
    const std::array<int32_t, 3> pictures = communitylevels::searchCardDecorations(searchDecorationRandom());
    for (size_t s = 0; s < 3; ++s) {
        engine::Node* slot = holder->findChildByTag(kSearchSlotTags[s]);
        if (!slot) {
            continue;
        }
        // Removes the pictures of the search before; otherwise new ones would pile up on top of
        // them.
        while (engine::Node* previous = slot->findChildByTag(kSearchPictureTag)) {
            previous->removeFromParentWithCleanup(true);
        }
        if (engine::Node* empty = slot->findChildByTag(kSearchEmptyPictureTag)) {
            empty->setVisible(count == 0);
        }
        if (count == 0) {
            continue;
        }
        // A frame that cannot be found leaves the slot without a picture, and the remaining slots
        // are still filled.
        if (engine::Sprite* picture =
                engine::Sprite::createWithFrameName(communityfeed::decorationFrame(pictures[s]))) {
            picture->setScale(fitScale(picture, slot));
            picture->setPosition(
                engine::Point(slot->getContentSize().width * 0.5f, slot->getContentSize().height * 0.5f));
            slot->addChildWithZAndTag(picture, 20, kSearchPictureTag);
        }
    }
}

void CommunitySearchLayer::onRequestFailed(int32_t, const HttpError&) {
    if (!m_searching) {
        return;
    }
    // No popup: the panel comes back and the earlier results stay hidden.
    m_searching = false;
    // Treated as a return, so the spinner goes and the keyboard stays closed, just as after a
    // reply. searchPressed has already cleared m_resultsShown.
    m_returning = true;
    startMenuAnimation(0.0f, kIn);
}

void CommunitySearchLayer::leaveToMainMenu() {
    engine::Director* director = engine::Director::instance();
    // Another scene is already waiting to take over, so a second change is not started.
    if (director->getNextScene()) {
        return;
    }
    if (engine::Scene* next =
            SceneRouter::installed().goWithSetup(world(), SceneKind::MainMenu, GameSetup(), true)) {
        director->replaceScene(engine::TransitionFade::createWithColor(0.2f, next, engine::Color3B{0, 0, 0}));
    }
}

void CommunitySearchLayer::backPressed(engine::Object*) {
    if (m_leaving || menuAnimationDirection() != kIdle) {
        return;
    }
    m_resultsShown = false;
    m_leaving = true;
    CommunityPageHost* owner = scene();
    if (!owner) {
        leaveToMainMenu();
        startMenuAnimation(0.0f, kOut);
        return;
    }
    // Only records where to go. The page changes when showPendingPage is called, either at once
    // below or at the end of the out animation.
    owner->setPendingPage(1);
    if (m_searching) {
        // The panel is out already and the reply is not waited for.
        communityClient().detachOwner(this);
        m_searching = false;
        owner->showSpinner(false);
        // showPendingPage can remove this layer while its method is still running; the retain,
        // balanced by the autorelease, keeps it alive until the call has returned.
        retain();
        autorelease();
        owner->showPendingPage();
        return;
    }
    startMenuAnimation(0.0f, kOut);
}

void CommunitySearchLayer::openHits(int32_t card) {
    // The range is tested first, because m_counts is indexed in the same condition. A card without
    // hits does nothing.
    if (card < 0 || card > 2 || m_counts[static_cast<size_t>(card)] < 1 || m_leaving || m_searching ||
        menuAnimationDirection() != kIdle) {
        return;
    }
    OnlineFeed& current = communityContent().session().currentFeed;
    OnlineFeed feed = current;
    // searchPressed left the bits at 0, so card 1 gives 8, which modeOfFilterBits reads as co-op.
    // The search flag stays set, so firstPageRequest asks the service for nothing and the hits
    // come from searchHits().
    feed.filterBits |= communitylevels::filterBitOfCard(card);
    current = feed;
    m_leaving = true;
    if (CommunityPageHost* owner = scene()) {
        owner->setPendingPage(2);
    } else {
        leaveToMainMenu();
    }
    m_resultsShown = false;
    // m_searching is false here, so the end of this animation shows the pending page.
    startMenuAnimation(0.0f, kOut);
}

int32_t CommunitySearchLayer::cardAt(const engine::Point& point) const {
    for (size_t i = 0; i < m_cards.size(); ++i) {
        engine::Node* card = m_cards[i];
        if (!card) {
            continue;
        }
        // The point is tested in the card's own space, so the panel's slide and the card's scale
        // are accounted for. Edges count as inside, and the first match wins if cards overlap.
        const engine::Point local = card->convertToNodeSpace(point);
        const engine::Size size = card->getContentSize();
        if (local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool CommunitySearchLayer::onTouchBegan(engine::Touch* touch, void*) {
    // Follows one touch at a time; a second finger is refused until the first has ended or been
    // cancelled.
    if (m_touch || m_leaving || padLocked()) {
        return false;
    }
    m_touch = touch;
    m_pressedCard = cardAt(touch->getLocation());
    // The touch is accepted even when it hits no card; the pressed card is then -1 and its end
    // opens nothing.
    return true;
}

void CommunitySearchLayer::onTouchEnded(engine::Touch* touch, void*) {
    const int32_t pressed = endCommunityCardPress(m_touch, m_pressedCard, touch);
    // The finger must lift over the card it pressed, so sliding off gives the press up. The lock
    // is tested again because a popup may have appeared in between.
    if (pressed >= 0 && !padLocked() && cardAt(touch->getLocation()) == pressed) {
        openHits(pressed);
    }
}

void CommunitySearchLayer::onTouchCancelled(engine::Touch* touch, void*) {
    cancelCommunityCardPress(m_touch, m_pressedCard, touch);
}

void CommunitySearchLayer::onSystemKey(int code) {
    // Ignored during editing, so the key does not leave the page while the player types.
    if (code == 1 && !padLocked() && !editing()) {
        backPressed();
    }
}

void CommunitySearchLayer::onButtonDown(int player, engine::PadButton button) {
    if (padLocked()) {
        return;
    }
    if (button == engine::PadButton::B) {
        // During editing, B only closes the keyboard, and a further press goes back. Closing it
        // commits the text, so a valid keyword starts a search.
        if (editing()) {
            m_field->detachWithIME();
        } else {
            onSystemKey(1);
        }
        return;
    }
    // Other buttons do nothing while the keyboard is open, so the focus cannot move behind it.
    if (!editing()) {
        handlePadKey(player, button);
    }
}

void CommunitySearchLayer::onPadItemActivated(int tag, engine::PadButton key) {
    // The cards stay registered as items while their panel is off the screen, so m_resultsShown is
    // needed to keep the pad from opening a card nobody sees.
    if (key != kKeyActivate || padLocked() || editing() || !m_resultsShown || m_searching) {
        return;
    }
    openHits(tag - kFirstCardItem);
}
