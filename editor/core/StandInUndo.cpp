// Stand-in of the undo history until it comes: counts the snapshots asked for.
#include "editor/core/EditorController.h"

void EditorController::pushUndoSnapshot() {
    ++m_undoSnapshotsPushed;
}
