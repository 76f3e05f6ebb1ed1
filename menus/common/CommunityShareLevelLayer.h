#pragma once

#include "menus/common/CommunityStandInLayer.h"

#include <cstdint>

struct OnlineLevel;

// The community's screen that shares and recommends a level, before it exists: a stand-in with its
// name. The pause menu and the result screen of a community level open it for the level played; the
// caller adds it to the running scene (tag 500) and learns of its closing through onClose.
class CommunityShareLevelLayer : public CommunityStandInLayer {
public:
    // mode 0: recommend the level.
    static CommunityShareLevelLayer* create(const OnlineLevel& level, int32_t mode);
};
