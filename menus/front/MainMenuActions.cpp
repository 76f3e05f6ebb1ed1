// What the main menu does when it is used: the handlers of its layout documents, the pad and keys,
// the pending actions carried out after the slide-out, the roads into the other screens, the
// connectivity check in front of the online roads, the exit and the developer access.
#include "menus/front/MainMenuLayer.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/objects/core/GameObject.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/front/FrontServices.h"
#include "menus/front/MainMenuScene.h"
#include "menus/front/MenuStandInLayer.h"
#include "online/content/OnlineContent.h"
#include "online/service/WebServiceClient.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/SceneRouter.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameData.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementCache.h"
#include "services/start/GameSetup.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/PopupLayer.h"

namespace {

constexpr float kMenuFade = 0.2f;
constexpr float kLevelFade = 1.0f;
constexpr int32_t kConnectionCheck = 28;
constexpr float kPointsPerMetre = 64.0f;

// A null scene is ignored, so the menu simply stays when the router has nothing to show.
void fadeTo(engine::Scene* next) {
    if (next) {
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(kMenuFade, next, engine::Color3B{0, 0, 0}));
    }
}

void loadMenuAvatarSheets(World* world) {
    // A menu avatar of 0 means there is nothing to load; createLevelsPressed sets it to 0 on its
    // way out.
    if (world && world->m_menuAvatar != 0) {
        loadAvatarSpritesheets(2);
    }
}

// The level's copy in the cache folder opens.
bool hasLocalLevelFile(const OnlineLevel& level) {
    UserFile file;
    // The name is checked before it is used to open anything. A record that names a file no longer
    // in the cache counts as not local, because the open fails.
    return !level.localLevelFile.empty() && isPlainUserFileName(level.localLevelFile) &&
           file.open(level.localLevelFile, userFileRead, userFileInCache);
}

// The options hub offers the developer menu while it is set.
void setDeveloperMenu(bool on) {
    if (GameData* data = GameData::instance()) {
        data->developerMenu = on;
    }
}

} // namespace

