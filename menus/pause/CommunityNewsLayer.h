#pragma once

#include "menus/common/CommunityStandInLayer.h"

#include <cstdint>

// The news popup of the community for a news feed (3 the pause menu's), before it exists.
class CommunityNewsLayer : public CommunityStandInLayer {
public:
    static CommunityNewsLayer* create(int32_t feed);
};
