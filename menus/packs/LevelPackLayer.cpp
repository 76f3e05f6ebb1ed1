/*
 * Runs the level pack selection, a horizontal row of cards with a header and a total-clones
 * monitor. Touch, wheel and pad move the row or change m_currentIndex, the card that belongs in
 * the middle; updatePackPage then brings title, page dots and focus in line with it, while update
 * eases the row there and scales the cards by their distance. Opening a card checks its lock and
 * replaces the scene. The leaderboards button slides the screen out, and the social menu is put
 * over it once the slide has ended. Pad and back keys are ignored while locked is set.
 */
#include "menus/packs/LevelPackLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/PadFocus.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/World.h"
#include "menus/common/ListLayoutTags.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/MenuLock.h"
#include "menus/common/MenuPopups.h"
#include "menus/packs/LevelPackMonitor.h"
#include "menus/packs/LevelPackScene.h"
#include "menus/packs/LevelPackTags.h"
#include "menus/packs/PackTitles.h"
#include "play/screens/SceneRouter.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/XmlElements.h"
#include "services/layout/ScreenLayout.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/social/SocialPlatformI.h"
#include "services/util/GameFiles.h"
#include "services/util/LayoutLoading.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/LabelFitting.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The menus' focus sound, through the hook the program installs (the toolkit's navigator plays it
// the same way).
void packFocusSound() {
    if (const auto& sound = engine::engineHooks().playMenuFocusSound) {
        sound();
    }
}

constexpr const char* kPackSheet = "menus/level-packs.plist";
// Marks a free slot in packOrder. Neither 0 nor a small number would do, as 0 is the id of a real
// pack.
constexpr int32_t kNoPack = INT_MIN;
// The card shown for the downloadable packs while none was downloaded.
constexpr int32_t kOnlinePackPlaceholder = 4;

engine::Size packWindowSize() {
    return engine::Director::instance()->getWindowSize();
}

// The design height above 640 points (0 on screens of 16:9 or wider).
float packExtraDesignHeight() {
    // A window 852 points high gives 212. initWith adds half of this to the distances the cards
    // and the header slide.
    return std::max(0.0f, packWindowSize().height - 640.0f);
}

// True when the point (in world space) lies in the card's rectangle around its origin.
bool cardContains(engine::Node* card, const engine::Point& point) {
    // In the card's own space the row's position and the card's current scale no longer matter, so
    // the plain content size can be used.
    const engine::Point local = card->convertToNodeSpace(point);
    const engine::Size size = card->getContentSize();
    return engine::Rect(-size.width * 0.5f, -size.height * 0.5f, size.width, size.height)
        .containsPoint(local);
}

} // namespace

LevelPackLayer* LevelPackLayer::create(World* world, int32_t packId, const GameSetup& setup) {
    return engine::initAndAutorelease(new LevelPackLayer(), [&](LevelPackLayer* layer) {
        layer->m_world = world;
        return layer->initWith(packId, setup);
    });
}

// Takes back what initWith loaded: first the frames, then the texture they refer to, found by the
// same lookup in the plist. An empty name means there is no texture to remove.
LevelPackLayer::~LevelPackLayer() {
    engine::SpriteFrameCache::instance()->removeFramesFromFile(kPackSheet);
    const std::string texture = plistTextureFileName(kPackSheet);
    if (!texture.empty()) {
        engine::TextureCache::instance()->removeTextureForKey(texture.c_str());
    }
}

