#pragma once

// The slot operations the recovery and restore-point popups run, as one table: the editor's
// storage, which the editing model installs, unless a test puts fakes in its place.

#include "editor/popups/SlotWriteResult.h"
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
    // The editor anew on the level it holds, through a second's fade to black.
    std::function<void()> reopenEditor;
    // The level's bytes into its slot as the main file and the restore point (saveSlot's result).
    std::function<SlotWriteResult(const ByteBuffer& bytes)> saveRestorePoint;
};

// The table in force; empty (every operation missing) until the editing model installs its storage.
EditorPopupStorage& editorPopupStorage();
// Makes the table the one `make` builds, now and at every reset.
void installEditorPopupStorage(std::function<EditorPopupStorage()> make);
// Puts the installed table back (after a test's fakes).
void resetEditorPopupStorage();
