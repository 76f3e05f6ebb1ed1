/*
 * Decides ownership by looking for the record's short id among the editor slots and asking the
 * community progress to confirm it; empty ids do not match.
 */
#include "menus/result/EditorLevels.h"

#include "online/content/CommunityProgress.h"
#include "online/service/OnlineLevel.h"

bool isOwnEditorLevel(const OnlineLevel& record, const std::vector<EditorLevelSlot>& slots,
                      const CommunityProgress& progress) {
    if (record.shortId.empty()) {
        return false;
    }
    for (const EditorLevelSlot& slot : slots) {
        if (!slot.shortId.empty() && slot.shortId == record.shortId) {
            return progress.isPublishedShortId(record.shortId);
        }
    }
    return false;
}
