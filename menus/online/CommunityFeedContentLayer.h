#pragma once

#include "engine/core/math/Point.h"

#include <cstdint>
#include <deque>

class OnlineLevelMonitor;

// The lookup the level lists share with the community's feeds: which card of a pool lies under a
// point of the screen.
class CommunityFeedContentLayer {
public:
    // The tag (the level's index) of the first visible card of the pool whose box, taken to world
    // space, holds the point; -1 when none does.
    static int32_t monitorAtPoint(const std::deque<OnlineLevelMonitor*>& cards, const engine::Point& point);
};
