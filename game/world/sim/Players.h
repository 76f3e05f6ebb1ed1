#pragma once

#include "game/world/core/World.h"

#include <cstdint>
#include <functional>

// What a clone award needs of the avatar that took it: its player, and pending clones (copies of
// itself the tick then spawns) for a player.
class CloneSpawner {
public:
    virtual ~CloneSpawner() = default;
    virtual Player* spawnerPlayer() = 0;
    virtual void addPendingClones(Player* player, int32_t count) = 0;
};

// Shares a clone award of count clones: outside co-op (or for the neutral player) all go to the
// taker; in co-op a super clone (10) goes to every active player, and a smaller award first gives
// one clone to each active player without avatars.
void distributeCloneSpawns(World& world, CloneSpawner& spawner, int32_t count);

// Strict comes-before tests of the rankings. Ties go to the lower rank.
bool comparePlayersByScore(const Player* a, const Player* b);
bool comparePlayersByNetScore(const Player* a, const Player* b);
// The smallest positive finishing time of an avatar (seconds); 0 or less for none.
using FinishTimeOf = std::function<double(const q::GameObject* avatar)>;
// The earlier finisher first; finishers before the others; of two who never finished, the one
// eliminated later.
bool comparePlayersByBestTime(const Player* a, const Player* b, const FinishTimeOf& finishTime);
