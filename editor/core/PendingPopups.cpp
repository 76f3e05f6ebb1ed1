// Link-only stand-ins of the slot operations the popups call, until the level storage brings them.
#include "editor/core/EditorController.h"
#include "editor/core/EditorStorage.h"

void markSlotLoadFinished(int32_t) {}
bool slotBackupExists() {
    return false;
}
bool restorePointExists() {
    return false;
}
int32_t restorePointAgeHours() {
    return 0;
}
bool loadRestorePoint() {
    return false;
}
bool loadSlotBackup() {
    return false;
}
void leaveEditor() {}
int32_t EditorController::saveSlot(const ByteBuffer&, bool, bool) {
    return 1;
}
