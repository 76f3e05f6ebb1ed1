/*
 * Turns collected power-ups into effect values and hands these to the game through installable
 * hooks. Kinds come in pairs: the even kind adds 1 to the pair's stack and the odd kind after it
 * takes 1 away. A pickup first changes the counts and then goes one of three ways: clones are
 * handed on at once, speed and time change a factor shared by the whole level, and the other pairs
 * rebuild the values of the players concerned. Values are derived from the stacks and then
 * published, so a changed stack reaches the game only after both steps.
 */
#include "game/objects/items/ItemEffects.h"

#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"

#include <cstdlib>

namespace q {

namespace {

constexpr int32_t kNeutralPlayer = 4;

float baseRestitutionOf(int32_t playerIndex) {
    return ItemEffectServices::baseRestitution ? ItemEffectServices::baseRestitution(playerIndex) : 0.0f;
}

const ItemCurve& killLineCurve(int32_t kind) {
    return kind == 2 ? itemDefinition<ItemDefs::Speed>(2).killLineVelX
                     : itemDefinition<ItemDefs::Slow>(3).killLineVelX;
}

} // namespace

// Empties the hooks. Their callers test each one before use, since calling an empty std::function
// throws.
void ItemEffectServices::clear() {
    baseRestitution = nullptr;
    loadKillLineSpeed = nullptr;
    setSpeedFactor = nullptr;
    applyForm = nullptr;
    startSpeedEffect = nullptr;
    distributeCloneSpawns = nullptr;
}

ItemEffects::ItemEffects(World* world) : m_world(world) {
    // The definitions are one global table, made by the first instance that finds it empty. This
    // comes before the world check so that effects without a world have their curves too.
    if (!g_itemDefinitions[0]) {
        createItemDefinitions();
    }
    if (!world) {
        return;
    }
    int32_t position = 0;
    for (Player* player : world->m_activePlayers) {
        auto form = std::make_unique<ItemForm>();
        // The position counts the neutral player as well: active indices 1, 4, 2 give playerIndex
        // 0, 0, 2, while the map is keyed by the indices themselves.
        form->playerIndex = player->index == kNeutralPlayer ? 0 : position;
        resetForm(*form);
        m_players[player->index] = {player, std::move(form)};
        ++position;
    }
}

ItemForm* ItemEffects::formOf(const Player& player) {
    auto it = m_players.find(player.index);
    return it == m_players.end() ? nullptr : it->second.second.get();
}

const ItemForm* ItemEffects::form(const Player& player) const {
    auto it = m_players.find(player.index);
    return it == m_players.end() ? nullptr : it->second.second.get();
}

void ItemEffects::resetForm(ItemForm& form) const {
    form.scale = 1.0f;
    form.stickyDuration = 0.0f;
    form.restitution = form.baseRestitution = baseRestitutionOf(form.playerIndex);
    form.roll = 0.0f;
}

template <typename Visit> void ItemEffects::forAffectedPlayers(Player& collector, Visit&& visit) {
    World* world = m_world;
    const bool coop = world && world->levelInfo() && world->levelInfo()->mode() == GameMode::Coop;
    if (!coop || collector.index == kNeutralPlayer) {
        visit(collector);
        return;
    }
    std::vector<Player*> players;
    players.swap(m_affectedWalk);
    players.assign(world->m_activePlayers.begin(), world->m_activePlayers.end());
    for (Player* player : players) {
        visit(*player);
    }
    players.clear();
    m_affectedWalk.swap(players);
}

void ItemEffects::onItemCollected(Player& collector, int32_t kind, GameObject* taker) {
    if (kind < 0 || kind >= kItemKindCount) {
        return;
    }
    forAffectedPlayers(collector, [&](Player& player) {
        if (ItemForm* form = formOf(player)) {
            // Kind 7 takes 1 from counts[6] and kind 6 adds 1; a pair not met before starts at 0.
            form->counts[kind - kind % 2] += kind % 2 != 0 ? -1 : 1;
        }
    });
    // A clone award is spent at once: it leaves a count but no stack, so there is nothing to
    // rebuild or publish.
    if (kind == 10 || kind == 11) {
        if (ItemEffectServices::distributeCloneSpawns) {
            ItemEffectServices::distributeCloneSpawns(m_world, collector, taker,
                                                      itemDefinition<ItemDefs::Clone>(kind).count);
        }
        return;
    }
    const int32_t pair = kind - kind % 2;
    const bool odd = kind % 2 != 0;
    if (pair == 2) {
        speedStack += odd ? -1 : 1;
        // The sign picks the curve and the size is the point on it. One item of kind 2 and then
        // two of kind 3 give a stack of -1, so the curve of kind 3 is read at 1.
        killLineFactor = evaluateItemCurve(std::abs(speedStack), killLineCurve(speedStack >= 0 ? 2 : 3));
        publish(nullptr, false);
    } else if (pair == 6) {
        timeStack += odd ? -1 : 1;
        const int32_t side = timeStack >= 0 ? 6 : 7;
        timeFactor = evaluateItemCurve(std::abs(timeStack), itemDefinition<ItemDefs::FastForward>(side).time);
        publish(nullptr, false);
    } else {
        forAffectedPlayers(collector, [&](Player& player) { applyItem(player, pair, odd); });
    }
    if ((kind == 2 || kind == 3) && ItemEffectServices::startSpeedEffect) {
        forAffectedPlayers(collector, [&](Player& player) {
            ItemEffectServices::startSpeedEffect(m_world, player, kind == 2);
        });
    }
}

void ItemEffects::applyItem(Player& player, int32_t pairKind, bool odd) {
    ItemForm* form = formOf(player);
    if (!form) {
        return;
    }
    form->stacks[pairKind] += odd ? -1 : 1;
    // Every value goes back to its base and is derived again from all stacks, which the reset
    // leaves alone. With stacks 0: 2 and 4: -1, the scale comes from kind 0 at 2, and restitution
    // and sticky duration from kind 5 at 1. A pair back at 0 simply keeps the base values.
    resetRecord(&player);
    for (const auto& [pair, s] : form->stacks) {
        if (s == 0) {
            continue;
        }
        const int32_t n = std::abs(s);
        if (pair == 0) {
            form->scale = evaluateItemCurve(n, itemDefinition<ItemDefs::Heavy>(s > 0 ? 0 : 1).scale);
        } else if (pair == 4) {
            form->restitution =
                evaluateItemCurve(n, itemDefinition<ItemDefs::SuperBall>(s > 0 ? 4 : 5).restitutionCurve);
            if (s < 0) {
                form->stickyDuration =
                    evaluateItemCurve(n, itemDefinition<ItemDefs::Sticky>(5).stickyDuration);
            }
        } else if (pair == 8) {
            form->roll = evaluateItemCurve(n, itemDefinition<ItemDefs::RollForward>(s > 0 ? 8 : 9).roll);
        }
    }
    publish(&player, false);
}

int32_t ItemEffects::stackCount(Player& collector, int32_t kind) const {
    const ItemForm* record = form(collector);
    if (!record) {
        return 0;
    }
    auto it = record->counts.find(kind - kind % 2);
    const int32_t net = it == record->counts.end() ? 0 : it->second;
    // With a net of -2 for pair 4, kind 5 gives 2 and kind 4 gives 0.
    const int32_t count = kind % 2 != 0 ? -net : net;
    return count < 1 ? 0 : count;
}

void ItemEffects::resetRecord(Player* player) {
    if (player) {
        if (ItemForm* record = formOf(*player)) {
            resetForm(*record);
        }
        return;
    }
    killLineFactor = 1.0f;
    timeFactor = 1.0f;
    for (auto& [index, entry] : m_players) {
        resetForm(*entry.second);
    }
}

void ItemEffects::publish(Player* player, bool all) {
    // No player means the level's two factors only, a player means that player's form only, and
    // `all` means both the factors and every form.
    if (!player || all) {
        if (ItemEffectServices::loadKillLineSpeed) {
            ItemEffectServices::loadKillLineSpeed(m_world, killLineFactor);
        }
        if (ItemEffectServices::setSpeedFactor) {
            ItemEffectServices::setSpeedFactor(m_world, timeFactor);
        }
    }
    if ((player || all) && ItemEffectServices::applyForm) {
        for (auto& [index, entry] : m_players) {
            if (all || entry.first == player) {
                ItemEffectServices::applyForm(*entry.first, *entry.second);
            }
        }
    }
}

void ItemEffects::reset() {
    // resetRecord restores the values but not the stacks, so these are cleared below; a leftover
    // stack would return with the next pickup.
    resetRecord(nullptr);
    publish(nullptr, true);
    speedStack = 0;
    timeStack = 0;
    for (auto& [index, entry] : m_players) {
        entry.second->stacks.clear();
        entry.second->counts.clear();
    }
}

} // namespace q
