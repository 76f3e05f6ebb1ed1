/*
 * Builds the editor screen around a world and drives it frame by frame. The controller is made
 * first because the editor layer and the wizard take it, and the world's render layer then becomes
 * a child of the editor layer. A pending opening loads its slot; otherwise the wizard starts. Each
 * frame goes to the controller, then to the editor layer, then to the sound.
 */
#include "editor/model/EditorScene.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorStandIns.h"
#include "editor/tools/EditorTouchLayer.h"
#include "engine/core/base/Create.h"
#include "game/world/core/World.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/GameScene.h"
#include "play/screens/ScreenOverlays.h"
#include "services/framerate/FrameRateCounter.h"
#include "services/gamedata/GameData.h"

EditorScene* EditorScene::create(World* world, std::optional<EditorOpening> opening) {
    return engine::initAndAutorelease(
        new EditorScene, [&](EditorScene* s) { return s->initWithWorld(world, std::move(opening)); });
}

bool EditorScene::initWithWorld(World* world, std::optional<EditorOpening> opening) {
    if (!Scene::init() || !world) {
        return false;
    }
    // Checked before the world is stored or a controller made, so a failure here leaves nothing to
    // undo.
    auto* renderLayer = dynamic_cast<WorldRenderLayer*>(world->renderLayer());
    if (!renderLayer) {
        return false;
    }
    m_world = world;
    m_controller = std::make_unique<EditorController>(this, world);
    // The opening is handed over before startUp, and openingPending is asked further down to
    // choose between the slot and the wizard.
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
        // The layer must leave its old parent before it gets a new one. Passing false skips the
        // cleanup, as the layer goes on being used here.
        renderLayer->removeFromParentWithCleanup(false);
    }
    editorLayer->addChildWithZAndTag(renderLayer, 0, kRenderLayerTag);

    if (EditorCheckpointsLayer* checkpoints = EditorCheckpointsLayer::create()) {
        addChildWithZAndTag(checkpoints, 1, kCheckpointsTag);
    }

    if (m_controller->openingPending()) {
        m_controller->loadSlot();
    } else if (EditorWizardLayer* wizard = EditorWizardLayer::create(m_controller.get(), 100, 0, -1)) {
        addChildWithZAndTag(wizard, 2, kWizardTag);
        // The mode changes only if the wizard was created, so the controller does not wait in
        // wizard mode without one.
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
    // The world's links are cleared only while they still point to this scene, since another scene
    // may have taken the world over by now.
    if (m_world && m_world->m_scene == this) {
        m_world->m_scene = nullptr;
        m_world->m_screens = nullptr;
        m_world->m_hud = nullptr;
    }
}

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
        // The frame timer is reset only while the publish child is present.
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
