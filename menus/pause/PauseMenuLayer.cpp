/*
 * Builds and runs the menu shown while a world is paused. A layout is chosen from the world's
 * session and level, loaded, and handed to one build function, which fills in texts, hides buttons
 * that do not apply and wires the shown ones for the pad. After that, update works from
 * m_animationTime: it fades the light tint, saves once, and takes the menu out of its parent when
 * m_closing is true and the time is up. Two flags, m_openOptionsWhenClosed and
 * m_openSocialWhenClosed, decide what follows the closing slide. Visibility has to be settled
 * before a button is wired, because hidden buttons are left out of the pad's links.
 */
#include "menus/pause/PauseMenuLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/PadFocus.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/sim/Players.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/MenuTexts.h"
#include "menus/community/CommunityNewsLayer.h"
#include "menus/pause/PauseMenuTags.h"
#include "menus/pause/PauseMenuTexts.h"
#include "menus/pause/PauseOptionsLayer.h"
#include "menus/result/MatchResultTexts.h"
#include "online/content/OnlineContent.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/GameInputLayer.h"
#include "save/progress/SaveManager.h"
#include "services/audio/SoundEvents.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/util/GameFiles.h"
#include "services/util/LayoutLoading.h"
#include "services/util/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <vector>

using engine::Node;
using engine::Point;
using engine::ui::MenuPadNavigator;

