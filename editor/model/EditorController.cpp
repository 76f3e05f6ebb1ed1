/*
 * Runs the level editor on top of a world: it holds the mode, camera, selection, undo history and
 * level picture, and lends the world its state through global hooks set in the constructor and
 * cleared in the destructor. startUp() fills the world and prepares the state that the first
 * update() relies on. After that, update() moves the editing camera or runs the game, depending on
 * the mode. setMode() is the gate between the two and calls leavePlay() and enterPlay(), which
 * swap screens, masks and object placement. levelReplaced() brings the editor into line after the
 * level's content was exchanged.
 */
#include "editor/model/EditorController.h"
#include "editor/model/EditorPublishFlow.h"

#include "editor/lines/EditorPropertyLine.h"
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/model/EditorSceneHost.h"
#include "editor/model/EditorStandIns.h"
#include "editor/model/EditorStorage.h"
#include "editor/model/EditorTutorialState.h"
#include "editor/popups/EditorSettings.h"
#include "editor/popups/EditorSettingsLayer.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/InputKeyBindings.h"
#include "engine/core/input/MouseInUse.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/textures/Image.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/logic/EventWorld.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "services/audio/Ambience.h"
#include "services/bytes/RandomGenerator.h"
#include "services/config/DesktopConfig.h"
#include "services/framerate/FrameRateCounter.h"
#include "services/user/DeviceProfile.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int32_t kEscapeKey = 41;
constexpr int32_t kRestartAction = 21;
constexpr int32_t kPlayHudTag = TagHud;
constexpr int32_t kPlayInputTag = TagInputLayer;

// The host of a controller made without a scene (a headless one): no screens to open, nothing to
// draw, no scene to leave.
class SceneLessHost final : public EditorSceneHost {
public:
    engine::Scene* hostScene() override { return nullptr; }
    WorldScreens* hostScreens() override { return nullptr; }
    void openPlayScreens(World&) override {}
    void mapInputSlots(bool) override {}
    void showPlayCounters(bool) override {}
    void hidePlayHud() override {}
    void syncRenderCamera(float, float) override {}
    engine::Image* captureLevelPicture() override { return nullptr; }
    void reloadStaleShaders() override {}
    void showTimeOfDayChanger(TimeOfDay, int32_t, int32_t) override {}
    void reopenEditor(EditorOpening, float) override {}
    void leaveEditor(float) override {}
};

// Gives callers a host in either case, so m_host is not checked before use. One shared instance is
// enough, because the scene-less host has no state.
EditorSceneHost& hostOrNone(EditorSceneHost* host) {
    static SceneLessHost none;
    return host ? *host : none;
}

} // namespace

void EditorCameraRecord::step() {
    // Goes the share `factor` of the remaining way at each call. With a factor of 0.1 and a target
    // of 100, a camera at 0 reaches 10, then 19, then 27.1. The step counts calls and not seconds,
    // so the speed depends on the frame rate.
    current.x = target.x * factor + current.x * (1.0f - factor);
    current.y = target.y * factor + current.y * (1.0f - factor);
    secondCurrent.x = secondTarget.x * factor + secondCurrent.x * (1.0f - factor);
    secondCurrent.y = secondTarget.y * factor + secondCurrent.y * (1.0f - factor);
}

// Converts nanoseconds to milliseconds and keeps the fraction: 1,500,000 ns gives 1.5.
double EditorController::nowMs() {
    return static_cast<double>(platform::nowNanoseconds()) / 1.0e6;
}

// ---- life ----

