/*
 * Builds the main menu from layout documents and runs it frame by frame. Initialisation loads the
 * main panel first, since badges and pad links hang on its buttons, then the editor panel, icons
 * and statistics, and only then sets up pad focus and the slide-in, which reads every child's
 * final place. From there update() drives everything from one clock: slide positions, press zoom,
 * the lock on input and the moment a pending action is carried out. Panels, buttons and icons are
 * kept as plain pointers that stay null when the layout lacks them, so most users check before
 * touching them.
 */
#include "menus/front/MainMenuLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/PadFocus.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/menus/MenuItemImage.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelProtocol.h"
#include "game/world/core/World.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/common/ThumbnailDownloads.h"
#include "menus/front/MainMenuScene.h"
#include "menus/front/MainMenuTags.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineLoader.h"
#include "online/service/WebServiceClient.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/SceneRouter.h"
#include "save/progress/SaveManager.h"
#include "services/controllers/PlayerSlots.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/layout/ScreenLayout.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementCache.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/LabelFitting.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kCloneIcon = "UI Assets/clone-icon.png";
constexpr const char* kCoopCloneIcon = "UI Assets/clone-coop-icon.png";
constexpr const char* kBadgeFrame = "UI Assets/red-apple-ball.png";
constexpr float kStatsCaptionWidth = 110.0f;
// The statistics monitor's labels: clones, eggs, achievements, levels.
constexpr int32_t kStatsLabelTags[4] = {MainMenuStatsTags::kClones, MainMenuStatsTags::kEggs,
                                        MainMenuStatsTags::kAchievements, MainMenuStatsTags::kLevels};

// Walks down one child tag at a time. A null start or a missing step gives null, so calls can be
// chained without checking each level; an empty tag list gives the start node back.
engine::Node* childPath(engine::Node* node, std::initializer_list<int32_t> tags) {
    for (int32_t tag : tags) {
        if (!node) {
            return nullptr;
        }
        node = node->findChildByTag(tag);
    }
    return node;
}

// Shows the frame as the item's normal, selected and disabled image; a frame not loaded changes
// nothing.
void showItemFrame(engine::Node* node, const char* frameName) {
    // The cast gives null both for a null node and for a node of another class, so callers can
    // pass a childPath() result straight in.
    auto* item = dynamic_cast<engine::MenuItemImage*>(node);
    engine::SpriteFrame* frame = engine::SpriteFrameCache::instance()->findFrame(frameName);
    if (!item || !frame) {
        return;
    }
    item->setNormalSpriteFrame(frame);
    item->setSelectedSpriteFrame(frame);
    item->setDisabledSpriteFrame(frame);
}

// A button's label no wider than 0.8 of the button.
void fitButtonLabel(engine::Node* button) {
    engine::Node* label = button->findChildByTag(MainMenuButtonTags::kLabel);
    if (!label) {
        return;
    }
    const float buttonWidth = button->getBoundingBox().size.width;
    const float contentWidth = label->getContentSize().width;
    // The test uses the label's size as shown, scale included, but the new scale is worked out
    // from the unscaled content width. With a button 200 wide and a label of content width 400 at
    // scale 0.5, the shown 200 exceeds 160, so the scale becomes 160 / 400 = 0.4. Labels that fit
    // keep their scale, and the check on the content width prevents a division by zero.
    if (label->getBoundingBox().size.width > 0.8f * buttonWidth && contentWidth > 0.0f) {
        label->setScale(0.8f * buttonWidth / contentWidth);
    }
}

void enlargeItem(engine::Node* node, float fraction) {
    if (auto* item = dynamic_cast<engine::MenuItem*>(node)) {
        item->enlargeHitRect(fraction);
    }
}

// The buffer is taken as a reference to an array of 32, so sizeof gives 32 and not the size of a
// pointer. The longest int32_t takes 11 characters and fits with its terminator.
void formatCount(char (&text)[32], int32_t value) {
    std::snprintf(text, sizeof text, "%d", value);
}

void formatRatio(char (&text)[32], int64_t value, int64_t total) {
    // Two very large 64-bit values could need more than 31 characters; snprintf then cuts the text
    // and still terminates it.
    std::snprintf(text, sizeof text, "%lld/%lld", static_cast<long long>(value),
                  static_cast<long long>(total));
}

} // namespace

