#pragma once

#include "game/objects/core/GameObject.h"

#include <vector>

// The camera's height offset along the level, shaped by the keyframe cameras: a curve of cubic
// Bezier segments through key points, one per keyframe camera (7.5 m before it, 5 m below it) and
// points at height 0 that lead into and out of each keyframe. Keyframes closer than 64 m blend
// into one another; across a longer gap the height returns to 0 eight metres after one keyframe
// and rises again over the 48 m before the next.
//
// The world owns one and rebuilds it at every reset, so a moved keyframe camera takes effect at the
// next start; between rebuilds heightAt reads the curve only.
class KeyframeCameraPath {
public:
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
        bool operator==(const Point&) const = default;
    };

    // Resets every keyframe camera (their reset) and builds the curve from their positions, taken
    // in x order; none leaves the curve empty.
    void rebuild(const std::vector<q::GameObject*>& cameras);
    // The key points of the cameras at those positions, in x order (what rebuild passes through).
    static std::vector<Point> keyPoints(std::vector<Point> cameras);
    // The height offset in metres at x: 0 outside the curve and without one.
    float heightAt(float x) const;

    // Key points with their control points: P0, P0+, P1-, P1, P1+, ..., Pn-, Pn.
    const std::vector<Point>& path() const { return m_path; }

private:
    std::vector<Point> m_path;
};
