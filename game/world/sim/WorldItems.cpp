#include "game/world/sim/WorldItems.h"

#include "game/player/Item.h"
#include "game/world/core/World.h"

void stepWorldItems(World& world) {
    ObjectList& active = world.m_activeItems;
    size_t kept = 0;
    for (size_t i = 0; i < active.size(); ++i) {
        q::GameObject* object = active[i];
        auto* item = dynamic_cast<q::Item*>(object);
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
        if (item->activeProxy() >= 0) {
            world.m_activeTree->DestroyProxy(item->activeProxy());
            item->setActiveProxy(-1);
        }
        if (item->dormantProxy() >= 0) {
            world.m_dormantTree->DestroyProxy(item->dormantProxy());
            item->setDormantProxy(-1);
        }
        item->setActive(false);
        if (item->pickedUp && item->countsForPlayer) {
            world.recordAttemptObject(World::ItemsCollected, item);
        }
    }
    active.resize(kept);
}

void releaseItemsCollectedBy(World& world, const q::GameObject* avatar) {
    for (q::GameObject* object : world.m_items) {
        if (auto* item = dynamic_cast<q::Item*>(object); item && item->collector == avatar) {
            item->loseCollector();
        }
    }
}

void forgetItemReferencesTo(World& world, const q::GameObject* removed) {
    for (q::GameObject* object : world.m_items) {
        if (auto* item = dynamic_cast<q::Item*>(object); item && item != removed) {
            item->forgetObject(removed);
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
    item->syncDisplay(alpha, oneMinusAlpha);
    return true;
}