EditorController::EditorController(EditorSceneHost* host, World* world)
    : m_host(&hostOrNone(host)), m_scene(m_host->hostScene()), m_world(world),
      m_view(std::make_unique<EditorViewPosition>()), m_camera(std::make_unique<EditorCameraRecord>()),
      m_level(world->m_level), m_selection(this, world),
      m_picking(std::make_unique<EditorPicking>(world, &m_selection)) {
    // Picking reaches the controller through these functions. They capture `this`, so m_picking
    // must not outlive the controller.
    EditorPicking::Hooks& hooks = m_picking->hooks;
    hooks.activeLayerChanged = [this] {
        if (EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(m_world)) {
            lines->activateCrossLayerLines(m_picking->activeLayerKey());
        }
        if (auto* layer =
                dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag))) {
            layer->rebuildObjectCatalogue();
            layer->updateLayerLabel();
        }
    };
    hooks.pushUndoSnapshot = [this] { pushUndoSnapshot(); };
    hooks.mode = [this] { return m_mode; };
    hooks.viewX = [this] { return m_view->position.x; };
    hooks.nowMs = [] { return nowMs(); };
    // Moves and turns go about the members the player sees.
    q::ObjectGroup::setShownFilter(
        [this](const q::GameObject* member) { return m_picking->isShownWhileEditing(member); });

    installRules();

    world->m_editor = true;
    instance = this;
    // In a test play the lines show as the play's visibility mask says.
    EditorPropertyLine::testPlayShowsLines = []() -> std::optional<bool> {
        // Goes through `instance` and captures nothing, so once the controller is gone it finds
        // null and gives no answer. Outside a play it gives none either, and the caller has to
        // decide for itself.
        const EditorController* editor = instance;
        if (editor && editorModePlays(editor->mode())) {
            return (editor->playVisibilityMask() & 16u) != 0;
        }
        return std::nullopt;
    };
    // The world gets its scene and screens from the host; both are null for a controller without a
    // scene.
    world->m_scene = m_scene;
    world->m_screens = m_host->hostScreens();
    installWorldHooks();
    EditorPropertyLineRegistry::install(*world);

    // Player 0 alone, with avatar 0 and no input device.
    const int32_t avatars[4] = {0, -1, -1, -1};
    const int32_t devices[4] = {-1, -1, -1, -1};
    const int32_t seconds[4] = {-1, -1, -1, -1};
    world->setupPlayers(avatars, devices, seconds);

    // A new level until one is loaded.
    if (LevelInfo* info = world->levelInfo()) {
        info->setMode(GameMode::SinglePlayer);
        info->setLevelIndex(100);
        info->setPackId(0);
    }
    if (m_level) {
        m_level->onlineLevelId = -1;
        m_level->onlineLevelValue = 0;
        m_level->slotNumber = -1;
        m_level->shortId.clear();
        m_level->setName("MY LEVEL");
        // As a new index element says: test plays retake the picture until the maker picks one.
        m_level->autoThumbnails = true;
    }
    world->setMatch({-1}, 1);
}

// Null without a scene, and also when the scene has no editor layer under the tag.
EditorToolScreen* EditorController::editingScreen() const {
    if (!m_scene) {
        return nullptr;
    }
    return dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag));
}

EditorController::~EditorController() {
    removeRules();
    setThumbnailImage(nullptr);
    m_selection.deselectAll();
    m_view.reset();
    m_camera.reset();
    m_undoHistory.clear();
    // The filter reads m_picking, so it has to be taken out before m_picking is freed.
    q::ObjectGroup::setShownFilter(nullptr);
    m_picking.reset();
    if (m_feedbackFlash) {
        m_feedbackFlash->release();
        m_feedbackFlash = nullptr;
    }
    // A late caller must find no editor rather than this one's freed memory.
    if (instance == this) {
        instance = nullptr;
    }
    // These functions captured `this` in installWorldHooks(). Left in place, the next call from a
    // world would read the freed controller.
    WorldServices::editorMode = nullptr;
    WorldServices::editorSelectionSize = nullptr;
    WorldServices::editedLayer = nullptr;
    WorldServices::editorCameraPoint = nullptr;
    WorldServices::moveAvatarsWithCheckpoint = nullptr;
    WorldServices::finishTestPlay = nullptr;
    EditorPropertyLineRegistry::uninstallHooks();
}

// One set of functions for the program, empty until some other code fills it. The callers below
// test each function before they use it.
EditorController::GroupHooks& EditorController::groupHooks() {
    static GroupHooks hooks;
    return hooks;
}

// Gives 0 when no function is installed.
int32_t EditorController::saveUserGroup(const std::string& baseName) {
    return groupHooks().saveUserGroup ? groupHooks().saveUserGroup(*this, baseName) : 0;
}

void EditorController::reloadObjectGroups() {
    if (groupHooks().reloadObjectGroups) {
        groupHooks().reloadObjectGroups(*this);
    }
}

void EditorController::reloadFavouriteGroups() {
    if (groupHooks().reloadFavouriteGroups) {
        groupHooks().reloadFavouriteGroups(*this);
    }
}

// Without an installed function nothing is deleted and the answer is false.
bool EditorController::deleteUserGroupAt(int32_t index) {
    return groupHooks().deleteUserGroupAt && groupHooks().deleteUserGroupAt(*this, index);
}

