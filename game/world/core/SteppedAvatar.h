#pragma once

#include <cstdint>

struct Player;

namespace q {
class GameObject;
}

// What the world's tick needs of a player's avatar beyond its object: its own fixed step and the
// state the world's death rules read. The avatar class mixes it in; an avatar without it only falls
// under the world's gravity and dies by its kill flag alone.
class SteppedAvatar {
public:
    virtual ~SteppedAvatar() = default;
    // One fixed tick: forwardLimit is the x the avatar may fly to (its own x for a level's avatar),
    // scrollSpeed the speed the camera pushes it with (0 for a level's avatar).
    virtual void stepAvatar(float forwardLimit, float scrollSpeed) = 0;
    // Died of itself (squashed, killed by a hazard); the world then removes it.
    virtual bool isDead() const = 0;
    // Flying into the exit pipe or already swallowed: the screen rules leave it alone.
    virtual bool isLeaving() const = 0;
    // Half the width the avatar shows on screen, in metres.
    virtual float frontExtent() const = 0;
    // The tick the avatar fell behind the camera; -1 while it is not behind.
    virtual int32_t behindSinceTick() const = 0;
    virtual void setBehindSinceTick(int32_t tick) = 0;
    // Counts a death by falling behind in the save's statistics.
    virtual void countFallenBehind() = 0;
    // Clones a clone power-up left for a player, which the tick spawns beside this avatar one at a
    // time.
    virtual int32_t pendingCopies(const Player* player) const = 0;
    // A new avatar of the player beside this one, moving as it moves; one pending copy fewer.
    virtual q::GameObject* makeCopyFor(Player* player) = 0;
};