engine::MenuSelector MainMenuLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    // The names are those written in the layout documents. Missions, clones and levels are bound
    // to a handler that does nothing, so they still resolve but lead nowhere.
    static const engine::ui::MenuHandlerName<MainMenuLayer> handlers[] = {
        {"achievementsPressed:", &MainMenuLayer::achievementsPressed},
        {"missionsPressed:", &MainMenuLayer::noActionPressed},
        {"clonesPressed:", &MainMenuLayer::noActionPressed},
        {"levelsPressed:", &MainMenuLayer::noActionPressed},
        {"optionsPressed:", &MainMenuLayer::optionsPressed},
        {"leaderboardsPressed:", &MainMenuLayer::leaderboardsPressed},
        {"spPressed:", &MainMenuLayer::spPressed},
        {"coopPressed:", &MainMenuLayer::coopPressed},
        {"mpPressed:", &MainMenuLayer::mpPressed},
        {"exitPressed:", &MainMenuLayer::exitPressed},
        {"levelWorldPressed:", &MainMenuLayer::levelWorldPressed},
        {"createLevelsPressed:", &MainMenuLayer::createLevelsPressed},
        {"spLOWPressed:", &MainMenuLayer::spLOWPressed},
        {"mpLOWPressed:", &MainMenuLayer::mpLOWPressed},
        {"newsPressed:", &MainMenuLayer::newsPressed},
        {"promoPressed:", &MainMenuLayer::promoPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

void MainMenuLayer::noActionPressed(engine::Object*) {}

void MainMenuLayer::achievementsPressed(engine::Object*) {
    leaveFor(kActionAchievements);
}

void MainMenuLayer::optionsPressed(engine::Object*) {
    leaveFor(kActionOptions);
}

void MainMenuLayer::leaderboardsPressed(engine::Object*) {
    leaveFor(kActionSocial);
}

// Only notes the wish and starts the slide-out; carryOutPendingAction later swaps the layers. The
// lock keeps pad buttons and the back key out in the meantime.
void MainMenuLayer::leaveFor(int32_t action) {
    startOutAnimation();
    m_pendingAction = action;
    locked = true;
}

void MainMenuLayer::spPressed(engine::Object*) {
    startModeRoad(GameMode::SinglePlayer);
}

void MainMenuLayer::coopPressed(engine::Object*) {
    startModeRoad(GameMode::Coop);
}

void MainMenuLayer::mpPressed(engine::Object*) {
    startModeRoad(GameMode::Multiplayer);
}

// The play modes leave for another scene, so they fade at once and need no slide-out or pending
// action. A change already under way turns the press away, which keeps a double press from
// replacing the scene twice.
void MainMenuLayer::startModeRoad(GameMode mode) {
    if (sceneChangePending()) {
        return;
    }
    World* backdrop = world();
    loadMenuAvatarSheets(backdrop);
    clearItems();
    const SaveManager& save = SaveManager::instance();
    engine::Scene* next = nullptr;
    // packToShow is asked with (false, true) for single player, (true, false) for coop and (false,
    // false) for multiplayer. Single player goes to the level packs, the other two share the lobby
    // and differ in setup.coop.
    if (mode == GameMode::SinglePlayer) {
        next = SceneRouter::installed().goToLevelPacks(backdrop, save.packToShow(false, true), false);
    } else {
        GameSetup setup;
        setup.coop = mode == GameMode::Coop;
        setup.packId = save.packToShow(setup.coop, false);
        next = SceneRouter::installed().goWithSetup(backdrop, SceneKind::Lobby, setup, false);
    }
    fadeTo(next);
}

void MainMenuLayer::exitPressed(engine::Object*) {
    showExitPopup();
}

void MainMenuLayer::levelWorldPressed(engine::Object*) {
    // A non-zero action means a check is still unanswered or the menu is already leaving, so no
    // second request is sent.
    if (m_pendingAction != 0 || sceneChangePending()) {
        return;
    }
    // The action is stored before the request because onConnectionAvailable reads it to know which
    // road to take; an answer given during the call would otherwise find 0.
    m_pendingAction = kActionLevelWorld;
    locked = true;
    if (FrontServices::checkConnection) {
        FrontServices::checkConnection(this);
    } else {
        WebServiceClient::instance().checkConnection(this);
    }
}

// Unlike levelWorldPressed, this road asks for no connection first. The world may be null, and the
// router is then given null.
void MainMenuLayer::createLevelsPressed(engine::Object*) {
    if (sceneChangePending()) {
        return;
    }
    World* backdrop = world();
    if (backdrop) {
        backdrop->m_menuAvatar = 0;
    }
    clearItems();
    fadeTo(SceneRouter::installed().goToCommunity(backdrop, 3, false, false));
}

// Reached from onConnectionAvailable after levelWorldPressed has had its answer, not directly from
// a button.
void MainMenuLayer::openLevelWorld() {
    World* backdrop = world();
    clearItems();
    loadMenuAvatarSheets(backdrop);
    fadeTo(SceneRouter::installed().goToCommunity(backdrop, 1, false, false));
}

void MainMenuLayer::spLOWPressed(engine::Object*) {
    pressFeaturedTile(kFeaturedSp);
}

void MainMenuLayer::mpLOWPressed(engine::Object*) {
    pressFeaturedTile(kFeaturedMp);
}

void MainMenuLayer::pressFeaturedTile(int32_t tile) {
    // A tile without a featured level has its menu disabled and is no pad item.
    if (m_pendingAction != 0 || !m_featuredFound[tile]) {
        return;
    }
    const int32_t action = tile == kFeaturedSp ? kActionFeaturedSingle : kActionFeaturedMulti;
    m_pendingAction = action;
    locked = true;
    // With the level file in the cache no connection is needed: the action is cleared and the
    // level starts now. Otherwise the action stays set until the check is answered, and
    // onConnectionAvailable starts the level.
    if (hasLocalLevelFile(m_featuredRecords[tile])) {
        m_pendingAction = 0;
        startFeaturedLevel(action);
    } else if (FrontServices::checkConnection) {
        FrontServices::checkConnection(this);
    } else {
        WebServiceClient::instance().checkConnection(this);
    }
}

void MainMenuLayer::startFeaturedLevel(int32_t action) {
    OnlineContent* online = onlineContent();
    const int32_t tile = action == kActionFeaturedSingle ? kFeaturedSp : kFeaturedMp;
    // Tested again because time may have passed since the press while the connection was checked;
    // the online content may be gone or a scene change begun.
    if (!online || !m_featuredFound[tile] || sceneChangePending()) {
        return;
    }
    online->pendingShortIds.clear();
    // The session is a reference to the online content's current level, which the next scene works
    // from. The tile's record is copied into it, so setting the game mode below leaves the record
    // as it was.
    OnlineLevel& session = online->currentLevel();
    session.clear();
    session = m_featuredRecords[tile];
    clearItems();
    // The single-player tile goes through the pending-downloads scene with the slow fade of 1.0
    // and returns here. The multiplayer tile goes on to the lobby with the quick fade of 0.2.
    if (tile == kFeaturedSp) {
        engine::Director::instance()->replaceScene(engine::TransitionFade::createWithColor(
            kLevelFade, SceneRouter::installed().goToPendingDownloads(SceneKind::MainMenu),
            engine::Color3B{0, 0, 0}));
        return;
    }
    session.gameMode = GameMode::Multiplayer;
    GameSetup setup;
    setup.packId = session.packId;
    World* backdrop = world();
    if (backdrop) {
        // The match list holds just this one level.
        backdrop->setMatch({session.levelId}, 1);
    }
    loadMenuAvatarSheets(backdrop);
    fadeTo(SceneRouter::installed().goWithSetup(backdrop, SceneKind::Lobby, setup, false));
}

void MainMenuLayer::onConnectionAvailable() {
    // The action is taken and cleared before it is acted on, so the menu is no longer waiting
    // whatever the road does. An answer that finds 0 here has no effect.
    const int32_t action = m_pendingAction;
    m_pendingAction = 0;
    if (action == kActionLevelWorld) {
        openLevelWorld();
    } else if (action == kActionFeaturedSingle || action == kActionFeaturedMulti) {
        startFeaturedLevel(action);
    }
}

void MainMenuLayer::onRequestFailed(int32_t kind, const HttpError& error) {
    // Failures of other request kinds are passed over; the player is told only about the check
    // that a press was waiting for.
    if (kind == kConnectionCheck) {
        showConnectionFailedPopup(error);
    }
}

void MainMenuLayer::showConnectionFailedPopup(const HttpError& error) {
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        WebServiceClient::errorHeader(error), WebServiceClient::errorMessage(kConnectionCheck, error), this,
        static_cast<engine::ui::LayoutControlSelector>(&MainMenuLayer::clearPendingAction), true);
    // Closing the popup is what normally clears the action. Without a popup it must be cleared
    // here, or levelWorldPressed and pressFeaturedTile would refuse every later press.
    if (!popup) {
        m_pendingAction = 0;
        return;
    }
    popup->addButton(localizedText("OK"), 1);
    popup->setPosition(engine::Point(0.0f, 0.0f));
    popup->backCallsBack = true;
    popup->linkButtons(1);
    addChildWithZAndTag(popup, 100, kPopupTag);
}

void MainMenuLayer::clearPendingAction(engine::Object*, uint32_t) {
    m_pendingAction = 0;
}

void MainMenuLayer::carryOutPendingAction() {
    engine::Node* scene = getParent();
    const int32_t action = m_pendingAction;
    if (!scene) {
        return;
    }
    engine::Node* next = nullptr;
    int32_t tag = -1;
    switch (action) {
    case kActionOptions:
        next = MenuLayers::optionsMenu ? MenuLayers::optionsMenu(world(), 0) : nullptr;
        if (!next) {
            next = MenuStandInLayer::create("OptionsMenuLayer", 20);
        }
        tag = MainMenuScene::kOptionsTag;
        break;
    case kActionSocial:
        next = MenuLayers::socialMenu ? MenuLayers::socialMenu(world(), nullptr, false) : nullptr;
        if (!next) {
            next = MenuStandInLayer::create("SocialMenuLayer", 21);
        }
        tag = MainMenuScene::kSocialTag;
        break;
    case kActionAchievements:
        next = MenuLayers::achievementsTable ? MenuLayers::achievementsTable(world(), false) : nullptr;
        if (!next) {
            next = MenuStandInLayer::create("AchievementTableViewLayer", -1);
        }
        tag = MainMenuScene::kAchievementsTag;
        break;
    default:
        // The leaderboard view has no road in (no handler sets these codes): the menu stays.
        m_pendingAction = 0;
        // Since no other layer takes over, the menu is brought back in.
        prepareSlideIn();
        return;
    }
    // This layer goes; the scene may hold its last reference.
    retain();
    // The tag lets the scene find the new layer again by its kind.
    if (next) {
        scene->addChildWithZAndTag(next, 0, tag);
    }
    removeFromParentWithCleanup(true);
    // This may destroy the layer, so no member may be used after it.
    release();
}

// Pad activations run the same handlers as touches, so the guards inside those handlers hold for
// both.
void MainMenuLayer::onPadItemActivated(int tag, engine::PadButton) {
    switch (tag) {
    case kPadSinglePlayer:
        spPressed(nullptr);
        break;
    case kPadMultiplayer:
        mpPressed(nullptr);
        break;
    case kPadOptions:
        leaveFor(kActionOptions);
        break;
    case kPadSocial:
        leaveFor(kActionSocial);
        break;
    case kPadCoop:
        coopPressed(nullptr);
        break;
    case kPadCommunity:
        levelWorldPressed(nullptr);
        break;
    case kPadEditorHub:
        createLevelsPressed(nullptr);
        break;
    case kPadFeaturedSingle:
        spLOWPressed(nullptr);
        break;
    case kPadFeaturedMulti:
        mpLOWPressed(nullptr);
        break;
    case kPadNews:
        openNews();
        break;
    case kPadPromo:
        promoPressed(nullptr);
        break;
    case kPadExit:
        // Exit goes by way of the system key and so respects the lock, which showExitPopup itself
        // does not test.
        onSystemKey(1);
        break;
    default:
        break;
    }
}

void MainMenuLayer::onSystemKey(int code) {
    // Code 1 is what the pad's back button sends too. showExitPopup sets the lock, so pressing
    // back again does not stack a second popup.
    if (code == 1 && !locked) {
        showExitPopup();
    }
}

void MainMenuLayer::onButtonDown(int player, engine::PadButton button) {
    // While locked, by an open exit popup or a menu on its way out, the menu takes no pad input at
    // all.
    if (locked) {
        return;
    }
    switch (button) {
    case kKeyActivate:
        // The player is remembered only for the activate button, not for moves or shortcuts.
        m_lastPadPlayer = player;
        handlePadKey(player, button);
        break;
    case kKeyBack:
        onSystemKey(1);
        break;
    // X and Y are shortcuts to options and social that work wherever the focus is.
    case engine::PadButton::X:
        leaveFor(kActionOptions);
        break;
    case engine::PadButton::Y:
        leaveFor(kActionSocial);
        break;
    default:
        handlePadKey(player, button);
        break;
    }
}

void MainMenuLayer::showExitPopup() {
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        localizedText("POP_EXIT_GAME"), localizedText("POP_EXIT_GAME_NOTE"), this,
        static_cast<engine::ui::LayoutControlSelector>(&MainMenuLayer::onExitPopupClosed), true);
    if (!popup) {
        return;
    }
    popup->setPosition(engine::Point(0.0f, 0.0f));
    // The tags 2 and 0 are what onExitPopupClosed reads to tell leaving from staying.
    popup->addButton(localizedText("EXIT"), 2);
    popup->addButton(localizedText("CANCEL"), 0);
    popup->backCallsBack = true;
    popup->linkButtons(0);
    // Locked only once the popup exists; if creating it failed, a lock would have nothing to lift
    // it.
    locked = true;
    addChildWithZAndTag(popup, 100, kPopupTag);
}

