/*
 * Carries the game from one screen to the next. The factories store what the target needs and
 * share one init, which keeps the left screen alive until entering has taken the world from it.
 * update then starts the build of the target, which is finished at once or when a reply brings the
 * level's bytes, and replaceWithTarget hands the world over and starts the fade. m_started keeps
 * the build from running again, m_targetBuilt lets the replacement begin and m_replaced marks it
 * as done.
 */
#include "play/router/LoadingScene.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/runtime/TimeValue.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "online/content/LevelStartContent.h"
#include "online/http/HttpClient.h"
#include "online/service/OnlineLevel.h"
#include "online/service/WebServiceClient.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/router/LoadingLayer.h"
#include "play/screens/GameScene.h"
#include "play/screens/MenuScene.h"
#include "play/screens/OnlineLevelFetch.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/SessionLevel.h"
#include "play/screens/WorldKeeper.h"
#include "save/progress/SaveManager.h"
#include "services/audio/Ambience.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "services/social/SocialPlatformI.h"
#include "services/util/TextFormat.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr int32_t kLayerTag = 0;
// A game scene holding a child with this tag counts as left from its result, the one case in which
// an owed rating is sent.
constexpr int32_t kResultLayerTag = 5;
// The marker of a community level downloaded for a multiplayer round.
constexpr int32_t kDownloadedRoundMarker = -1337;
// The resets of a level start: a new level, a later multiplayer round, a resume at a checkpoint.
constexpr uint32_t kNewLevelEntry = ResetLevelEntry | ResetNewAttempt;
constexpr uint32_t kNextRoundEntry = ResetLevelEntry | ResetNextRound | ResetNewAttempt;
// ResetNewAttempt is left out here, unlike in the two sets above, so a resume does not ask for a
// new attempt.
constexpr uint32_t kCheckpointEntry = ResetLevelEntry | ResetRespawn;

// A kind made of a number that names no screen is no target either.
bool isTargetKind(SceneKind kind) {
    // Without a default case a compiler can warn about a kind added to the enum later. A number
    // outside the enum falls through to the last return, and a refused kind makes initCommon fail.
    switch (kind) {
    case SceneKind::Game:
    case SceneKind::MainMenu:
    case SceneKind::Editor:
    case SceneKind::LevelPacks:
    case SceneKind::LevelSelect:
    case SceneKind::Lobby:
    case SceneKind::MultiplayerLevelSelect:
    case SceneKind::Credits:
    case SceneKind::Community:
    case SceneKind::PendingDownloads:
    case SceneKind::OnlineLevelList:
        return true;
    case SceneKind::Intro:
    case SceneKind::Splash:
        return false;
    }
    return false;
}

// The avatar the menus show: its sheets replace the loaded ones.
void loadAvatarSheetsOf(int32_t avatar) {
    // Without a render state the chosen definition stays as it was too.
    if (!g_worldRenderState) {
        return;
    }
    XmlNode* root = firstChildElement(GameData::instance()->avatarsDocument().first_node());
    XmlNode* chosen = firstChildElement(root);
    // Steps through the siblings from the first avatar. A number past the end leaves chosen null,
    // which stands for the first avatar of the document.
    for (int32_t i = 0; i < avatar && chosen; ++i) {
        chosen = nextSiblingElement(chosen);
    }
    g_avatarDefinition = chosen;
    // Avatar sheets load once for each render state, so the flag has to be cleared before the call
    // or the old sheets would stay.
    g_avatarSheetsLoaded = false;
    loadAvatarSpritesheets(0);
}

void resetMenuAvatar(World* world) {
    // An avatar already at 0 is left alone, which spares a reload of its sheets whenever a menu is
    // made.
    if (world && world->m_menuAvatar != 0) {
        world->m_menuAvatar = 0;
        loadAvatarSheetsOf(0);
    }
}

// The in-game sound pauses while the level is prepared.
void pausePlaySound() {
    GameData* data = GameData::instance();
    data->playPaused = true;
    data->updateSound();
}

const char* timeOfDayGroup(TimeOfDay timeOfDay) {
    // The table is indexed by numberOf, so its order has to match those numbers. A time of day
    // that is not known reads as night.
    static const char* const names[] = {"dawn", "day", "dusk", "night"};
    return isKnown(timeOfDay) ? names[numberOf(timeOfDay)] : "night";
}

// The id of the level the record points at in the story lists; the record's time of day and index
// move to the group and position that are played.
int32_t storyLevelId(LevelInfo& info, bool coop) {
    const XmlNode* pack = firstChildElement(levelModeList(coop ? "coop_levels" : "sp_levels"), "pack");
    while (pack && xmlIntAttribute(pack, "id", -1) != info.packId()) {
        pack = nextSiblingElement(pack, "pack");
    }
    // The result is 0 when the pack, or a group with levels in it, cannot be found.
    if (!pack) {
        return 0;
    }
    const XmlNode* group = firstChildElement(pack, timeOfDayGroup(info.timeOfDay()));
    // A missing or empty group is replaced by the first one that has levels, tried from dawn to
    // night. In a pack with day and night levels only, a dusk record gets a day level.
    if (!firstChildElement(group)) {
        group = nullptr;
        for (TimeOfDay time : {TimeOfDay::Dawn, TimeOfDay::Day, TimeOfDay::Dusk, TimeOfDay::Night}) {
            const XmlNode* candidate = firstChildElement(pack, timeOfDayGroup(time));
            if (firstChildElement(candidate)) {
                group = candidate;
                break;
            }
        }
    }
    if (!group) {
        return 0;
    }
    int32_t count = 0;
    for (const XmlNode* level = firstChildElement(group); level; level = nextSiblingElement(level)) {
        ++count;
    }
    // An index outside the group goes back to the first level and is stored that way: index 12 in
    // a group of 10 becomes 0. The loop below relies on this to stay within the list.
    if (info.levelIndex() < 0 || info.levelIndex() >= count) {
        info.setLevelIndex(0);
    }
    const XmlNode* level = firstChildElement(group);
    for (int32_t i = 0; i < info.levelIndex(); ++i) {
        level = nextSiblingElement(level);
    }
    return xmlIntAttribute(level, "id", 0);
}

