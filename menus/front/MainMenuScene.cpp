/*
 * Builds the menu's scene around a world whose level plays as the backdrop, in a world made here
 * or in one passed in. Both ways of starting put the render layer in first, then the menu or what
 * stands in its place, then choose and load the backdrop level and schedule the frame update. The
 * menu layer is not kept in a member but looked up by tag, so the code that needs it also copes
 * with a scene that shows something else. Each frame serves network responses first, then a
 * pending refresh, then the backdrop.
 */
#include "menus/front/MainMenuScene.h"

#include "engine/core/base/Create.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/front/ContinueOrMainMenuPopup.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/front/MenuStandInLayer.h"
#include "menus/packs/PackBackdrop.h"
#include "menus/social/AchievementTableViewLayer.h"
#include "online/http/HttpClient.h"
#include "online/service/WebServiceClient.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "save/progress/SaveManager.h"
#include "services/audio/Ambience.h"
#include "services/localisation/Localisation.h"
#include "services/social/SocialPlatformI.h"
#include "ui/screens/PopupLayer.h"

#include <memory>

namespace {

// The count is inclusive: 80 completed levels bring the late backdrops, 79 do not.
constexpr int32_t kLateLevelCount = 80;

} // namespace

MainMenuScene* MainMenuScene::create(TimeOfDay timeOfDay) {
    return engine::initAndAutorelease(new MainMenuScene,
                                      [&](MainMenuScene* s) { return s->initWithTimeOfDay(timeOfDay); });
}

MainMenuScene* MainMenuScene::createWithWorld(World* world, int32_t optionsTag, int32_t errorKind) {
    return engine::initAndAutorelease(
        new MainMenuScene, [&](MainMenuScene* s) { return s->initWithWorld(world, optionsTag, errorKind); });
}

// The save counts only for dawn and the default case. At dawn, 80 completed levels give 1808
// whatever the last pack was; with 79, another last pack than 3 and no new pack 3, the result is
// 106.
int32_t MainMenuScene::backdropLevel(TimeOfDay timeOfDay, bool atStart) {
    const SaveManager& save = SaveManager::instance();
    const bool late = save.totalCompletedLevels(false) >= kLateLevelCount;
    switch (timeOfDay) {
    case TimeOfDay::Dawn:
        if (save.lastPack() == 3 || late || (atStart && save.isPackNew(3, false))) {
            return 1808;
        }
        return 106;
    case TimeOfDay::Day:
        return 108;
    case TimeOfDay::Dusk:
        return 109;
    // Night lands here, and so would a value outside the enum.
    default:
        if (save.lastPack() == 2 || late) {
            return 488;
        }
        return 110;
    }
}

bool MainMenuScene::initWithTimeOfDay(TimeOfDay timeOfDay) {
    if (!Scene::init()) {
        return false;
    }
    m_renderLayer = WorldRenderLayer::create();
    if (!m_renderLayer) {
        return false;
    }
    addChildWithZAndTag(m_renderLayer, 0, kRenderLayerTag);
    // The scene owns its world through a keeper until a loading scene takes it on; the menu works on
    // it from the start.
    auto world = std::make_unique<World>(this, m_renderLayer, new LevelInfo(timeOfDay));
    // Taken before the move below, which empties the unique_ptr. From then on m_world is a plain
    // pointer that owns nothing.
    m_world = world.get();
    if (WorldKeeper* keeper = WorldKeeper::create(std::move(world))) {
        addChildWithZAndTag(keeper, -1000, WorldKeeper::kTag);
    } else {
        // The world was handed to the call that failed, so the pointer must not outlive it.
        m_world = nullptr;
        return false;
    }
    // The popup takes the menu's place, so while it stands alone a lookup of kMenuLayerTag finds
    // nothing and the refreshes below skip the menu.
    if (SaveManager::instance().canResumeLastLevel()) {
        if (ContinueOrMainMenuPopup* popup = ContinueOrMainMenuPopup::create()) {
            addChildWithZAndTag(popup, 1, kContinuePopupTag);
        }
    } else if (MainMenuLayer* layer = MainMenuLayer::create(m_world, -1)) {
        addChildWithZAndTag(layer, 1, kMenuLayerTag);
    }
    m_backdropLevel = backdropLevel(timeOfDay, true);
    // A level that cannot be read leaves the backdrop empty; the menu works all the same.
    m_world->loadLevel(m_backdropLevel);
    SaveManager::instance().startCloudSync(false);
    scheduleUpdate();
    return true;
}