MainMenuLayer* MainMenuLayer::create(World* world, int32_t mode) {
    return engine::initAndAutorelease(new MainMenuLayer, [&](MainMenuLayer* l) {
        // The world is set before initWithMode() so that whatever initialisation calls can already
        // use it.
        l->m_world = world;
        return l->initWithMode(mode);
    });
}

MainMenuLayer::~MainMenuLayer() {
    // The web service client is a singleton that outlives the layer, so the layer has to be
    // detached as an owner before its memory goes.
    WebServiceClient::instance().detachOwner(this);
}

bool MainMenuLayer::initWithMode(int32_t mode) {
    if (!Layer::init()) {
        return false;
    }
    m_mode = mode;
    if (GameData* data = GameData::instance()) {
        data->developerMenu = false;
    }
    m_developerTaps = 0;
    setTouchMode(kTouchOneByOne);
    setTouchPriority(-128);
    swallowsTouches = false;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    deviceFrameMap.fill(-1);
    SaveManager::instance().clearLastLevel();
    // The main panel is required: without it, or without its single player button, the menu isn't
    // built. The editor panel below may be missing, and the code after it copes with null buttons.
    if (!loadMainPanel()) {
        return false;
    }
    loadEditorPanel();
    addBadges();
    loadIcons();
    loadStatsMonitor();
    // The two loaders return nothing, so their success is read from what they leave behind: the
    // icon pointers, and the monitor found by its tag.
    if (!m_optionsIcon || !m_socialIcon || !findChildByTag(kStatsTag)) {
        return false;
    }
    // Needs the buttons and icons of all the loaders above, because it registers just those that
    // exist.
    setupPadNavigation();
    // Has to follow setupPadNavigation(), which sets a focus of its own that this one replaces.
    // Mode 21 has no branch here and keeps the focus set there.
    if (mode == 20) {
        if (m_modeButtons[kOptionsButton]) {
            focusItem(m_modeButtons[kOptionsButton]);
        } else {
            focusItem(m_optionsIcon);
        }
    }
    engine::Node* stats = findChildByTag(kStatsTag);
    for (int32_t tag : {MainMenuStatsTags::kClonesMenu, MainMenuStatsTags::kEggsMenu,
                        MainMenuStatsTags::kAchievementsMenu}) {
        enlargeItem(childPath(stats, {tag, MainMenuStatsTags::kItem}), 0.5f);
    }
    m_pendingAction = 0;
    // Takes each child's current position as its resting place, so everything that should slide
    // must be added and positioned by now.
    prepareSlideIn();
    scheduleUpdate();
    // The news files are never downloaded: the main menu's copy in the data folder is read once.
    if (OnlineContent* online = onlineContent()) {
        online->load();
        online->loader().readLocalNews(kNewsFeed);
    }
    restartFeaturedLevels();
    return true;
}

bool MainMenuLayer::loadMainPanel() {
    engine::Node* panel = loadLayoutFile("main-menu-main.ccbi", this);
    if (!panel) {
        return false;
    }
    const engine::Size window = engine::engineWindowSize();
    panel->setPosition(engine::Point(safeAreaLeft(), window.height * 0.5f));
    engine::Node* holder = panel->findChildByTag(MainMenuPanelTags::kHolder);
    if (engine::Node* other = childPath(holder, {MainMenuPanelTags::kOtherButtons})) {
        other->setVisible(false);
    }
    engine::Node* buttons = childPath(holder, {MainMenuPanelTags::kButtons});
    if (buttons) {
        buttons->setVisible(true);
    }
    // The buttons carry consecutive tags from kFirstMode in the order of the ModeButton enum, so
    // the index serves as both tag offset and array slot. A missing button leaves null in its
    // slot.
    for (int32_t i = 0; i < kModeButtons; ++i) {
        engine::Node* button = childPath(buttons, {MainMenuPanelTags::kFirstMode + i});
        m_modeButtons[i] = button;
        if (!button) {
            continue;
        }
        m_modeItems[i] = dynamic_cast<engine::MenuItem*>(
            childPath(button, {MainMenuButtonTags::kMenu, MainMenuButtonTags::kItem}));
        fitButtonLabel(button);
        if (m_modeItems[i]) {
            // update() looks at the item for the pressed state but scales the whole button, hence
            // the pair.
            m_pressZoom[m_modeItems[i]] = button;
        }
    }
    m_mainPanel = panel;
    addChildWithZAndTag(panel, 0, kMainPanelTag);
    // Single player is the one mode button that must exist; code that runs after a successful load
    // may use it unchecked, the others not.
    return m_modeButtons[kSingle] != nullptr;
}