// A level left at a checkpoint starts there, unless it was the last but one or later.
bool resumeAtCheckpoint(World& world, int32_t levelId) {
    const int32_t stored = SaveManager::instance().levelCheckpoint(levelId);
    const int32_t count = static_cast<int32_t>(world.checkpoints().list().size());
    // With 6 checkpoints, stored values 1 to 4 resume, while 0 and 5 start the level from its
    // beginning. With two checkpoints or fewer no value resumes.
    if (stored <= 0 || stored >= count - 1) {
        return false;
    }
    // The index is set before the reset, so that the respawn it asks for can start from there.
    world.checkpoints().setIndex(stored);
    world.reset(kCheckpointEntry);
    return true;
}

// A level played from its beginning opens on its start screen and pans in.
void showStartScreen(World& world) {
    world.setState(PlayState::StartScreen);
}

} // namespace

LoadingScene* LoadingScene::create(World* world, SceneKind kind, bool showLayer) {
    // One flag both shows the layer and fills it, so a layer made here holds the target for its
    // minimum time.
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        return s->initCommon(world, kind, showLayer, showLayer, false);
    });
}

LoadingScene* LoadingScene::createForLevel(World* world, SceneKind kind, GameSetup setup, bool showLayer) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_setup = setup;
        // Pack ids of 0 and below give index 0. startLevel later reads this index: 4 or more leads
        // to the online pack path, so pack 5 plays the session's bytes and pack 2 a story file.
        s->m_index = setup.packId > 0 ? setup.packId : 0;
        return s->initCommon(world, kind, showLayer, showLayer, false);
    });
}

LoadingScene* LoadingScene::createForEditor(World* world, std::optional<EditorOpening> opening,
                                            bool showLayer) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_editorOpening = std::move(opening);
        return s->initCommon(world, SceneKind::Editor, showLayer, showLayer, false);
    });
}

LoadingScene* LoadingScene::createForLevelList(World* world, SceneKind kind, int32_t index,
                                               TimeOfDay timeOfDay, const GameSetup& setup, bool showLayer,
                                               bool plain) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_index = index;
        s->m_listTimeOfDay = timeOfDay;
        s->m_setup = setup;
        // A plain list gets an empty layer, which has no minimum time and so adds no wait.
        return s->initCommon(world, kind, showLayer, !plain, false);
    });
}

LoadingScene* LoadingScene::createWithIndex(World* world, SceneKind kind, int32_t index,
                                            const GameSetup& setup, bool showLayer) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_index = index;
        s->m_setup = setup;
        return s->initCommon(world, kind, showLayer, true, false);
    });
}

LoadingScene* LoadingScene::createForLevelPacks(World* world, int32_t index, bool showLayer) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_index = index;
        return s->initCommon(world, SceneKind::LevelPacks, showLayer, true, false);
    });
}

LoadingScene* LoadingScene::createForCredits(World* world) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        // The empty layer adds no wait, but being shown it still stops the ambience, starts the
        // sound's fade and gives the replacement its longer fade of 1 s.
        return s->initCommon(world, SceneKind::Credits, true, false, false);
    });
}

LoadingScene* LoadingScene::createForMainMenuPage(World* world) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        // makeMainMenu hands the page on. With no layer the sounds are left alone and the fade
        // takes 0.2 s.
        s->m_menuPage = 20;
        return s->initCommon(world, SceneKind::MainMenu, false, false, false);
    });
}

LoadingScene* LoadingScene::createWithReveal(World* world, SceneKind kind, bool slow) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        // A slow reveal fades for 4 s. finishLevelStart pauses the level for it, and update lets
        // the level run again during the fade.
        s->m_slowReveal = slow;
        return s->initCommon(world, kind, true, !slow, false);
    });
}

LoadingScene* LoadingScene::createForCurrentLevel(World* world) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        return s->initCommon(world, SceneKind::Game, true, true, false);
    });
}

LoadingScene* LoadingScene::createForMainMenu(SceneKind returnTarget) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        // The target kind below is the pending downloads, not a menu: returnTarget decides where
        // the scene goes when no level comes out of them.
        s->m_returnTarget = returnTarget;
        World* world = World::instance();
        if (!world) {
            // No screen has a world yet: this scene makes the one the next screens share.
            WorldRenderLayer* layer = WorldRenderLayer::create();
            if (!layer) {
                return false;
            }
            s->m_ownedWorld = std::make_unique<World>(s, layer, new LevelInfo());
            // The layer is held apart from the world because the destructor drops the world first,
            // while its render layer still has to exist.
            s->m_heldRenderLayer = layer;
            layer->retain();
            world = s->m_ownedWorld.get();
        }
        return s->initCommon(world, SceneKind::PendingDownloads, true, true, true);
    });
}