bool LevelPackLayer::initWith(int32_t packId, const GameSetup& setup) {
    if (!Layer::init()) {
        return false;
    }
    setKeypadEnabled(true);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    // A touch claimed for the carousel still goes on to other touch targets, such as the buttons
    // of the header.
    swallowsTouches = false;
    setTouchEnabled(true);
    m_setup = setup;
    m_activeTouch = nullptr;
    m_currentIndex = 0;
    m_pressedIndex = -1;
    m_wheel = false;

    engine::SpriteFrameCache::instance()->addFramesFromFile(kPackSheet);
    const std::string texture = plistTextureFileName(kPackSheet);
    if (!texture.empty()) {
        engine::TextureCache::instance()->loadTexture(texture);
    }

    const engine::Size window = packWindowSize();
    const float extra = packExtraDesignHeight();
    if (engine::Node* monitor = loadLayoutFile("total-clones-monitor.ccbi", this)) {
        m_leaderboardButton = monitor->findChildByTag(TotalClonesMonitorTags::kLeaderboardsButton);
        // The button may be missing, so the code that links it or gives it the focus tests for
        // null first.
        if (m_leaderboardButton) {
            refreshAchievementBadge(m_leaderboardButton);
            setControllerButtonIcon(dynamic_cast<engine::Sprite*>(m_leaderboardButton->findChildByTag(
                                        TotalClonesMonitorTags::kControllerIcon)),
                                    4);
        }
        // Placed by the window's size in points: the frame's pixels would put it off screen on any
        // window larger than the design size.
        monitor->setPosition(engine::Point(window.width - 115.0f, window.height - 60.0f));
        addChildWithZAndTag(monitor, 0, kMonitorTag);
        // It slides out with the screen, as on the level selection: the social menu puts its own
        // links in this corner.
        addAnimatedNode(monitor, 250.0f, 0.0f);
        if (engine::Node* value = monitor->findChildByTag(TotalClonesMonitorTags::kCount)) {
            engine::ui::replaceLabelWithBMFont(
                value, std::to_string(SaveManager::instance().totalClonesSaved(m_setup.coop)), 0.0f);
        }
    }

    // Two nested nodes keep two movements apart: the menu animation moves m_slide, while dragging
    // and easing move m_container inside it. With a single node update would overwrite the
    // position the other movement had set.
    m_slide = engine::Node::create();
    addChild(m_slide);
    m_container = engine::Node::create();
    m_container->setAnchorPoint(engine::Point(0.0f, 0.5f));
    m_container->setPosition(engine::Point(0.0f, window.height * 0.5f - 32.0f));
    m_slide->addChild(m_container);

    m_highlightScale = 1.03f;
    m_normalScale = 0.0f;
    if (m_leaderboardButton) {
        addItem(m_leaderboardButton, kLeaderboardItemTag, 0.0f, 1.0f);
        // The way down is empty at first. onButtonDown fills it with the card from which the focus
        // went up.
        addLink(m_leaderboardButton, kLinkMove, kKeyDown, nullptr);
        addLink(m_leaderboardButton, kLinkActivate, kKeyActivate, nullptr);
    }

    buildCards(packId);
    // The lines below index m_cards, so a screen without a card, as with an empty co-op list, has
    // to fail here.
    if (m_cards.empty()) {
        return false;
    }
    // Puts the chosen card in the middle at once instead of letting update ease the row there. In
    // a window 1136 wide, a first card 400 wide has its centre at 568 + 200 = 768, so the
    // container starts at 568 - 768 = -200.
    m_container->setPositionX(window.width * 0.5f -
                              m_cards[static_cast<size_t>(m_currentIndex)]->getPositionX());
    // With 212 points of extra height the cards get an offset of -606 and the header below one of
    // 256, so a taller window gives both a longer way.
    addAnimatedNode(m_slide, 0.0f, -(0.5f * extra) - 500.0f);

    m_header = loadLayoutFile("levelpack.ccbi", this);
    if (m_header) {
        m_header->setPosition(engine::Point(window.width * 0.5f, window.height * 0.5f + 320.0f));
        addChild(m_header);
        addAnimatedNode(m_header, 0.0f, 0.5f * extra + 150.0f);
    }

    // Needs the header, into which it writes the title and the dots, and the index buildCards has
    // chosen.
    updatePackPage();
    startMenuAnimation(1.0f, kIn);
    scheduleUpdate();
    return true;
}