void EditorController::rebuildObjectCatalogue() {
    if (auto* layer = dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag))) {
        layer->rebuildObjectCatalogue();
    }
}

// The world asks for the editor's state through these global functions, so it needs no pointer to
// the controller. They read the current value at each call, and the destructor clears the same
// six.
void EditorController::installWorldHooks() {
    WorldServices::editorMode = [this] { return m_mode; };
    WorldServices::editorSelectionSize = [this] {
        return static_cast<int32_t>(m_selection.members().size());
    };
    WorldServices::editedLayer = [this] { return m_picking->activeLayerKey(); };
    WorldServices::editorCameraPoint = [this] { return m_view->position; };
    WorldServices::moveAvatarsWithCheckpoint = [this] { return m_moveAvatarsWithCheckpoint; };
    WorldServices::finishTestPlay = [this] { finishTestPlay(); };
}

void EditorController::startUp() {
    World& world = *m_world;
    // Read before the objects are cleared, for the theme loaded below. A world without level info
    // counts as dawn.
    const TimeOfDay timeOfDay = world.levelInfo() ? world.levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    world.clearObjects(true);
    world.createPhysicsWorld();
    if (m_level) {
        m_level->loadTheme(timeOfDay);
    }
    world.rebuildLayers();
    if (m_level) {
        m_level->generateEdges();
    }
    // The markers have to be in place before levelReplaced(), which sorts the checkpoints,
    // activates the first and aims the camera at it.
    world.addMissingMarkers();
    resetWorld(kResetRebuild);

    if (WorldRenderer* renderer = world.renderLayer()) {
        renderer->resetBloomSettings();
    }

    levelReplaced(true, false);

    aimCameraAtStart();
    // The jump comes before the factor is set: the view stands at the start at once, and later
    // moves glide by a tenth of the remaining way per frame.
    m_camera->secondTarget = engine::Point(0.0f, 0.0f);
    m_camera->jump();
    m_camera->factor = 0.1f;

    resetWorld(kResetRebuild);
    // The rebuild put the level's border markers in: the view starts inside the left one.
    aimCameraAtStart();
    m_camera->jump();

    if (m_picking->activeLayer() != 0) {
        // Read before the switch, because changeActiveLayer() needs both the new and the old
        // layer.
        const int32_t old = m_picking->activeLayer();
        m_picking->setActiveLayer(0);
        m_picking->changeActiveLayer(0, old);
        m_picking->collectObjectsNearCamera();
        m_picking->updateLayerFading();
    }
    m_picking->applyActiveLayer();

    stopAmbience(true);
    m_frameCounter = 0;
    m_picking->setLayerVisibilityBits(0xffff);

    // Neither key set is in force yet: the first update installs the one of the mode.
    m_keyBindingsInForce = 2;

    // Runs last, so the installed function finds the world, camera and layers ready.
    if (groupHooks().startUp) {
        groupHooks().startUp(*this);
    }
}

// ---- every frame ----