void MainMenuLayer::loadEditorPanel() {
    engine::Node* panel = loadLayoutFile("main-menu-editor.ccbi", this);
    if (!panel) {
        return;
    }
    const engine::Size window = engine::engineWindowSize();
    panel->setPosition(engine::Point(safeAreaRight(), window.height * 0.5f));
    engine::Node* buttons =
        childPath(panel, {MainMenuEditorPanelTags::kHolder, MainMenuEditorPanelTags::kButtons});
    m_editorButton = childPath(buttons, {MainMenuEditorPanelTags::kEditor});
    if (m_editorButton) {
        m_editorItem = dynamic_cast<engine::MenuItem*>(
            childPath(m_editorButton, {MainMenuButtonTags::kMenu, MainMenuButtonTags::kItem}));
        fitButtonLabel(m_editorButton);
        if (m_editorItem) {
            m_pressZoom[m_editorItem] = m_editorButton;
        }
    }
    // Under it, the community's feeds: the pointer and the keys reach both.
    m_communityButton = childPath(buttons, {MainMenuEditorPanelTags::kCommunity});
    if (m_communityButton) {
        fitButtonLabel(m_communityButton);
        if (auto* item = dynamic_cast<engine::MenuItem*>(
                childPath(m_communityButton, {MainMenuButtonTags::kMenu, MainMenuButtonTags::kItem}))) {
            m_pressZoom[item] = m_communityButton;
        }
    }
    if (engine::Node* hidden = panel->findChildByTag(MainMenuEditorPanelTags::kHidden)) {
        hidden->setVisible(false);
    }
    if (engine::Node* shown = panel->findChildByTag(MainMenuEditorPanelTags::kHolder)) {
        shown->setVisible(true);
    }
    // With a featured panel in the layout, the buttons move 40 down and the panel 50 up, which
    // opens 90 more between them. The shift is relative to the layout's positions, so it must run
    // just once per loaded panel. Without an editor button nothing moves.
    if (engine::Node* featured = panel->findChildByTag(kFeaturedPanelTag)) {
        if (m_editorButton) {
            m_editorButton->setPosition(m_editorButton->getPosition() + engine::Point(0.0f, -40.0f));
            if (m_communityButton) {
                m_communityButton->setPosition(m_communityButton->getPosition() +
                                               engine::Point(0.0f, -40.0f));
            }
            featured->setPosition(featured->getPosition() + engine::Point(0.0f, 50.0f));
        }
    }
    m_editorPanel = panel;
    addChildWithZAndTag(panel, 0, kEditorPanelTag);
    loadFeaturedPanel();
}

void MainMenuLayer::addBadges() {
    const SaveManager& save = SaveManager::instance();
    // The order here is single player, multiplayer, co-op, which differs from the ModeButton enum.
    // It must match the buttons array below, and m_badgeLabels follows it too: index 1 is
    // multiplayer, not co-op.
    const int32_t counts[3] = {
        save.hasNewPack() ? save.newPackCount() : 0,
        save.hasNewMultiplayerLevels() ? save.newMultiplayerLevelCount() : 0,
        save.hasNewCoopPack() ? save.newCoopPackCount() : 0,
    };
    engine::Node* buttons[3] = {m_modeButtons[kSingle], m_modeButtons[kMulti], m_modeButtons[kCoop]};
    for (int i = 0; i < 3; ++i) {
        if (counts[i] <= 0 || !buttons[i]) {
            continue;
        }
        engine::Sprite* badge = engine::Sprite::createWithFrameName(kBadgeFrame);
        if (!badge) {
            continue;
        }
        const engine::Size box = buttons[i]->getBoundingBox().size;
        // Puts the badge 15 in from the button's right and top edges: a box of 200 by 80 gives
        // (185, 65).
        badge->setPosition(engine::Point(box.width - 15.0f, box.height - 15.0f));
        buttons[i]->addChild(badge);
        char text[32];
        formatCount(text, counts[i]);
        if (engine::LabelBMFont* label = engine::LabelBMFont::create(text, localizedFontFile())) {
            label->setScale(0.3f);
            label->setAnchorPoint(engine::Point(0.5f, 0.5f));
            label->setPosition(
                engine::Point(badge->getContentSize().width * 0.5f, badge->getContentSize().height * 0.5f));
            badge->addChild(label);
            // Stays null for a mode without a badge, that is with a count of zero, no button or no
            // badge frame.
            m_badgeLabels[i] = label;
        }
    }
}