// Gives the pack ids in the order of the cards: 2 and 3 first, 0 and 1 last, the downloaded ones
// between. Local packs 0 to 3 with downloads 7 and 9 make count 6; the downloads start at slot n -
// 2 = 2, and the result is 2, 3, 7, 9, 0, 1. With no download the placeholder takes slot 2, giving
// 2, 3, 4, 0, 1. Co-op has local packs only: 2, 3, 0, 1.
std::vector<int32_t> LevelPackLayer::packOrder() const {
    const bool coop = m_setup.coop;
    std::vector<int32_t> local;
    for (const XmlNode* pack = firstChildElement(levelModeList(coop ? "coop_levels" : "sp_levels"), "pack");
         pack; pack = nextSiblingElement(pack, "pack")) {
        local.push_back(xmlIntAttribute(pack, "id", 0));
    }
    std::vector<int32_t> downloaded;
    if (!coop) {
        for (const XmlNode* pack = firstChildElement(onlineLevelModeList("sp_levels")); pack;
             pack = nextSiblingElement(pack)) {
            downloaded.push_back(xmlIntAttribute(pack, "id", 0));
        }
    }
    const int32_t n = static_cast<int32_t>(local.size());
    int32_t count = n;
    // There is one slot for each id to place, counting the placeholder when nothing was
    // downloaded.
    if (!coop) {
        count += downloaded.empty() ? 1 : static_cast<int32_t>(downloaded.size());
    }
    std::vector<int32_t> slots(static_cast<size_t>(count), kNoPack);
    std::vector<int32_t> unplaced;
    // Refuses a slot that is out of range or taken, so neither a repeated id nor a short list
    // overwrites another pack. A co-op list holding only pack 0 asks for slot 1 - 2 = -1; the id
    // goes to unplaced and then fills slot 0.
    const auto place = [&](int32_t slot, int32_t id) {
        if (slot >= 0 && slot < count && slots[static_cast<size_t>(slot)] == kNoPack) {
            slots[static_cast<size_t>(slot)] = id;
        } else {
            unplaced.push_back(id);
        }
    };
    for (int32_t id : local) {
        switch (id) {
        case 2:
            place(0, id);
            break;
        case 3:
            place(1, id);
            break;
        case 0:
            place(count - 2, id);
            break;
        case 1:
            place(count - 1, id);
            break;
        default:
            unplaced.push_back(id);
            break;
        }
    }
    if (!coop) {
        if (downloaded.empty()) {
            place(n - 2, kOnlinePackPlaceholder);
        }
        for (size_t i = 0; i < downloaded.size(); ++i) {
            place(n - 2 + static_cast<int32_t>(i), downloaded[i]);
        }
    }
    // A list outside the usual four ids: the packs the rule cannot place fill the free slots in
    // list order, and a slot nothing fills is left out.
    for (int32_t id : unplaced) {
        const auto free = std::find(slots.begin(), slots.end(), kNoPack);
        if (free == slots.end()) {
            break;
        }
        *free = id;
    }
    slots.erase(std::remove(slots.begin(), slots.end(), kNoPack), slots.end());
    return slots;
}

// Creates the cards in the order packOrder gives, places them and links them for the pad. The card
// of the requested pack becomes the current one. If no card matches, m_currentIndex keeps the 0
// from initWith, and updatePackPage focuses the first card.
void LevelPackLayer::buildCards(int32_t requestedPack) {
    const bool coop = m_setup.coop;
    SaveManager& save = SaveManager::instance();
    const std::vector<int32_t> order = packOrder();
    for (int32_t id : order) {
        const int32_t levels = levelCountInPack(id, coop);
        // The mission total is three for each level, so a pack of 20 levels counts to 60.
        LevelPackMonitor* card = LevelPackMonitor::create(id, save.completedLevelsInPack(id, coop), levels,
                                                          save.missionsCompletedInPack(id, coop), levels * 3,
                                                          save.clonesSavedInPack(id, coop), m_setup);
        if (!card) {
            continue;
        }
        m_container->addChild(card);
        // The item's tag is the card's index in m_cards, taken just before the card is appended,
        // so a card that could not be created leaves no gap. onButtonDown relies on this when it
        // copies the tag of the focused item into m_currentIndex.
        addItem(card, static_cast<int32_t>(m_cards.size()), 0.0f, 1.0f);
        m_cards.push_back(card);
    }
    placeCards();

    const auto count = static_cast<int32_t>(m_cards.size());
    bool focused = false;
    for (int32_t i = 0; i < count; ++i) {
        LevelPackMonitor* card = m_cards[static_cast<size_t>(i)];
        addLink(card, kLinkActivate, kKeyActivate, nullptr);
        if (card->packId() == requestedPack && !focused) {
            focusItem(card);
            m_currentIndex = i;
            focused = true;
        } else {
            // 0.9 is also the scale update gives a card far from the middle, so the outer cards do
            // not visibly shrink on the first frames.
            card->setScale(0.9f);
        }
        // Each neighbouring pair is linked both ways. The first card has no link to the left and
        // the last none to the right, so the focus stops at the ends.
        if (i >= 1) {
            addLink(card, kLinkMove, kKeyLeft, m_cards[static_cast<size_t>(i - 1)]);
            addLink(m_cards[static_cast<size_t>(i - 1)], kLinkMove, kKeyRight, card);
        }
    }
}

