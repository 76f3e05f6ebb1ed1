#pragma once

#include <cstdint>

// What the social menu asks of the screen that opens it, besides its slide: which screen it is and
// the pack it shows. Screens above this family mix it in beside their MenuAnimator; an opener
// without it counts as a screen over a running level (the pause menu, the mission brief, the result
// screen), whose pack is that of the running level.
class SocialMenuOpener {
public:
    enum Kind : int32_t { kLevelPacks = 0, kLevelSelection = 1, kCommunityFeed = 2, kOnlineLevelList = 3 };

    virtual ~SocialMenuOpener() = default;
    virtual int32_t socialMenuOpenerKind() const = 0;
    // The level-pack screen's selected pack, or the level selection's pack; -1 for the others.
    virtual int32_t socialMenuPackId() const { return -1; }
};
