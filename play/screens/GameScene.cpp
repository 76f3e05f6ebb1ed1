/*
 * Runs the scene of a level in play. It stacks the render layer, the input layer and the HUD, and
 * on each frame sets the key bindings, updates the world and then moves the camera after it.
 * m_bindingMode ties the frames together: 0 means the play keys are bound, 1 the menu keys, and 2
 * that they must be bound afresh. The world holds raw pointers back to the scene, set in
 * initWithWorld and taken back in the destructor. Popups come from GameSceneServices factories
 * that may be unset, and scene changes go through leaveFor, where the first one wins.
 */
#include "play/screens/GameScene.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/InputKeyBindings.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/core/input/MouseInUse.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/BridgeAchievementSink.h"
#include "game/world/core/World.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/GameInputLayer.h"
#include "play/screens/SceneRouter.h"
#include "play/screens/ScreenOverlays.h"
#include "services/config/DesktopConfig.h"
#include "services/gamedata/GameData.h"

#include <algorithm>

namespace {

constexpr int32_t kEscapeKey = 41;
constexpr int32_t kRestartAction = 21;

void setCursorVisible(bool visible) {
    if (engine::EGLView* view = engine::EGLView::existing()) {
        view->setCursorVisible(visible);
    }
}

// Stick buttons are on in menus and off in play, where GameInputLayer takes the sticks as axes.
void setStickButtons(bool enabled) {
    if (engine::KeypadDispatcher* dispatcher = engine::Director::instance()->getKeypadDispatcher()) {
        dispatcher->stickButtonsEnabled = enabled;
    }
}

} // namespace

GameScene* GameScene::create(World* world) {
    return engine::initAndAutorelease(new GameScene, [&](GameScene* s) { return s->initWithWorld(world); });
}

bool GameScene::initWithWorld(World* world) {
    if (!Scene::init() || !world) {
        return false;
    }
    // The world must already have a render layer of this type. The test comes before the world is
    // changed, so a refused world keeps its old pointers.
    m_renderLayer = dynamic_cast<WorldRenderLayer*>(world->m_renderLayer);
    if (!m_renderLayer) {
        return false;
    }
    m_world = world;
    // A world that comes from another screen brings its render layer along.
    if (m_renderLayer->getParent()) {
        // Cleanup is off because the layer is only moving: it becomes a child of this scene below.
        m_renderLayer->removeFromParentWithCleanup(false);
    }
    world->m_scene = this;
    world->m_screens = this;
    world->m_achievements = &BridgeAchievementSink::instance();
    // A level started for play never runs as an editor run, even when the world was last the
    // editor's.
    world->m_editor = false;
    GameInputLayer* input = GameInputLayer::create(world);
    GameHudLayer* hud = GameHudLayer::create(world, nullptr);
    // By now the world points at this scene, and the destructor takes that back if the scene is
    // dropped here.
    if (!input || !hud) {
        return false;
    }
    world->m_hud = hud;
    // The z values give the stack: world 0, input 1, HUD 2, popups and result 3, and the pause
    // menu on top at 10.
    addChildWithZAndTag(m_renderLayer, 0, 8);
    addChildWithZAndTag(input, 1, TagInputLayer);
    addChildWithZAndTag(hud, 2, TagHud);
    scheduleUpdate();
    return true;
}

GameScene::~GameScene() {
    // The world goes first, while the render layer its objects draw into is still a child; it no
    // longer reaches this scene or its HUD.
    if (m_world && m_world->m_scene == this) {
        m_world->m_scene = nullptr;
        m_world->m_screens = nullptr;
        m_world->m_hud = nullptr;
    }
    m_ownedWorld.reset();
}

// Without this call the scene only borrows its world, which must then outlive it, because the
// destructor still reads it.
void GameScene::adoptWorld(std::unique_ptr<World> world) {
    m_ownedWorld = std::move(world);
}

void GameScene::onEnter() {
    // Neither branch of applyBindings takes 2 for its own mode, so the next frame binds the keys
    // again.
    m_bindingMode = 2;
    Scene::onEnter();
}

void GameScene::onEnterTransitionFinished() {
    // Set once more so that keys bound while the transition ran are bound again after it.
    m_bindingMode = 2;
    Scene::onEnterTransitionFinished();
}