// cursor is the left edge of whatever comes next. It starts at half the window's width, so with
// the container at 0 the first card begins in the middle of the window. Each card is placed by its
// centre, and the cursor then moves on by its width and the gap.
void LevelPackLayer::placeCards() {
    const auto count = static_cast<int32_t>(m_cards.size());
    float cursor = packWindowSize().width * 0.5f;
    for (int32_t i = 0; i < count; ++i) {
        // The separator stands before the last two cards, which in the usual list are packs 0 and
        // 1. With two cards or fewer there is nothing to divide off. update finds it again by its
        // tag.
        if (count > 2 && i == count - 2) {
            if (engine::Node* separator = loadLayoutFile("story-extra-separator.ccbi", this)) {
                const float half = separator->getContentSize().width * 0.5f;
                separator->setPosition(engine::Point(cursor + half, 0.0f));
                m_container->addChildWithZAndTag(separator, 0, kSeparatorTag);
                shrinkToWidth(separator->findChildByTag(StorySeparatorTags::kMorePacks), false, 110.0f);
                shrinkToWidth(separator->findChildByTag(StorySeparatorTags::kStoryPacks), false, 110.0f);
                cursor = cursor + half + half + kCardGap;
            }
        }
        LevelPackMonitor* card = m_cards[static_cast<size_t>(i)];
        const float half = card->getContentSize().width * 0.5f;
        card->setPosition(engine::Point(cursor + half, 0.0f));
        cursor = cursor + half + half + kCardGap;
    }
}

// Brings the header, m_setup and the focus in line with m_currentIndex, so it has to follow a
// change of the index. The index is clamped first, because the rest uses it to pick a card.
void LevelPackLayer::updatePackPage() {
    if (m_cards.empty()) {
        return;
    }
    m_currentIndex = std::clamp(m_currentIndex, 0, static_cast<int32_t>(m_cards.size()) - 1);
    LevelPackMonitor* current = m_cards[static_cast<size_t>(m_currentIndex)];
    if (m_header) {
        if (engine::Node* title = m_header->findChildByTag(LevelPackHeaderTags::kTitle)) {
            engine::ui::replaceLabelWithBMFont(title, localizedText(packTitleKey(current->packId())), 0.0f);
        }
        // The dots are built anew each time, since another one is lit. m_dots also holds the
        // separator mark, so clearing it removes both kinds.
        for (engine::Sprite* dot : m_dots) {
            dot->removeFromParentWithCleanup(true);
        }
        m_dots.clear();
        engine::SpriteFrameCache* frames = engine::SpriteFrameCache::instance();
        engine::SpriteFrame* off = frames->findFrame("UI Assets/apple-ball-off.png");
        engine::SpriteFrame* on = frames->findFrame("UI Assets/apple-ball-on.png");
        engine::Node* anchor = m_header->findChildByTag(LevelPackHeaderTags::kPageDots);
        if (off && on && anchor) {
            const auto count = static_cast<int32_t>(m_cards.size());
            const float d = off->getUntrimmedSize().width;
            const engine::Point at = anchor->getPosition();
            // Starts left of the anchor by half the distance from the first dot to the last: five
            // dots 20 wide with gaps of 10 begin 4 * 0.5 * 30 = 60 points to the left.
            float x = at.x - static_cast<float>(count - 1) * 0.5f * (d + 10.0f);
            for (int32_t i = 0; i < count; ++i) {
                // The same rule as in placeCards, so the mark among the dots matches the separator
                // among the cards.
                if (count > 2 && i == count - 2) {
                    if (engine::Sprite* mark =
                            engine::Sprite::createWithFrameName("UI Assets/separator.png")) {
                        mark->setColor(engine::Color3B{48, 30, 22});
                        mark->setPosition(engine::Point(x, at.y));
                        m_header->addChild(mark);
                        m_dots.push_back(mark);
                        x += mark->getContentSize().width + 10.0f;
                    }
                }
                engine::Sprite* dot = engine::Sprite::createWithFrame(i == m_currentIndex ? on : off);
                dot->setPosition(engine::Point(x, at.y));
                m_header->addChild(dot);
                m_dots.push_back(dot);
                x += dot->getContentSize().width + 10.0f;
            }
        }
    }
    m_setup.packId = current->packId();
    // When the pad has moved up to the leaderboards button the focus stays there; otherwise every
    // refresh would pull it back down to the card.
    if (!m_leaderboardButton || focusedItem() != m_leaderboardButton) {
        focusItem(current);
    }
}

