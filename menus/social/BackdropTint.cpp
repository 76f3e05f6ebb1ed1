/*
 * Sets and resets the backdrop's light tint, reaching the render layer from the world through
 * layerOf, which gives null for a missing world or a layer of another type.
 */
#include "menus/social/BackdropTint.h"

#include "game/world/core/World.h"
#include "menus/common/MenuSlide.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"

WorldRenderLayer* BackdropTint::layerOf(World* world) {
    return world ? dynamic_cast<WorldRenderLayer*>(world->renderLayer()) : nullptr;
}

void BackdropTint::setPreset(World* world) {
    // Without level info the preset falls back to Dawn.
    MenuSlide::applyTintPreset(layerOf(world), world && world->levelInfo() ? world->levelInfo()->timeOfDay()
                                                                           : TimeOfDay::Dawn);
}

void BackdropTint::setStrength(World* world, float strength) {
    if (WorldRenderLayer* layer = layerOf(world))
        layer->setLightTintStrength(strength);
}

// The global render state is tested separately, since it may be null even when the layer exists.
void BackdropTint::end(World* world) {
    if (layerOf(world)) {
        layerOf(world)->tintStrength = 0.0f;
        if (g_worldRenderState)
            g_worldRenderState->effectMode = 0;
    }
}