void EditorController::update(float dt) {
    // The cursor shows while the mouse is the input in use. A run without a view skips this.
    if (engine::EGLView* view = engine::EGLView::existing()) {
        view->setCursorVisible(*engine::mouseInUseFlag());
    }
    if (m_tutorial) {
        m_tutorial->update(dt);
    }
    if (groupHooks().update) {
        groupHooks().update(*this);
    }
    DesktopConfig* config = DesktopConfig::instance();
    if (!editorModePlays(m_mode)) {
        // Keys are bound again only when the set changes: 1 stands for the menu keys, 0 for the
        // play keys. m_keyBindingSwitches counts the changes.
        if (m_keyBindingsInForce != 1) {
            if (config) {
                config->unbindAllActions();
            }
            DesktopConfig::bindMenuKeys();
            m_keyBindingsInForce = 1;
            ++m_keyBindingSwitches;
        }
        // The camera moves first, then the view and the render camera take its point, so what
        // follows in this frame works with the new position.
        m_camera->step();
        m_view->position = m_camera->current;
        m_host->syncRenderCamera(m_view->position.x, m_view->position.y);
        m_selection.update(dt);
        if (EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(m_world)) {
            lines->updateCrossLayerLines();
            lines->update(dt);
        }
        m_world->updateSoundListener(dt);
        m_picking->blinkNearObjects();
        m_picking->pulseHighlights();
    } else {
        if (m_keyBindingsInForce != 0) {
            if (config) {
                config->unbindAllActions();
                config->bindPlayerKeys();
                // Pad button B acts as the Escape key and X as whatever key the restart action
                // has. Both come after the old bindings were cleared, which would have removed
                // them.
                engine::bindInputKey(kEscapeKey, 0, engine::InputEvent::kController,
                                     engine::padCode(engine::PadButton::B));
                int32_t restartKey = 0;
                if (config->keyCodeForAction(kRestartAction, restartKey)) {
                    engine::bindInputKey(restartKey, 0, engine::InputEvent::kController,
                                         engine::padCode(engine::PadButton::X));
                }
            }
            // Set even without a configuration, so the switch is not tried again in each frame.
            m_keyBindingsInForce = 0;
            ++m_keyBindingSwitches;
        }
        reloadStaleShaders();
        m_world->update(dt);
        EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(m_world);
        // The property lines are updated in a play only if its visibility mask shows them, the
        // same bit that testPlayShowsLines reads.
        if (lines && (m_picking->playVisibilityMask() & 16u) != 0) {
            lines->updateAllLines();
        }
        // The world may have ended the play (a finished validation play, a stopped replay).
        if (editorModePlays(m_mode)) {
            m_host->syncRenderCamera(m_world->m_cameraPointX, m_world->m_cameraPointY);
            // A validation play takes no pictures and gets no frame rate warning, and the check
            // for the level's end is not made for it here.
            if (m_mode == EditorMode::TestPlay) {
                watchFrameRate();
                stepAutoThumbnail();
                // A won play whose view has come to the level's right end, where a game would end
                // the level, ends the test play: the maker is not left watching past the level.
                if (testPlayPassedTheEnd()) {
                    finishTestPlay();
                }
            }
        }
    }
    ++m_frameCounter;
}

// ---- modes ----

void EditorController::setMode(EditorMode newMode) {
    // m_mode changes before the work below, so hooks that ask for the mode during leavePlay() or
    // enterPlay() get the new one. The old mode is kept to tell which way the editor came.
    const EditorMode old = m_mode;
    m_mode = newMode;
    auto* editorLayer = dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag));

    // Going from a test play to a validation play runs leavePlay() and then enterPlay(). Entering
    // the same play mode again skips the first, and enterPlay() clears the old play screens
    // itself.
    if (editorModePlays(old) && newMode != old) {
        leavePlay();
    }
    if (old == EditorMode::TestPlay && newMode != EditorMode::TestPlay && m_tutorial) {
        m_tutorial->moveFrom({10, 11}, 12);
    }

    switch (newMode) {
    case EditorMode::Editing:
        if (old == EditorMode::MenuOpen) {
            if (sEditorUiScaleChanged) {
                // Saved before updateEditorUiMetrics(), which may change it. The comparison tells
                // rebuildPanels() whether the size of the controls changed as well.
                const float controlScale = sEditorControlScale;
                updateEditorUiMetrics();
                if (editorLayer) {
                    editorLayer->rebuildPanels(controlScale != sEditorControlScale);
                }
                sEditorUiScaleChanged = false;
            }
            if (editorLayer) {
                editorLayer->setHudShown(0);
            }
            setCheckpointsShown(true);
        } else if (old == EditorMode::Wizard) {
            if (editorLayer) {
                editorLayer->setWizardHud(false);
                editorLayer->setHudShown(0);
            }
            applyWorldMask(m_picking->visibilityMask());
            setCheckpointsShown(true);
            // The tutorial waits for the end of the wizard, and a completed one is not started
            // again.
            if (m_tutorial && !m_tutorialCompleted) {
                m_tutorial->start();
            }
        }
        // This removes the layer that may have asked for the change, such as the wizard in its
        // finish(). Tags that are not in the scene are passed over.
        removeSceneChild(EditorSceneHost::kMenuTag);
        removeSceneChild(EditorSceneHost::kWizardTag);
        applyWorldMask(m_picking->visibilityMask());
        refreshRenderState();
        break;
    case EditorMode::MenuOpen:
        // Hides the editing controls only on the way from editing; from other modes just the mode
        // changes.
        if (old == EditorMode::Editing) {
            if (editorLayer) {
                editorLayer->setHudShown(2);
            }
            setCheckpointsShown(false);
        }
        break;
    case EditorMode::TestPlay:
        if (m_tutorial) {
            m_tutorial->moveFrom({8, 9}, 10);
        }
        enterPlay(false);
        break;
    case EditorMode::Wizard:
        m_picking->setSeeThrough(false, true);
        if (editorLayer) {
            editorLayer->setWizardHud(true);
            editorLayer->setHudShown(2);
        }
        // The wizard shows the level with the mask of a play; the way back to Editing puts the
        // editing mask on again.
        applyWorldMask(m_picking->playVisibilityMask());
        m_world->m_runLogicInEditor = true;
        setCheckpointsShown(false);
        break;
    case EditorMode::ValidationPlay:
        enterPlay(true);
        break;
    }
}

