#pragma once

#include <box2d/box2d.h>

namespace q {

// Whether Box2D can make a polygon of these points: finite coordinates, 3 to 8 of them, at least
// three left once points closer than half a linear slop are welded, a convex hull of three or more
// corners whose edges all have length, and an area clearly above zero. Box2D stops the program on
// any other polygon, so shapes that come from files pass through here first.
bool isUsablePolygon(const b2Vec2* points, int32 count);

} // namespace q
