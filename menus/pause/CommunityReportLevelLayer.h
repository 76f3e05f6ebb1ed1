#pragma once

#include "menus/pause/CommunityStandInLayer.h"

#include <cstdint>

// The level report screen of the community, before it exists.
class CommunityReportLevelLayer : public CommunityStandInLayer {
public:
    static CommunityReportLevelLayer* create(bool fromPause);
};