namespace {

constexpr float kSlideOffset = 800.0f;
// In seconds. It agrees with the factor 4 in update: 4 * 0.25 = 1, so the tint fade reaches its
// end in the same moment as the menu may be removed. Change the two together.
constexpr float kCloseTime = 0.25f;
// Indexed by an arrow's tag, 0 for the previous tip and 1 for the next. Each arrow lives in a menu
// of its own, so the menu has to be found before the arrow.
constexpr int32_t kTipMenuTags[2] = {1010, 1011};

// Goes down one level for each tag. A missing step, or a null start, gives null for the whole
// path, so callers can chain into optional parts of a layout without checking each one. An empty
// path returns the node itself.
Node* childPath(Node* node, const std::vector<int32_t>& tags) {
    for (int32_t tag : tags) {
        if (!node) {
            return nullptr;
        }
        node = node->findChildByTag(tag);
    }
    return node;
}

// A node's own visible flag says nothing about its ancestors, so this climbs to the top of the
// tree and stops at the first hidden one. Null counts as not shown: the loop does not run and the
// last line returns false.
bool isShown(Node* node) {
    for (Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    return node != nullptr;
}

void hide(Node* node) {
    if (node) {
        node->setVisible(false);
    }
}

} // namespace

// The order of the tests is the rule: an editor session wins over everything, then a community
// level, then multiplayer. A multiplayer community level tried out from the editor therefore gets
// the editor layout. Without level info the world counts as not multiplayer, and outside the
// editor and community levels it gets the story layout.
PauseMenuLayer::Layout PauseMenuLayer::chooseLayout(const World& world) {
    const LevelInfo* info = world.levelInfo();
    const bool multiplayer = info && info->mode() == GameMode::Multiplayer;
    if (world.isEditorSession()) {
        return Layout::Editor;
    }
    if (PauseMenuTexts::isCommunityLevel(world)) {
        return multiplayer ? Layout::CommunityMultiplayer : Layout::Community;
    }
    if (multiplayer) {
        return Layout::Multiplayer;
    }
    return !info || !info->isRerun() ? Layout::Story : Layout::Rerun;
}

const char* PauseMenuLayer::layoutFile(Layout layout) {
    switch (layout) {
    case Layout::Editor:
        return "editor-pause-menu.ccbi";
    case Layout::CommunityMultiplayer:
        return "community-pause-menu-mp.ccbi";
    case Layout::Community:
        return "community-pause-menu.ccbi";
    case Layout::Multiplayer:
        return "menu-mp-pause.ccbi";
    case Layout::Story:
        return "menu-pause-story.ccbi";
    case Layout::Rerun:
        // Leaves the switch for the return below it, which gives every path through the function a
        // value.
        break;
    }
    return "menu-pause-rerun.ccbi";
}

// The two multiplayer layouts sit under a tag of their own. shownLayout tells them apart by it,
// and the functions that activate checkpoint buttons search under TagLayout only, so they find
// nothing in a multiplayer layout.
int32_t PauseMenuLayer::layoutTag(Layout layout) {
    return layout == Layout::CommunityMultiplayer || layout == Layout::Multiplayer ? TagMultiplayerLayout
                                                                                   : TagLayout;
}

PauseMenuLayer* PauseMenuLayer::create(World* world) {
    return engine::initAndAutorelease(new PauseMenuLayer,
                                      [&](PauseMenuLayer* layer) { return layer->initWithWorld(world); });
}

// Gives back the references that buildEditor and setThumbnail took with retain(). Only the editor
// layout makes these sprites, hence the null check. The tip sheet is the other thing that would
// outlive the menu, as it sits in shared caches.
PauseMenuLayer::~PauseMenuLayer() {
    unloadTipSheet();
    for (engine::Sprite* sprite :
         {m_layersIconOpen, m_layersIconClosed, m_hudIconOpen, m_hudIconClosed, m_thumbnailSprite}) {
        if (sprite) {
            sprite->release();
        }
    }
}

// Fails on a null world, a failed base init or a layout file that does not load. The steps depend
// on each other: the layout is chosen, loaded and added under its tag, then built, and only then
// are the focus set and the opening slide started.
bool PauseMenuLayer::initWithWorld(World* world) {
    if (!Layer::init() || !world) {
        return false;
    }
    m_world = world;
    m_openSocialWhenClosed = false;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    SaveManager& save = PauseMenuTexts::save(*world);
    save.startCloudSync(false);
    if (!world->m_editor) {
        world->flushPlayCounters();
    }
    m_layout = chooseLayout(*world);
    const bool community = m_layout == Layout::Community || m_layout == Layout::CommunityMultiplayer;
    if (community && !PauseMenuTexts::hasCommunityLevel()) {
        // Nothing to show about the level: play goes on, and the menu leaves with its slide's time.
        m_resumedAtOnce = true;
        resume(this);
        // Without the update nothing would count the time and take this layer out of its parent,
        // and returning true keeps the layer alive for that. No layout is loaded on this path, and
        // m_resumedAtOnce keeps update from touching the tint or saving.
        scheduleUpdate();
        return true;
    }
    m_root = loadLayoutFile(layoutFile(m_layout), this);
    if (!m_root) {
        return false;
    }
    const engine::Size window = engine::engineWindowSize();
    m_root->setPosition(Point(window.width * 0.5f, window.height * 0.5f));
    // Has to come before the build functions: the ones that activate checkpoint buttons look the
    // layout up by this tag among the layer's children, not through m_root.
    addChildWithZAndTag(m_root, 0, layoutTag(m_layout));
    addAnimatedNode(m_root, 0.0f, kSlideOffset);
    // A highlighted item grows by 8 percent. The editor layout keeps the scales it already has.
    if (m_layout != Layout::Editor) {
        m_highlightScale = 1.08f;
        m_normalScale = 1.0f;
    }
    switch (m_layout) {
    case Layout::Story:
        buildStory();
        break;
    case Layout::Rerun:
        buildRerun();
        break;
    case Layout::Multiplayer:
        buildMultiplayer();
        break;
    case Layout::Community:
        buildCommunity(false);
        break;
    case Layout::CommunityMultiplayer:
        buildCommunity(true);
        break;
    case Layout::Editor:
        buildEditor();
        break;
    }
    // The build functions leave their resume button in m_defaultFocus, except buildEditor, which
    // does not set it. onEnter focuses the same item again.
    focusItem(m_defaultFocus);
    playMenuOpenSound();
    m_closing = false;
    m_openOptionsWhenClosed = false;
    m_fullTintShown = false;
    // With the time at 0 the first update computes a tint strength of 0, so the tint fades in from
    // nothing along with the slide.
    m_animationTime = 0.0f;
    // Only the preset is chosen here, from the level's time of day or Dawn when there is no level
    // info. The strength is left to update.
    if (WorldRenderLayer* layer = PauseMenuTexts::renderLayer(*world)) {
        layer->setLightTintPreset(
            numberOf(world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn));
    }
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

// Registers a node with the pad navigator and lets the activate key press it. A missing or hidden
// node returns null, and link ignores null ends, so a button must have its final visibility before
// it gets here. The tag numbers are shared by the build functions: 0 leaves, 2 resumes, 3 restarts
// the level or round, 4 restarts from the checkpoint.
Node* PauseMenuLayer::padItem(Node* node, int32_t tag) {
    if (!node || !isShown(node)) {
        return nullptr;
    }
    addItem(node, tag, 0.0f, node->getScale());
    addLink(node, kLinkActivate, kKeyActivate, node);
    return node;
}

// Sets one direction only, so a way back needs a second call. Null ends are dropped, which lets
// the builders describe the full set of buttons and have just the shown ones connected. buildStory
// also counts on a later call for the same node and key taking the place of an earlier one.
void PauseMenuLayer::link(Node* from, engine::PadButton key, Node* to) {
    if (from && to) {
        setLink(from, kLinkMove, key, to);
    }
}

// Works in a fixed order: visibility first, then label widths, then the tips, then the pad items
// and their links. The links need the nodes that padItem returns, and padItem needs the
// visibility.
void PauseMenuLayer::buildStory() {
    Node* root = m_root;
    PauseMenuTexts::showLevelTitle(root, PauseStoryTags::kTitle, *m_world, 32.0f);
    // Ready at checkpoint index 0 means nothing has been played yet, so there is nothing to
    // restart. Ready at a later checkpoint still shows the button, since the level's start lies
    // further back.
    const bool atStart =
        m_world->playState().state() == PlayState::Ready && m_world->checkpoints().index() == 0;
    Node* restart = root->findChildByTag(PauseStoryTags::kRestart);
    if (restart) {
        restart->setVisible(!atStart);
    }
    Node* restartCheckpoint = root->findChildByTag(PauseStoryTags::kRestartCheckpoint);
    if (restartCheckpoint) {
        restartCheckpoint->setVisible(m_world->canRestartFromCheckpoint());
        if (restartCheckpoint->isVisible()) {
            activateRestartCheckpointButton();
        }
    }
    Node* skip = root->findChildByTag(PauseStoryTags::kSkipCheckpoint);
    if (skip) {
        skip->setVisible(m_world->shouldOfferCheckpointSkip(false));
        if (skip->isVisible()) {
            activateSkipCheckpointButton();
            if (Node* label = childPath(skip, {PauseItemButtonTags::kPart, PauseItemButtonTags::kLabel})) {
                // Scaling works around the anchor point, so a centred anchor keeps the label in
                // the middle of its button when it shrinks.
                label->setAnchorPoint(Point(0.5f, 0.5f));
                shrinkToWidth(label, false, 210.0f);
            }
        }
    }
    hide(root->findChildByTag(PauseStoryTags::kSpareButton));
    PauseMenuTexts::fitPlainButton(root->findChildByTag(PauseStoryTags::kLevelSelection), 200.0f);
    PauseMenuTexts::fitPlainButton(root->findChildByTag(PauseStoryTags::kResume), 200.0f);
    PauseMenuTexts::fitItemButton(childPath(root, {PauseStoryTags::kRestart, PauseItemButtonTags::kPart}),
                                  200.0f);
    PauseMenuTexts::fitItemButton(
        childPath(root, {PauseStoryTags::kRestartCheckpoint, PauseItemButtonTags::kPart}), 200.0f);
    PauseMenuTexts::fitItemButton(
        childPath(root, {PauseStoryTags::kSkipCheckpoint, PauseItemButtonTags::kPart}), 250.0f);
    PauseMenuTexts::enlargeItems(root->findChildByTag(PauseStoryTags::kOptions));
    PauseMenuTexts::showControllerIcon(
        childPath(root, {PauseStoryTags::kOptions, PauseIconButtonTags::kControllerIcon}), 3);
    Node* socialButton = childPath(root, {PauseStoryTags::kSocial, PauseStoryTags::kSocialButton});
    // Tests the ancestors too: the button sits inside a group, and the group may be hidden while
    // the button's own flag still says visible.
    if (socialButton && isShown(socialButton)) {
        PauseMenuTexts::enlargeItems(socialButton);
        PauseMenuTexts::showControllerIcon(socialButton->findChildByTag(PauseIconButtonTags::kControllerIcon),
                                           4);
        refreshAchievementBadge(socialButton);
    }
    // Must run before the pad items are collected, because tipArrow finds the arrows in the menus
    // added here.
    buildTips();

    Node* levelSelection = padItem(root->findChildByTag(PauseStoryTags::kLevelSelection), 0);
    Node* resumeButton = padItem(root->findChildByTag(PauseStoryTags::kResume), 2);
    Node* options = padItem(root->findChildByTag(PauseStoryTags::kOptions), 1);
    Node* restartLevel = padItem(childPath(root, {PauseStoryTags::kRestart, PauseItemButtonTags::kPart}), 3);
    Node* restartFromCheckpoint =
        padItem(childPath(root, {PauseStoryTags::kRestartCheckpoint, PauseItemButtonTags::kPart}), 4);
    Node* skipButton =
        padItem(childPath(root, {PauseStoryTags::kSkipCheckpoint, PauseItemButtonTags::kPart}), 7);
    Node* social = padItem(socialButton, 9);
    Node* previousArrow = padItem(tipArrow(0), 5);
    Node* nextArrow = padItem(tipArrow(1), 6);
    m_defaultFocus = resumeButton;

    // Links each shown button to its shown neighbours on both sides. When both middle buttons are
    // hidden, the level selection and resume become direct neighbours. For the first button before
    // is still null, so both of its calls are dropped and nothing leads off the left end.
    Node* row[] = {levelSelection, restartLevel, restartFromCheckpoint, resumeButton};
    Node* before = nullptr;
    for (Node* node : row) {
        if (!node) {
            continue;
        }
        link(before, kKeyRight, node);
        link(node, kKeyLeft, before);
        before = node;
    }
    link(options, kKeyRight, social);
    link(social, kKeyLeft, options);
    // The target for moving up on the right-hand side. Without a social button the options button
    // serves both sides.
    Node* upperRight = social ? social : options;
    // With arrows the menu has three rows, and the arrows form the middle one. The two left
    // buttons of the bottom row go up to the previous arrow and the two right ones to the next
    // arrow, while the top row comes down to the arrow on its own side. Without arrows the top and
    // bottom rows are linked directly.
    if (previousArrow && nextArrow) {
        for (Node* node : {levelSelection, restartLevel}) {
            link(node, kKeyUp, previousArrow);
        }
        for (Node* node : {restartFromCheckpoint, resumeButton}) {
            link(node, kKeyUp, nextArrow);
        }
        link(options, kKeyDown, previousArrow);
        link(social, kKeyDown, nextArrow);
        link(previousArrow, kKeyUp, options);
        link(previousArrow, kKeyDown, levelSelection);
        link(previousArrow, kKeyRight, nextArrow);
        link(nextArrow, kKeyUp, upperRight);
        link(nextArrow, kKeyDown, resumeButton);
        link(nextArrow, kKeyLeft, previousArrow);
    } else {
        for (Node* node : {levelSelection, restartLevel}) {
            link(node, kKeyUp, options);
        }
        for (Node* node : {restartFromCheckpoint, resumeButton}) {
            link(node, kKeyUp, upperRight);
        }
        link(options, kKeyDown, levelSelection);
        link(social, kKeyDown, resumeButton);
    }
    // Comes last on purpose, since it redirects links set above. Up from resume led to the next
    // arrow or the upper right button and now leads to the skip button; down from social is
    // redirected in the same way. Moved earlier, these links would be overwritten by the general
    // ones.
    if (skipButton) {
        link(skipButton, kKeyLeft, options);
        link(skipButton, kKeyUp, social);
        link(skipButton, kKeyDown, resumeButton);
        link(social, kKeyDown, skipButton);
        link(resumeButton, kKeyUp, skipButton);
        if (nextArrow) {
            link(nextArrow, kKeyRight, skipButton);
            // Replaces the link to options set a few lines up, so that left from the skip button
            // goes to its nearer neighbour when the arrows are there.
            link(skipButton, kKeyLeft, nextArrow);
        }
    }
}

// Has the story layout's button row without tips or checkpoint skip, and adds the player's
// records: best time, clone counts and missions. Living clones come from the running world, the
// best count from the save.
void PauseMenuLayer::buildRerun() {
    Node* root = m_root;
    World& world = *m_world;
    PauseMenuTexts::showLevelTitle(root, PauseRerunTags::kTitle, world, 32.0f);
    Node* restart = root->findChildByTag(PauseRerunTags::kRestart);
    if (restart) {
        restart->setVisible(
            !(world.playState().state() == PlayState::Ready && world.checkpoints().index() == 0));
    }
    Node* restartCheckpoint = root->findChildByTag(PauseRerunTags::kRestartCheckpoint);
    if (restartCheckpoint) {
        // Offered only with a checkpoint behind the start and a run that is under way: neither
        // Ready, where nothing has happened since the checkpoint, nor Done.
        const bool shown = world.checkpoints().index() > 0 && world.playState().state() != PlayState::Ready &&
                           world.playState().state() != PlayState::Done;
        restartCheckpoint->setVisible(shown);
        if (shown) {
            activateRestartCheckpointButton();
        }
    }
    hide(root->findChildByTag(PauseRerunTags::kSpareButton));
    PauseMenuTexts::fitPlainButton(root->findChildByTag(PauseRerunTags::kLevelSelection), 200.0f);
    PauseMenuTexts::fitPlainButton(root->findChildByTag(PauseRerunTags::kResume), 200.0f);
    PauseMenuTexts::fitItemButton(childPath(root, {PauseRerunTags::kRestart, PauseItemButtonTags::kPart}),
                                  200.0f);
    PauseMenuTexts::fitItemButton(
        childPath(root, {PauseRerunTags::kRestartCheckpoint, PauseItemButtonTags::kPart}), 200.0f);
    PauseMenuTexts::enlargeItems(root->findChildByTag(PauseRerunTags::kOptions));
    PauseMenuTexts::showControllerIcon(
        childPath(root, {PauseRerunTags::kOptions, PauseIconButtonTags::kControllerIcon}), 3);
    Node* socialButton = childPath(root, {PauseRerunTags::kSocial, PauseStoryTags::kSocialButton});
    if (socialButton && isShown(socialButton)) {
        PauseMenuTexts::enlargeItems(socialButton);
        PauseMenuTexts::showControllerIcon(socialButton->findChildByTag(PauseIconButtonTags::kControllerIcon),
                                           4);
        refreshAchievementBadge(socialButton);
    }
    SaveManager& save = PauseMenuTexts::save(world);
    const int32_t level = world.levelId();
    PauseMenuTexts::setLabel(root->findChildByTag(PauseRerunTags::kBestTime), PauseRerunTags::kBestTimeLabel,
                             bestTimeText(save.levelBestTicks(level)), 0.0f);
    PauseMenuTexts::setColour(PauseMenuTexts::setLabel(root, PauseCloneTags::kLiving,
                                                       formatString("%d", world.countLivingClones()), 0.0f),
                              PauseMenuTexts::warm);
    PauseMenuTexts::setColour(root->findChildByTag(PauseCloneTags::kLivingCaption), PauseMenuTexts::warm);
    shrinkToWidth(root->findChildByTag(PauseCloneTags::kLivingCaption), false, 160.0f);
    PauseMenuTexts::setColour(root->findChildByTag(PauseCloneTags::kBestCaption), PauseMenuTexts::muted);
    shrinkToWidth(root->findChildByTag(PauseCloneTags::kBestCaption), false, 70.0f);
    PauseMenuTexts::setColour(PauseMenuTexts::setLabel(root, PauseCloneTags::kBest,
                                                       formatString("%d", save.levelClones(level)), 30.0f),
                              PauseMenuTexts::muted);
    // missionsCompleted fills these three flags in place. Without level info the missions cannot
    // be listed, so the flags then go unused.
    bool completed[3] = {false, false, false};
    save.missionsCompleted(level, completed);
    if (world.levelInfo()) {
        PauseMenuTexts::showMissions(root, *world.levelInfo(), completed);
    }

    Node* levelSelection = padItem(root->findChildByTag(PauseRerunTags::kLevelSelection), 0);
    Node* resumeButton = padItem(root->findChildByTag(PauseRerunTags::kResume), 2);
    Node* options = padItem(root->findChildByTag(PauseRerunTags::kOptions), 1);
    Node* restartLevel = padItem(childPath(root, {PauseRerunTags::kRestart, PauseItemButtonTags::kPart}), 3);
    Node* restartFromCheckpoint =
        padItem(childPath(root, {PauseRerunTags::kRestartCheckpoint, PauseItemButtonTags::kPart}), 4);
    Node* social = padItem(socialButton, 9);
    m_defaultFocus = resumeButton;
    Node* row[] = {levelSelection, restartLevel, restartFromCheckpoint, resumeButton};
    Node* before = nullptr;
    for (Node* node : row) {
        if (!node) {
            continue;
        }
        link(before, kKeyRight, node);
        link(node, kKeyLeft, before);
        before = node;
    }
    // There is no row of tip arrows here, so the bottom row goes straight up: the two left buttons
    // to options, the two right ones to social, or to options when social is not shown.
    link(levelSelection, kKeyUp, options);
    link(options, kKeyDown, levelSelection);
    link(restartLevel, kKeyUp, options);
    Node* upperRight = social ? social : options;
    link(options, kKeyRight, social);
    link(social, kKeyLeft, options);
    link(resumeButton, kKeyUp, upperRight);
    link(restartFromCheckpoint, kKeyUp, upperRight);
    link(social, kKeyDown, resumeButton);
}

// Fills four rows with the players in the order playersByScore gives. A row's labels are found by
// counting tags: row i has its name at nameTag + nameStep * i and its score at scoreTag +
// scoreStep * i, which lets two differently numbered layouts share this function. With two
// players, rows 2 and 3 are hidden; a fifth player would not be listed.
void PauseMenuLayer::showStandings(Node* panel, int32_t nameTag, int32_t nameStep, int32_t scoreTag,
                                   int32_t scoreStep) {
    if (!panel) {
        return;
    }
    const std::vector<Player*> players = playersByScore(*m_world);
    GameData* data = GameData::instance();
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t nameAt = nameTag + nameStep * i;
        const int32_t scoreAt = scoreTag + scoreStep * i;
        if (i >= static_cast<int32_t>(players.size())) {
            hide(panel->findChildByTag(nameAt));
            hide(panel->findChildByTag(scoreAt));
            continue;
        }
        const Player& player = *players[static_cast<size_t>(i)];
        engine::Color3B colour = PauseMenuTexts::warm;
        if (data) {
            // Copied field by field because the game data has a colour type separate from the
            // engine's. The lookup uses the player's own index and not the row, so players keep
            // their colours when the ranking changes. Without game data the rows stay in the warm
            // colour.
            const Color3B player = data->playerColour(players[static_cast<size_t>(i)]->index);
            colour = engine::Color3B{player.r, player.g, player.b};
        }
        PauseMenuTexts::setColour(
            PauseMenuTexts::setLabel(panel, nameAt, formatString("%d. %s", i + 1, player.avatarName.c_str()),
                                     0.0f),
            colour);
        PauseMenuTexts::setColour(
            PauseMenuTexts::setLabel(panel, scoreAt, formatString("%d", player.totalScore), 0.0f), colour);
    }
}

void PauseMenuLayer::buildMultiplayer() {
    Node* root = m_root;
    World& world = *m_world;
    PauseMenuTexts::showLevelTitle(root, PauseMultiplayerTags::kTitle, world, 42.0f);
    hide(root->findChildByTag(PauseMultiplayerTags::kSpareButton));
    if (Node* restart = root->findChildByTag(PauseMultiplayerTags::kRestartRound)) {
        // Hidden while the state is Ready, as the round has not begun. padItem then returns null
        // for it, and leave and resume are linked to each other instead.
        restart->setVisible(world.playState().state() != PlayState::Ready);
    }
    PauseMenuTexts::fitPlainButton(root->findChildByTag(PauseMultiplayerTags::kLeave), 200.0f);
    PauseMenuTexts::fitPlainButton(root->findChildByTag(PauseMultiplayerTags::kResume), 200.0f);
    PauseMenuTexts::fitItemButton(
        childPath(root, {PauseMultiplayerTags::kRestartRound, PauseItemButtonTags::kPart}), 200.0f);
    PauseMenuTexts::setLabel(root, PauseMultiplayerTags::kStandingsHeader, matchStandingsHeader(world), 0.0f);
    showStandings(root, PauseMultiplayerTags::kFirstStanding, 1, PauseMultiplayerTags::kFirstScore, 1);
    Node* leave = padItem(root->findChildByTag(PauseMultiplayerTags::kLeave), 0);
    Node* resumeButton = padItem(root->findChildByTag(PauseMultiplayerTags::kResume), 2);
    Node* restart =
        padItem(childPath(root, {PauseMultiplayerTags::kRestartRound, PauseItemButtonTags::kPart}), 3);
    m_defaultFocus = resumeButton;
    if (restart) {
        link(leave, kKeyRight, restart);
        link(restart, kKeyLeft, leave);
        link(restart, kKeyRight, resumeButton);
        link(resumeButton, kKeyLeft, restart);
    } else {
        link(leave, kKeyRight, resumeButton);
        link(resumeButton, kKeyLeft, leave);
    }
}

// Serves both community layouts. The part up to the default focus is common to them; the
// multiplayer branch then wires its own row and returns, and what follows is for the single layout
// only: checkpoint buttons, options, social and clone counts.
void PauseMenuLayer::buildCommunity(bool multiplayer) {
    Node* root = m_root;
    World& world = *m_world;
    // A copy, so all the labels describe the same level even if the current one changes.
    const OnlineLevel level = OnlineContent::instance().currentLevel();
    if (Node* names = root->findChildByTag(PauseCommunityTags::kNames)) {
        const float width = names->getContentSize().width;
        for (int32_t tag : {PauseCommunityTags::kLevelName, PauseCommunityTags::kAuthor}) {
            // The cast covers two cases at once: a child that is missing and a child that is not a
            // label both give null and are passed over.
            if (auto* label = dynamic_cast<engine::LabelProtocol*>(names->findChildByTag(tag))) {
                label->setText(tag == PauseCommunityTags::kLevelName ? level.levelName : level.authorName);
                shrinkToWidth(names->findChildByTag(tag), false, width);
            }
        }
    }
    if (Node* info = root->findChildByTag(PauseCommunityTags::kInfo)) {
        // The panel is split in two columns, captions and values, and each may take half the
        // width. Only the header may use all of it.
        const float half = info->getContentSize().width * 0.5f;
        shrinkToWidth(info->findChildByTag(PauseCommunityTags::kInfoHeader), false, half * 2.0f);
        for (int32_t tag : {PauseCommunityTags::kDateCaption, PauseCommunityTags::kPlayedCaption,
                            PauseCommunityTags::kLengthCaption, PauseCommunityTags::kFunCaption,
                            PauseCommunityTags::kDifficultyCaption}) {
            shrinkToWidth(info->findChildByTag(tag), false, half);
        }
        // Keeps the first ten characters. A shorter or empty text is taken whole, as substr from
        // position 0 accepts any length.
        PauseMenuTexts::setLabel(info, PauseCommunityTags::kDate, level.timestampText.substr(0, 10), half);
        // A count of 0 leaves the label with the text the layout gave it.
        if (level.playedCount != 0) {
            PauseMenuTexts::setLabel(info, PauseCommunityTags::kPlayed, formatString("%i", level.playedCount),
                                     half);
        }
        std::string length = "0 m";
        if (!world.checkpoints().list().empty() && world.checkpoints().endPoint()) {
            // Horizontal distance from the first checkpoint to the end point, at 12 world units to
            // the metre: 600 units become "50.0 m". A level without checkpoints or without an end
            // point keeps "0 m".
            const float metres = (world.checkpoints().endPoint()->position().x -
                                  world.checkpoints().list().front()->position().x) /
                                 12.0f;
            length = formatString("%.1f m", metres);
        }
        PauseMenuTexts::setLabel(info, PauseCommunityTags::kLength, length, half);
        PauseMenuTexts::setLabel(info, PauseCommunityTags::kFun, ratingText(level.funFactor), half);
        PauseMenuTexts::setLabel(info, PauseCommunityTags::kDifficulty, ratingText(level.difficultyFactor),
                                 half);
    }
    using Tags = PauseCommunityTags;
    const std::pair<int32_t, float> widths[] = {{Tags::kRestart, 100.0f}, {Tags::kRestartCheckpoint, 200.0f},
                                                {Tags::kBack, 120.0f},    {Tags::kResume, 120.0f},
                                                {Tags::kReport, 180.0f},  {Tags::kRecommend, 180.0f}};
    for (const auto& [tag, width] : widths) {
        Node* button = childPath(root, {tag, Tags::kButtonPart});
        if (button) {
            // The two restart buttons keep their label under a different tag from the other
            // buttons, so the tag has to be chosen for each entry.
            const bool restartButton = tag == Tags::kRestart || tag == Tags::kRestartCheckpoint;
            shrinkToWidth(
                button->findChildByTag(restartButton ? PauseItemButtonTags::kLabel : Tags::kButtonLabel),
                false, width);
            PauseMenuTexts::enlargeItems(button);
        }
    }
    shrinkToWidth(childPath(root, {Tags::kSpareGroup, Tags::kSpareGroupLabel}), false, 180.0f);
    for (int32_t tag : {Tags::kSpareGroup, Tags::kSpareA, Tags::kSpareB}) {
        hide(root->findChildByTag(tag));
    }
    Node* back = padItem(childPath(root, {Tags::kBack, Tags::kButtonPart}), 0);
    Node* restart = padItem(childPath(root, {Tags::kRestart, Tags::kButtonPart}), 3);
    Node* resumeButton = padItem(childPath(root, {Tags::kResume, Tags::kButtonPart}), 2);
    Node* report = padItem(childPath(root, {Tags::kReport, Tags::kButtonPart}), 11);
    m_defaultFocus = resumeButton;
    if (multiplayer) {
        // The multiplayer menu opens on the standings page. The statistics panel and the button
        // that leads to the standings are hidden, and the button for the statistics stays on
        // offer.
        hide(root->findChildByTag(Tags::kInfo));
        showStandings(root->findChildByTag(Tags::kStandings), Tags::kFirstStandingName, Tags::kStandingStep,
                      Tags::kFirstStandingScore, Tags::kStandingStep);
        PauseMenuTexts::setLabel(root->findChildByTag(Tags::kStandings), Tags::kStandingsHeader,
                                 matchStandingsHeader(world), 0.0f);
        hide(childPath(root, {Tags::kPage, Tags::kShowStandings}));
        shrinkToWidth(childPath(root, {Tags::kPage, Tags::kShowStandings, Tags::kPageLabel}), false, 220.0f);
        shrinkToWidth(childPath(root, {Tags::kPage, Tags::kShowStatistics, Tags::kPageLabel}), false, 140.0f);
        Node* standingsButton = childPath(root, {Tags::kPage, Tags::kShowStandings});
        if (standingsButton) {
            // The button was hidden just above, so padItem would turn it away. It is registered by
            // hand, which makes it known to the pad before it is first shown; no move link set
            // here leads to it.
            addItem(standingsButton, 13, 0.0f, 1.0f);
            addLink(standingsButton, kLinkActivate, kKeyActivate, standingsButton);
        }
        Node* page = padItem(childPath(root, {Tags::kPage, Tags::kShowStatistics}), 12);
        link(report, kKeyDown, back);
        link(back, kKeyUp, report);
        link(back, kKeyRight, restart);
        link(restart, kKeyLeft, back);
        link(restart, kKeyRight, page);
        link(page, kKeyLeft, restart);
        link(page, kKeyRight, resumeButton);
        link(resumeButton, kKeyLeft, page);
        return;
    }
    Node* skip = root->findChildByTag(Tags::kSkipCheckpoint);
    if (skip) {
        skip->setVisible(world.shouldOfferCheckpointSkip(false));
        if (skip->isVisible()) {
            activateSkipCheckpointButton();
            if (Node* label = childPath(skip, {PauseItemButtonTags::kPart, PauseItemButtonTags::kLabel})) {
                label->setAnchorPoint(Point(0.5f, 0.5f));
                shrinkToWidth(label, false, 210.0f);
            }
        }
    }
    if (Node* restartCheckpoint = root->findChildByTag(Tags::kRestartCheckpoint)) {
        // Has to be settled before this button goes through padItem further down, where a hidden
        // button would be left out of the row.
        restartCheckpoint->setVisible(world.canRestartFromCheckpoint());
    }
    PauseMenuTexts::enlargeItems(root->findChildByTag(Tags::kOptions));
    PauseMenuTexts::showControllerIcon(
        childPath(root, {Tags::kOptions, PauseIconButtonTags::kControllerIcon}), 3);
    Node* socialButton = childPath(root, {Tags::kSocial, PauseStoryTags::kSocialButton});
    if (socialButton && isShown(socialButton)) {
        PauseMenuTexts::enlargeItems(socialButton);
        PauseMenuTexts::showControllerIcon(socialButton->findChildByTag(PauseIconButtonTags::kControllerIcon),
                                           4);
        refreshAchievementBadge(socialButton);
    }
    PauseMenuTexts::setColour(PauseMenuTexts::setLabel(root, PauseCloneTags::kLiving,
                                                       formatString("%d", world.countLivingClones()), 0.0f),
                              PauseMenuTexts::warm);
    PauseMenuTexts::setColour(root->findChildByTag(PauseCloneTags::kLivingCaption), PauseMenuTexts::warm);
    shrinkToWidth(root->findChildByTag(PauseCloneTags::kLivingCaption), false, 160.0f);
    PauseMenuTexts::setColour(root->findChildByTag(PauseCloneTags::kBestCaption), PauseMenuTexts::muted);
    shrinkToWidth(root->findChildByTag(PauseCloneTags::kBestCaption), false, 70.0f);
    // Community levels keep their best count in the community progress under the service's level
    // id, not in the save's level records that buildRerun reads.
    const int32_t clones =
        OnlineContent::instance().communityProgress().communityLevelClones(level.serviceLevelId);
    PauseMenuTexts::setColour(
        PauseMenuTexts::setLabel(root, PauseCloneTags::kBest, formatString("%d", clones), 30.0f),
        PauseMenuTexts::muted);

    Node* restartCheckpoint = padItem(childPath(root, {Tags::kRestartCheckpoint, Tags::kButtonPart}), 4);
    Node* options = padItem(root->findChildByTag(Tags::kOptions), 1);
    Node* skipButton = padItem(childPath(root, {Tags::kSkipCheckpoint, PauseItemButtonTags::kPart}), 7);
    Node* social = padItem(socialButton, 9);
    // The recommend button, when the layout has one, sits in the column between options and report.
    Node* recommend = padItem(childPath(root, {Tags::kRecommend, Tags::kButtonPart}), 10);
    if (recommend) {
        link(options, kKeyDown, recommend);
        link(recommend, kKeyUp, options);
        link(recommend, kKeyDown, report);
        link(report, kKeyUp, recommend);
    } else {
        link(options, kKeyDown, report);
        link(report, kKeyUp, options);
    }
    link(report, kKeyDown, back);
    link(back, kKeyUp, report);
    Node* row[] = {back, restart, restartCheckpoint, resumeButton};
    Node* before = nullptr;
    for (Node* node : row) {
        if (!node) {
            continue;
        }
        link(before, kKeyRight, node);
        link(node, kKeyLeft, before);
        before = node;
    }
    link(options, kKeyRight, social);
    link(social, kKeyLeft, options);
    // The skip button stands between resume and social on the right-hand side, and its left
    // neighbour is report. Without it, resume and social are linked directly.
    if (skipButton) {
        link(resumeButton, kKeyUp, skipButton);
        link(skipButton, kKeyUp, social);
        link(social, kKeyDown, skipButton);
        link(skipButton, kKeyDown, resumeButton);
        link(skipButton, kKeyLeft, report);
        link(report, kKeyRight, skipButton);
    } else {
        link(resumeButton, kKeyUp, social);
        link(social, kKeyDown, resumeButton);
    }
}

void PauseMenuLayer::buildEditor() {
    Node* root = m_root;
    // While initWithWorld runs the layer has no parent yet, so the editor is then looked up in the
    // world's scene.
    EditorHud* editor = PauseMenuTexts::editor(getParent() ? getParent() : m_world->m_scene);
    std::string name = editor ? editor->levelName() : std::string();
    // The editor's name for the level comes first; the name stored in the level is used when there
    // is no editor or its name is empty.
    if (name.empty() && m_world->m_level) {
        name = m_world->m_level->name();
    }
    using Tags = PauseEditorTags;
    if (auto* label = dynamic_cast<engine::LabelProtocol*>(root->findChildByTag(Tags::kLevelName))) {
        label->setText(name);
        shrinkToWidth(root->findChildByTag(Tags::kLevelName), false, 300.0f);
    }
    const std::pair<std::vector<int32_t>, float> widths[] = {
        {{Tags::kRestart, Tags::kButtonPart, Tags::kItemLabel}, 110.0f},
        {{Tags::kRestartCheckpoint, Tags::kButtonPart, Tags::kItemLabel}, 190.0f},
        {{Tags::kEditLevel, Tags::kButtonPart, Tags::kItemLabel}, 190.0f},
        {{Tags::kResume, Tags::kButtonPart, Tags::kLabel}, 120.0f},
        {{Tags::kTakePicture, Tags::kButtonPart, Tags::kLabel}, 130.0f},
        {{Tags::kHud, Tags::kHudPart, Tags::kLabel}, 110.0f},
        {{Tags::kLayers, Tags::kLayersPart, Tags::kLabel}, 120.0f}};
    for (const auto& [path, width] : widths) {
        shrinkToWidth(childPath(root, path), false, width);
    }
    // Each icon is retained because it is kept in a member and the destructor releases it. A frame
    // that cannot be found gives null, which the code below passes over.
    const auto eye = [](const char* frame) {
        engine::Sprite* sprite = engine::Sprite::createWithFrameName(frame);
        if (sprite) {
            sprite->setScale(2.0f);
            sprite->retain();
        }
        return sprite;
    };
    // Four sprites from two frames: a node can have only one parent, so the two buttons cannot
    // share icons.
    m_hudIconOpen = eye("editor/hud-eye-on.png");
    m_hudIconClosed = eye("editor/hud-eye-closed.png");
    m_layersIconOpen = eye("editor/hud-eye-on.png");
    m_layersIconClosed = eye("editor/hud-eye-closed.png");
    const std::pair<Node*, std::pair<engine::Sprite*, engine::Sprite*>> buttons[] = {
        {childPath(root, {Tags::kHud, Tags::kHudPart}), {m_hudIconOpen, m_hudIconClosed}},
        {childPath(root, {Tags::kLayers, Tags::kLayersPart}), {m_layersIconOpen, m_layersIconClosed}}};
    for (const auto& [button, icons] : buttons) {
        // Both icons of a pair are placed on the same spot in the middle of the button, above its
        // own parts. refreshEyeIcons decides which of the two is seen, so it must run after this.
        for (engine::Sprite* icon : {icons.first, icons.second}) {
            if (button && icon) {
                const engine::Size size = button->getContentSize();
                icon->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
                button->addChildWithZAndTag(icon, 10, -1);
            }
        }
    }
    refreshEyeIcons();
    // Set before setThumbnail is called, as that does nothing without a frame.
    m_thumbnailFrame = root->findChildByTag(Tags::kThumbnailFrame);
    if (Node* cover = childPath(root, {Tags::kThumbnailFrame, Tags::kThumbnailCover})) {
        // The thumbnail is added to the frame at depth 0, so a depth of 100 keeps the cover in
        // front of it, also when the picture is replaced later.
        cover->setZOrder(100);
    }
    if (editor) {
        setThumbnail(editor->thumbnailImage());
    }
}

// Picks one icon of each pair from the editor's settings. HUD modes 0 and 1 count as open and
// others as closed; the layers eye is closed while only the play layers are shown. Without an
// editor both eyes are open.
void PauseMenuLayer::refreshEyeIcons() {
    EditorHud* editor = PauseMenuTexts::editor(getParent() ? getParent() : m_world->m_scene);
    const bool hudOpen = !editor || editor->hudMode() == 0 || editor->hudMode() == 1;
    const bool layersOnly = editor && editor->playLayersOnly();
    if (m_hudIconOpen && m_hudIconClosed) {
        m_hudIconOpen->setVisible(hudOpen);
        m_hudIconClosed->setVisible(!hudOpen);
    }
    if (m_layersIconOpen && m_layersIconClosed) {
        m_layersIconOpen->setVisible(!layersOnly);
        m_layersIconClosed->setVisible(layersOnly);
    }
}

// Chooses a tip from the level's tip id and the completed runs counted in each of the four packs,
// with co-op runs asked for separately. With no tips, neither picture nor arrows are made.
void PauseMenuLayer::buildTips() {
    m_tips = std::make_unique<PauseTips>(rootElement(&tipsDocument));
    if (m_tips->empty()) {
        return;
    }
    SaveManager& save = PauseMenuTexts::save(*m_world);
    const bool coop = m_world->levelInfo() && m_world->levelInfo()->mode() == GameMode::Coop;
    PauseTips::PackCounts counts{};
    for (int32_t pack = 0; pack < 4; ++pack) {
        counts[static_cast<size_t>(pack)] = save.completedRunInPack(pack, coop);
    }
    m_tips->choose(m_world->levelInfo() ? m_world->levelInfo()->tipId() : 0, counts);
    // The picture goes first, because the arrows are placed by its position and width.
    loadTipPicture();
    addTipArrows();
}

// Loads the sheet that suits the way the player controls the game, keyboard or pad among them, and
// shows the picture the tip names. The sheet's name stays in m_tipSheet so that unloadTipSheet
// removes exactly what was loaded.
void PauseMenuLayer::loadTipPicture() {
    const XmlNode* tip = m_tips ? m_tips->current() : nullptr;
    const char* sheet =
        tipSpritesheetName(tip, PauseMenuTexts::keyboardPlayer(*m_world), engine::isPadInUse());
    if (sheet) {
        m_tipSheet = std::string("level tips/") + sheet;
        engine::SpriteFrameCache::instance()->addFramesFromFile(m_tipSheet);
        engine::TextureCache::instance()->loadTexture(plistTextureFileName(m_tipSheet));
    }
    const char* gfx = xmlTextAttribute(tip, "gfx");
    Node* anchor = m_root->findChildByTag(PauseStoryTags::kTipAnchor);
    engine::Sprite* picture = sheet && gfx && *gfx
                                  ? engine::Sprite::createWithFrameName(std::string("level tips/") + gfx)
                                  : nullptr;
    if (!picture || !anchor) {
        // A tip without its picture shows none; the arrows stay beside the place it would have.
        return;
    }
    picture->setPosition(Point(anchor->getPosition().x, anchor->getPosition().y + 10.0f));
    m_root->addChildWithZAndTag(picture, 0, TagTipPicture);
    // The labels are drawn for the first tip's picture only; their positions are fractions of that
    // picture.
    if (m_tips->currentIsFirst()) {
        addHoldLabels(picture);
    }
}

// Removes both the frames and the texture, since the two were loaded into separate caches.
// Clearing the name makes a second call harmless, as when the destructor runs after showTip found
// no sheet for the new tip.
void PauseMenuLayer::unloadTipSheet() {
    if (m_tipSheet.empty()) {
        return;
    }
    engine::SpriteFrameCache::instance()->removeFramesFromFile(m_tipSheet);
    engine::TextureCache::instance()->removeTextureForKey(plistTextureFileName(m_tipSheet).c_str());
    m_tipSheet.clear();
}

Node* PauseMenuLayer::tipPicture() const {
    return m_root ? m_root->findChildByTag(TagTipPicture) : nullptr;
}

// The tag is used twice: to pick the menu, and again to find the arrow in it. The result is null
// when the arrows were never made, which the pad links accept.
Node* PauseMenuLayer::tipArrow(int32_t tag) const {
    Node* menu = m_root ? m_root->findChildByTag(kTipMenuTags[tag == 0 ? 0 : 1]) : nullptr;
    return menu ? menu->findChildByTag(tag) : nullptr;
}

// Puts one arrow on each side of the picture with a gap of 5. For a picture 400 wide centred at x
// = 500, the left arrow's right edge is at 295 and the right arrow's left edge at 705. Without a
// picture the width counts as 0 and the arrows stand close around the anchor. showTip swaps the
// picture without moving them.
void PauseMenuLayer::addTipArrows() {
    Node* anchor = m_root->findChildByTag(PauseStoryTags::kTipAnchor);
    if (!m_tips->canStep() || !anchor) {
        return;
    }
    Point centre(anchor->getPosition().x, anchor->getPosition().y + 10.0f);
    float halfWidth = 0.0f;
    if (Node* picture = tipPicture()) {
        centre = picture->getPosition();
        halfWidth = picture->getContentSize().width * 0.5f;
    }
    for (int32_t tag : {0, 1}) {
        // The item needs a separate sprite for its normal and its selected state, even though both
        // show the same image. The arrow with tag 0 is mirrored.
        engine::Sprite* normal = engine::Sprite::createWithFrameName("UI Assets/tip-arrow.png");
        engine::Sprite* selected = engine::Sprite::createWithFrameName("UI Assets/tip-arrow.png");
        if (!normal || !selected) {
            return;
        }
        normal->setFlipX(tag == 0);
        selected->setFlipX(tag == 0);
        auto* item = engine::MenuItemSprite::create(
            normal, selected, this, static_cast<engine::MenuSelector>(&PauseMenuLayer::tipArrowPressed));
        if (!item) {
            return;
        }
        item->setTag(tag);
        // The anchor lies on the edge that faces the picture, so the gap is the same whatever the
        // arrow's own width.
        item->setAnchorPoint(Point(tag == 0 ? 1.0f : 0.0f, 0.5f));
        item->enlargeHitRect(0.5f);
        engine::Menu* menu = engine::Menu::createWithItem(item);
        // With the menu at the layout's origin, the item's position can be given in the layout's
        // coordinates, the same ones the picture uses.
        menu->setPosition(Point(0.0f, 0.0f));
        item->setPosition(Point(centre.x + (tag == 0 ? -(halfWidth + 5.0f) : halfWidth + 5.0f), centre.y));
        m_root->addChildWithZAndTag(menu, 1, kTipMenuTags[tag]);
    }
}

void PauseMenuLayer::addHoldLabels(Node* picture) {
    const engine::Size size = picture->getContentSize();
    const bool keyboard = PauseMenuTexts::keyboardPlayer(*m_world);
    const auto make = [&](float x, float y) {
        engine::LabelBMFont* label = engine::LabelBMFont::create(localizedText("HOLD"), localizedFontFile());
        if (!label) {
            return;
        }
        label->setAnchorPoint(Point(0.0f, 0.5f));
        label->setScale(0.35f);
        const float fit = scaleToFitWidth(label, 70.0f);
        const bool shrunk = fit < 1.0f;
        // A word wider than 70 is scaled down from 0.35: a factor of 0.8 gives 0.28. For a
        // keyboard player a word that did fit gets 0.27, while one that had to shrink keeps its
        // fitted scale so that it is not enlarged again.
        label->setScale(label->getScale() * fit);
        if (keyboard && !shrunk) {
            label->setScale(0.27f);
        }
        label->setPosition(Point(x, y));
        // As a child of the picture the label uses the picture's coordinates and goes away with it
        // when the tip changes.
        picture->addChild(label);
    };
    // Keyboard players get two labels and others one. On a picture 400 wide the keyboard labels
    // start at x = 310 and x = 145.
    if (keyboard) {
        make(0.75f * size.width + 10.0f, 120.0f);
        make(0.25f * size.width + 45.0f, 120.0f);
    } else {
        make(0.75f * size.width + 30.0f, 0.25f * size.height);
    }
}

// The order matters. The old sheet is unloaded while m_tipSheet still names it, and the old
// picture is removed before the new one is added, because both use TagTipPicture and a lookup
// could otherwise find the wrong one.
void PauseMenuLayer::showTip(bool forwards) {
    if (!m_tips || m_tips->empty() || !m_root) {
        return;
    }
    m_tips->step(forwards);
    unloadTipSheet();
    if (Node* picture = tipPicture()) {
        m_root->removeChildWithCleanup(picture, true);
    }
    loadTipPicture();
}

// Shows the menu with the tint already at full strength. Until kCloseTime has passed,
// m_fullTintShown keeps update from writing its own strength, which would start again at 0. By the
// time the flag is cleared the computed strength is 1 as well, so there is no jump.
void PauseMenuLayer::showWithFullTint() {
    m_closing = false;
    m_fullTintShown = true;
    m_animationTime = 0.0f;
    if (WorldRenderLayer* layer = PauseMenuTexts::renderLayer(*m_world)) {
        layer->setLightTintStrength(1.0f);
    }
}

// Swaps the button's inactive look for the pressable one. Multiplayer levels are left alone, and
// so are reruns unless the rerun is switched off.
void PauseMenuLayer::activateSkipCheckpointButton() {
    const LevelInfo* info = m_world->levelInfo();
    if (info && (info->mode() == GameMode::Multiplayer || (info->rerun() && !info->rerunOff()))) {
        return;
    }
    Node* root = findChildByTag(TagLayout);
    // The community layout numbers this button differently, so the first step of the path depends
    // on the layout.
    Node* item = childPath(root, {m_layout == Layout::Community ? PauseCommunityTags::kSkipCheckpoint
                                                                : PauseStoryTags::kSkipCheckpoint,
                                  PauseItemButtonTags::kPart});
    if (item) {
        if (Node* pressable = item->findChildByTag(PauseItemButtonTags::kPressable)) {
            pressable->setVisible(true);
        }
        hide(item->findChildByTag(PauseItemButtonTags::kInactive));
    }
}

// buildRerun calls this too, so the lookup relies on the rerun layout giving the button the same
// tag as the story layout.
void PauseMenuLayer::activateRestartCheckpointButton() {
    // The story and the rerun layouts' button.
    Node* item = childPath(findChildByTag(TagLayout),
                           {PauseStoryTags::kRestartCheckpoint, PauseItemButtonTags::kPart});
    if (item) {
        if (Node* pressable = item->findChildByTag(PauseItemButtonTags::kPressable)) {
            pressable->setVisible(true);
        }
        hide(item->findChildByTag(PauseItemButtonTags::kInactive));
    }
}

// Shows the image in the editor layout's frame and hands it to the editor. When called from
// buildEditor the image comes from the editor itself, which then receives the one it already has.
// In layouts without a thumbnail frame nothing happens.
void PauseMenuLayer::setThumbnail(engine::Image* image) {
    if (!image || !m_thumbnailFrame) {
        return;
    }
    EditorHud* editor = PauseMenuTexts::editor(getParent() ? getParent() : m_world->m_scene);
    if (editor) {
        editor->setThumbnailImage(image);
    }
    // The member holds its own reference, so the old sprite has to be both taken off the frame and
    // released before the pointer is reused.
    if (m_thumbnailSprite) {
        m_thumbnailSprite->removeFromParentWithCleanup(true);
        m_thumbnailSprite->release();
        m_thumbnailSprite = nullptr;
    }
    auto* texture = new engine::Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return;
    }
    m_thumbnailSprite = engine::Sprite::createWithTexture(texture);
    // The sprite holds its own reference to the texture, so the one from new is given up here.
    // This stands before the null check so that the texture is also freed when no sprite could be
    // made.
    texture->release();
    if (!m_thumbnailSprite) {
        return;
    }
    m_thumbnailSprite->retain();
    m_thumbnailSprite->setScale(fitScale(m_thumbnailSprite, m_thumbnailFrame));
    const engine::Size frame = m_thumbnailFrame->getContentSize();
    m_thumbnailSprite->setPosition(Point(frame.width * 0.5f, frame.height * 0.5f));
    m_thumbnailFrame->addChildWithZAndTag(m_thumbnailSprite, 0, -1);
    addPlayerFrames(m_thumbnailSprite, 0.0f);
}

