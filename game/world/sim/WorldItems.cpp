/*
 * Moves the items through play: the per-tick step, the counting of lost co-op clone items, the
 * stopping of trails, the upkeep of references between items and other objects, and the reset. The
 * tick and the missed count go over m_activeItems, while the trail, reference and reset passes go
 * over m_items, because items out of play can still hold a trail, a collector or a resting object.
 * The tick files picked-up items in the ItemsCollected set, and the reset pass reads that set back
 * to decide which items stay gone.
 */
#include "game/world/sim/WorldItems.h"

#include "engine/scene/particles/ParticleSystemQuad.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/player/Item.h"
#include "game/world/core/World.h"

#include <algorithm>

void stepWorldItems(World& world) {
    ObjectList& active = world.m_activeItems;
    world.m_itemPulls.clear();
    for (const Player& player : world.m_players) {
        for (const q::GameObject* avatar : player.avatars) {
            const q::Position p = avatar->position();
            world.m_itemPulls.push_back(World::ItemPull{p.x, p.y, avatar->boundingRadius()});
        }
    }
    // The hold is up just while the items step, so m_itemPulls describes the avatars as they stood
    // before any item of this tick moved.
    world.m_itemPullsHold = true;
    // The list is compacted in place: kept never passes i, so no unread entry is overwritten. With
    // A, B, C and B consumed, C moves to slot 1 and the resize to 2 drops the tail. Objects that
    // are no items are kept unstepped.
    size_t kept = 0;
    for (size_t i = 0; i < active.size(); ++i) {
        q::GameObject* object = active[i];
        auto* item = q::objectAs<q::Item>(object);
        if (!item) {
            active[kept++] = object;
            continue;
        }
        item->step();
        if (!item->consumed) {
            active[kept++] = object;
            continue;
        }
        item->setVisible(false);
        // Out of both trees and switched off: no activation finds it again before the next reset.
        world.removeProxies(item);
        item->setActive(false);
        // Being consumed is not enough to be filed: an item that ended without a pickup, or whose
        // pickup does not count for a player, leaves play unrecorded.
        if (item->pickedUp && item->countsForPlayer) {
            world.recordAttemptObject(World::ItemsCollected, item);
        }
    }
    active.resize(kept);
    world.m_itemPullsHold = false;
}

void countMissedClonePowerUps(World& world, const KeepSet& physicsKeep) {
    const LevelInfo* info = world.levelInfo();
    if (!info || info->mode() != GameMode::Coop || world.editorTestPlay() || world.replay().playing() ||
        !world.m_save) {
        return;
    }
    // A null entry in the active players does not count as a player who is out.
    const bool someoneOut =
        std::any_of(world.m_activePlayers.begin(), world.m_activePlayers.end(),
                    [](const Player* player) { return player && player->avatars.empty(); });
    if (!someoneOut) {
        return;
    }
    for (const q::GameObject* object : world.m_activeItems) {
        const auto* item = dynamic_cast<const q::Item*>(object);
        // An item already flying to an avatar is not lost, and one in the keep set stays in play,
        // so neither is counted.
        if (!item || item->consumed || item->collecting || (item->kind() != 10 && item->kind() != 11) ||
            physicsKeep.contains(object)) {
            continue;
        }
        world.m_save->countClonePowerupMissed();
    }
}

void stopTrailsBehindCamera(World& world, float cameraX) {
    for (q::GameObject* object : world.m_items) {
        // Most items are active or still ahead: that is known before the item is looked up.
        if (object->isActive() || object->position().x + object->boundingRadius() >= cameraX - 2.5f) {
            continue;
        }
        auto* item = dynamic_cast<q::Item*>(object);
        if (!item || !item->trail || item->trailStopped) {
            continue;
        }
        if (engine::ParticleSystemQuad* system = item->trail->particleSystem()) {
            system->stopSystem();
        }
        item->trail->setVisible(false);
        // Set even when the trail has no particle system, so that later calls pass over this item.
        item->trailStopped = true;
    }
}

// The avatar must not be null, since null would match every item that has no collector.
void releaseItemsCollectedBy(World& world, const q::GameObject* avatar) {
    for (q::GameObject* object : world.m_items) {
        if (auto* item = dynamic_cast<q::Item*>(object); item && item->collector == avatar) {
            item->loseCollector();
        }
    }
}

void forgetItemReferencesTo(World& world, const q::GameObject* removed) {
    for (q::GameObject* object : world.m_items) {
        if (object == removed) {
            continue;
        }
        if (auto* item = q::objectAs<q::Item>(object)) {
            item->forgetObject(removed);
        }
    }
}

void keepCollectedItemsOutOfPlay(World& world) {
    const auto& collected = world.m_attemptSets[World::ItemsCollected];
    for (q::GameObject* object : world.m_items) {
        auto* item = dynamic_cast<q::Item*>(object);
        if (!item) {
            continue;
        }
        // The flag is written both ways, which is what frees items missing from the set.
        // Visibility is only taken away here, so the items' own reset has to run first to show the
        // others.
        item->pickedUp = std::find(collected.begin(), collected.end(), object) != collected.end();
        if (item->pickedUp) {
            item->setVisible(false);
        }
    }
}

void weldRestingItems(World& world) {
    for (q::GameObject* object : world.m_items) {
        auto* item = dynamic_cast<q::Item*>(object);
        if (!item || !item->restingObject) {
            continue;
        }
        // A parked body is made now (and put back to sleep in the dormant tree), so that the weld
        // has both bodies.
        if (item->bodyParked()) {
            world.deactivateObject(item);
        }
        if (item->restingObject->bodyParked()) {
            world.deactivateObject(item->restingObject);
        }
        item->weldToRestingObject(item->restingObject);
    }
}

bool syncItemDisplay(q::GameObject* object, float alpha, float oneMinusAlpha) {
    auto* item = dynamic_cast<q::Item*>(object);
    if (!item) {
        return false;
    }
    // The two weights are passed on as given, so the caller must keep them adding up to one.
    item->syncDisplay(alpha, oneMinusAlpha);
    return true;
}
