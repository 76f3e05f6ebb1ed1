/*
 * Fills a table of slot operations with calls to the editor's global storage functions and hands
 * it out as one shared object.
 */
#include "editor/model/EditorPopupStorage.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorStorage.h"

namespace {

EditorPopupStorage storageOfTheEditor() {
    EditorPopupStorage storage;
    storage.restorePointExists = [] { return ::restorePointExists(); };
    storage.slotBackupExists = [] { return ::slotBackupExists(); };
    storage.restorePointAgeHours = [] { return ::restorePointAgeHours(); };
    storage.markSlotLoadFinished = [](int32_t slot) { ::markSlotLoadFinished(slot); };
    storage.loadRestorePoint = [] { return ::loadRestorePoint(); };
    storage.loadSlotBackup = [] { return ::loadSlotBackup(); };
    storage.leaveEditor = [] { ::leaveEditor(); };
    storage.saveRestorePoint = [](const ByteBuffer& bytes) {
        // The controller is looked up at the time of saving, so the table may be built before a
        // controller exists. Without one the result is notInSlot.
        EditorController* controller = EditorController::instance;
        return controller ? controller->saveSlot(bytes, true, true) : SlotWriteResult::notInSlot;
    };
    return storage;
}

} // namespace

EditorPopupStorage& editorPopupStorage() {
    static EditorPopupStorage storage = storageOfTheEditor();
    return storage;
}

void resetEditorPopupStorage() {
    // Assigns into the same object, so references handed out earlier stay valid.
    editorPopupStorage() = storageOfTheEditor();
}