// The signed distance of a card's centre from the middle of the window, positive to the right.
// With the container at -350, a card at 768 in a window 1136 wide gives -350 + 768 - 568 = -150.
// The slot must be a valid index.
float LevelPackLayer::cardOffset(int32_t slot) const {
    return m_container->getPositionX() + m_cards[static_cast<size_t>(slot)]->getPositionX() -
           packWindowSize().width * 0.5f;
}

void LevelPackLayer::update(float dt) {
    const engine::Size window = packWindowSize();
    const auto count = static_cast<int32_t>(m_cards.size());
    // Covers a fifth of the remaining way each frame, so 100 points become 80 and then 64. It
    // rests while a finger holds the row or the wheel has just moved it, as it would pull against
    // them.
    if (!m_activeTouch && !m_wheel && count > 0) {
        const float target =
            window.width * 0.5f - m_cards[static_cast<size_t>(m_currentIndex)]->getPositionX();
        const float x = m_container->getPositionX();
        m_container->setPositionX(x + (target - x) * 0.2f);
    }
    // Lets the separator drift against the cards. base repeats the place placeCards gave it, for
    // cards of equal width. t is 0 with the first card in the middle and 1 with the last but one
    // there, so the sine runs from 1 through 0 to -1. In a 16:9 window the separator moves from
    // about 47 points right of base to 47 left of it. A span of zero would divide by zero, hence
    // the test.
    if (engine::Node* separator = m_container->findChildByTag(kSeparatorTag); separator && count > 2) {
        LevelPackMonitor* first = m_cards.front();
        LevelPackMonitor* beside = m_cards[static_cast<size_t>(count - 2)];
        const float span = first->getPositionX() - beside->getPositionX();
        const float firstWidth = first->getContentSize().width;
        const float t = span != 0.0f ? (m_container->getPositionX() + firstWidth * 0.5f) / span : 0.0f;
        const float base = window.width * 0.5f + separator->getContentSize().width * 0.5f +
                           (firstWidth + kCardGap) * static_cast<float>(count - 2);
        const float aspect = window.height > 0.0f ? window.width / window.height : 1.0f;
        separator->setPositionX(
            base + 60.0f * (aspect - 1.0f) *
                       std::sin(std::numbers::pi_v<float> * t + std::numbers::pi_v<float> / 2.0f));
    }
    const bool pad = engine::isPadInUse();
    for (int32_t i = 0; i < count; ++i) {
        LevelPackMonitor* card = m_cards[static_cast<size_t>(i)];
        const float d = std::fabs(window.width * 0.5f - card->getPositionX() - m_container->getPositionX());
        // Within 50 points of the middle a card counts as centred; over the next 400 it fades and
        // shrinks. At a distance of 250, k is 0.5, which gives an opacity of 222 and a scale of
        // 0.95; from 450 on it stays at 190 and 0.9.
        const float u = d < 50.0f ? 0.0f : (d - 50.0f) / 400.0f;
        const float k = std::min(u, 1.0f);
        card->setOpacity(static_cast<uint8_t>((1.0f - k) * 255.0f + k * 190.0f));
        const float s = (1.0f - k) + 0.9f * k;
        // With a pad the scale moves a fifth of the way to its goal each frame. Otherwise it
        // follows the distance directly, multiplied by a bounce that eases towards 1.1 on the
        // pressed card and back to 1 on the others.
        if (pad) {
            card->setScale(0.8f * card->getScale() + 0.2f * s);
        } else {
            const float bounceTarget = i == m_pressedIndex ? 1.1f : 1.0f;
            card->bounce += (bounceTarget - card->bounce) * 0.2f;
            card->setScale(s * card->bounce);
        }
    }
    stepMenuAnimation(dt);
    // The popup of a locked pack and the social menu share kPopupTag, so either of them counts as
    // open here.
    locked = menuLockAfterFrame(*this, findChildByTag(kPopupTag) != nullptr, locked);
    updateHighlights(dt);
    // Cleared last, so a scroll holds off the easing above for one frame only.
    m_wheel = false;
}

