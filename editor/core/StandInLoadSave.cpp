// Stand-ins of the slot load and save until the level storage replaces them.
#include "editor/core/EditorController.h"
#include "game/world/core/LevelContainer.h"
#include "online/content/OnlineContent.h"
#include "services/bytes/ByteBuffer.h"

void EditorController::loadSlot() {
    ByteBuffer bytes = OnlineContent::instance().levelData();
    if (m_level) {
        m_level->load(bytes, false);
    }
    resetWorld(kResetRebuild);
    levelReplaced(true, true);
    setMode(0);
}

int32_t EditorController::saveCurrentLevel(bool, bool) {
    return 0;
}
