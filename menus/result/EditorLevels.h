#pragma once

#include "services/levels/EditorLevelIndex.h"

#include <vector>

struct OnlineLevel;
class CommunityProgress;

// Whether the record is the player's own level: a slot has its short id and that short id was
// published from this device. Slots without a short id do not count.
bool isOwnEditorLevel(const OnlineLevel& record, const std::vector<EditorLevelSlot>& slots,
                      const CommunityProgress& progress);
