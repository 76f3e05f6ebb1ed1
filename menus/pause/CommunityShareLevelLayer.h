#pragma once

#include "menus/pause/CommunityStandInLayer.h"

#include <cstdint>

struct OnlineLevel;

// The share and recommend screen of the community, before it exists.
class CommunityShareLevelLayer : public CommunityStandInLayer {
public:
    static CommunityShareLevelLayer* create(const OnlineLevel& level, int32_t mode);
};