void MainMenuLayer::onExitPopupClosed(engine::Object* sender, uint32_t) {
    locked = false;
    const auto* button = dynamic_cast<engine::Node*>(sender);
    // A sender that is null or not a node counts as cancel, like the button with tag 0. Only a
    // node with another tag goes on to leave the game.
    if (!button || button->getTag() == 0) {
        return;
    }
    // Both saves come before the director is ended, so progress and achievements are written while
    // the game still runs. An installed hook replaces its default instead of adding to it.
    if (FrontServices::saveProgress) {
        FrontServices::saveProgress();
    } else {
        SaveManager::instance().save();
    }
    if (FrontServices::saveAchievementCache) {
        FrontServices::saveAchievementCache();
    } else if (theAchievementCache) {
        theAchievementCache->save();
    }
    if (FrontServices::endDirector) {
        FrontServices::endDirector();
    } else {
        engine::Director::instance()->end();
    }
}

bool MainMenuLayer::onTouchBegan(engine::Touch* touch, void*) {
    // The avatar goes to the finger on first contact already, not only once the finger moves.
    moveBackdropAvatar(touch);
    return true;
}

void MainMenuLayer::onTouchMoved(engine::Touch* touch, void*) {
    moveBackdropAvatar(touch);
}

void MainMenuLayer::onTouchEnded(engine::Touch* touch, void*) {
    // Developer taps are counted on release, at the point where the finger was lifted.
    developerTap(touch->getLocation());
}