LoadingScene* LoadingScene::createForCommunity(World* world, int32_t page, bool showLayer,
                                               bool layerContent) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_communityPage = page;
        return s->initCommon(world, SceneKind::Community, showLayer, layerContent, false);
    });
}

SceneKind LoadingScene::currentSceneKind() {
    // Game is the answer in doubt: with no running scene, and for a scene that nobody recognises.
    // initCommon therefore checks the type of the source scene again before it uses it as a game
    // scene.
    const engine::Scene* running = engine::Director::instance()->getRunningScene();
    if (!running) {
        return SceneKind::Game;
    }
    if (dynamic_cast<const MenuScene*>(running)) {
        return SceneKind::Intro;
    }
    if (SceneMakers::kindOfScene) {
        if (const std::optional<SceneKind> kind = SceneMakers::kindOfScene(running)) {
            return *kind;
        }
    }
    return SceneKind::Game;
}

bool LoadingScene::initCommon(World* world, SceneKind kind, bool showLayer, bool layerContent,
                              bool downloading) {
    if (!Scene::init() || !isTargetKind(kind)) {
        return false;
    }
    m_targetKind = kind;
    m_world = world;
    m_showLoadingLayer = showLayer;
    m_started = false;
    m_replaced = false;
    m_targetBuilt = false;
    m_targetScene = nullptr;
    m_sourceKind = currentSceneKind();
    // The screen that shows the world stays until this scene has entered and taken the world over,
    // even when it is replaced without a transition.
    if (world && world->m_scene && world->m_scene != this) {
        // A world already given to this scene is left out by the test above, because a scene that
        // retains itself would not be freed if it never entered.
        m_sourceScene = world->m_scene;
        m_sourceScene->retain();
    }
    if (m_sourceKind == SceneKind::Game && world) {
        if (auto* scene = dynamic_cast<GameScene*>(world->m_scene)) {
            // Looked up now, while the source scene is still there; update needs the answer after
            // the source has been released.
            m_leftFromResult = scene->hasChild(kResultLayerTag);
        }
    }
    if (showLayer) {
        LoadingLayer* layer = LoadingLayer::create(layerContent, downloading, world, kind);
        if (!layer) {
            return false;
        }
        addChildWithZAndTag(layer, 0, kLayerTag);
        // The sound's fade starts at full strength here and ends in onEnterTransitionDidFinish,
        // which stops the events. Both ends depend on the same flag, so a scene without a layer
        // leaves the sounds running.
        stopAmbience(false);
        GameData* data = GameData::instance();
        data->fadingOut = true;
        data->fadeFactor = 1.0f;
    }
    return true;
}

LoadingScene::~LoadingScene() {
    // Requests let go of this scene first, so that a late reply does not call into an object being
    // destroyed.
    WebServiceClient::instance().detachOwner(this);
    releaseSourceScene();
    if (m_targetScene) {
        m_targetScene->release();
        m_targetScene = nullptr;
    }
    // A world still held here goes with the scene, before its render layer.
    m_ownedWorld.reset();
    if (m_heldRenderLayer) {
        m_heldRenderLayer->release();
        m_heldRenderLayer = nullptr;
    }
}

LoadingLayer* LoadingScene::loadingLayer() const {
    // Null for a scene made without a layer; update then has no minimum time to wait for.
    return dynamic_cast<LoadingLayer*>(findChildByTag(kLayerTag));
}

void LoadingScene::onEnter() {
    Scene::onEnter();
    // The screen being left hands its world over: it is gone once the transition ends.
    // A world made for this scene was given to it after its creation.
    engine::Node* owner =
        m_sourceScene ? m_sourceScene : (m_world && m_world->m_scene == this ? this : nullptr);
    // A world made by createForMainMenu is owned already and stays as it is. When takeWorld
    // returns null, the scene goes on using m_world without owning it.
    if (m_world && !m_ownedWorld && owner) {
        if (std::unique_ptr<World> taken = WorldKeeper::takeWorld(owner, m_world)) {
            m_ownedWorld = std::move(taken);
            m_heldRenderLayer = dynamic_cast<engine::Node*>(m_world->m_renderLayer);
            if (m_heldRenderLayer) {
                m_heldRenderLayer->retain();
            }
        }
    }
    // Done last, because takeWorld still needs the owner and this may be its final reference.
    releaseSourceScene();
}

void LoadingScene::releaseSourceScene() {
    if (m_sourceScene) {
        // The member is cleared before the release, so whatever the release sets off finds no
        // stale pointer, and a second call does nothing.
        engine::Node* source = m_sourceScene;
        m_sourceScene = nullptr;
        source->release();
    }
}

void LoadingScene::onExit() {
    Scene::onExit();
}

void LoadingScene::onEnterTransitionFinished() {
    onEnterTransitionDidFinish();
}

