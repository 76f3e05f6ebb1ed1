#pragma once

// The slot operations the recovery and restore-point popups run, as one table: the editor's
// storage (EditorStorage.h and the controller's saveSlot) unless a test puts fakes in its place.

#include "editor/model/SlotWriteResult.h"
#include "services/bytes/ByteBuffer.h"

#include <cstdint>
#include <functional>

struct EditorPopupStorage {
    std::function<bool()> restorePointExists;
    std::function<bool()> slotBackupExists;
    std::function<int32_t()> restorePointAgeHours;
    std::function<void(int32_t slot)> markSlotLoadFinished;
    std::function<bool()> loadRestorePoint;
    std::function<bool()> loadSlotBackup;
    std::function<void()> leaveEditor;
    // The level's bytes into its slot as the main file and the restore point (saveSlot's result).
    std::function<SlotWriteResult(const ByteBuffer& bytes)> saveRestorePoint;
};

// The table in force; resetEditorPopupStorage puts the editor's storage back.
EditorPopupStorage& editorPopupStorage();
void resetEditorPopupStorage();