void MainMenuLayer::moveBackdropAvatar(engine::Touch* touch) {
    auto* scene = dynamic_cast<MainMenuScene*>(getParent());
    // The avatar follows the finger only over backdrop level 488, and only while its world and
    // render layer exist.
    if (!scene || scene->backdropLevelId() != 488 || !scene->world() || !scene->renderLayer()) {
        return;
    }
    World* backdrop = scene->world();
    if (backdrop->m_avatars.empty()) {
        return;
    }
    engine::Point point = touch->getLocation();
    // The touch is brought into the space of render layer 0, so that layer's own offset and scale
    // are taken into account. Without that layer's node the touch location is used as it is.
    if (const WorldLayerEntry* entry = scene->renderLayer()->layerEntry(0); entry && entry->layerNode) {
        point = entry->layerNode->convertToNodeSpace(point);
    }
    // World positions are in metres at 64 points each: a point at (640, 320) puts the first avatar
    // at (10, 5).
    backdrop->m_avatars.front()->setPosition(
        q::Position{point.x / kPointsPerMetre, point.y / kPointsPerMetre, 0.0f});
}

// Counts a fixed run of taps, first in the top left corner, then in the bottom right. Once the run
// is complete, further taps change nothing, so the developer menu stays on.
void MainMenuLayer::developerTap(const engine::Point& point) {
    constexpr int32_t complete = kTapsInFirstRegion + kTapsInSecondRegion;
    if (m_developerTaps >= complete) {
        return;
    }
    const engine::Size window = engine::engineWindowSize();
    // y grows upwards. In a window of 960 by 640 the top left corner is x below 240 and y above
    // 480, the bottom right x above 720 and y below 160.
    const bool topLeft = point.x < window.width * 0.25f && point.y > window.height * 0.75f;
    const bool bottomRight = point.x > window.width * 0.75f && point.y < window.height * 0.25f;
    const bool fits = m_developerTaps < kTapsInFirstRegion ? topLeft : bottomRight;
    // A tap elsewhere starts the run over from 0 and switches the developer menu off. One top-left
    // tap too many is also a miss, and does not count as the first tap of a new run.
    if (!fits) {
        m_developerTaps = 0;
        setDeveloperMenu(false);
        return;
    }
    ++m_developerTaps;
    if (m_developerTaps == complete) {
        setDeveloperMenu(true);
    }
}