void MainMenuLayer::loadIcons() {
    if (engine::Node* icon = loadLayoutFile("options-icon.ccbi", this)) {
        icon->setAnchorPoint(engine::Point(0.5f, 0.5f));
        icon->setPosition(engine::Point(safeAreaLeft() + 50.0f, safeAreaTop() - 47.0f));
        addChildWithZAndTag(icon, 0, kOptionsIconTag);
        enlargeItem(childPath(icon, {MainMenuIconTags::kMenu, MainMenuIconTags::kItem}), 0.25f);
        setControllerButtonIcon(
            dynamic_cast<engine::Sprite*>(icon->findChildByTag(MainMenuIconTags::kControllerIcon)), 3);
        // Set last, so the pointer is non-null only if the layout loaded; initWithMode() relies on
        // that.
        m_optionsIcon = icon;
    }
    if (engine::Node* icon = loadLayoutFile("social-icon.ccbi", this)) {
        refreshAchievementBadge(icon);
        icon->setAnchorPoint(engine::Point(0.5f, 0.5f));
        icon->setPosition(engine::Point(safeAreaRight() - 50.0f, safeAreaTop() - 50.0f));
        addChildWithZAndTag(icon, 0, kSocialIconTag);
        enlargeItem(childPath(icon, {MainMenuIconTags::kMenu, MainMenuIconTags::kItem}), 0.1f);
        setControllerButtonIcon(
            dynamic_cast<engine::Sprite*>(icon->findChildByTag(MainMenuIconTags::kControllerIcon)), 4);
        m_socialIcon = icon;
    }
}

void MainMenuLayer::loadStatsMonitor() {
    engine::Node* stats = loadLayoutFile("menu-main-stats.ccbi", this);
    if (!stats) {
        return;
    }
    const engine::Size window = engine::engineWindowSize();
    stats->setPosition(engine::Point(window.width * 0.5f, safeAreaBottom()));
    // Must come before refreshStats() at the end, which finds the monitor through this tag to
    // change its clone icon.
    addChildWithZAndTag(stats, 0, kStatsTag);
    showItemFrame(childPath(stats, {MainMenuStatsTags::kClonesMenu, MainMenuStatsTags::kItem}),
                  kCoopCloneIcon);
    // The captions' tags run without a gap from first to last, and the end is included. A caption
    // missing from the layout is skipped.
    for (int32_t tag = MainMenuStatsTags::kFirstCaption; tag <= MainMenuStatsTags::kLastCaption; ++tag) {
        if (engine::Node* caption = stats->findChildByTag(tag)) {
            shrinkToWidth(caption, false, kStatsCaptionWidth);
        }
    }
    for (int i = 0; i < 4; ++i) {
        // Cached in the order of kStatsLabelTags, which refreshStats() and statsText() share: the
        // index of a text is the index of its label.
        m_statsLabels[i] = stats->findChildByTag(kStatsLabelTags[i]);
    }
    refreshStats(false);
}

