#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace engine {

// Ritter's estimate of a circle enclosing the points; centre (0, 0) and radius 0 for none. `Vec` is
// any vector of two floats named x and y (the engine's points, the physics' vectors); the arithmetic
// is the same float for float whichever it is, so the physics' shapes do not change with the caller.
template <typename Vec>
void boundingCircleOfPoints(const std::vector<Vec>& points, Vec& centre, float& radius) {
    centre.x = 0.0f;
    centre.y = 0.0f;
    radius = 0.0f;
    if (points.empty())
        return;
    auto squared = [](const Vec& a, const Vec& b) {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        return dx * dx + dy * dy;
    };
    auto distance = [&](const Vec& a, const Vec& b) { return std::sqrt(squared(a, b)); };
    std::size_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        minX = points[i].x < points[minX].x ? i : minX;
        maxX = points[i].x > points[maxX].x ? i : maxX;
        minY = points[i].y < points[minY].y ? i : minY;
        maxY = points[i].y > points[maxY].y ? i : maxY;
    }
    const float spanX = squared(points[minX], points[maxX]);
    const float spanY = squared(points[minY], points[maxY]);
    const Vec a = spanY > spanX ? points[minY] : points[minX];
    const Vec b = spanY > spanX ? points[maxY] : points[maxX];
    centre.x = 0.5f * (a.x + b.x);
    centre.y = 0.5f * (a.y + b.y);
    radius = 0.5f * distance(a, b);
    for (const Vec& point : points) {
        const float reach = distance(point, centre);
        if (reach > radius) {
            const float grown = 0.5f * (reach + radius);
            const float inverse = 1.0f / reach;
            const float towardsX = inverse * (point.x - centre.x);
            const float towardsY = inverse * (point.y - centre.y);
            const float step = reach - grown;
            centre.x += step * towardsX;
            centre.y += step * towardsY;
            radius = grown;
        }
    }
}

} // namespace engine