// Does nothing until the feed's image is ready and it has news for this platform. The icon is made
// once and reused on later calls, but the question whether to open the news by itself is asked
// each time: the item must be unseen and unlocked.
void PauseMenuLayer::showNewsIcon() {
    OnlineContent& online = OnlineContent::instance();
    constexpr int feed = 3;
    const std::string platform = platformNewsName();
    if (!online.isNewsImageReady(feed) || !online.hasNewsForPlatform(feed, platform)) {
        return;
    }
    if (!m_newsIcon) {
        m_newsIcon = loadLayoutFile("news-icon.ccbi", this);
        if (!m_newsIcon) {
            return;
        }
        const engine::Size size = m_newsIcon->getContentSize();
        m_newsIcon->setAnchorPoint(Point(0.5f, 0.5f));
        // Leaves a margin of 7 to the left and bottom edges. Half the size is added because the
        // anchor is the centre, from which the icon grows from nothing to full size in 0.15
        // seconds.
        m_newsIcon->setPosition(Point(7.0f + size.width * 0.5f, 7.0f + size.height * 0.5f));
        m_newsIcon->setScale(0.0f);
        m_newsIcon->runAction(engine::ScaleTo::create(0.15f, 1.0f));
        addChildWithZAndTag(m_newsIcon, 10, -1);
    }
    const int32_t item = online.newsItemId(feed, platform);
    if (!online.isNewsSeen(item, feed) && online.isNewsUnlocked(feed, platform)) {
        openNews();
    }
}

