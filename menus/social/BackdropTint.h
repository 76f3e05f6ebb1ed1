#pragma once

class World;
class WorldRenderLayer;

// The backdrop world's light tint behind the social family's screens: the preset of the world's
// time of day, a strength, and, when a screen leaves for good, the stored strength 0 and the
// preset forgotten, so that the next screen's preset applies again. Nothing without a world or a
// render layer.
class BackdropTint {
public:
    static WorldRenderLayer* layerOf(World* world);
    static void setPreset(World* world);
    static void setStrength(World* world, float strength);
    static void end(World* world);
};
