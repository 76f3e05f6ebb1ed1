/*
 * Forwards the level start's session level and its bytes to the process-wide online content store,
 * so a write through this class changes what the store's other readers see.
 */
#include "app/OnlineLevelStartContent.h"

#include "app/quickstart/OnlineContent.h"

OnlineLevelStartContent& OnlineLevelStartContent::instance() {
    static OnlineLevelStartContent content;
    return content;
}

OnlineLevel& OnlineLevelStartContent::sessionLevel() {
    return OnlineContent::instance().currentLevel;
}

const ByteBuffer& OnlineLevelStartContent::sessionLevelData() const {
    return OnlineContent::instance().levelData();
}

void OnlineLevelStartContent::setSessionLevelData(const ByteBuffer& bytes) {
    OnlineContent::instance().setLevelData(bytes);
}
