#include "game/objects/core/PolygonCheck.h"

#include <cmath>

namespace q {

namespace {

// The smallest area taken: Box2D refuses areas up to its epsilon, and computes them again in other
// ways (with other rounding) when it finds the centroid and the mass.
constexpr float minimumArea = 16.0f * b2_epsilon;
// Coordinates stay far from the float range, where the hull and area sums would overflow.
constexpr float largestCoordinate = 1.0e15f;

} // namespace

bool isUsablePolygon(const b2Vec2* points, int32 count) {
    if (!points || count < 3 || count > b2_maxPolygonVertices) {
        return false;
    }
    // The welding of b2PolygonShape::Set.
    b2Vec2 unique[b2_maxPolygonVertices];
    int32 n = 0;
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2 v = points[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || std::fabs(v.x) > largestCoordinate ||
            std::fabs(v.y) > largestCoordinate) {
            return false;
        }
        bool seen = false;
        for (int32 j = 0; j < n; ++j) {
            if (b2DistanceSquared(v, unique[j]) < weld) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            unique[n++] = v;
        }
    }
    if (n < 3) {
        return false;
    }
    // Its gift wrapping, from the rightmost point (the lowest of equals).
    int32 first = 0;
    for (int32 i = 1; i < n; ++i) {
        if (unique[i].x > unique[first].x ||
            (unique[i].x == unique[first].x && unique[i].y < unique[first].y)) {
            first = i;
        }
    }
    b2Vec2 hull[b2_maxPolygonVertices];
    int32 m = 0;
    int32 current = first;
    while (true) {
        if (m >= b2_maxPolygonVertices) {
            return false;
        }
        hull[m] = unique[current];
        int32 next = 0;
        for (int32 j = 1; j < n; ++j) {
            if (next == current) {
                next = j;
                continue;
            }
            const b2Vec2 r = unique[next] - hull[m];
            const b2Vec2 v = unique[j] - hull[m];
            const float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) {
                next = j;
            }
        }
        ++m;
        current = next;
        if (next == first) {
            break;
        }
    }
    if (m < 3) {
        return false;
    }
    float area = 0.0f;
    for (int32 i = 0; i < m; ++i) {
        const b2Vec2 edge = hull[(i + 1) % m] - hull[i];
        if (!(edge.LengthSquared() > b2_epsilon * b2_epsilon)) {
            return false;
        }
        area += 0.5f * b2Cross(hull[i] - hull[0], hull[(i + 1) % m] - hull[0]);
    }
    return std::isfinite(area) && area > minimumArea;
}

} // namespace q
