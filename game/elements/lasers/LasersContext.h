#pragma once

#include <cstdint>

class World;
class WorldRenderer;

// What the portals and lasers ask of the world they are placed in. Each answer holds without a
// world too (tests and tools build objects on their own): in play, time running, tick 0.
namespace q::lasers {

// Not in the level editor, or in its test play (mode 2) or publish validation play (mode 4).
bool inPlay(const World* world);
// The level editor, and not in one of its plays.
bool editing(const World* world);
bool timeStopped(const World* world);
// The world's tick count less the ticks spent while time stood still.
int32_t runningTick(const World* world);
int32_t worldTick(const World* world);
WorldRenderer* renderLayer(const World* world);

} // namespace q::lasers