void EditorController::leavePlay() {
    removeSceneChild(EditorSceneHost::kWarningTag);
    for (int32_t tag : {kPlayHudTag, kPlayInputTag, static_cast<int32_t>(TagResultLayer),
                        static_cast<int32_t>(TagPauseMenu)}) {
        removeSceneChild(tag);
    }
    // The HUD layer was removed above, so the world must not keep its pointer.
    m_world->m_hud = nullptr;

    // The editor camera stays where the play left the world's camera, at height 0; a play's camera
    // runs on past the level's end, the editor's stops with the end point in the middle of the view.
    float cameraX = m_world->m_cameraPointX;
    if (m_world->checkpoints().endPoint()) {
        // The camera point is the left edge of the view, so the limit is the end point less half a
        // window. With the end at 6400 points and a window 1280 wide, a play camera at 6000 is
        // drawn back to 5760.
        const float middle = engine::Director::instance()->getWindowSize().width * 0.5f;
        cameraX =
            std::min(cameraX, m_world->checkpoints().endPoint()->position().x * q::pointsPerMetre - middle);
    }
    m_camera->target = engine::Point(m_world->clampEditorCameraPoint(engine::Point(cameraX, 0.0f)).x, 0.0f);
    m_camera->jump();

    if (auto* editorLayer =
            dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag))) {
        editorLayer->setTestPlayHud(false);
        editorLayer->setHudShown(0);
        editorLayer->showFilterButtonOff();
    }
    applyWorldMask(m_picking->visibilityMask());
    setCheckpointsShown(true);

    // Every object back to its edited placement.
    resetWorld(kResetToEdited);

    // These follow the reset because they work on the objects it has just put back; the laser
    // beams, for one, are worked out again for the edited placement.
    m_picking->applyActiveLayer();
    m_picking->updateLayerFading();
    m_world->clearGreyOut();
    q::updateAllLaserBeams(*m_world);
    m_picking->applyLayerVisibility();
    // enterPlay() switched see-through off, and this brings back what the flag says.
    m_picking->setSeeThrough(m_picking->seeThroughFlag(), false);

    stopAmbience(true);
}

void EditorController::enterPlay(bool publish) {
    World& world = *m_world;
    // Taken before the play changes anything, so the history holds the level as it was edited.
    pushUndoSnapshot();
    m_picking->setSeeThrough(false, false);
    m_picking->setPickMode(0);
    if (!publish) {
        ++m_testPlays;
    }
    removeSceneChild(EditorSceneHost::kMenuTag);
    // Play entered again from play: the old play screens go first.
    removeSceneChild(kPlayHudTag);
    removeSceneChild(kPlayInputTag);
    m_host->openPlayScreens(world);

    // The offsets are captured before the logic starts and the world resets, while the linked
    // objects still stand where the maker put them.
    for (q::GameObject* object : world.m_linkers.all) {
        if (auto* linker = dynamic_cast<q::LinkerObject*>(object)) {
            linker->captureOffsets();
        }
    }
    if (world.m_logic) {
        world.m_logic->start();
    }
    world.detachAvatarLinks();
    // The world may have shown a menu's backdrop level, whose plays never end: this play does.
    world.m_menuLevel = false;
    resetWorld(publish ? kResetPublishPlay : kResetTestPlay);

    if (auto* editorLayer =
            dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag))) {
        editorLayer->setTestPlayHud(true);
        editorLayer->showFilterButtonOff();
    }
    setCheckpointsShown(false);
    // Drops touches that began while editing, so they do not carry on into the play.
    m_picking->clearTouchState();
    applyWorldMask(m_picking->playVisibilityMask());
    const TimeOfDay timeOfDay = world.levelInfo() ? world.levelInfo()->timeOfDay() : TimeOfDay::Dawn;

    if (!publish) {
        // A test play uses the HUD mode and layer choice stored from before, where a validation
        // play below sets its own.
        setHudMode(m_hudMode);
        setPlayLayerMask(m_playLayersOnly != 0);
        m_picking->showBackgroundLayerNodes();
        startAutoThumbnail();
        playAmbience(timeOfDay, false);
        // Starts the measurement after the set-up work, so the time spent on it does not lower the
        // average and raise a warning.
        resetFrameTimer();
        return;
    }
    // A validation play has fixed settings: HUD mode 2, without the counters, and the play mask.
    // Both choices are stored, so the next test play starts from them.
    setHudMode(2);
    m_playLayersOnly = 1;
    m_picking->setPlayVisibilityMask(kMaskPlay);
    applyWorldMask(kMaskPlay);
    playAmbience(timeOfDay, false);
    m_picking->showBackgroundLayerNodes();
    m_host->hidePlayHud();
}