void LoadingScene::onEnterTransitionDidFinish() {
    // Updates start here and not in onEnter, so no target is built while the transition into this
    // scene still runs.
    scheduleUpdate();
    GameData* data = GameData::instance();
    if (m_showLoadingLayer) {
        data->stopAllEvents(true);
        data->fadingOut = false;
        data->fadeFactor = 1.0f;
    }
    // The call names Scene's version, because the unqualified one would come back here through the
    // override and go on without end.
    Scene::onEnterTransitionFinished();
    SaveManager::instance().save();
    // A hook, when one is installed, takes the place of the save manager's own submission, so the
    // scores are not sent by both.
    if (submitLeaderboardScores) {
        submitLeaderboardScores();
    } else {
        SaveManager::instance().submitLeaderboardScores();
    }
    if (theAchievementCache) {
        theAchievementCache->save();
        if (theSocialPlatform && theSocialPlatform->isSignedIn()) {
            theAchievementCache->resendAchievements();
        }
    }
    // Runs after this scene has let go of the source screen and before update builds the target,
    // so textures of the old screen can go before new ones are loaded.
    engine::TextureCache::instance()->removeUnusedTextures();
}

void LoadingScene::update(float) {
    // What follows depends on the phase. Before the start an owed rating is sent or the target is
    // built; once started, the scene waits for replies and for the minimum time; after the
    // replacement it keeps the sound going and ends the pause of a slow reveal.
    GameData::instance()->updateSound();
    if (m_replaced) {
        // With a fade of 4 s the level begins to run about halfway through it.
        if (m_slowReveal && m_targetKind != SceneKind::Credits && m_world &&
            engine::getMilliseconds() - m_replaceTime > 2000.0) {
            m_world->setPaused(false);
        }
        return;
    }
    if (m_started) {
        if ((m_downloadPending || m_ratingPending) && theHttpClient) {
            // Replies are dispatched from inside this call, so a handler can set the target here
            // and the test below sees it in the same update.
            theHttpClient->pump();
            theHttpClient->dispatchResponses();
        }
        if (!m_targetBuilt) {
            return;
        }
        // A layer with content holds the target until it was shown long enough; an empty one (no
        // minimum) holds nothing.
        if (LoadingLayer* layer = loadingLayer();
            layer && layer->minDisplayTime() > 0.0f && !(layer->shownTime() > layer->minDisplayTime())) {
            // The time shown has to exceed the minimum: at exactly 2.5 s the scene waits for one
            // more update, and a minimum of -1 after a touch skips the wait.
            return;
        }
        replaceWithTarget();
        return;
    }
    // A sent rating sets m_started and so holds the build back until onLevelRated or
    // onRequestFailed clears it. The choice is cleared when it is sent, so the next pass goes on
    // to the build.
    if (!m_ratingPending && m_leftFromResult && sendOwedRating()) {
        return;
    }
    // Set before the build, because a target that needs a download leaves buildTarget without a
    // scene and the next update must not ask for it again.
    m_started = true;
    buildTarget();
}

void LoadingScene::replaceWithTarget() {
    if (!m_targetScene) {
        return;
    }
    const float duration = m_slowReveal ? 4.0f : (m_showLoadingLayer ? 1.0f : 0.2f);
    engine::Scene* target = m_targetScene;
    // The target takes the world this scene holds before the fade shows it.
    if (m_ownedWorld) {
        // Ownership moves to the target, but m_world still points at the same world and is used
        // below and in update.
        WorldKeeper::giveWorld(target, std::move(m_ownedWorld));
    }
    engine::Director::instance()->replaceScene(
        engine::TransitionFade::createWithColor(duration, target, engine::Color3B{0, 0, 0}));
    m_replaced = true;
    m_replaceTime = engine::getMilliseconds();
    // Brings back the ambience that was stopped when the layer was made, for a world that plays a
    // level and not for the credits.
    if (m_world && m_world->playsLevel() && m_targetKind != SceneKind::Credits && m_world->levelInfo()) {
        playAmbience(m_world->levelInfo()->timeOfDay(), m_world->m_ambienceVariant != 0);
    }
    m_targetScene = nullptr;
    // The reference taken in setTarget goes last, once the transition has been made with the
    // scene.
    target->release();
}

void LoadingScene::setTarget(engine::Scene* scene) {
    // The new scene is retained before the old one is released, so setting the same scene twice
    // does not destroy it. m_targetBuilt follows the pointer: after a null, update does not go on
    // to the replacement.
    if (scene) {
        scene->retain();
    }
    if (m_targetScene) {
        m_targetScene->release();
    }
    m_targetScene = scene;
    m_targetBuilt = scene != nullptr;
}

engine::Scene* LoadingScene::makeMainMenu(int32_t flag) {
    // The avatar goes back to 0 before the menu is built, so the menu is made with its own sheets
    // loaded.
    resetMenuAvatar(m_world);
    return SceneMakers::mainMenu ? SceneMakers::mainMenu(m_world, m_menuPage, flag) : nullptr;
}

