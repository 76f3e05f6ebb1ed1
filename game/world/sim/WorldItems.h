#pragma once

#include <vector>

class World;
class KeepSet;

namespace q {
class GameObject;
}

// The world's part in the power-up items' play (game/world/sim/WorldItems.cpp).

// The active items' tick: each item steps; a spent one is hidden and leaves play (its body off and
// out of the activation trees until the next reset), and one picked up for a player is filed in
// the attempt's collected items.
void stepWorldItems(World& world);
// Before the active items outside the physics keep set leave play: in co-op, outside replays and
// test play, each clone or super-clone item lost so while some player has no avatars counts as a
// missed clone power-up.
void countMissedClonePowerUps(World& world, const KeepSet& physicsKeep);
// The trail of an item out of play stops once the item is more than its extent behind the camera
// x − 2.5.
void stopTrailsBehindCamera(World& world, float cameraX);
// The avatar leaves play: the items flying into it end their flight without an effect.
void releaseItemsCollectedBy(World& world, const q::GameObject* avatar);
// The world lets go of an object: no item keeps it as its collector, its resting object or its
// trail.
void forgetItemReferencesTo(World& world, const q::GameObject* removed);
// The reset, once the items are reset: an item in the attempt's collected items stays picked up,
// hidden and out of play (a respawn at a checkpoint keeps what was collected before it); every
// other item is in play again, one picked up since then or in an earlier attempt too.
void keepCollectedItemsOutOfPlay(World& world);
// Welds every item placed on another object to it (the reset, once the bodies exist).
void weldRestingItems(World& world);
// Places an item's display between the last two ticks; false for an object that is no item.
bool syncItemDisplay(q::GameObject* object, float alpha, float oneMinusAlpha);
