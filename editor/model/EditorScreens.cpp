/*
 * Connects the editor to the play screens and to the editor popups, which reach it through
 * replaceable functions and not by calling its classes. One install call fills the popup storage,
 * the maker of the editor scene, the test for a scene's kind, the import of downloaded levels and
 * the level reader. Nothing is opened at that time: the stored functions look up the current
 * controller, world and director when they are called.
 */
#include "editor/model/EditorScreens.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorScene.h"
#include "editor/model/EditorStorage.h"
#include "editor/popups/EditorPopupStorage.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/World.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/SceneRouter.h"
#include "services/bytes/ByteBuffer.h"

#include <optional>
#include <utility>

namespace {

// The slot popups' operations on the editor's own storage.
EditorPopupStorage storageOfTheEditor() {
    EditorPopupStorage storage;
    storage.restorePointExists = [] { return ::restorePointExists(); };
    storage.slotBackupExists = [] { return ::slotBackupExists(); };
    storage.restorePointAgeHours = [] { return ::restorePointAgeHours(); };
    storage.markSlotLoadFinished = [](int32_t slot) { ::markSlotLoadFinished(slot); };
    storage.loadRestorePoint = [] { return ::loadRestorePoint(); };
    storage.loadSlotBackup = [] { return ::loadSlotBackup(); };
    storage.leaveEditor = [] { ::leaveEditor(); };
    // The opening the recover popup put aside, handed on once more with a scene change.
    storage.reopenEditor = [] {
        // Taking the opening moves it out of the controller, so it goes into the scene change
        // here. Without a controller the loading scene gets the current world and no opening.
        EditorController* controller = EditorController::instance;
        std::optional<EditorOpening> opening =
            controller ? controller->takeDeferredOpening() : std::optional<EditorOpening>();
        World* world = controller ? controller->editedWorld() : World::instance();
        engine::Director* director = engine::Director::instance();
        engine::Scene* loading = SceneRouter::installed().goToEditor(world, std::move(opening), false);
        if (!loading || !director)
            return;
        director->replaceScene(
            engine::TransitionFade::createWithColor(1.0f, loading, engine::Color3B{0, 0, 0}));
    };
    storage.saveRestorePoint = [](const ByteBuffer& bytes) {
        // Both flags are set, so the same bytes go to the slot's restore point and to its main
        // file. With no controller the answer is the one for a level that has no slot.
        EditorController* controller = EditorController::instance;
        return controller ? controller->saveSlot(bytes, true, true) : SlotWriteResult::notInSlot;
    };
    return storage;
}

} // namespace

void installEditorScreens() {
    installEditorPopupStorage(storageOfTheEditor);
    SceneMakers::editor = [](World* world, std::optional<EditorOpening> opening) -> engine::Scene* {
        return EditorScene::create(world, std::move(opening));
    };
    // The earlier test is moved into the new one before the hook is replaced, which forms a chain:
    // an editor scene is answered here, any other scene goes to the earlier test, and without one
    // the kind is unknown.
    auto previous = std::move(SceneMakers::kindOfScene);
    SceneMakers::kindOfScene =
        [previous = std::move(previous)](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (dynamic_cast<const EditorScene*>(scene)) {
            return SceneKind::Editor;
        }
        return previous ? previous(scene) : std::nullopt;
    };
    // A downloaded level the player takes into the editor gets a slot of its own.
    SceneMakers::importDownloadedLevel = [](const OnlineLevel& level, const unsigned char* bytes,
                                            uint32_t length) {
        importDownloadedLevel(level, ByteBuffer(bytes, length));
    };
    installEditorLevelReader();
}