void GameScene::onExit() {
    if (auto* input = dynamic_cast<GameInputLayer*>(findChildByTag(TagInputLayer))) {
        // Empties the input table, so that a button held while leaving does not stay pressed in
        // the world.
        input->resetInput();
    }
    // The next screen is a menu: the players' keys go and the menu keys come back, so that a key
    // still held from play (its repeats) reaches the next screen as what the menu binds it to.
    if (m_bindingMode != 1) {
        if (DesktopConfig* config = DesktopConfig::instance()) {
            config->unbindAllActions();
        }
        DesktopConfig::bindMenuKeys();
        m_bindingMode = 1;
    }
    Scene::onExit();
}

void GameScene::update(float dt) {
    applyBindings();
    updateWorld(dt);
    // Must follow updateWorld, since it reads the camera point from the world; done earlier, the
    // view would lag a frame behind.
    syncCamera();
    if (GameData* data = GameData::instance()) {
        data->updateSound();
    }
}

// Called on each frame, but the keys are rebound only when the mode changes. The cursor and the
// stick buttons are set every time, as the mouse flag can change while a menu stays open.
void GameScene::applyBindings() {
    World& world = *m_world;
    const bool menuMode = world.hasModalOverlay() || world.replay().playing();
    DesktopConfig* config = DesktopConfig::instance();
    if (menuMode) {
        setCursorVisible(*engine::mouseInUseFlag());
        setStickButtons(true);
        if (m_bindingMode != 1) {
            config->unbindAllActions();
            DesktopConfig::bindMenuKeys();
            m_bindingMode = 1;
        }
        return;
    }
    setCursorVisible(false);
    setStickButtons(false);
    if (m_bindingMode == 0) {
        return;
    }
    config->bindPlayerKeys();
    int32_t restartKey = 0;
    const bool hasRestartKey = config->keyCodeForAction(kRestartAction, restartKey);
    // Escape and the restart key are sent as pad buttons B and X, so they arrive in
    // GameInputLayer::onButtonDown like those of a controller. They come after bindPlayerKeys,
    // because a later binding replaces an earlier one.
    engine::bindInputKey(kEscapeKey, 0, engine::InputEvent::kController,
                         engine::padCode(engine::PadButton::B));
    if (hasRestartKey) {
        engine::bindInputKey(restartKey, 0, engine::InputEvent::kController,
                             engine::padCode(engine::PadButton::X));
    }
    const GameMode mode = world.levelInfo() ? world.levelInfo()->mode() : GameMode::SinglePlayer;
    if ((mode == GameMode::Multiplayer || mode == GameMode::Coop) && !world.m_activePlayers.empty()) {
        // A key has one binding: these replace the ones for player 0.
        const int32_t first = world.m_activePlayers.front()->index;
        engine::bindInputKey(kEscapeKey, first, engine::InputEvent::kController,
                             engine::padCode(engine::PadButton::B));
        if (hasRestartKey) {
            engine::bindInputKey(restartKey, first, engine::InputEvent::kController,
                                 engine::padCode(engine::PadButton::X));
        }
    }
    m_bindingMode = 0;
}

void GameScene::updateWorld(float dt) {
    // The render state rebuilds the game's shaders when the GL context changed under them.
    if (g_worldRenderState && g_worldRenderState->shaderGeneration != g_glContextGeneration) {
        // Storing the new generation makes the reload happen once per change and not on each
        // frame. It comes before the world's update.
        g_worldRenderState->shaderGeneration = g_glContextGeneration;
        loadGameShaders();
    }
    m_world->update(dt);
}

void GameScene::syncCamera() {
    // The view stops at the level's left border: what lies beyond it is the border's black, which
    // the start screen, the intro pan and a start close to the border would otherwise show as a
    // black band at the left edge.
    m_camera.x = m_world->m_cameraPointX;
    if (const q::GameObject* border = m_world->checkpoints().borderLeft()) {
        // The border's position is in metres and is scaled to points first. With a border at 120
        // points, a camera point of 90 becomes 120 and one of 300 stays. The vertical position has
        // no such limit.
        m_camera.x = std::max(m_camera.x, border->position().x * q::pointsPerMetre);
    }
    m_camera.y = m_world->m_cameraPointY;
    m_camera.rotation = 0.0f;
    m_renderLayer->syncWithCamera(m_camera);
}