void PauseMenuLayer::openNews() {
    if (!OnlineContent::instance().isNewsImageReady(3)) {
        return;
    }
    // Locks the menu at once, without waiting for the next update to notice the popup. update
    // lifts the lock when no popup is left and no slide is running, which also covers a news layer
    // that could not be created.
    locked = true;
    if (CommunityNewsLayer* news = CommunityNewsLayer::create(3)) {
        addChildWithZAndTag(news, 100000, TagPopup);
    }
}

Node* PauseMenuLayer::shownLayout() const {
    if (Node* multiplayer = findChildByTag(TagMultiplayerLayout)) {
        return multiplayer;
    }
    return findChildByTag(TagLayout);
}

void PauseMenuLayer::showHud(bool shown) {
    if (GameHudLayer* hud = PauseMenuTexts::hud(getParent())) {
        hud->setHudShown(shown);
    }
}

// Runs in a fixed order: tint, save, end of closing, lock, animation. Time is added last, so the
// first call after a reset still sees 0.
void PauseMenuLayer::update(float dt) {
    World* world = m_world;
    const float d = std::clamp(4.0f * m_animationTime, 0.0f, 1.0f);
    // Opening eases out and closing starts gently. At 0.125 seconds d is 0.5, and both formulas
    // give 0.75: 1.5 * 0.5 when opening and 1 - 0.25 when closing. At the end they reach 1 and 0.
    const float strength = m_closing ? 1.0f - d * d : (2.0f - d) * d;
    // The tint keeps its strength when the options follow, so the picture does not brighten
    // between the two menus.
    if (!m_openOptionsWhenClosed && !m_fullTintShown && !m_resumedAtOnce) {
        if (WorldRenderLayer* layer = PauseMenuTexts::renderLayer(*world)) {
            layer->setLightTintStrength(strength);
        }
    }
    if (m_animationTime >= kCloseTime) {
        // One save per pause: a menu rebuilt after the in-game options counts it as done.
        if (!m_fullTintShown && !m_savedOnce && !m_resumedAtOnce) {
            PauseMenuTexts::save(*world).save();
        }
        // Set even when the save was skipped. After showWithFullTint the flag below is cleared in
        // this same step, and without this line the next frame would save after all.
        m_savedOnce = true;
        m_fullTintShown = false;
    }
    if (m_closing && m_animationTime >= kCloseTime) {
        Node* parent = getParent();
        // On the way to the options the world is not told to resume. The tag is checked first, so
        // that no second options layer is added beside one already there.
        if (m_openOptionsWhenClosed) {
            if (parent && !parent->findChildByTag(TagPauseOptions)) {
                if (PauseOptionsLayer* options = PauseOptionsLayer::create(world, true)) {
                    parent->addChildWithZAndTag(options, 10, TagPauseOptions);
                }
            }
        } else if (world->playState().state() != PlayState::Playing) {
            world->setPausedWithMenu(false);
        }
        // Read before the removal, because the way to the editor goes through the parent, which
        // this layer no longer has afterwards.
        EditorHud* editor = PauseMenuTexts::editor(parent);
        const bool editing = world->isEditorSession();
        // Removing the menu may destroy it: nothing of it is used after.
        retain();
        if (parent) {
            parent->removeChildByTagWithCleanup(TagPauseMenu, true);
        }
        // A skip in progress moves the world to CheckpointSkip only now that the menu has left;
        // the state check avoids entering it a second time.
        if (world->skipInProgress() && world->playState().state() != PlayState::CheckpointSkip) {
            world->setState(PlayState::CheckpointSkip);
        }
        if (editing && editor) {
            // Applies the mode the editor already has once more, now that the menu is no longer in
            // the tree.
            editor->setHudMode(editor->hudMode());
        }
        release();
        // Leaves before the animation is stepped, because the release above may have been the last
        // reference to this layer.
        return;
    }
    Node* running = getParent();
    // A popup may hang on this layer, as the news and social menus do, or on the parent beside it.
    // Either one keeps the menu locked. Without a popup the lock is lifted only when no slide is
    // running, so the lock set at a slide's start holds to its end.
    const bool popup = findChildByTag(TagPopup) || (running && running->findChildByTag(TagPopup));
    if (popup) {
        locked = true;
    } else if (menuAnimationDirection() == kIdle) {
        locked = false;
    }
    stepMenuAnimation(dt);
    updateHighlights(dt);
    m_animationTime += dt;
}