void LoadingScene::buildTarget() {
    const auto backdrop = [](uint8_t mode) { menuBackdropMode = mode; };
    // Game and PendingDownloads may return without a target while a level is on its way; a reply
    // handler sets it later. The other kinds ask their maker here, and one that is not installed
    // gives a null target.
    switch (m_targetKind) {
    case SceneKind::Game:
        startLevel();
        return;
    case SceneKind::MainMenu:
        backdrop(1);
        setTarget(makeMainMenu(-1));
        return;
    case SceneKind::Editor:
        backdrop(0);
        setTarget(SceneMakers::editor ? SceneMakers::editor(m_world, std::move(m_editorOpening)) : nullptr);
        // A moved-from optional still counts as holding a value, so it is emptied explicitly.
        m_editorOpening.reset();
        return;
    case SceneKind::LevelPacks:
        backdrop(1);
        setTarget(SceneMakers::levelPacks ? SceneMakers::levelPacks(m_world, m_index, m_setup) : nullptr);
        return;
    case SceneKind::LevelSelect:
        backdrop(1);
        setTarget(SceneMakers::levelSelect
                      ? SceneMakers::levelSelect(m_world, m_index, m_listTimeOfDay, m_setup)
                      : nullptr);
        return;
    case SceneKind::Lobby:
        backdrop(1);
        setTarget(SceneMakers::multiplayerLobby ? SceneMakers::multiplayerLobby(m_world, m_setup) : nullptr);
        return;
    case SceneKind::MultiplayerLevelSelect:
        backdrop(1);
        setTarget(SceneMakers::multiplayerLevelSelect ? SceneMakers::multiplayerLevelSelect(m_world, m_setup)
                                                      : nullptr);
        return;
    case SceneKind::Credits:
        backdrop(1);
        setTarget(SceneMakers::credits ? SceneMakers::credits(m_world, m_slowReveal) : nullptr);
        return;
    case SceneKind::Community:
        backdrop(1);
        setTarget(SceneMakers::community ? SceneMakers::community(m_world, m_communityPage, 0) : nullptr);
        return;
    case SceneKind::PendingDownloads:
        processPendingDownloads();
        return;
    case SceneKind::OnlineLevelList:
        backdrop(1);
        setTarget(SceneMakers::onlineLevelList ? SceneMakers::onlineLevelList(m_world, m_index, m_setup)
                                               : nullptr);
        return;
    default:
        return;
    }
}

void LoadingScene::leaveToMenu(int32_t error) {
    menuBackdropMode = 1;
    // Cleared so that update stops pumping for the download and giveUpDownload finds nothing to
    // give up.
    m_downloadPending = false;
    if (m_returnTarget == SceneKind::Community) {
        // The community screen takes 0 for no error, while the main menu gets the code unchanged,
        // hence the translation here.
        const int32_t flag = error == SceneMakers::menuErrorNone ? 0 : error;
        setTarget(SceneMakers::community ? SceneMakers::community(m_world, 0, flag) : nullptr);
    } else {
        setTarget(makeMainMenu(error));
    }
}

bool LoadingScene::giveUpDownload() {
    // Also refused once the fade has begun, since the target is already on its way. The layer
    // ignores the answer: Back then just ends its wait.
    if (!m_downloadPending || m_replaced) {
        return false;
    }
    // The reply may still come: it finds its adapter inactive and goes to no one.
    WebServiceClient::instance().detachOwner(this);
    leaveToMenu(SceneMakers::menuErrorNone);
    return true;
}

void LoadingScene::startLevel() {
    LevelInfo* info = m_world ? m_world->levelInfo() : nullptr;
    if (!info) {
        leaveToMenu();
        return;
    }
    // The world the menus or the intro made has no save yet: the level played in it records its
    // completion, best time, tries and checkpoint in the program's save, as a level launched
    // straight from the command line does.
    if (!m_world->m_save) {
        m_world->m_save = &SaveManager::instance();
    }
    // A level of the session played again (a restart, a later round, the lobby's start) comes from
    // the bytes the session kept.
    if (info->userLevel()) {
        // The user flag is asked before the index, so a community level takes this path even when
        // m_index is 4 or more.
        playUserLevel(LevelStartContent::installed().sessionLevelData());
    } else if (m_index >= 4) {
        playOnlinePackLevel(LevelStartContent::installed().sessionLevelData());
    } else {
        playStoryLevel();
    }
}