// Fills the four labels with the figures of one mode and remembers that mode in m_coopStats, which
// followHoveredMode() compares against to avoid needless rebuilds.
void MainMenuLayer::refreshStats(bool coop) {
    ++m_statsBuilds;
    const SaveManager& save = SaveManager::instance();
    const int64_t levels = countLevels(coop);
    char texts[4][32];
    formatCount(texts[0], save.totalClonesSaved(coop));
    // The total counts three eggs per level: with 40 levels and 57 eggs the label reads "57/120".
    // Since levels is 64 bits wide, so is the product.
    formatRatio(texts[1], save.totalEggsCollected(coop), 3 * levels);
    // Achievements don't depend on the mode, so this text is the same for both.
    formatRatio(texts[2], completedAchievementCount, achievementDefinitionCount());
    formatRatio(texts[3], save.totalCompletedLevels(coop), levels);
    for (int i = 0; i < 4; ++i) {
        if (m_statsLabels[i]) {
            engine::ui::replaceLabelWithBMFont(m_statsLabels[i], texts[i], 0.0f);
        }
    }
    m_coopStats = coop;
    showItemFrame(
        childPath(findChildByTag(kStatsTag), {MainMenuStatsTags::kClonesMenu, MainMenuStatsTags::kItem}),
        coop ? kCoopCloneIcon : kCloneIcon);
}

// Reads the text back from the label on screen. An index outside 0 to 3, a missing label or a node
// that isn't a label gives an empty string.
std::string MainMenuLayer::statsText(int32_t index) const {
    if (index < 0 || index >= 4) {
        return {};
    }
    const auto* label = dynamic_cast<const engine::LabelProtocol*>(m_statsLabels[index]);
    return label ? label->getText() : std::string();
}

// Registers the existing buttons and icons as pad items, links them by direction and chooses the
// first focus. It starts from an empty list, so it can be called again when the set of buttons has
// changed.
void MainMenuLayer::setupPadNavigation() {
    clearItems();
    engine::Node* single = m_modeButtons[kSingle];
    engine::Node* coop = m_modeButtons[kCoop];
    engine::Node* multi = m_modeButtons[kMulti];
    engine::Node* options = m_modeButtons[kOptionsButton];
    engine::Node* exit = m_modeButtons[kExitButton];
    const struct {
        engine::Node* node;
        int32_t tag;
        float size;
    } items[] = {
        {single, kPadSinglePlayer, 100.0f},
        {multi, kPadMultiplayer, 100.0f},
        {m_optionsIcon, kPadOptions, 0.0f},
        {options, kPadOptions, 0.0f},
        {m_socialIcon, kPadSocial, 0.0f},
        {coop, kPadCoop, 100.0f},
        {m_editorButton, kPadEditorHub, 0.0f},
        {m_communityButton, kPadCommunity, 0.0f},
        {exit, kPadExit, 0.0f},
    };
    for (const auto& item : items) {
        if (item.node) {
            addItem(item.node, item.tag, item.size, 1.0f);
            addLink(item.node, kLinkActivate, kKeyActivate, nullptr);
        }
    }
    // Drops a link if either end is missing, so the table below can name every button whatever the
    // layout holds.
    const auto link = [this](engine::Node* from, engine::PadButton key, engine::Node* to) {
        if (from && to) {
            addLink(from, kLinkMove, key, to);
        }
    };
    link(single, kKeyUp, m_optionsIcon);
    link(single, kKeyDown, coop);
    link(single, kKeyRight, m_editorButton);
    link(coop, kKeyUp, single);
    link(coop, kKeyDown, multi);
    // Community sits under the editor button as co-op sits under single player, so right goes
    // straight across. Without it, the editor button takes its place.
    link(coop, kKeyRight, m_communityButton ? m_communityButton : m_editorButton);
    link(multi, kKeyUp, coop);
    link(multi, kKeyDown, options);
    link(options, kKeyUp, multi);
    link(options, kKeyDown, exit);
    link(exit, kKeyUp, options);
    link(m_optionsIcon, kKeyDown, single);
    link(m_optionsIcon, kKeyRight, m_socialIcon);
    link(m_socialIcon, kKeyDown, m_editorButton ? m_editorButton : single);
    link(m_socialIcon, kKeyLeft, m_optionsIcon);
    link(m_editorButton, kKeyUp, m_socialIcon);
    link(m_editorButton, kKeyLeft, single);
    link(m_editorButton, kKeyDown, m_communityButton);
    link(m_communityButton, kKeyUp, m_editorButton);
    link(m_communityButton, kKeyLeft, coop);
    // The tiles are linked only once their level has been found, so a call made during
    // initialisation and a later one can give different links.
    if (m_featuredFound[kFeaturedSp]) {
        linkFeaturedSpTile();
    }
    if (m_featuredFound[kFeaturedMp]) {
        linkFeaturedMpTile();
    }
    linkNewsIcon();
    linkPromoIcon();
    // The default focus; the source scene may replace it right after, and initWithMode() may do so
    // once more for mode 20.
    if (single) {
        focusItem(single);
    }
    applyFocusFromSource();
}