void PauseMenuLayer::onEnter() {
    Node* parent = getParent();
    if (EditorHud* editor = PauseMenuTexts::editor(parent)) {
        editor->setHudMode(editor->hudMode());
    }
    focusItem(m_defaultFocus);
    // The game's input layer is a sibling found through the parent; without it the reset is passed
    // over.
    if (auto* input =
            dynamic_cast<GameInputLayer*>(parent ? parent->findChildByTag(TagInputLayer) : nullptr)) {
        input->resetInput();
    }
    Layer::onEnter();
}

// Clears the tint at once, in case the layer leaves before update has faded it out. When the
// options follow, the tint is kept for them.
void PauseMenuLayer::onExit() {
    if (!m_openOptionsWhenClosed) {
        if (WorldRenderLayer* layer = PauseMenuTexts::renderLayer(*m_world)) {
            layer->tintStrength = 0.0f;
        }
    }
    Layer::onExit();
}

// Buttons stay locked during a slide. The badge is brought up to date each time, since
// achievements may change between slides; a layout without the social button, or no layout at all,
// is passed over.
void PauseMenuLayer::onMenuAnimationStarted(int) {
    locked = true;
    Node* social = childPath(m_root, {PauseStoryTags::kSocial, PauseStoryTags::kSocialButton});
    if (social && isShown(social)) {
        refreshAchievementBadge(social);
    }
}

// After sliding in, the news icon is considered outside the editor and the HUD is shown. After
// sliding out, the social menu opens if it was asked for; other endings of the closing slide are
// handled in update.
void PauseMenuLayer::onMenuAnimationFinished(int direction) {
    const bool editing = m_world->isEditorSession();
    if (direction == kIn) {
        if (!editing) {
            showNewsIcon();
        }
        showHud(true);
        return;
    }
    if (direction == kOut && m_openSocialWhenClosed) {
        // Cleared before the attempt, so one request opens the social menu at most once, even when
        // the menu slides back in and out again.
        m_openSocialWhenClosed = false;
        const bool coop = m_world->levelInfo() && m_world->levelInfo()->mode() == GameMode::Coop;
        // The function that makes the social menu is a pointer that may be unset; that case and a
        // failed creation both end as null.
        Node* social = MenuLayers::socialMenu ? MenuLayers::socialMenu(m_world, this, coop) : nullptr;
        if (!social) {
            // No social menu to show: the menu comes back.
            startMenuAnimation(0.0f, kIn);
            return;
        }
        // Added under TagPopup, by which update recognises it and keeps this menu locked for as
        // long as it is there.
        addChildWithZAndTag(social, 0, TagPopup);
        showHud(false);
    }
}
