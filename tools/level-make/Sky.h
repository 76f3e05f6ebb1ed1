#pragma once

#include <cstdint>

class World;

// Lays the sky of the time of day (graphic 7 of background.xml) along the sky's layer behind a
// level whose camera runs from x `from` to x `to` (metres): pieces side by side, each 3 m under the
// ground, from before the view's left edge at the start to past its right edge at the end, in the
// layer's own units (the layer moves by its speed of the camera's motion). Nothing when the theme
// has no sky.
void addSky(World& world, int32_t timeOfDay, float from, float to);
