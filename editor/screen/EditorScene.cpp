/*
 * Builds the editor's scene around a world it is handed, and links the editing model, the play
 * overlays and the scene changes. Setting up makes the controller first, then the editor layer,
 * then brings in the world's render layer, and ends with either a slot load or the wizard. From
 * then on each frame goes to the controller, the editor layer and the sound in turn. The
 * controller calls back into the scene for work on its child nodes, while the play HUD reaches the
 * controller through a small view object that answers with defaults when there is no controller.
 * Children are looked up by tag, so an absent one turns a call into nothing.
 */
#include "editor/screen/EditorScene.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorStandIns.h"
#include "editor/screen/TimeOfDayChangerLayer.h"
#include "editor/tools/EditorTouchLayer.h"
#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/textures/Color3B.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/World.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/GameInputLayer.h"
#include "play/screens/GameScene.h"
#include "play/screens/SceneRouter.h"
#include "play/screens/ScreenOverlays.h"
#include "services/framerate/FrameRateCounter.h"
#include "services/gamedata/GameData.h"

#include <utility>

namespace {

// The community screens' page of the player's own levels, where leaving the editor leads.
constexpr int32_t kCommunityEditorPage = 3;

// Fades to the next scene through black. With no director or no next scene, or if the transition
// cannot be made, the current scene stays where it is.
void replaceWithFade(engine::Scene* next, float seconds) {
    engine::Director* director = engine::Director::instance();
    if (!director || !next) {
        return;
    }
    if (engine::Scene* fade =
            engine::TransitionFade::createWithColor(seconds, next, engine::Color3B{0, 0, 0})) {
        director->replaceScene(fade);
    }
}

} // namespace

EditorScene* EditorScene::create(World* world, std::optional<EditorOpening> opening) {
    return engine::initAndAutorelease(
        new EditorScene, [&](EditorScene* s) { return s->initWithWorld(world, std::move(opening)); });
}

// The order matters: the controller exists before the layer that points to it, the opening and the
// settings are in place before startUp, and the editor layer is already a child of the scene when
// startUp runs.
bool EditorScene::initWithWorld(World* world, std::optional<EditorOpening> opening) {
    if (!Scene::init() || !world) {
        return false;
    }
    // Checked before the world is stored, so a world without a usable render layer leaves m_world
    // null and the destructor does not touch that world.
    auto* renderLayer = dynamic_cast<WorldRenderLayer*>(world->renderLayer());
    if (!renderLayer) {
        return false;
    }
    m_world = world;
    m_controller = std::make_unique<EditorController>(this, world);
    m_controller->setOpening(std::move(opening));
    m_controller->loadSettings();

    EditorLayer* editorLayer = EditorLayer::create(m_controller.get());
    if (!editorLayer) {
        return false;
    }
    addChildWithZAndTag(editorLayer, 1, kEditorLayerTag);

    m_controller->startUp();

    // A world that comes from another screen brings its render layer along.
    if (renderLayer->getParent()) {
        // The layer must leave its old parent before it joins the editor layer. Passing false
        // skips the cleanup, because the layer goes on being used here.
        renderLayer->removeFromParentWithCleanup(false);
    }
    editorLayer->addChildWithZAndTag(renderLayer, 0, kRenderLayerTag);

    if (EditorCheckpointsLayer* checkpoints = EditorCheckpointsLayer::create()) {
        addChildWithZAndTag(checkpoints, 1, kCheckpointsTag);
    }

    // An opening leads straight to its slot. Otherwise the wizard comes up, and Wizard mode is set
    // only if its layer could be made.
    if (m_controller->openingPending()) {
        m_controller->loadSlot();
    } else if (EditorWizardLayer* wizard = EditorWizardLayer::create(m_controller.get(), 100, 0, -1)) {
        addChildWithZAndTag(wizard, 2, kWizardTag);
        m_controller->setMode(EditorMode::Wizard);
    }

    if (EditorTouchLayer* touch = EditorTouchLayer::create()) {
        addChildWithZAndTag(touch, 2000, kTouchLayerTag);
    }
    scheduleUpdate();
    return true;
}

EditorScene::~EditorScene() {
    // The controller goes first, while the world and the render layer still exist.
    m_controller.reset();
    // The world outlives this scene and holds plain pointers to it and its HUD. They are cleared
    // only while the world still names this scene, so a scene that has taken the world over keeps
    // its own links.
    if (m_world && m_world->m_scene == this) {
        m_world->m_scene = nullptr;
        m_world->m_screens = nullptr;
        m_world->m_hud = nullptr;
    }
}

// The controller steps first, so the editor layer's slides and fades see the modes and the
// selection as they stand after this frame's step.
void EditorScene::update(float dt) {
    m_controller->update(dt);
    if (auto* editorLayer = dynamic_cast<EditorLayer*>(findChildByTag(kEditorLayerTag))) {
        editorLayer->editorUpdate(dt);
    }
    if (GameData* data = GameData::instance()) {
        data->updateSound();
    }
}

void EditorScene::refresh() {
    if (findChildByTag(kPublishTag)) {
        resetFrameTimer();
    }
}

bool EditorScene::hasChild(int32_t tag) const {
    return findChildByTag(tag) != nullptr;
}

void EditorScene::removeChild(int32_t tag) {
    removeChildByTagWithCleanup(tag, true);
}

void EditorScene::showPauseMenu() {
    showWorldPauseMenu(this, m_world);
}

