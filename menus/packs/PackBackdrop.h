#pragma once

#include <cstdint>

class World;
class WorldRenderLayer;
struct WorldCamera;

namespace engine {
class Scene;
}

// The backdrop world behind the pack and level screens.

// The scene takes the world over: the world's render layer leaves the screen it came from and
// becomes the scene's child (z 0, tag 8), the world names the scene as its owner and is no editor
// run, and nothing of a game scene (HUD, overlays) stays reachable from it. Null when the world has
// no render layer.
WorldRenderLayer* adoptBackdropWorld(engine::Scene* scene, World* world);

// A backdrop level scrolls towards its right border: once the view's right edge has reached it, the
// level starts again from its start, so that the screen never scrolls past the level into the black
// beyond it.
void keepBackdropInsideLevel(World* world);

// One frame of a menu scene over the world: the cursor shown while the mouse is in use, the sticks
// as direction buttons, the world's step, the render layer following its camera, the sound, and
// with pumpHttp the HTTP client's replies. The world is kept inside its level first.
void stepBackdropWorld(World* world, WorldRenderLayer* layer, WorldCamera& camera, float dt, bool pumpHttp);