void LoadingScene::playStoryLevel() {
    World& world = *m_world;
    LevelInfo& info = *world.levelInfo();
    const bool multiplayer = info.mode() == GameMode::Multiplayer;
    int32_t levelId = 0;
    if (multiplayer) {
        // A round plays the front of the match's list, and an empty list gives id 0.
        levelId = world.match().levels().empty() ? 0 : world.match().levels().front();
        LevelStartContent& online = LevelStartContent::installed();
        if (online.isOnlineLevel(levelId, GameMode::Multiplayer)) {
            online.sessionLevel().clear();
            // When the fetch takes the level on, this start ends here and onLevelFileReceived
            // carries on with the bytes. Otherwise the code goes on with the numbered level file
            // below.
            if (online.fillOnlineMpLevel(levelId, online.sessionLevel()) && fetchOnlineLevelFile()) {
                return;
            }
        }
    } else {
        levelId = storyLevelId(info, m_setup.coop);
    }
    SaveManager& save = SaveManager::instance();
    // Comes after the online branch, so a level that the fetch has taken on is not counted here.
    if (multiplayer) {
        if (levelId > 0) {
            save.setLevelNew(levelId, false);
        }
        save.addMultiplayerRound();
    }
    pausePlaySound();
    menuBackdropMode = 0;
    save.markLevelPlayed(levelId);
    loadTimeOfDayGraphics(info.timeOfDay());
    GameScene* scene = GameScene::create(m_world);
    if (!scene) {
        leaveToMenu();
        return;
    }
    world.m_ambienceVariant = 0;
    world.m_level->levelNumber = levelId;
    const std::string name = formatString("levels/level%d.dat", levelId);
    std::optional<engine::Data> file = engine::FileUtils::instance()->getFileData(name, "rb");
    // A missing file becomes an empty buffer and leaves the verdict to parseLevelToPlay, so there
    // is one failure branch for both cases.
    ByteBuffer bytes = file ? ByteBuffer(file->data(), file->size()) : ByteBuffer();
    file.reset();
    if (world.parseLevelToPlay(bytes, true) != 0) {
        engine::engineLog("LoadingScene: the level file %s cannot be played", name.c_str());
        // The parse may have stopped partway, so the world is prepared afresh before its scene is
        // dropped and the menu takes it over.
        world.prepareForLevelLoad();
        dropGameScene(scene);
        setTarget(makeMainMenu(-1));
        return;
    }
    // Assigned again after the parse, so the number holds whatever the parse did to the level.
    world.m_level->levelNumber = levelId;
    world.m_level->setName(localizedText("LEVEL_" + std::to_string(levelId)));
    // Pack and time of day are worked out from the id and not from the record: storyLevelId may
    // have picked another group, and a match may name a level of another pack. What the save
    // remembers then fits the level played.
    info.setPackId(packIdOfLevel(levelId));
    save.setLastPack(info.packId());
    save.setLastLevelIndex(numberOf(timeOfDayOfLevel(levelId)));
    save.setLastLevel(levelId);
    world.reset(kNewLevelEntry);
    world.applyVisibilityMask(world.m_visibilityMask);
    // The order of the tests matters: a rerun or a multiplayer round does not reach
    // resumeAtCheckpoint, which would reset the world a second time. A resume that succeeds skips
    // the start screen.
    if (info.rerun() || multiplayer || !resumeAtCheckpoint(world, levelId)) {
        showStartScreen(world);
    }
    finishLevelStart(scene, multiplayer);
}

void LoadingScene::dropGameScene(GameScene* scene) {
    // A scene that never ran still has its layers scheduled: they stop before it goes.
    scene->cleanup();
}

void LoadingScene::finishLevelStart(GameScene* scene, bool multiplayer) {
    World& world = *m_world;
    LevelInfo& info = *world.levelInfo();
    setTarget(scene);
    // The brief is for a level played again outside multiplayer, unless the record turns it off.
    if (info.rerun() && !info.rerunOff() && !multiplayer) {
        world.showMissionBrief(true);
    }
    // Holds the level still behind the slow fade until update lets it go. A level that is already
    // paused is left as it is.
    if (m_slowReveal && !world.playState().paused()) {
        // In a replay the pause shows the HUD's play icon and hides its control buttons.
        world.setPaused(true);
        GameData::instance()->playPaused = true;
    }
}

void LoadingScene::playUserLevel(const ByteBuffer& levelBytes) {
    LevelStartContent& online = LevelStartContent::installed();
    LevelInfo* info = m_world ? m_world->levelInfo() : nullptr;
    // Packs from 4 up belong to playOnlinePackLevel, which in turn refuses 3 and below, so the two
    // paths do not overlap.
    if (!info || !info->userLevel() || levelBytes.size() == 0 || online.sessionLevel().packId >= 4) {
        leaveToMenu();
        return;
    }
    World& world = *m_world;
    pausePlaySound();
    menuBackdropMode = 0;
    GameScene* scene = GameScene::create(m_world);
    if (!scene) {
        leaveToMenu();
        return;
    }
    world.m_ambienceVariant = 0;
    loadTimeOfDayGraphics(info->timeOfDay());
    // The input is const and may be the buffer the session keeps for later plays, so the parse
    // works on a copy.
    ByteBuffer bytes = levelBytes;
    if (world.parseLevelToPlay(bytes, false) != 0) {
        world.prepareForLevelLoad();
        dropGameScene(scene);
        leaveToMenu();
        return;
    }
    // The level is not one of the numbered story files, so it gets -1 where playStoryLevel sets an
    // id.
    world.m_level->levelNumber = -1;
    const OnlineLevel played = online.sessionLevel();
    online.recordCommunityLevelPlayed(played, info->mode());
    online.saveCommunityProgress(false);
    online.resetFrameRateStatistics();
    // Round 0 of a match starts like any new level; from round 1 on the reset carries the
    // next-round flag as well.
    const bool laterRound = info->mode() == GameMode::Multiplayer && world.roundIndex() != 0;
    world.reset(laterRound ? kNextRoundEntry : kNewLevelEntry);
    world.applyVisibilityMask(world.m_visibilityMask);
    // This path does not try a checkpoint and does not go through finishLevelStart, so it shows no
    // mission brief and sets no pause for a slow reveal.
    showStartScreen(world);
    setTarget(scene);
    // Read after the play was recorded, so this level can be the tenth. Later levels report the
    // full 100 again.
    if (online.playedCommunityLevelCount() >= 10) {
        reportAchievementProgress("play_user_levels", 100, true);
    }
}

