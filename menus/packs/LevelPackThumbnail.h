#pragma once

#include "engine/scene/node/Node.h"

#include <cstdint>
#include <string>

namespace engine {
class Sprite;
}

// One time-of-day thumbnail under the level selection's cards: a framed box (the thumbnail's size)
// and the picture of its time of day, or the coming-soon picture for a group without levels, grey
// while the group is locked. A group without levels is always locked.
class LevelPackThumbnail : public engine::Node {
public:
    static LevelPackThumbnail* create(int32_t group, bool locked, bool hasLevels);

    // "UI Assets/dawn-thumb.png", "day-thumb.png", "dusk-thumb.png" or "night-thumb.png" (any later
    // group), or "coming-soon-thumb.png" without levels.
    static std::string pictureFrameName(int32_t group, bool hasLevels);

    bool locked() const { return m_locked; }
    engine::Sprite* picture() const { return m_picture; }

private:
    LevelPackThumbnail() = default;
    bool initWith(int32_t group, bool locked, bool hasLevels);

    engine::Sprite* m_picture = nullptr;
    bool m_locked = false;
};
