#pragma once

#include "game/objects/core/GameObject.h"

#include <functional>

namespace q {

// What the portals and lasers ask of the classes that are not theirs: the avatar, the items and
// the obstacles install these at start-up. Each one may be missing; then that part does nothing
// (no form change, no damage, an obstacle neither breaks nor reflects).
struct LaserHooks {
    // Turns the avatar into its cube form (cube true) or back into its normal form.
    static inline std::function<void(GameObject* avatar, bool cube)> setAvatarForm;
    // One tick of laser damage on the avatar: its life drops by 30 and its cruise stops; at a life
    // of 0 or less it is killed with cause 2 (the laser). Answers the life afterwards.
    static inline std::function<float(GameObject* avatar)> damageAvatar;
    // The laser hit the item.
    static inline std::function<void(GameObject* item)> hitItem;
    // Whether the laser breaks the obstacle, and whether it mirrors the beam.
    static inline std::function<bool(const GameObject* obstacle)> obstacleDestroyable;
    static inline std::function<bool(const GameObject* obstacle)> obstacleReflective;
    // One tick of laser damage on a destroyable obstacle: its health drops by 30 and at 0 or less
    // it breaks apart. Answers health / maximum health afterwards.
    static inline std::function<float(GameObject* obstacle)> damageObstacle;
    // The beam origin of a laser emitter obstacle (its definition's "laserOffsetX" and
    // "laserOffsetY", metres); false when the obstacle is no emitter (definitions 539 and 540).
    static inline std::function<bool(const GameObject* obstacle, b2Vec2& offset)> emitterOffset;

    static void clear() {
        setAvatarForm = nullptr;
        damageAvatar = nullptr;
        hitItem = nullptr;
        obstacleDestroyable = nullptr;
        obstacleReflective = nullptr;
        damageObstacle = nullptr;
        emitterOffset = nullptr;
    }
};

} // namespace q