bool MainMenuScene::initWithWorld(World* world, int32_t optionsTag, int32_t errorKind) {
    if (!Scene::init() || !world) {
        return false;
    }
    // The layer must be the world's own, as that is the one the world draws through. A null world
    // or a layer of another type fails here, before anything in the world has been changed.
    m_renderLayer = dynamic_cast<WorldRenderLayer*>(world->m_renderLayer);
    if (!m_renderLayer) {
        return false;
    }
    m_world = world;
    // The world still points at the scene it was used in before, so it is turned to this one.
    world->m_scene = this;
    world->m_editor = false;
    if (world->levelInfo()) {
        world->levelInfo()->setUserLevel(false);
        world->levelInfo()->setKeepLoadedLevel(false);
    }
    // A world that comes from another screen brings its render layer along.
    if (m_renderLayer->getParent()) {
        // A node has one parent at a time, so the layer leaves the old one before it is added
        // here. It stays in use, hence no cleanup.
        m_renderLayer->removeFromParentWithCleanup(false);
    }
    addChildWithZAndTag(m_renderLayer, 0, kRenderLayerTag);
    // Sign-in and cloud sync start only on the way to the menu itself; a return to the options hub
    // skips both.
    if (optionsTag == -1) {
        if (theSocialPlatform) {
            theSocialPlatform->signIn(0);
        }
        SaveManager::instance().startCloudSync(false);
        if (MainMenuLayer* layer = MainMenuLayer::create(world, -1)) {
            addChildWithZAndTag(layer, 1, kMenuLayerTag);
        }
    } else {
        // Back to the options hub, in the menu's place.
        engine::Node* options = MenuLayers::optionsMenu ? MenuLayers::optionsMenu(world, 0) : nullptr;
        if (!options) {
            options = MenuStandInLayer::create("OptionsMenuLayer", 20);
        }
        if (options) {
            addChildWithZAndTag(options, 0, optionsTag);
        }
    }
    m_renderLayer->setFadeAlpha(255);
    const TimeOfDay timeOfDay = world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    m_backdropLevel = backdropLevel(timeOfDay, false);
    world->loadLevel(m_backdropLevel);
    playAmbience(timeOfDay, true);
    // Comes after the menu has been added, because the popup looks for the menu layer to lock it
    // and attach itself there.
    if (errorKind != -1) {
        showServerErrorPopup(errorKind);
    }
    scheduleUpdate();
    return true;
}

void MainMenuScene::showServerErrorPopup(int32_t kind) {
    // An unknown kind keeps this text; only the two kinds below replace it.
    const char* key = "SERVER_ERROR_MESSAGE_GENERIC";
    if (kind == SceneMakers::menuErrorDownload) {
        key = "SERVER_ERROR_MESSAGE_LEVEL_DOWNLOAD";
    } else if (kind == SceneMakers::menuErrorNotALevel) {
        key = "SERVER_ERROR_MESSAGE_LEVEL_NOT_READABLE";
    }
    const std::string message = localizedText(key);
    engine::ui::PopupLayer* popup =
        engine::ui::PopupLayer::create(WebServiceClient::errorHeader(), message, nullptr, nullptr, true);
    if (!popup) {
        return;
    }
    popup->setPosition(engine::Point(0.0f, 0.0f));
    popup->backCallsBack = true;
    popup->linkButtons(1);
    // Over the menu the popup becomes the menu's child and locks it. Over the options hub there is
    // no menu to lock, so the scene holds the popup.
    if (auto* layer = dynamic_cast<MainMenuLayer*>(findChildByTag(kMenuLayerTag))) {
        layer->locked = true;
        layer->addChildWithZAndTag(popup, 100, kPopupTag);
    } else {
        addChildWithZAndTag(popup, 100, kPopupTag);
    }
}

// Only a flag is set, so several calls between two frames lead to one refresh.
void MainMenuScene::refresh() {
    m_refresh = true;
}

void MainMenuScene::update(float dt) {
    if (theHttpClient) {
        // Responses go out before the flag is read, so a refresh asked for by one of their
        // handlers is shown in this same frame.
        theHttpClient->pump();
        theHttpClient->dispatchResponses();
    }
    if (m_refresh) {
        // Cleared before the work, so that a request made during the reload survives until the
        // next frame.
        m_refresh = false;
        // The achievements table in the menu's place shows the marks as they are now; the menu
        // shows its statistics anew.
        if (auto* table = dynamic_cast<AchievementTableViewLayer*>(findChildByTag(kAchievementsTag))) {
            table->reloadCards();
        }
        if (auto* layer = dynamic_cast<MainMenuLayer*>(findChildByTag(kMenuLayerTag))) {
            layer->refresh();
        }
    }
    stepBackdropWorld(m_world, m_renderLayer, m_camera, dt, false);
}

void MainMenuScene::onEnterTransitionFinished() {
    Scene::onEnterTransitionFinished();
    // Called directly and not through the flag, so the menu is up to date without waiting for the
    // next update.
    if (auto* layer = dynamic_cast<MainMenuLayer*>(findChildByTag(kMenuLayerTag))) {
        layer->refresh();
    }
}
