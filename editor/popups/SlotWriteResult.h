#pragma once

#include <cstdint>

// What became of a write of the level into its editor slot. Every failure but notInSlot and
// pictureFailed leaves the level unsaved.
enum class SlotWriteResult : int32_t {
    saved = 0,
    notInSlot = 1,          // slot number 0: a level that is not kept in a slot; nothing to write
    noIndex = 2,            // the editor's level index has no "editor_levels"
    levelFileFailed = 3,    // the slot's element is missing or the data file cannot be written
    pictureFailed = 4,      // saved without its thumbnail (the element then names no image)
    indexFailed = 5,        // the index cannot be written
    levelWriterFailed = 6,  // the level could not be turned into bytes; nothing written
    restorePointFailed = 31 // the restore point cannot be written
};

// The level is in its slot (with or without its picture).
inline bool slotWriteKeptLevel(SlotWriteResult result) {
    return result == SlotWriteResult::saved || result == SlotWriteResult::pictureFailed;
}