// The editor layer gets the mode as it is, while the counters know only shown or not: mode 2 hides
// them, other modes show them.
void EditorController::setHudMode(int32_t mode) {
    m_hudMode = mode;
    if (auto* editorLayer =
            dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag))) {
        editorLayer->setHudShown(mode);
    }
    m_host->showPlayCounters(mode != 2);
}

void EditorController::setPlayLayerMask(bool playLayersOnly) {
    m_playLayersOnly = playLayersOnly ? 1 : 0;
    // The mask is stored in m_picking first, since update() and the property lines read it from
    // there during the play.
    m_picking->setPlayVisibilityMask(playLayersOnly ? kMaskPlay : kMaskAll);
    applyWorldMask(m_picking->playVisibilityMask());
}

void EditorController::setThumbnailImage(engine::Image* image) {
    // The controller holds one reference to the picture. The new image is retained before the old
    // one is released, and setting the same image again changes no count. Callers still release
    // their own reference.
    if (image == m_thumbnail) {
        return;
    }
    if (image) {
        image->retain();
    }
    if (m_thumbnail) {
        m_thumbnail->release();
    }
    m_thumbnail = image;
}

std::string EditorController::levelName() const {
    return m_level ? m_level->name() : std::string();
}

void EditorController::returnToEditing() {
    // The publish layer goes first, then setMode() takes the play down if one is running. The menu
    // is opened last, when the editor is back in editing mode.
    m_scene->removeChildByTagWithCleanup(EditorSceneHost::kPublishTag, true);
    setMode(EditorMode::Editing);
    if (auto* editorLayer =
            dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag))) {
        editorLayer->menuPressed();
    }
}

EditorPublishPreview* EditorController::publishLayer() {
    // Null when no publish flow is open.
    auto* flow = dynamic_cast<EditorPublishFlow*>(m_scene->findChildByTag(EditorSceneHost::kPublishTag));
    return flow ? flow->preview() : nullptr;
}

void EditorController::finishTestPlay() {
    // A replay that was running fast gets the normal interval of 60 frames a second back before
    // anything else follows.
    if (m_world->replay().playing() && m_world->replay().endFastForward()) {
        engine::Director::instance()->setFrameInterval(1.0 / 60.0);
    }
    // The publish flow takes the end of its validation play and of its capture replay.
    if (auto* flow =
            dynamic_cast<EditorPublishFlow*>(m_scene->findChildByTag(EditorSceneHost::kPublishTag))) {
        flow->onPlayFinished();
        return;
    }
    returnToEditing();
}

// Compares the screen wall with the right border plus 1, less 0.001 so that float rounding cannot
// keep a play from ending: with the border at 50 the wall has to reach 50.999. A missing border or
// wall means the end has not been passed.
bool EditorController::testPlayPassedTheEnd() const {
    const World& world = *m_world;
    return world.playState().state() == PlayState::Done && world.checkpoints().borderRight() &&
           world.m_screenWall &&
           world.m_screenWall->position().x >= world.checkpoints().borderRight()->position().x + 1.0f - 1e-3f;
}

bool EditorController::canLeavePlay() const {
    // A publication holds its validation play until its share screen shows.
    if (m_mode != EditorMode::ValidationPlay)
        return true;
    // A validation play without a publish flow has nothing to hold it and may be left.
    auto* flow = dynamic_cast<EditorPublishFlow*>(m_scene->findChildByTag(EditorSceneHost::kPublishTag));
    return !flow || flow->publishState() == EditorPublishFlow::kShareState;
}