void LoadingScene::playOnlinePackLevel(const ByteBuffer& bytes) {
    LevelStartContent& online = LevelStartContent::installed();
    if (!m_world || !m_world->levelInfo() || bytes.size() == 0 || online.sessionLevel().packId <= 3) {
        leaveToMenu();
        return;
    }
    World& world = *m_world;
    LevelInfo& info = *world.levelInfo();
    SaveManager& save = SaveManager::instance();
    pausePlaySound();
    menuBackdropMode = 0;
    // A copy, so that changes to the session's level while it loads do not alter the record used
    // here.
    const OnlineLevel level = online.sessionLevel();
    save.markLevelPlayed(level.levelId);
    loadTimeOfDayGraphics(info.timeOfDay());
    GameScene* scene = GameScene::create(m_world);
    if (!scene) {
        leaveToMenu();
        return;
    }
    if (!loadSessionLevel(world, online, save, level, bytes)) {
        dropGameScene(scene);
        leaveToMenu();
        return;
    }
    const bool multiplayer = info.mode() == GameMode::Multiplayer;
    // A match starts each round from the beginning. Outside one, a level that is not a rerun may
    // resume at the checkpoint stored under its level id.
    if (multiplayer) {
        world.reset(world.roundIndex() != 0 ? kNextRoundEntry : kNewLevelEntry);
        world.applyVisibilityMask(world.m_visibilityMask);
        showStartScreen(world);
    } else {
        world.reset(kNewLevelEntry);
        world.applyVisibilityMask(world.m_visibilityMask);
        if (info.rerun() || !resumeAtCheckpoint(world, level.levelId)) {
            showStartScreen(world);
        }
    }
    finishLevelStart(scene, multiplayer);
}

bool LoadingScene::fetchOnlineLevelFile() {
    OnlineLevel& level = LevelStartContent::installed().sessionLevel();
    // m_localBytes is a member, so the bytes of a local copy outlive this call. m_downloadPending
    // tells onLevelFileReceived whether they came over the network.
    return OnlineLevelFetch::fetch(this, level, m_localBytes, m_downloadPending);
}

void LoadingScene::processPendingDownloads() {
    LevelStartContent& online = LevelStartContent::installed();
    std::vector<std::string>& pending = online.pendingShortIds();
    // One queued id is handled for each scene; the others stay in the list, where startOnlineLevel
    // counts them.
    if (!pending.empty()) {
        OnlineLevel& level = online.sessionLevel();
        level.clear();
        level.shortId = pending.front();
        // Taken off the list before the request goes out, so an id whose download fails is not
        // tried again.
        pending.erase(pending.begin());
        m_downloadPending = true;
        WebServiceClient::instance().downloadLevel(this, level);
        return;
    }
    // With nothing queued, the level already chosen in the session is fetched. If that is not
    // taken on either, the scene goes to its return target.
    if (fetchOnlineLevelFile()) {
        return;
    }
    menuBackdropMode = 1;
    if (m_returnTarget == SceneKind::Community) {
        setTarget(SceneMakers::community ? SceneMakers::community(m_world, 0, 0) : nullptr);
    } else {
        setTarget(makeMainMenu(-1));
    }
}

bool LoadingScene::sendOwedRating() {
    LevelStartContent& online = LevelStartContent::installed();
    LevelInfo* info = m_world ? m_world->levelInfo() : nullptr;
    OnlineLevel& level = online.sessionLevel();
    if (!info || !info->userLevel() || m_world->m_editor || !online.ratingChosen() ||
        level.serviceLevelId.empty()) {
        return false;
    }
    // The old values are read first because the request carries both. The new ones are stored in
    // onLevelRated, so a failed request leaves the stored rating unchanged.
    const float oldFun = online.communityLevelRating(level.serviceLevelId, false);
    const float oldDifficulty = online.communityLevelRating(level.serviceLevelId, true);
    level.funFactor = online.chosenFun();
    level.difficultyFactor = online.chosenDifficulty();
    WebServiceClient::instance().rateLevel(this, level, oldFun, oldDifficulty);
    // Cleared as soon as the request is out, so a failure does not send the same rating again when
    // the scene goes on.
    online.clearRatingChosen();
    m_ratingPending = true;
    m_started = true;
    return true;
}

std::optional<ByteBuffer> LoadingScene::takeLevelBytes(const OnlineLevel& level) {
    if (!OnlineLevelFetch::isValidLevel(level.levelData, level.levelDataLength)) {
        // A refusal has already set the menu as target when the caller sees the empty result,
        // which is why the caller tests m_targetBuilt before leaving a second time.
        leaveToMenu(SceneMakers::menuErrorNotALevel);
        return std::nullopt;
    }
    ByteBuffer bytes(level.levelData, level.levelDataLength);
    LevelStartContent::installed().setSessionLevelData(bytes);
    return bytes;
}

