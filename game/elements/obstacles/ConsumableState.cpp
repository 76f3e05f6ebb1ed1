/*
 * Marks consumables as used and, for kind 1, walks the world's time stack down three steps, so
 * that time factor, kill line speed and target time scale are recomputed together.
 */
#include "game/elements/obstacles/ConsumableState.h"

#include "game/objects/items/ItemDefinitions.h"
#include "game/objects/items/ItemEffects.h"
#include "game/world/core/World.h"

#include <cstdlib>

namespace q {

void ConsumableState::apply(World& world, int32_t kind) {
    if (kind < 0 || kind >= kKinds) {
        return;
    }
    slots[static_cast<size_t>(kind)].used = true;
    if (kind == 1) {
        rampTimeScale(world);
    }
}

void rampTimeScale(World& world) {
    ItemEffects* effects = world.m_itemEffects.get();
    if (!effects) {
        return;
    }
    for (int step = 0; step < 3; ++step) {
        effects->timeStack -= 1;
        const int32_t side = effects->timeStack >= 0 ? 6 : 7;
        if (!g_itemDefinitions[static_cast<size_t>(side)]) {
            return;
        }
        // The sign has already picked the definition, so the curve gets the distance from zero: a
        // stack of 1 goes through 0, 1 and 2.
        effects->timeFactor =
            evaluateItemCurve(std::abs(effects->timeStack), itemDefinition<ItemDefs::FastForward>(side).time);
        world.loadKillLineSpeed(effects->killLineFactor);
        world.m_timeScaleTarget = effects->timeFactor;
    }
}

} // namespace q