bool EditorScene::showResultLayer(bool fromLevelEnd) {
    return showWorldResultLayer(this, m_world, fromLevelEnd);
}

void EditorScene::setResultOpacity(int32_t opacity) {
    setWorldResultOpacity(this, opacity);
}

// ---- the editing model's host ----

void EditorScene::openPlayScreens(World& world) {
    // The HUD gets the play view instead of the controller itself. The world learns of the HUD
    // only once it has been made and added, and the input layer is added whether or not there is a
    // HUD.
    GameHudLayer* hud = GameHudLayer::create(&world, &m_playView);
    GameInputLayer* input = GameInputLayer::create(&world);
    if (hud) {
        addChildWithZAndTag(hud, 2, kPlayHudTag);
        world.m_hud = hud;
    }
    if (input) {
        addChildWithZAndTag(input, 1, TagInputLayer);
    }
}

void EditorScene::mapInputSlots(bool multiplayer) {
    // Slot 0 is -1 in both maps. With multiplayer the slots 1 to 3 map to their own numbers,
    // without it they are -1 as well.
    inputPlayerMap =
        multiplayer ? std::array<int32_t, 4>{-1, 1, 2, 3} : std::array<int32_t, 4>{-1, -1, -1, -1};
}

void EditorScene::showPlayCounters(bool shown) {
    if (auto* hud = dynamic_cast<GameHudLayer*>(findChildByTag(kPlayHudTag))) {
        if (engine::Node* panel = hud->counterPanel()) {
            panel->setVisible(shown);
        }
    }
}

void EditorScene::hidePlayHud() {
    if (auto* hud = dynamic_cast<GameHudLayer*>(findChildByTag(kPlayHudTag))) {
        hud->setHudShown(false);
    }
}

void EditorScene::syncRenderCamera(float x, float y) {
    if (auto* layer = dynamic_cast<WorldRenderLayer*>(m_world ? m_world->renderLayer() : nullptr)) {
        layer->syncWithCamera(WorldCamera{x, y, 0.0f});
    }
}

engine::Image* EditorScene::captureLevelPicture() {
    ThumbnailCapture& capture = thumbnailCapture();
    auto* layer = dynamic_cast<WorldRenderLayer*>(m_world ? m_world->renderLayer() : nullptr);
    // The picture needs both an installed capture function and a render layer; if either is absent
    // the result is null, which callers must expect.
    return capture && layer ? capture(layer, false, false) : nullptr;
}

void EditorScene::reloadStaleShaders() {
    if (g_worldRenderState && g_worldRenderState->shaderGeneration != g_glContextGeneration) {
        // The new generation is noted before loading, so a second call in the same context
        // generation does nothing.
        g_worldRenderState->shaderGeneration = g_glContextGeneration;
        loadGameShaders();
    }
}

void EditorScene::showTimeOfDayChanger(TimeOfDay timeOfDay, int32_t background, int32_t foreground) {
    if (auto* changer =
            TimeOfDayChangerLayer::create(m_controller.get(), timeOfDay, background, foreground)) {
        addChildWithZ(changer, EditorController::kTimeOfDayChangerZ);
    }
}

void EditorScene::reopenEditor(EditorOpening opening, float fadeSeconds) {
    // The opening is moved into the router's call and is spent afterwards. If the router returns
    // no scene, the fade helper leaves the editor as it is.
    replaceWithFade(SceneRouter::installed().goToEditor(m_world, std::move(opening), true), fadeSeconds);
}

void EditorScene::leaveEditor(float fadeSeconds) {
    replaceWithFade(SceneRouter::installed().goToCommunity(m_world, kCommunityEditorPage, false, false),
                    fadeSeconds);
}

// ---- the editor as the play HUD sees it ----

EditorMode EditorScene::PlayView::mode() const {
    // The controller pointer is null before setup and again once the destructor has reset it. Each
    // method of this view therefore checks it, and the getters fall back to Editing, 0, null,
    // false or an empty name.
    return m_scene.m_controller ? m_scene.m_controller->mode() : EditorMode::Editing;
}

int32_t EditorScene::PlayView::hudMode() const {
    return m_scene.m_controller ? m_scene.m_controller->hudMode() : 0;
}

EditorPublishPreview* EditorScene::PlayView::publishLayer() {
    return m_scene.m_controller ? m_scene.m_controller->publishLayer() : nullptr;
}

void EditorScene::PlayView::setMode(EditorMode mode) {
    if (m_scene.m_controller) {
        m_scene.m_controller->setMode(mode);
    }
}

void EditorScene::PlayView::setHudMode(int32_t mode) {
    if (m_scene.m_controller) {
        m_scene.m_controller->setHudMode(mode);
    }
}

bool EditorScene::PlayView::playLayersOnly() const {
    return m_scene.m_controller && m_scene.m_controller->playLayersOnly();
}

void EditorScene::PlayView::setPlayLayerMask(bool playLayersOnly) {
    if (m_scene.m_controller) {
        m_scene.m_controller->setPlayLayerMask(playLayersOnly);
    }
}

engine::Image* EditorScene::PlayView::thumbnailImage() const {
    return m_scene.m_controller ? m_scene.m_controller->thumbnailImage() : nullptr;
}

void EditorScene::PlayView::setThumbnailImage(engine::Image* image) {
    if (m_scene.m_controller) {
        m_scene.m_controller->setThumbnailImage(image);
    }
}

std::string EditorScene::PlayView::levelName() const {
    return m_scene.m_controller ? m_scene.m_controller->levelName() : std::string();
}
