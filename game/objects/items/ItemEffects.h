#pragma once

#include "game/objects/items/ItemDefinitions.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

struct Player;
class World;

namespace q {

class GameObject;

// The effects of one player's collected items: the net stack of each opposing pair (0 Heavy/Light,
// 4 SuperBall/Sticky, 8 RollForward/RollBackward) and the values they give its avatars.
struct ItemForm {
    std::map<int32_t, int32_t> stacks;
    // The net count of every opposing pair the player collected (0/1 up to 10/11), by the pair's
    // even kind: what the level logic's item filter reads.
    std::map<int32_t, int32_t> counts;
    int32_t playerIndex = 0;
    float scale = 1.0f;
    float stickyDuration = 0.0f;
    float restitution = 0.0f;
    float baseRestitution = 0.0f;
    float roll = 0.0f;
};

// What the effects hand to the rest of the game, for the world the effects belong to (null for
// effects on their own). The world and the player class install them; without them the values are
// only kept here.
struct ItemEffectServices {
    // The avatar's base restitution for a player position (also its avatar definition id).
    static inline std::function<float(int32_t playerIndex)> baseRestitution;
    static inline std::function<void(World* world, float killLineFactor)> loadKillLineSpeed;
    static inline std::function<void(World* world, float timeFactor)> setSpeedFactor;
    static inline std::function<void(Player& player, const ItemForm& form)> applyForm;
    static inline std::function<void(const World* world, Player& player, bool faster)> startSpeedEffect;
    // A clone award of count clones for the avatar that took it (null when the taker is unknown).
    static inline std::function<void(World* world, Player& collector, GameObject* taker, int32_t count)>
        distributeCloneSpawns;

    static void clear();
};

// The power-ups collected in the current attempt, turned into effect values with the curves of the
// item definitions. Opposing items cancel: the net stack of a pair picks the curve of the side
// that leads and the number of items it leads by.
class ItemEffects {
public:
    // One record per player of the world's active players, in their order (none without a world).
    explicit ItemEffects(World* world);

    // The collector is the player whose avatar (the taker) picked the item up; a clone award
    // spawns its clones beside the taker.
    void onItemCollected(Player& collector, int32_t kind, GameObject* taker = nullptr);
    void applyItem(Player& player, int32_t pairKind, bool odd);
    // The collector's net stack of the kind's pair seen from the kind: 0 while the other side leads.
    int32_t stackCount(Player& collector, int32_t kind) const;
    void resetRecord(Player* player);
    void publish(Player* player, bool all);
    void reset();

    const ItemForm* form(const Player& player) const;

    float killLineFactor = 1.0f;
    float timeFactor = 1.0f;
    int32_t speedStack = 0;
    int32_t timeStack = 0;

private:
    ItemForm* formOf(const Player& player);
    void resetForm(ItemForm& form) const;
    // Visits every active player in co-op (unless the neutral player collected), else the
    // collector. The co-op walk goes over a copy of the list, whose room is kept from call to call
    // (taken out while in use, so that a call within the walk makes its own).
    template <typename Visit> void forAffectedPlayers(Player& collector, Visit&& visit);
    std::vector<Player*> m_affectedWalk;

    // Keyed by player index, which keeps the order of the players' indices.
    World* m_world = nullptr;
    std::map<int32_t, std::pair<Player*, std::unique_ptr<ItemForm>>> m_players;
};

} // namespace q