void LoadingScene::startOnlineLevel(const OnlineLevel& level, const ByteBuffer& bytes, bool community) {
    LevelStartContent& online = LevelStartContent::installed();
    LevelInfo& info = *m_world->levelInfo();
    info.setUserLevel(community);
    info.setTimeOfDay(level.timeOfDay);
    // Compared by address, since level may be the session's own record and then needs no copy.
    if (&online.sessionLevel() != &level) {
        online.sessionLevel() = level;
    }
    // The session keeps the bytes in a buffer of its own, so its raw pointer is cleared and cannot
    // outlast the memory behind it. When level is the session's record this clears level too,
    // which is why the bytes arrive as a separate argument.
    online.sessionLevel().levelData = nullptr;
    online.sessionLevel().levelDataLength = 0;
    const auto play = [&] {
        if (community) {
            playUserLevel(bytes);
        } else {
            playOnlinePackLevel(bytes);
        }
    };
    if (level.gameMode == GameMode::SinglePlayer) {
        m_world->setupSinglePlayer(level.packId);
        play();
        return;
    }
    if (level.gameMode != GameMode::Multiplayer && level.gameMode != GameMode::Coop) {
        leaveToMenu();
        return;
    }
    // A record already in the level's mode starts it at once; a change of mode goes through the
    // lobby.
    if (info.mode() == level.gameMode) {
        play();
        return;
    }
    // The players join in the lobby first.
    GameSetup setup;
    if (level.gameMode == GameMode::Multiplayer) {
        // The list holds the ids still waiting after this one: with two left, the count is 3. A
        // pack level starts with 1.
        setup.playerCount = community ? static_cast<int32_t>(online.pendingShortIds().size()) + 1 : 1;
        setup.packId = community ? -1 : level.packId;
        // A community level is entered in the match under the marker, a pack level under its own
        // id.
        setup.values = {community ? kDownloadedRoundMarker : level.levelId};
        m_world->setMatch(setup.values, setup.playerCount);
        if (m_world->m_menuAvatar != 0) {
            loadAvatarSheetsOf(2);
        }
    } else {
        setup.coop = true;
        if (!community) {
            setup.packId = level.packId;
        }
    }
    m_setup = setup;
    // The lobby then starts this level, and its back leads to the community.
    info.setKeepLoadedLevel(community);
    menuBackdropMode = 1;
    setTarget(SceneMakers::multiplayerLobby ? SceneMakers::multiplayerLobby(m_world, m_setup) : nullptr);
}

void LoadingScene::onLevelFileReceived(OnlineLevel& level) {
    // Read before it is cleared, because it tells a network reply from a local copy, and bad bytes
    // are treated differently in the two cases.
    const bool downloaded = m_downloadPending;
    m_downloadPending = false;
    if (!m_world || !m_world->levelInfo()) {
        // A target that has already been built is kept.
        if (!m_targetBuilt) {
            leaveToMenu();
        }
        return;
    }
    if (!OnlineLevelFetch::isValidLevel(level.levelData, level.levelDataLength)) {
        if (downloaded) {
            leaveToMenu(SceneMakers::menuErrorNotALevel);
        } else {
            // A local copy cut short or damaged on the disk would fail the same way on every later
            // start: it goes, and the file comes once more from the host.
            OnlineLevelFetch::downloadAgain(this, level, m_localBytes, m_downloadPending);
        }
        return;
    }
    // The bytes go to the load; the session keeps them too, for the level's later plays.
    const ByteBuffer bytes(level.levelData, level.levelDataLength);
    LevelStartContent::installed().setSessionLevelData(bytes);
    // Bytes that came from the local copy are on the disk already, so they are not written again.
    if (downloaded) {
        OnlineLevelFetch::storeLocalCopy(level, level.levelData, level.levelDataLength);
    }
    startOnlineLevel(level, bytes, false);
}

void LoadingScene::onLevelDataReceived(OnlineLevel& level) {
    m_downloadPending = false;
    std::optional<ByteBuffer> bytes;
    // The tests run from left to right: without a world or a level record the bytes are not looked
    // at. Past this branch, bytes holds a value and can be dereferenced.
    if (!m_world || !m_world->levelInfo() || !(bytes = takeLevelBytes(level))) {
        if (!m_targetBuilt) {
            leaveToMenu();
        }
        return;
    }
    // The import has to come before startOnlineLevel, which may clear the data pointer of this
    // same record.
    if ((LevelStartContent::installed().currentFeedFilterBits() & 16) != 0 &&
        SceneMakers::importDownloadedLevel) {
        SceneMakers::importDownloadedLevel(level, level.levelData, level.levelDataLength);
    }
    m_world->levelInfo()->setRerun(true);
    m_world->levelInfo()->setRerunOff(false);
    startOnlineLevel(level, *bytes, true);
}

void LoadingScene::onLevelRated(OnlineLevel& level) {
    LevelStartContent& online = LevelStartContent::installed();
    online.setCommunityLevelRating(level.serviceLevelId, level.funFactor, level.difficultyFactor);
    online.saveCommunityProgress(false);
    m_ratingPending = false;
    // Sends the next update back to the phase before the start, where the target that waited for
    // the rating is built.
    m_started = false;
}

void LoadingScene::onRequestFailed(int32_t kind, const HttpError&) {
    // A level that cannot be had leads to the menu. A rating that fails is given up and the scene
    // goes on to its target as after a success, and other kinds change nothing.
    switch (kind) {
    case WebServiceClient::kindLevelById:
    case WebServiceClient::kindSignedLevelData:
    case WebServiceClient::kindLevelFile:
        leaveToMenu();
        return;
    case WebServiceClient::kindRate:
        m_ratingPending = false;
        m_started = false;
        return;
    default:
        return;
    }
}