// Decides after a drag or scroll whether to move to a neighbour. The current card has to be more
// than a quarter of its width off the middle, 100 points for a card 400 wide, and however far the
// row went the index changes by one. The row itself is not moved here; update eases it to the card
// chosen.
void LevelPackLayer::settleCarousel() {
    const auto count = static_cast<int32_t>(m_cards.size());
    if (count == 0) {
        return;
    }
    const float o = cardOffset(m_currentIndex);
    if (std::fabs(o) <= m_cards[static_cast<size_t>(m_currentIndex)]->getContentSize().width * 0.25f) {
        return;
    }
    // Pulling the first card to the right or the last one to the left leads nowhere, so the index
    // stays and the row eases back.
    if ((m_currentIndex == 0 && cardOffset(0) > 0.0f) || (m_currentIndex == count - 1 && o < 0.0f)) {
        return;
    }
    m_currentIndex = std::clamp(m_currentIndex + (o > 0.0f ? -1 : 1), 0, count - 1);
    updatePackPage();
}

// More than a test: for a locked pack it also opens the popup that tells how to unlock it. locked
// is set at once rather than left to the next update, so that no key gets through in between.
bool LevelPackLayer::checkPackUnlocked(int32_t packId) {
    if (!LevelPackMonitor::isPackLocked(packId, m_setup.coop)) {
        return true;
    }
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        localizedText("LEVEL_PACK_LOCKED"), localizedText(LevelPackMonitor::lockMessageKey(packId)), nullptr,
        nullptr, true);
    if (popup) {
        popup->setPosition(engine::Point(0.0f, 0.0f));
        popup->linkButtons(1);
        locked = true;
        addChildWithZAndTag(popup, 100, kPopupTag);
    }
    return false;
}

// Ids below 4 are local packs and lead to the level selection; the rest, the placeholder 4 among
// them, lead to the online list. All the early returns come before clearItems, so a pack that does
// not open leaves the pad's items and focus as they were.
void LevelPackLayer::enterPack(int32_t packId) {
    if (!checkPackUnlocked(packId) || packId == kLeaderboardItemTag) {
        return;
    }
    const GameSetup setup = sceneSetup();
    if (packId < 4 && levelCountInPack(packId, setup.coop) < 1) {
        return;
    }
    // A scene is already on its way in, so a second press must not start another change.
    if (engine::Director::instance()->getNextScene()) {
        return;
    }
    clearItems();
    const bool local = packId < 4;
    engine::Scene* next = SceneRouter::installed().goWithIndex(
        world(), local ? SceneKind::LevelSelect : SceneKind::OnlineLevelList, packId, setup, false);
    replaceScene(next, 0.2f);
}

void LevelPackLayer::backPressed(engine::Object*) {
    if (engine::Director::instance()->getNextScene()) {
        return;
    }
    clearItems();
    // A co-op game goes back to its lobby with the setup it came with; a single player goes to the
    // main menu, which needs none.
    const GameSetup setup = sceneSetup();
    engine::Scene* next = setup.coop
                              ? SceneRouter::installed().goWithSetup(world(), SceneKind::Lobby, setup, false)
                              : SceneRouter::installed().go(world(), SceneKind::MainMenu, false);
    replaceScene(next, 0.2f);
}

void LevelPackLayer::leaderboardsPressed(engine::Object*) {
    startSocialSlide();
}

void LevelPackLayer::gameCenterPressed(engine::Object*) {
    // A missing platform is treated like a player who is not signed in.
    if (theSocialPlatform && theSocialPlatform->isSignedIn()) {
        theSocialPlatform->showLeaderboard("clones_saved_total_new");
    } else {
        showNotSignedInPopup(this);
    }
}

void LevelPackLayer::screenshotPressed(engine::Object*) {}

// Only starts the way out. The social menu is created in onMenuAnimationFinished, and locked keeps
// pad and back keys from acting until then.
void LevelPackLayer::startSocialSlide() {
    locked = true;
    startMenuAnimation(0.0f, kOut);
}

void LevelPackLayer::replaceScene(engine::Scene* next, float seconds) {
    if (next) {
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(seconds, next, engine::Color3B{0, 0, 0}));
    }
}

World* LevelPackLayer::world() const {
    return m_world;
}

