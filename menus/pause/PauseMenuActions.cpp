// The pause menu's handlers: its buttons, pad items, keys and the flows they start.
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/World.h"
#include "game/world/sim/InputRecorder.h"
#include "menus/common/MenuPopups.h"
#include "menus/community/CommunityReportLevelLayer.h"
#include "menus/community/CommunityShareLevelLayer.h"
#include "menus/pause/PauseMenuLayer.h"
#include "menus/pause/PauseMenuTags.h"
#include "menus/pause/PauseMenuTexts.h"
#include "menus/pause/PauseOptionsLayer.h"
#include "online/content/OnlineContent.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/SceneRouter.h"
#include "services/audio/SoundEvents.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>

using engine::Node;

namespace {

// Asked before leaving the level, so that a second press does not replace a scene change already
// waiting. With no director the answer is false.
bool sceneChangePending() {
    engine::Director* director = engine::Director::instance();
    return director && director->getNextScene() != nullptr;
}

bool inTestPlay(const World& world) {
    return world.isEditorSession();
}

} // namespace

engine::MenuSelector PauseMenuLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    // The keys must match the handler names in the layouts exactly, including the closing colon.
    static const engine::ui::MenuHandlerName<PauseMenuLayer> handlers[] = {
        {"restartCPPressed:", &PauseMenuLayer::restartCPPressed},
        {"restartLevelPressed:", &PauseMenuLayer::restartLevelPressed},
        {"mainMenu:", &PauseMenuLayer::mainMenu},
        {"levelSelectionPressed:", &PauseMenuLayer::levelSelectionPressed},
        {"optionsPressed:", &PauseMenuLayer::optionsPressed},
        {"nextRound:", &PauseMenuLayer::nextRound},
        {"resume:", &PauseMenuLayer::resume},
        {"skipCheckpointPressed:", &PauseMenuLayer::skipCheckpointPressed},
        {"screenshotPressed:", &PauseMenuLayer::screenshotPressed},
        {"leaderboardsPressed:", &PauseMenuLayer::leaderboardsPressed},
        {"replayPressed:", &PauseMenuLayer::replayPressed},
        {"editLevelPressed:", &PauseMenuLayer::editLevelPressed},
        {"hudPressed:", &PauseMenuLayer::hudPressed},
        {"debugPressed:", &PauseMenuLayer::debugPressed},
        {"takeLevelThumbnailPressed:", &PauseMenuLayer::takeLevelThumbnailPressed},
        {"reportLevelPressed:", &PauseMenuLayer::reportLevelPressed},
        {"showStatsPressed:", &PauseMenuLayer::showStatsPressed},
        {"showStandingsPressed:", &PauseMenuLayer::showStandingsPressed},
        {"recommendPressed:", &PauseMenuLayer::recommendPressed},
        {"newsPressed:", &PauseMenuLayer::newsPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

// The tags are those given to the pad items. Tags 2 to 4 clear the items before acting, so a
// second press finds none. Tag 0 leaves that to levelSelectionPressed, which still needs the items
// if the player cancels the confirmation.
void PauseMenuLayer::onPadItemActivated(int tag, engine::PadButton) {
    switch (tag) {
    case 0:
        levelSelectionPressed(this);
        break;
    case 1:
        optionsPressed(this);
        break;
    case 2:
        clearItems();
        resume(this);
        break;
    case 3:
        clearItems();
        restartLevelPressed(this);
        break;
    case 4:
        clearItems();
        restartCPPressed(this);
        break;
    case 5:
        // Tags 5 and 6 are the pad's way to the tip arrows and pass the same values as
        // tipArrowPressed.
        showTip(false);
        break;
    case 6:
        showTip(true);
        break;
    case 7:
        skipCheckpointPressed(this);
        break;
    case 9:
        leaderboardsPressed(this);
        break;
    case 10:
        recommendPressed(this);
        break;
    case 11:
        reportLevelPressed(this);
        break;
    case 12:
        showStatsPressed(this);
        break;
    case 13:
        showStandingsPressed(this);
        break;
    default:
        break;
    }
}

void PauseMenuLayer::onSystemKey(int code) {
    if (locked || code != 1) {
        return;
    }
    // In a test play from the editor, back returns to editing rather than to the game; without an
    // editor the key does nothing.
    if (inTestPlay(*m_world)) {
        if (EditorHud* editor = PauseMenuTexts::editor(getParent())) {
            editor->setMode(EditorMode::Editing);
        }
        return;
    }
    resume(this);
}

void PauseMenuLayer::onButtonDown(int player, engine::PadButton button) {
    if (locked) {
        return;
    }
    switch (button) {
    case engine::PadButton::A:
        // Noted before handlePadKey runs below, so the player is known by the time the item's
        // action is called.
        m_activatingPlayer = player;
        break;
    case engine::PadButton::B:
    case engine::PadButton::Start:
        onSystemKey(1);
        return;
    case engine::PadButton::X:
        optionsPressed(this);
        break;
    case engine::PadButton::Y: {
        // The social group is looked for only when the current root is the layout tagged
        // TagLayout; with another root, Y goes on as an ordinary pad key.
        Node* social = m_root && m_root->getTag() == TagLayout
                           ? m_root->findChildByTag(PauseStoryTags::kSocial)
                           : nullptr;
        if (social && social->isVisible()) {
            leaderboardsPressed(this);
            return;
        }
        break;
    }
    default:
        break;
    }
    handlePadKey(player, button);
}

// Marks the menu as closing, which makes resume, the options, the checkpoint skip and the
// leaderboards ignore further presses.
void PauseMenuLayer::startClosing() {
    startMenuAnimation(0.0f, kOut);
    m_closing = true;
    m_animationTime = 0.0f;
}

void PauseMenuLayer::resume(engine::Object*) {
    // While the pause options are open beside the menu, a resume request counts as their back
    // button and leaves the menu alone.
    Node* parent = getParent();
    if (auto* options =
            dynamic_cast<PauseOptionsLayer*>(parent ? parent->findChildByTag(TagPauseOptions) : nullptr)) {
        options->backPressed(this);
        return;
    }
    if (m_closing) {
        return;
    }
    World* world = m_world;
    InputRecorder& recorder = world->inputRecorder();
    if (world->replay().playing() && recorder.mode() == InputRecorder::Playback) {
        // An empty player list counts as one player. The 64-bit type keeps the product below from
        // overflowing in long recordings.
        const int64_t players = std::max<int64_t>(static_cast<int64_t>(world->m_activePlayers.size()), 1);
        // Works out how far playback has read, in stream values. With two players and 100 recorded
        // ticks the stream holds 200 frames: at tick 99 the result is 199 frames, so playback goes
        // on; at tick 100 it is 201, so it has ended.
        const int64_t read =
            InputRecorder::frameValues * ((static_cast<int64_t>(world->m_tick) + 1) * players - 1);
        if (read >= static_cast<int64_t>(recorder.stream().size())) {
            // The recording has been played to its end: the player takes over from here.
            recorder.clearInputs();
            world->replay().setPlaying(false);
            // Done before the world runs on, so that the next inputs are recorded rather than read
            // from the finished stream.
            recorder.switchMode(InputRecorder::Recording);
        }
    }
    startClosing();
    // Only a level in play needs the transition out of the pause; in other states just the menu
    // closes.
    if (world->playState().state() == PlayState::Playing) {
        world->beginPauseTransition(false);
    }
    playMenuCloseSound();
}

void PauseMenuLayer::restartCPPressed(engine::Object*) {
    // World and parent are read before anything else, because the menu may be gone after its
    // removal. Here the world restarts first and the menu is removed last.
    World* world = m_world;
    Node* parent = getParent();
    world->restartFromCheckpoint();
    if (parent) {
        parent->removeChildByTagWithCleanup(TagPauseMenu, true);
    }
}

void PauseMenuLayer::restartLevelPressed(engine::Object*) {
    // Copied to a local because removing the menu can destroy it, and the restart comes after
    // that. The next two handlers rely on the same order.
    World* world = m_world;
    if (Node* parent = getParent()) {
        parent->removeChildByTagWithCleanup(TagPauseMenu, true);
    }
    world->restartLevel();
}

void PauseMenuLayer::nextRound(engine::Object*) {
    World* world = m_world;
    if (Node* parent = getParent()) {
        parent->removeChildByTagWithCleanup(TagPauseMenu, true);
    }
    // Both flags go into one reset: the round counts as a new attempt and moves the match on.
    world->reset(ResetNewAttempt | ResetNextRound);
}

void PauseMenuLayer::replayPressed(engine::Object*) {
    World* world = m_world;
    if (Node* parent = getParent()) {
        parent->removeChildByTagWithCleanup(TagPauseMenu, true);
    }
    world->reset(ResetReplay);
}

void PauseMenuLayer::leaveForCommunity() {
    if (sceneChangePending()) {
        return;
    }
    // When the router returns no scene, the level simply stays on screen; otherwise the change
    // fades over one second.
    if (engine::Scene* loading = SceneRouter::installed().goToCommunity(m_world, 2, true, true)) {
        engine::Director::instance()->replaceScene(engine::TransitionFade::create(1.0f, loading));
    }
}

void PauseMenuLayer::mainMenu(engine::Object*) {
    // A community level leads back to the community screens instead of the main menu.
    if (PauseMenuTexts::isCommunityLevel(*m_world)) {
        leaveForCommunity();
        return;
    }
    if (!sceneChangePending() && m_world->m_screens) {
        m_world->m_screens->goToMainMenu();
    }
}

// Picks the way out by the kind of level. A test play does nothing, a multiplayer match asks
// first, a community level returns to the community, and the rest go to the list of their pack.
void PauseMenuLayer::levelSelectionPressed(engine::Object*) {
    World& world = *m_world;
    if (inTestPlay(world) || sceneChangePending()) {
        return;
    }
    const LevelInfo* info = world.levelInfo();
    if (info && info->mode() == GameMode::Multiplayer) {
        // The end-of-match confirmation, EXIT focused; back counts as cancel.
        if (!showEndOfMatchConfirmation(
                this, TagPopup, this,
                static_cast<engine::ui::LayoutControlSelector>(&PauseMenuLayer::onMpEndConfirm))) {
            return;
        }
        // Holds the menu's own input while the question is open; onMpEndConfirm releases it for
        // either answer.
        locked = true;
        if (Node* layout = findChildByTag(TagMultiplayerLayout)) {
            layout->setVisible(false);
        }
        return;
    }
    // Comes after the multiplayer branch, because a cancelled confirmation must leave the items
    // usable.
    clearItems();
    if (PauseMenuTexts::isCommunityLevel(world)) {
        leaveForCommunity();
        return;
    }
    const int32_t level = world.levelId();
    const int32_t pack = info ? info->packId() : packIdOfLevel(level);
    // For packs 0 to 3 the world handles the exit itself; from 4 on, the setup for the online list
    // is put together here.
    if (pack < 4) {
        world.exitToLevelSelect();
        return;
    }
    GameSetup setup;
    setup.packId = pack;
    setup.coop = info && info->mode() == GameMode::Coop;
    setup.levelIndex = levelCardSlot(level, setup.coop);
    for (const Player* player : world.m_activePlayers) {
        // Player indices outside 0 to 3 have no avatar slot and are skipped.
        if (player->index >= 0 && player->index < 4) {
            setup.avatarIds[static_cast<size_t>(player->index)] = player->avatarId;
        }
    }
    if (world.m_screens) {
        world.m_screens->goToLevelList(SceneKind::OnlineLevelList, setup.packId, TimeOfDay::Dawn, setup);
    }
}

// Unlocks for both answers. Cancelling only shows the hidden layout again, with its pad items
// still in place.
void PauseMenuLayer::onMpEndConfirm(engine::Object* sender, uint32_t) {
    locked = false;
    if (endOfMatchConfirmed(sender)) {
        clearItems();
        if (PauseMenuTexts::isCommunityLevel(*m_world)) {
            leaveForCommunity();
        } else {
            m_world->exitMultiplayer();
        }
        return;
    }
    if (Node* layout = findChildByTag(TagMultiplayerLayout)) {
        layout->setVisible(true);
    }
}

void PauseMenuLayer::optionsPressed(engine::Object*) {
    if (m_closing) {
        return;
    }
    startClosing();
    // Nothing is opened here; the flag records that the options are to follow once the menu has
    // closed.
    m_openOptionsWhenClosed = true;
    playMenuCloseSound();
}

void PauseMenuLayer::skipCheckpointPressed(engine::Object*) {
    if (m_closing) {
        return;
    }
    // The skip is started while the world is still paused, before the menu begins to close.
    m_world->beginCheckpointSkip();
    startClosing();
    playMenuCloseSound();
}

void PauseMenuLayer::screenshotPressed(engine::Object*) {}

void PauseMenuLayer::leaderboardsPressed(engine::Object*) {
    if (m_closing) {
        return;
    }
    // Locks and slides out without setting m_closing, so this is not a return to the game.
    locked = true;
    m_openSocialWhenClosed = true;
    startMenuAnimation(0.0f, kOut);
}

void PauseMenuLayer::editLevelPressed(engine::Object*) {
    if (!inTestPlay(*m_world)) {
        return;
    }
    if (EditorHud* editor = PauseMenuTexts::editor(getParent())) {
        editor->setMode(EditorMode::Editing);
    }
}

void PauseMenuLayer::hudPressed(engine::Object*) {
    if (EditorHud* editor = PauseMenuTexts::editor(getParent())) {
        // Switches between modes 0 and 2; any other mode goes to 0 first, so from 1 it takes two
        // presses to reach 2.
        editor->setHudMode(editor->hudMode() == 0 ? 2 : 0);
    }
    // Runs even without an editor, so the icons are brought up to date on each press.
    refreshEyeIcons();
}

void PauseMenuLayer::debugPressed(engine::Object*) {
    if (EditorHud* editor = PauseMenuTexts::editor(getParent())) {
        editor->setPlayLayerMask(!editor->playLayersOnly());
    }
    refreshEyeIcons();
}

void PauseMenuLayer::takeLevelThumbnailPressed(engine::Object*) {
    auto* layer = dynamic_cast<WorldRenderLayer*>(m_world->renderLayer());
    // Needs both a render layer of the expected type and an installed capture function; otherwise
    // the old thumbnail stays.
    if (!layer || !thumbnailCapture()) {
        return;
    }
    engine::Image* image = thumbnailCapture()(layer, true, true);
    if (!image) {
        return;
    }
    setThumbnail(image);
    // The capture hands over a reference that belongs to this method, so it is given up here,
    // after setThumbnail has had the image.
    image->release();
}

void PauseMenuLayer::reportLevelPressed(engine::Object*) {
    Node* layout = shownLayout();
    if (!layout) {
        return;
    }
    // Hidden before the popup is made, and shown again below if there is no popup or no running
    // scene to hold it.
    layout->setVisible(false);
    engine::Scene* running = engine::Director::instance()->getRunningScene();
    CommunityReportLevelLayer* report = CommunityReportLevelLayer::create(true);
    if (!report || !running) {
        layout->setVisible(true);
        return;
    }
    // The callback keeps a plain pointer to the menu, so the menu has to outlive the popup.
    report->onClose = [this] { reshowAfterPopup(); };
    // Added to the running scene rather than to the menu, which is why the layout and the HUD must
    // be hidden separately.
    running->addChildWithZAndTag(report, 0, TagPopup);
    showHud(false);
}

void PauseMenuLayer::recommendPressed(engine::Object*) {
    Node* layout = shownLayout();
    if (!layout) {
        return;
    }
    layout->setVisible(false);
    engine::Scene* running = engine::Director::instance()->getRunningScene();
    CommunityShareLevelLayer* share =
        CommunityShareLevelLayer::create(OnlineContent::instance().currentLevel(), nullptr);
    // Undoes the hiding when the popup cannot be shown, so the player is not left without a menu.
    if (!share || !running) {
        layout->setVisible(true);
        return;
    }
    share->onClose = [this] { reshowAfterPopup(); };
    running->addChildWithZAndTag(share, 0, TagPopup);
    showHud(false);
}

// Both popups end here. The layout is looked up again instead of being kept from the time the
// popup opened.
void PauseMenuLayer::reshowAfterPopup() {
    if (Node* layout = shownLayout()) {
        layout->setVisible(true);
    }
    showHud(true);
}

void PauseMenuLayer::showStatsPressed(engine::Object*) {
    showMultiplayerPage(true);
}

void PauseMenuLayer::showStandingsPressed(engine::Object*) {
    showMultiplayerPage(false);
}

// The flag names the button on offer, not the page: true shows the kInfo panel together with the
// button that leads to the standings, and false shows the kStandings panel with the button back to
// the statistics. That is why showStatsPressed passes true.
void PauseMenuLayer::showMultiplayerPage(bool standingsShown) {
    Node* root = findChildByTag(TagMultiplayerLayout);
    Node* page = root ? root->findChildByTag(PauseCommunityTags::kPage) : nullptr;
    if (!page) {
        return;
    }
    Node* standings = page->findChildByTag(PauseCommunityTags::kShowStandings);
    Node* statistics = page->findChildByTag(PauseCommunityTags::kShowStatistics);
    if (standings) {
        standings->setVisible(standingsShown);
    }
    if (statistics) {
        statistics->setVisible(!standingsShown);
    }
    if (Node* panel = root->findChildByTag(PauseCommunityTags::kInfo)) {
        panel->setVisible(standingsShown);
    }
    if (Node* panel = root->findChildByTag(PauseCommunityTags::kStandings)) {
        panel->setVisible(!standingsShown);
    }
    // Only one of the two switch buttons is visible at a time, and the pad links and the focus
    // must follow it.
    Node* shown = standingsShown ? standings : statistics;
    // The pad item is the button part inside the group, so the group is checked before its child
    // is looked up.
    Node* restart = root->findChildByTag(PauseCommunityTags::kRestart)
                        ? root->findChildByTag(PauseCommunityTags::kRestart)
                              ->findChildByTag(PauseCommunityTags::kButtonPart)
                        : nullptr;
    Node* resumeButton = root->findChildByTag(PauseCommunityTags::kResume)
                             ? root->findChildByTag(PauseCommunityTags::kResume)
                                   ->findChildByTag(PauseCommunityTags::kButtonPart)
                             : nullptr;
    if (restart && shown) {
        // The middle button changes with the page, so the links to its neighbours are set again in
        // both directions; otherwise the pad would move to the hidden one.
        setLink(restart, kLinkMove, kKeyRight, shown);
        setLink(shown, kLinkMove, kKeyLeft, restart);
    }
    if (resumeButton && shown) {
        setLink(shown, kLinkMove, kKeyRight, resumeButton);
        setLink(resumeButton, kLinkMove, kKeyLeft, shown);
    }
    // The old item gets its normal size back before the focus moves; it may be the button just
    // hidden, which would come back enlarged.
    if (focusedItem()) {
        restoreItemScale(focusedItem());
    }
    focusItem(shown);
}

void PauseMenuLayer::newsPressed(engine::Object*) {
    openNews();
}

void PauseMenuLayer::tipArrowPressed(engine::Object* sender) {
    auto* arrow = dynamic_cast<Node*>(sender);
    // Tag 1 marks the arrow that passes true; any other tag, or a sender that is not a node,
    // passes false.
    showTip(arrow && arrow->getTag() == 1);
}
