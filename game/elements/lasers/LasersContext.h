#pragma once

#include <cstdint>

class World;
class WorldRenderer;

// What the portals and lasers ask of the world they are placed in. Each answer holds without a
// world too (tests and tools build objects on their own): in play, time running, tick 0.
namespace q::lasers {

World* world();
// Not in the level editor, or in its test play (mode 2) or publish validation play (mode 4).
bool inPlay();
// The level editor, and not in one of its plays.
bool editing();
bool timeStopped();
// The world's tick count less the ticks spent while time stood still.
int32_t runningTick();
int32_t worldTick();
WorldRenderer* renderLayer();

} // namespace q::lasers