// The scene's own setup is preferred when the layer stands directly in a LevelPackScene; m_setup
// serves under any other parent or none.
GameSetup LevelPackLayer::sceneSetup() const {
    if (auto* scene = dynamic_cast<LevelPackScene*>(getParent())) {
        return scene->setup();
    }
    return m_setup;
}

engine::MenuSelector LevelPackLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    static const engine::ui::MenuHandlerName<LevelPackLayer> handlers[] = {
        {"gameCenterPressed:", &LevelPackLayer::gameCenterPressed},
        {"screenshotPressed:", &LevelPackLayer::screenshotPressed},
        {"leaderboardsPressed:", &LevelPackLayer::leaderboardsPressed},
        {"backPressed:", &LevelPackLayer::backPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

bool LevelPackLayer::onTouchBegan(engine::Touch* touch, void*) {
    const engine::Point location = touch->getLocation();
    // One finger at a time: while a touch is held, another is not claimed, so the row follows a
    // single drag.
    if (m_activeTouch || !getBoundingBox().containsPoint(location)) {
        return false;
    }
    m_activeTouch = touch;
    m_pressedIndex = -1;
    for (size_t i = 0; i < m_cards.size(); ++i) {
        LevelPackMonitor* card = m_cards[i];
        // Only a hit sets m_pressStart. After a miss the old value stays, which has no effect, as
        // onTouchMoved could then only clear an index that is already -1. Cards of the
        // shared-picture pack never count as pressed.
        if (card->packId() != LevelPackMonitor::kSharedPicturePack && cardContains(card, location)) {
            m_pressedIndex = static_cast<int32_t>(i);
            m_pressStart = location;
        }
    }
    return true;
}

void LevelPackLayer::onTouchMoved(engine::Touch* touch, void*) {
    if (touch != m_activeTouch) {
        return;
    }
    const engine::Point location = touch->getLocation();
    // A single card has nowhere to go and is not dragged.
    if (m_cards.size() >= 2) {
        m_container->setPositionX(m_container->getPositionX() + location.x - touch->getPreviousLocation().x);
    }
    const float dx = location.x - m_pressStart.x;
    const float dy = location.y - m_pressStart.y;
    // Beyond the slop the touch is a drag for good: moving back to the start does not make it a
    // press again. Both sides are squared to do without a root.
    if (dx * dx + dy * dy > kPressSlop * kPressSlop) {
        m_pressedIndex = -1;
    }
}

void LevelPackLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (touch != m_activeTouch) {
        return;
    }
    // Settling changes the index but does not move the row yet, so the test below still finds the
    // card where the finger let go of it.
    settleCarousel();
    // Copied because both members are reset before enterPack, which may open a popup or change the
    // scene. A card beside the middle one can be opened this way without being brought to the
    // middle first.
    const int32_t pressed = m_pressedIndex;
    m_activeTouch = nullptr;
    m_pressedIndex = -1;
    if (pressed >= 0 && pressed < static_cast<int32_t>(m_cards.size()) &&
        cardContains(m_cards[static_cast<size_t>(pressed)], touch->getLocation())) {
        enterPack(m_cards[static_cast<size_t>(pressed)]->packId());
    }
}

// Neither settles nor opens anything. With the touch released, update eases the row back to the
// current card.
void LevelPackLayer::onTouchCancelled(engine::Touch* touch, void*) {
    if (touch != m_activeTouch) {
        return;
    }
    m_activeTouch = nullptr;
    m_pressedIndex = -1;
}

void LevelPackLayer::onScroll(float x, float, int kind) {
    if (m_cards.size() < 2 || kind == 3) {
        return;
    }
    // Holds off the easing in update for this frame, which would otherwise draw the row back while
    // it is being scrolled. Kind 1 settles the row as a lifted finger does.
    m_wheel = true;
    m_container->setPositionX(m_container->getPositionX() + x * 10.0f);
    if (kind == 1) {
        settleCarousel();
    }
}

void LevelPackLayer::onButtonDown(int player, engine::PadButton button) {
    if (locked || m_cards.empty()) {
        return;
    }
    const auto last = static_cast<int32_t>(m_cards.size()) - 1;
    switch (button) {
    case engine::PadButton::B:
        backPressed();
        return;
    case engine::PadButton::Y:
        startSocialSlide();
        return;
    // The shoulder buttons step through the packs without using the links. At either end the sound
    // is left out but the page is still refreshed, and a focus on the leaderboards button stays
    // there.
    case engine::PadButton::LeftShoulder:
        if (m_currentIndex > 0) {
            --m_currentIndex;
            packFocusSound();
        }
        updatePackPage();
        return;
    case engine::PadButton::RightShoulder:
        if (m_currentIndex < last) {
            ++m_currentIndex;
            packFocusSound();
        }
        updatePackPage();
        return;
    default:
        break;
    }
    // Kept because handlePadKey may move the focus, and the code below needs to know where it came
    // from.
    engine::Node* before = focusedItem();
    if (!before) {
        return;
    }
    handlePadKey(player, button);
    // An activation may have opened a pack and cleared the items, so the focus is not touched
    // after it.
    if (button == kKeyActivate) {
        return;
    }
    m_highlightScale = 1.02f;
    m_normalScale = 0.0f;
    const bool fromCard = before != m_leaderboardButton;
    // The cards have no link upwards; the step to the button is made here, with a stronger
    // highlight of 1.3 instead of 1.02. setLink overwrites slot 0, the empty link down from
    // initWith, so that down returns to the card just left.
    if (fromCard && button == kKeyUp && m_leaderboardButton) {
        m_highlightScale = 1.3f;
        m_normalScale = 1.0f;
        focusItem(m_leaderboardButton);
        setLink(m_leaderboardButton, 0, kKeyDown, before);
    }
    // Every card the focus reaches becomes the middle one, so a focused card is never off screen.
    if (const Item* focused = item(focusedItem()); focused && focused->tag < kLeaderboardItemTag) {
        m_currentIndex = focused->tag;
    }
    updatePackPage();
}

void LevelPackLayer::onSystemKey(int code) {
    if (code == 1 && !locked) {
        backPressed();
    }
}

// The card is taken from m_currentIndex and not from the tag. Both name the same card, since
// onButtonDown makes the focused card the current one.
void LevelPackLayer::onPadItemActivated(int tag, engine::PadButton) {
    if (locked) {
        return;
    }
    if (tag == kLeaderboardItemTag) {
        startSocialSlide();
    } else if (!m_cards.empty()) {
        enterPack(m_cards[static_cast<size_t>(m_currentIndex)]->packId());
    }
}

int32_t LevelPackLayer::socialMenuPackId() const {
    if (m_currentIndex < 0 || m_currentIndex >= static_cast<int32_t>(m_cards.size())) {
        return -1;
    }
    return m_cards[static_cast<size_t>(m_currentIndex)]->packId();
}

// Undoes what onMenuAnimationFinished did after the way out: the cards are shown again and touches
// come back. The badge is refreshed too, as the screen may have been away behind the social menu.
void LevelPackLayer::onMenuAnimationStarted(int direction) {
    if (direction != kIn) {
        return;
    }
    m_container->setVisible(true);
    if (engine::Node* monitor = findChildByTag(kMonitorTag)) {
        refreshAchievementBadge(monitor->findChildByTag(TotalClonesMonitorTags::kLeaderboardsButton));
    }
    // While the layer runs; its entering registers it too.
    engine::TouchDispatcher* touches = engine::Director::instance()->getTouchDispatcher();
    // During initWith the layer is not running yet, so nothing is registered here on that first
    // slide in.
    if (touches && isRunning()) {
        touches->addTargetedDelegate(this, kTouchPriority, false);
    }
}

void LevelPackLayer::onMenuAnimationFinished(int direction) {
    if (direction != kOut) {
        return;
    }
    // Hidden and without touches, the carousel cannot be dragged or pressed beneath the social
    // menu.
    m_container->setVisible(false);
    if (engine::TouchDispatcher* touches = engine::Director::instance()->getTouchDispatcher()) {
        touches->removeDelegate(this);
    }
    // The social menu over this screen, which slides it back in when it closes.
    engine::Layer* social =
        MenuLayers::socialMenu ? MenuLayers::socialMenu(world(), this, m_setup.coop) : nullptr;
    if (social) {
        // Under kPopupTag the menu is seen by update as an open popup when it works out locked.
        addChildWithZAndTag(social, 0, kPopupTag);
    } else {
        // No social menu to show: back in at once.
        startMenuAnimation(0.0f, kIn);
    }
}