void EditorController::levelReplaced(bool resetView, bool afterLoad, std::span<const uint8_t> loaded) {
    World& world = *m_world;
    // Sorted first, because the code below takes the front of the list as the start of the level.
    world.sortCheckpoints();
    if (resetView) {
        // Game-logic events of action 8 do not survive into the editor.
        const ObjectList objects = world.m_allObjects;
        // Walks a copy of the list, since removeObject() changes the world's own list during the
        // loop.
        for (q::GameObject* object : objects) {
            auto* event = dynamic_cast<q::SignalSystem::EventGameLogic*>(object);
            if (event && event->mode == 8) {
                world.removeObject(object, true);
            }
        }
        if (!world.checkpoints().list().empty()) {
            world.activateCheckpoint(world.checkpoints().list().front(), true);
        }
        aimCameraAtStart();
        m_camera->jump();

        // The old steps belong to the level that was replaced, so undo must not reach them. The
        // one snapshot is the new starting point.
        m_undoHistory.clear();
        m_historyPosition = 0;
        pushUndoSnapshot();

        setThumbnailImage(nullptr);
        if (!openingPending()) {
            // The picture is taken with the mask of a play, without what only editing shows. The
            // editing mask comes back after this block. While an opening is pending, neither the
            // picture nor the save is made.
            applyWorldMask(m_picking->playVisibilityMask());
            if (engine::Image* image = captureThumbnail()) {
                setThumbnailImage(image);
                image->release();
            }
            saveCurrentLevel(false, true);
        }
        m_picking->setVisibilityMask(kMaskAll);
        m_picking->setSelectableMask(kMaskAll);
        if (auto* editorLayer =
                dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag))) {
            editorLayer->rebuildLayersPanel();
        }
        m_limitWarningsShown = 0;
    }
    applyWorldMask(m_picking->visibilityMask());
    m_picking->applyActiveLayer();
    m_picking->applyLayerVisibility();
    m_picking->updateLayerFading();
    stopAmbience(false);
    q::updateAllLaserBeams(world);
    if (world.levelInfo() && world.levelInfo()->mode() == GameMode::Multiplayer) {
        world.setMatch({-1}, 1);
    }
    if (afterLoad) {
        // Marking the slot as finished is the last step, so a load that breaks off earlier stays
        // unmarked. Levels without a slot number above 0 are not marked.
        writeSlotBackup(loaded);
        if (m_level && m_level->slotNumber > 0) {
            markSlotLoadFinished(m_level->slotNumber);
        }
    }
}

// ---- thumbnails and the frame rate ----

engine::Image* EditorController::captureThumbnail() {
    // May be null, as it is for a host without a scene. Otherwise the caller owns one reference
    // and has to release it.
    return m_host->captureLevelPicture();
}

void EditorController::startAutoThumbnail() {
    if (!m_level || !m_level->autoThumbnails) {
        m_autoThumbnailTaken = 1;
        return;
    }
    // Takes a picture at the start, so the level has one even if the play ends early.
    // stepAutoThumbnail() replaces it once an avatar has covered a random part of the way.
    if (engine::Image* image = captureThumbnail()) {
        setThumbnailImage(image);
        image->release();
    }
    m_autoThumbnailTaken = 0;
    // The remainder keeps the clock within 32 bits. The clamp below keeps the second picture off
    // the very start and end of the level.
    const auto seed = static_cast<uint32_t>(static_cast<uint64_t>(nowMs()) % 4294967295u);
    RandomGenerator random(seed);
    m_thumbnailFraction = std::clamp(random.nextUnit(), 0.02f, 0.98f);
}

void EditorController::stepAutoThumbnail() {
    if (m_autoThumbnailTaken || !m_level || !m_level->autoThumbnails ||
        m_world->checkpoints().list().empty() || !m_world->checkpoints().endPoint()) {
        return;
    }
    const float start = m_world->checkpoints().list().front()->position().x;
    const float end = m_world->checkpoints().endPoint()->position().x;
    // Written as a negation so that NaN is turned away together with zero and negative lengths,
    // before the division below.
    if (!(end - start > 0.0f)) {
        return;
    }
    // Starts far below real positions. With no avatars the share stays hugely negative and no
    // picture is taken.
    float largest = -1e38f;
    for (const Player* player : m_world->m_activePlayers) {
        for (const q::GameObject* avatar : player->avatars) {
            largest = std::max(largest, avatar->position().x);
        }
    }
    // Measures the foremost avatar. With the start at 10, the end at 110 and a fraction of 0.4,
    // the picture is taken once it reaches x = 50.
    if ((largest - start) / (end - start) >= m_thumbnailFraction) {
        // Set before the capture, so a failed one is not tried again in the following frames.
        m_autoThumbnailTaken = 1;
        if (engine::Image* image = captureThumbnail()) {
            setThumbnailImage(image);
            image->release();
        }
    }
}