// Picks focus and statistics by the scene the player is coming from, as long as the router still
// reports that change as under way. Otherwise the default focus stands.
void MainMenuLayer::applyFocusFromSource() {
    const std::optional<SceneChange> change = SceneRouter::installed().changeUnderWay();
    if (!change) {
        return;
    }
    switch (change->from) {
    case SceneKind::Lobby: {
        engine::Node* target = change->setup.coop ? m_modeButtons[kCoop] : m_modeButtons[kMulti];
        if (target) {
            focusItem(target);
        }
        // Co-op and multiplayer share the co-op statistics, so both ways back from the lobby show
        // them.
        refreshStats(true);
        break;
    }
    case SceneKind::Community:
        if (m_editorButton) {
            focusItem(m_editorButton);
        }
        refreshStats(false);
        break;
    case SceneKind::LevelPacks:
        // Needs no null check: initialisation fails without the single player button.
        focusItem(m_modeButtons[kSingle]);
        refreshStats(false);
        break;
    default:
        break;
    }
}

// Records where each sliding child rests, moves it off screen and restarts the clock. Call it only
// while the children are at their resting places, otherwise an off-screen position becomes the
// target.
void MainMenuLayer::prepareSlideIn() {
    const float width = engine::engineWindowSize().width;
    m_slideTargets.clear();
    m_slideStarts.clear();
    engine::Array* children = getChildren();
    const int32_t count = children ? static_cast<int32_t>(children->count()) : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* child = static_cast<engine::Node*>(children->objectAtIndex(i));
        engine::Point start = child->getPosition();
        switch (child->getTag()) {
        case kSocialIconTag:
            start.x = width + 100.0f;
            break;
        case kStatsTag:
            start.y = -200.0f;
            break;
        case kOptionsIconTag:
            start.x = -100.0f;
            break;
        case kMainPanelTag:
            start.x = -400.0f;
            break;
        case kEditorPanelTag:
            start.x = width + 400.0f;
            break;
        default:
            // Continues the loop, not the switch: a child with another tag gets no map entry and
            // never slides.
            continue;
        }
        // The maps hold bare node pointers that update() follows each frame, so an entry must not
        // outlive its node.
        m_slideTargets[child] = child->getPosition();
        m_slideStarts[child] = start;
        child->setPosition(start);
    }
    m_slideClock = 0.0f;
    m_outSlide = false;
}

void MainMenuLayer::startOutAnimation() {
    const float width = engine::engineWindowSize().width;
    for (auto& [child, target] : m_slideTargets) {
        // Starts from where the child is now, not from its resting place, so leaving in the middle
        // of the slide-in doesn't make it jump.
        m_slideStarts[child] = child->getPosition();
        switch (child->getTag()) {
        case kSocialIconTag:
            // Overwrites the resting place, since target refers to the map's own entry; after this
            // the maps know only the way out.
            target.x = width + 120.0f;
            break;
        case kStatsTag:
            target.y = -200.0f;
            break;
        case kOptionsIconTag:
        case kPromoIconTag:
            target.x = -100.0f;
            break;
        case kMainPanelTag:
            target.x = -400.0f;
            break;
        case kEditorPanelTag:
            target.x = width + 400.0f;
            break;
        default:
            break;
        }
    }
    m_slideClock = 0.0f;
    m_outSlide = true;
}

