#pragma once

#include "menus/common/CommunityStandInLayer.h"

// The community's screen that reports the level played, before it exists: a stand-in with its name,
// opened by the pause menu (which offers to skip the level afterwards) and the result screen. The
// caller adds it to the running scene (tag 500) and learns of its closing through onClose.
class CommunityReportLevelLayer : public CommunityStandInLayer {
public:
    static CommunityReportLevelLayer* create(bool offerSkip);
};