bool GameScene::hasChild(int32_t tag) const {
    return findChildByTag(tag) != nullptr;
}

void GameScene::removeChild(int32_t tag) {
    removeChildByTagWithCleanup(tag, true);
}

void GameScene::showSkipCheckpointPopup() {
    // The tag test allows one popup at a time. Nothing is shown if the factory is unset or returns
    // null.
    if (!hasChild(TagSkipCheckpointPopup) && GameSceneServices::skipCheckpointPopup) {
        if (engine::Node* popup = GameSceneServices::skipCheckpointPopup(m_world)) {
            addChildWithZAndTag(popup, 3, TagSkipCheckpointPopup);
        }
    }
}

void showWorldPauseMenu(engine::Node* scene, World* world) {
    if (!scene->findChildByTag(TagPauseMenu) && GameSceneServices::pauseMenu) {
        if (engine::Node* menu = GameSceneServices::pauseMenu(world)) {
            scene->addChildWithZAndTag(menu, 10, TagPauseMenu);
        }
    }
}

// Returns true if a result layer is there afterwards, whether new or already shown, and false if
// none could be made. An existing layer is kept, so fromLevelEnd then has no effect.
bool showWorldResultLayer(engine::Node* scene, World* world, bool fromLevelEnd) {
    if (scene->findChildByTag(TagResultLayer)) {
        return true;
    }
    engine::Node* result =
        GameSceneServices::resultLayer ? GameSceneServices::resultLayer(world, fromLevelEnd) : nullptr;
    if (!result) {
        return false;
    }
    scene->addChildWithZAndTag(result, 3, TagResultLayer);
    return true;
}

void setWorldResultOpacity(engine::Node* scene, int32_t opacity) {
    // The cast gives null both when no result is shown and when the node is not a ResultReveal,
    // and the call then does nothing.
    if (auto* result = dynamic_cast<ResultReveal*>(scene->findChildByTag(TagResultLayer))) {
        result->setResultOpacity(opacity);
    }
}

void GameScene::showPauseMenu() {
    showWorldPauseMenu(this, m_world);
}

void GameScene::showMissionBrief(bool autoShown) {
    if (!hasChild(TagMissionBrief) && GameSceneServices::missionBrief) {
        if (engine::Node* brief = GameSceneServices::missionBrief(m_world, autoShown)) {
            addChildWithZAndTag(brief, 3, TagMissionBrief);
        }
    }
}

bool GameScene::showResultLayer(bool fromLevelEnd) {
    return showWorldResultLayer(this, m_world, fromLevelEnd);
}

void GameScene::setResultOpacity(int32_t opacity) {
    setWorldResultOpacity(this, opacity);
}

void GameScene::goToMainMenu() {
    // Tested here as well as in leaveFor, so that no menu scene is built while another change is
    // under way.
    if (m_leaving || !GameSceneServices::mainMenuScene) {
        return;
    }
    leaveFor(GameSceneServices::mainMenuScene(m_world));
}

void GameScene::goToLevelList(SceneKind target, int32_t packId, TimeOfDay timeOfDay, const GameSetup& setup) {
    leaveFor(SceneRouter::installed().goToList(m_world, target, packId, timeOfDay, setup, true, false));
}

void GameScene::goToLoadingTarget(SceneKind target, const GameSetup& setup) {
    leaveFor(SceneRouter::installed().goWithSetup(m_world, target, setup, true));
}

// A null scene leaves m_leaving unset, so a later attempt can still succeed. Once a change has
// begun, further ones are ignored.
void GameScene::leaveFor(engine::Scene* next) {
    if (m_leaving || !next) {
        return;
    }
    // Never cleared in this code, so a scene that has started to leave cannot start another
    // transition during its one-second fade to black.
    m_leaving = true;
    engine::Director::instance()->replaceScene(
        engine::TransitionFade::createWithColor(1.0f, next, engine::Color3B{0, 0, 0}));
}

bool GameScene::loadRoundLevel(int32_t) {
    return false;
}

bool GameScene::onlineLevelFileExists(int32_t) const {
    return false;
}