void MainMenuLayer::update(float dt) {
    // Press zoom, while the pointer drives the menu.
    if (!engine::isPadInUse()) {
        for (auto& [item, button] : m_pressZoom) {
            const float target = item->isSelected() ? 1.2f : 1.0f;
            const float scale = button->getScale();
            // Closes a share of the remaining gap each frame, so the zoom slows as it nears its
            // target. At 60 frames per second the share is a sixth: from 1.0 towards 1.2 the first
            // step gives about 1.033.
            button->setScale(scale + (target - scale) * 10.0f * dt);
        }
    }
    // Slide: in over 0.25 s easing out, out over 0.1 s easing in while an action is pending.
    float eased = 0.0f;
    // The quick curve needs both conditions; anything else uses the slide-in curve. Half-way
    // through, at 0.05 s, p is 0.5 and eased 0.25, so the children start slowly and speed up.
    if (m_pendingAction != 0 && m_outSlide) {
        const float p = std::clamp(m_slideClock / 0.1f, 0.0f, 1.0f);
        eased = p * p;
    } else {
        // The factor 4 makes p reach 1 after 0.25 s. At 0.125 s p is 0.5 and eased 0.75, so most
        // of the way is covered early. The clock runs on afterwards and the clamp holds p at 1.
        const float p = std::clamp(4.0f * m_slideClock, 0.0f, 1.0f);
        eased = (2.0f - p) * p;
    }
    for (auto& [child, target] : m_slideTargets) {
        const engine::Point& start = m_slideStarts[child];
        // Blends start and target: eased 0 gives the start, 1 the target. This is written every
        // frame even after the slide has ended, so moving such a child for good means changing its
        // entry in m_slideTargets; a plain setPosition() is undone on the next frame.
        child->setPosition(engine::Point(target.x * eased + start.x * (1.0f - eased),
                                         target.y * eased + start.y * (1.0f - eased)));
    }
    if (m_pendingAction != 0) {
        locked = true;
        // Only actions up to kActionMissionsBoard are carried out here, at 0.2 s, when the 0.1 s
        // slide is over. Later actions just keep the layer locked. The return leaves the rest of
        // the frame undone once the action has run.
        if (m_pendingAction <= kActionMissionsBoard && m_slideClock >= kActionDelay) {
            carryOutPendingAction();
            return;
        }
    } else if (!findChildByTag(kPopupTag)) {
        locked = false;
    }
    // While the menu is leaving, the statistics and the featured tiles stand still.
    if (m_pendingAction == 0) {
        followHoveredMode();
        stepFeaturedLevels();
    }
    updateHighlights(dt);
    // Advanced last, so the first frame after a restart draws the children at their start
    // positions.
    m_slideClock += dt;
}

// Switches the statistics to the mode under the pad focus or the pressed item. Co-op and
// multiplayer both count as co-op and win over single player; with none of the three chosen, the
// last figures stay.
void MainMenuLayer::followHoveredMode() {
    const bool pad = engine::isPadInUse();
    engine::Node* focused = focusedItem();
    const auto held = [this](int32_t index) {
        return m_modeItems[index] && m_modeItems[index]->isSelected();
    };
    const bool coopHovered =
        (pad && focused && (focused == m_modeButtons[kCoop] || focused == m_modeButtons[kMulti])) ||
        held(kCoop) || held(kMulti);
    const bool singleHovered = (pad && focused && focused == m_modeButtons[kSingle]) || held(kSingle);
    // The statistics are built again only when the mode changes: the texts are the same otherwise.
    if (coopHovered) {
        if (!m_coopStats) {
            refreshStats(true);
        }
    } else if (singleHovered && m_coopStats) {
        refreshStats(false);
    }
}

void MainMenuLayer::onEnter() {
    // Clears the light tint only if the parent is the menu scene and the render state exists;
    // under another parent the layer enters without touching the rendering.
    if (auto* scene = dynamic_cast<MainMenuScene*>(getParent()); scene && g_worldRenderState) {
        if (WorldRenderLayer* layer = scene->renderLayer()) {
            layer->setLightTintStrength(0.0f);
        }
        // The next tint preset asked for is applied anew.
        g_worldRenderState->tintPreset = -1;
    }
    Layer::onEnter();
}

// The news and promo icons are asked for only when the transition is over, after prepareSlideIn()
// has run, so they aren't among the children it collects.
void MainMenuLayer::onEnterTransitionFinished() {
    showNewsIcon();
    showPromoIcon();
    Layer::onEnterTransitionFinished();
}

void MainMenuLayer::onExit() {
    Layer::onExit();
}

World* MainMenuLayer::world() const {
    return m_world;
}

// True while the director holds a next scene it hasn't switched to yet.
bool MainMenuLayer::sceneChangePending() const {
    return engine::Director::instance()->getNextScene() != nullptr;
}