void EditorController::watchFrameRate() {
    const float fps = averageFrameRate();
    // A negative value means there is no average yet, so the timer runs on untouched.
    if (fps < 0.0f) {
        return;
    }
    // At 20 frames a second a device marked as slow gets no warning, while others do. The timer
    // then restarts, so the next verdict rests on new frames.
    if (fps < (isPoorPerformanceDevice() ? 15.0f : 30.0f)) {
        showLowPerfWarning();
    }
    resetFrameTimer();
}

// ---- settings ----

void EditorController::loadSettings() {
    loadEditorSettings(m_advancedProperties, m_tutorialCompleted);
}

void EditorController::saveSettings() {
    saveEditorSettings(m_advancedProperties, m_tutorialCompleted);
}

EditorSettingsLayer* EditorController::createSettingsPanel() {
    return EditorSettingsLayer::create(m_advancedProperties, m_tutorialCompleted);
}

void EditorController::restartTutorial() {
    // The cleared flag is saved at once, so it also holds for the next start of the editor.
    if (m_tutorialCompleted) {
        m_tutorialCompleted = false;
        saveSettings();
    }
    if (m_tutorial) {
        m_tutorial->start();
    }
}

void EditorController::resetLevelStatistics() {
    m_testPlays = 0;
    m_backgroundEdits = 0;
    m_snapshotsPushed = 0;
}

void EditorController::flashFeedback(engine::Node* node) {
    // m_feedbackFlash is handed over to be used again, and the destructor releases it.
    flashEditorFeedback(m_scene, node, m_view->position, m_feedbackFlash);
}

void EditorController::showLowPerfWarning() {
    showEditorLowPerfWarning(m_scene);
}

// ---- helpers ----

void EditorController::resetWorld(uint32_t flags) {
    m_lastResetFlags = flags;
    m_world->reset(flags);
}

void EditorController::applyWorldMask(uint32_t mask) {
    m_world->applyVisibilityMask(static_cast<int32_t>(mask));
}

void EditorController::removeSceneChild(int32_t tag) {
    engine::Node* child = m_scene->findChildByTag(tag);
    // A missing child is no error, so callers can remove screens without asking whether they are
    // open.
    if (!child) {
        return;
    }
    // The child may be the caller (the pause menu's return to editing): it lives until the frame's
    // pool is drained.
    child->retain();
    child->autorelease();
    m_scene->removeChildByTagWithCleanup(tag, true);
}

void EditorController::setCheckpointsShown(bool shown) {
    if (engine::Node* strip = m_scene->findChildByTag(EditorSceneHost::kCheckpointsTag)) {
        strip->setVisible(shown);
    }
}

void EditorController::aimCameraAtStart() {
    const World& world = *m_world;
    // The view starts this many metres left of the first checkpoint's leftmost spawn point, with
    // less room outside single player.
    const float margin =
        world.levelInfo() && world.levelInfo()->mode() != GameMode::SinglePlayer ? 2.5f : 5.5f;
    float x = 0.0f;
    if (!world.checkpoints().list().empty()) {
        if (const auto* first = dynamic_cast<const q::Checkpoint*>(world.checkpoints().list().front())) {
            x = first->leftmostSpawnPoint().x;
        } else {
            x = world.checkpoints().list().front()->position().x;
        }
    }
    float left = x - margin;
    // The view starts inside the level: nothing of the dark beyond its left border shows at its edge
    // (nor in a picture taken of the start).
    if (const q::GameObject* border = world.checkpoints().borderLeft()) {
        left = std::max(left, border->position().x);
    }
    // Converts metres to points. In single player a spawn point at 8 gives 8 - 5.5 = 2.5; a left
    // border at 3 raises that to 3, which makes 192 points. Just the target is set, so callers
    // that want the view there at once call jump() afterwards.
    m_camera->target = engine::Point(left * 64.0f, 0.0f);
}

void EditorController::reloadStaleShaders() {
    m_host->reloadStaleShaders();
}

void EditorController::refreshRenderState() {
    reloadStaleShaders();
    m_world->clearFade();
}
